// net/access/ASyncManager.cpp
#include "net/access/ASyncManager.h"

#include "net/access/ASyncObject.h"
#include "net/access/NetworkASync.h"

#include <algorithm>
#include <chrono>
#include <thread>

// Keeps a locked map from ids to object pointers and runs lookups, cancels, closes, reaping and a
// player's shutdown over it. Walks that close, cancel or delete objects first collect pointers
// under m_lock and act after releasing it, because std::mutex is not recursive and a call back
// into the registry would deadlock. An object has to go through add first, since the id set there
// is the key for every later lookup. Entries leave through remove, which only unregisters, or
// through reapFinished, which also deletes.
void ASyncManager::add(ASyncObject* object)
{
    std::lock_guard<std::mutex> hold(m_lock);
    object->setId(m_nextId++);
    m_objects[object->id()] = object;
}

void ASyncManager::remove(ASyncObject* object)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_objects.erase(object->id());
}

ASyncObject* ASyncManager::findById(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_objects.find(id);
    // isClosed() runs under m_lock, so it must not call the registry. A closed object stays in the
    // map and is then found through findClosedById instead.
    return found == m_objects.end() || found->second->isClosed() ? nullptr : found->second;
}

ASyncObject* ASyncManager::findClosedById(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_objects.find(id);
    return found != m_objects.end() && found->second->isClosed() ? found->second : nullptr;
}

bool ASyncManager::postIfAlive(
    uint32_t id, NetworkASync* message, const std::function<void(NetworkASync*)>& post)
{
    // An empty post counts as a failure too. After false the message is already deleted, so the
    // caller must not touch it.
    if (!post || !findById(id)) {
        delete message;
        return false;
    }
    post(message);
    return true;
}

void ASyncManager::closeAll()
{
    // Closing runs the objects' own work, which may ask the registry.
    for (ASyncObject* object : objectsOf(nullptr, true))
        if (!object->isClosed())
            object->close();
}

void ASyncManager::cancelByOwner(const void* owner, bool byTag)
{
    std::vector<ASyncObject*> owned;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& entry : m_objects) {
            ASyncObject* object = entry.second;
            ASyncLinkedObject* linked = object->getLinkedObject();
            ASyncIOHandler* handler = linked ? linked->ioHandler() : nullptr;
            // Without a linked object the handler is null, so such an object can match only by its
            // tag.
            if ((handler && handler->owner() == owner) || (byTag && object->ownerTag() == owner))
                owned.push_back(object);
        }
    }
    for (ASyncObject* object : owned) {
        // Looked up afresh, since the lock was released after the match.
        ASyncLinkedObject* linked = object->getLinkedObject();
        if (linked) {
            if (ASyncIOHandler* handler = linked->ioHandler())
                handler->cancel();
        } else if (byTag) {
            if (PlatformSocket* socket = object->asSocket(); socket && s_socketCloser)
                s_socketCloser(socket);
        }
    }
}

std::vector<PlatformSocket*> ASyncManager::socketsOf(const void* owner, bool withClosed)
{
    // The map has no order, so each socket carries its id for the sort: ids found as 7, 3, 5 come
    // out as 3, 5, 7, the order of registration.
    std::vector<std::pair<uint32_t, PlatformSocket*>> found;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& entry : m_objects)
            if (entry.second->owner() == owner && (withClosed || !entry.second->isClosed()))
                if (PlatformSocket* socket = entry.second->asSocket())
                    found.emplace_back(entry.first, socket);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PlatformSocket*> sockets;
    sockets.reserve(found.size());
    for (const auto& entry : found)
        sockets.push_back(entry.second);
    return sockets;
}

void ASyncManager::closeSocketsOf(const void* owner)
{
    if (!s_socketCloser)
        return;
    for (PlatformSocket* socket : socketsOf(owner))
        s_socketCloser(socket);
}

void ASyncManager::cancelPlayerIO(const void* player)
{
    for (ASyncObject* object : objectsOf(player))
        if (ASyncLinkedObject* linked = object->getLinkedObject())
            if (ASyncIOHandler* handler = linked->ioHandler(); handler && !handler->isFinished())
                handler->cancel();
}

bool ASyncManager::hasObjectOf(const void* owner)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_objects)
        if (entry.second->owner() == owner)
            return true;
    return false;
}

bool ASyncManager::hasWorkingObjectOf(const void* owner)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_objects)
        if (entry.second->owner() == owner && entry.second->isWorking())
            return true;
    return false;
}

void ASyncManager::reapFinished(const void* owner)
{
    std::vector<ASyncObject*> finished;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // erase returns the next entry; stepping on from an erased iterator would be undefined.
        for (auto entry = m_objects.begin(); entry != m_objects.end();) {
            if (entry->second->owner() == owner && entry->second->isFinished()) {
                finished.push_back(entry->second);
                entry = m_objects.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    // Destructors run outside the lock: they may ask the manager again.
    for (ASyncObject* object : finished)
        delete object;
}

// The list holds bare pointers and does not keep the objects alive. With anyOwner false, a null
// owner matches just the objects whose owner is null.
std::vector<ASyncObject*> ASyncManager::objectsOf(const void* owner, bool anyOwner)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<ASyncObject*> objects;
    for (const auto& entry : m_objects)
        if (anyOwner || entry.second->owner() == owner)
            objects.push_back(entry.second);
    return objects;
}

namespace {

// A steady clock, so a change of the system time cannot stretch or cut the budget.
struct SteadyClock final : ASyncManager::ShutdownClock {
    int64_t nowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleepMs(int32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

void ASyncManager::closeAllForPlayer(const void* owner, ShutdownClock* clock)
{
    SteadyClock steady;
    if (!clock)
        clock = &steady;
    // The walk holds no lock: the objects' threads post through the
    // manager while they end. Only the player's thread deletes objects,
    // and it is here.
    const std::vector<ASyncObject*> objects = objectsOf(owner);
    // Stays false when nothing was working, and the wait is then skipped.
    bool anyWorking = false;
    for (ASyncObject* object : objects)
        if (object->isWorking()) {
            object->stopThread();
            anyWorking = true;
        }
    for (ASyncObject* object : objects)
        if (!object->isClosed() && !object->isActive())
            object->close();
    if (anyWorking) {
        // A fixed deadline makes waits and pauses count alike: if the first round takes 150 ms,
        // left becomes 59850.
        const int64_t deadline = clock->nowMs() + kShutdownBudgetMs;
        for (int64_t left = kShutdownBudgetMs; left > 0; left = deadline - clock->nowMs()) {
            bool running = false;
            for (ASyncObject* object : objects)
                if (object->isWorking()) {
                    object->waitForThread(left, kShutdownBudgetMs);
                    // Asked again after the wait, so an object that has just ended does not cause
                    // another round.
                    running = running || object->isWorking();
                }
            if (!running)
                break;
            // Keeps the loop from spinning when the waits return early.
            clock->sleepMs(kShutdownPollMs);
        }
    }
    // Objects not finished when the budget runs out stay registered, since this takes only
    // finished ones.
    reapFinished(owner);
}
