// runtime/workers/player/ChannelState.cpp
#include "runtime/workers/player/ChannelState.h"

#include <algorithm>

#include "runtime/workers/InterruptibleWait.h"
#include "runtime/workers/SafepointAware.h"
#include "runtime/workers/player/ChannelListener.h"

namespace tvmplus {

ChannelState::ChannelState(int32_t senderId, int32_t receiverId)
    : m_senderId(senderId)
    , m_receiverId(receiverId)
{
}

int32_t ChannelState::state()
{
    SafepointAwareLocker hold(m_monitor.monitor().mutex());
    return m_state;
}

bool ChannelState::messageAvailable()
{
    SafepointAwareLocker hold(m_monitor.monitor().mutex());
    return !m_queue.empty();
}

uint32_t ChannelState::queueLength()
{
    SafepointAwareLocker hold(m_monitor.monitor().mutex());
    return m_queue.count();
}

// True says only that no interrupt ended the wait. The loop also stops when the channel leaves
// kOpen, so send tests m_state again after each call.
bool ChannelState::waitForRoom(InterruptibleWait& wait, uint32_t limit)
{
    while (m_queue.count() > limit && m_state == kOpen) {
        // The lock is held from the test to the wait: no wake is missed.
        wait.rearm();
        wait.wait(InterruptibleWait::kNoLimit);
        if (wait.interrupted())
            return false;
    }
    return true;
}

bool ChannelState::send(WorkerIsolate* caller, const ItemMaker& make, int32_t queueLimit)
{
    InterruptibleWait wait(m_monitor, caller);
    // A limit of 3 waits while more than 2 values are queued, so the new value is at most the
    // third. Limits below 1 skip this wait, and a negative one never waits at all.
    if (queueLimit >= 1 && (!waitForRoom(wait, uint32_t(queueLimit - 1)) || m_state != kOpen))
        return false;
    m_queue.enqueue(make());
    tellMessageArrived();
    // Receivers must be woken before the wait for an empty queue below, or a sleeping receiver
    // would never drain it.
    m_monitor.notifyAllHeld();
    if (queueLimit != 0)
        return true;
    return waitForRoom(wait, 0) && m_state == kOpen;
}

bool ChannelState::receive(WorkerIsolate* caller, bool block, const ItemTaker& take)
{
    InterruptibleWait wait(m_monitor, caller);
    if (m_queue.empty()) {
        // A channel closed before the wait began sends no more wake-ups:
        // waiting then would never end.
        if (!block || m_state != kOpen)
            return false;
        wait.rearm();
        wait.wait(InterruptibleWait::kNoLimit);
        if (wait.interrupted() || m_state != kOpen)
            return false;
    }
    std::unique_ptr<TransferItem> item;
    // The single wait may have been ended by a wake meant for another kind of waiter, so the queue
    // can still be empty here.
    if (!m_queue.dequeue(item))
        return false;
    // If close() came with two values queued, the first receive leaves the state at kClosing and
    // the second moves it to kClosed and tells the listeners.
    if (m_state == kClosing && m_queue.empty()) {
        m_state = kClosed;
        tellStateChanged();
    }
    // Waiters are notified before take runs because take may throw, and senders waiting for room
    // must still learn that a slot came free. They cannot go on until the lock is released.
    m_monitor.notifyAllHeld();
    take(std::move(item));
    return true;
}

void ChannelState::close()
{
    SafepointAwareLocker hold(m_monitor.monitor().mutex());
    // Only the first close changes the state and tells the listeners; later calls just wake the
    // waiters again.
    if (m_state == kOpen) {
        m_state = m_queue.empty() ? kClosed : kClosing;
        tellStateChanged();
    }
    m_monitor.notifyAllHeld();
}

void ChannelState::addListener(ChannelListener* listener)
{
    SafepointAwareLocker hold(m_monitor.monitor().mutex());
    // Holes are squeezed out here, under the lock, and not at removal. Until then both tell
    // methods skip the null entries.
    if (m_listenersHaveHoles) {
        std::erase(m_listeners, nullptr);
        m_listenersHaveHoles = false;
    }
    m_listeners.push_back(listener);
}

void ChannelState::removeListener(ChannelListener* listener)
{
    SafepointAwareLocker hold(m_monitor.monitor().mutex());
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    // A listener that was never added, or is already removed, is ignored.
    if (found == m_listeners.end())
        return;
    *found = nullptr;
    m_listenersHaveHoles = true;
}

void ChannelState::tellStateChanged()
{
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it)
        if (*it)
            (*it)->stateChanged(m_state);
}

void ChannelState::tellMessageArrived()
{
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it)
        if (*it)
            (*it)->messageArrived();
}

} // namespace tvmplus
