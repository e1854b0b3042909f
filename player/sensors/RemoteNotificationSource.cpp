// player/sensors/RemoteNotificationSource.cpp
#include "player/sensors/RemoteNotificationSource.h"

#include <algorithm>

RemoteNotificationSource::~RemoteNotificationSource()
{
    std::vector<RemoteNotificationReceiver*> listed;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        listed.swap(m_receivers);
    }
    for (RemoteNotificationReceiver* receiver : listed)
        receiver->sourceDeleted();
}

void RemoteNotificationSource::add(RemoteNotificationReceiver* receiver)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_receivers.size() == m_receivers.capacity())
        m_receivers.reserve(m_receivers.empty() ? kInitialCapacity : m_receivers.capacity() * 3 / 2);
    m_receivers.push_back(receiver);
}

bool RemoteNotificationSource::remove(RemoteNotificationReceiver* receiver)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = std::find(m_receivers.begin(), m_receivers.end(), receiver);
    if (found == m_receivers.end())
        return false;
    m_receivers.erase(found);
    return true;
}

bool RemoteNotificationSource::contains(RemoteNotificationReceiver* receiver)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return std::find(m_receivers.begin(), m_receivers.end(), receiver) != m_receivers.end();
}

size_t RemoteNotificationSource::count()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_receivers.size();
}

size_t RemoteNotificationSource::capacity()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_receivers.capacity();
}

template <class Deliver> size_t RemoteNotificationSource::deliver(CorePlayer* player, Deliver&& deliver)
{
    std::vector<RemoteNotificationReceiver*> listed;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        listed = m_receivers;
    }
    size_t reached = 0;
    for (RemoteNotificationReceiver* receiver : listed) {
        // Only receivers still listed, and only those of the player the
        // delivery runs in: another player's run on another thread.
        if (!contains(receiver) || receiver->receivingPlayer() != player)
            continue;
        deliver(receiver);
        ++reached;
    }
    return reached;
}

size_t RemoteNotificationSource::deliverToken(CorePlayer* player, const std::string& token)
{
    return deliver(player, [&](RemoteNotificationReceiver* receiver) { receiver->receiveToken(token); });
}

size_t RemoteNotificationSource::deliverNotification(
    CorePlayer* player, const std::vector<std::pair<std::string, std::string>>& data)
{
    return deliver(
        player, [&](RemoteNotificationReceiver* receiver) { receiver->receiveNotification(data); });
}

size_t RemoteNotificationSource::deliverFailure(CorePlayer* player, const std::string& message)
{
    return deliver(player, [&](RemoteNotificationReceiver* receiver) { receiver->receiveFailure(message); });
}
