// net/access/ASyncObject.h
//
// ASyncObject: an object of a player that receives results from other
// threads (loaders, sockets, file tasks). It is known by an id in the
// ASyncManager, so a message posted for it can find out whether it still
// exists before it is delivered. owner is the player it belongs to.
#pragma once

#include <atomic>
#include <cstdint>

class PlatformSocket;
class URLStream;

// The transfer a script-side object has under way, as the registry sees
// it: whose work it is, whether it is over, and how to stop it.
class ASyncIOHandler {
public:
    virtual ~ASyncIOHandler() = default;
    virtual const void* owner() const = 0;
    virtual bool isFinished() const = 0;
    virtual void cancel() = 0;
};

// The script-side object an ASyncObject serves.
class ASyncLinkedObject {
public:
    virtual ~ASyncLinkedObject() = default;
    // The current transfer's handler, null when none.
    virtual ASyncIOHandler* ioHandler() = 0;
};

class ASyncObject {
public:
    explicit ASyncObject(const void* owner)
        : m_owner(owner)
    {
    }
    virtual ~ASyncObject() = default;
    ASyncObject(const ASyncObject&) = delete;
    ASyncObject& operator=(const ASyncObject&) = delete;

    uint32_t id() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    const void* owner() const { return m_owner; }
    // An active object is working and keeps its messages when its player's
    // objects are closed.
    bool isActive() const { return m_active; }
    void setActive(bool flag) { m_active = flag; }
    // A finished object has nothing more to do: the manager's reap of its
    // owner's objects unregisters and deletes it (it was made with new).
    bool isFinished() const { return m_finished; }
    void setFinished(bool flag) { m_finished = flag; }
    // A transfer of this object is under way: results are still to come.
    virtual bool isWorking() const { return false; }
    // A closed object is found by no id, so what its threads still post is
    // dropped; it stays registered until it is reaped.
    bool isClosed() const { return m_closed.load(std::memory_order_acquire); }
    void close()
    {
        m_closed.store(true, std::memory_order_release);
        onClose();
    }
    // Closing's own work (after the flag is set).
    virtual void onClose() { }
    // Asks the object's threads to end; they may still be running after.
    virtual void stopThread() { }
    // Waits at most timeLeft of a shutdown's budget (both in milliseconds)
    // for the object's threads to end.
    virtual void waitForThread(int64_t /*timeLeft*/, int64_t /*budget*/) { }
    // The script-side object this one serves; null when none.
    virtual ASyncLinkedObject* getLinkedObject() { return nullptr; }
    // This object as a socket; null for every other kind.
    virtual PlatformSocket* asSocket() { return nullptr; }
    // The owner whose work this is, for a cancel by owner (none at first).
    void setOwnerTag(const void* owner) { m_ownerTag = owner; }
    const void* ownerTag() const { return m_ownerTag; }
    // The URL stream whose load this object completed, with the completion
    // value for it; null when it carries none.
    virtual URLStream* completedStream(int32_t* /*completion*/) { return nullptr; }

private:
    const void* m_owner;
    const void* m_ownerTag = nullptr;
    uint32_t m_id = 0;
    bool m_active = false;
    bool m_finished = false;
    // Set on the player's thread, read by the manager's look-ups on others.
    std::atomic<bool> m_closed { false };
};
