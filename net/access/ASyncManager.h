// net/access/ASyncManager.h
//
// ASyncManager: the process's registry of ASyncObjects by id. Ids start at
// 1 and are never reused, so a message for an object that is gone finds
// nothing instead of a newer object. Every operation takes the manager's
// lock: network threads ask it whether a message's target still exists.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class ASyncObject;
class NetworkASync;
class PlatformSocket;

class ASyncManager {
public:
    // Gives object its id and registers it.
    void add(ASyncObject* object);
    void remove(ASyncObject* object);
    // Null for an id not registered and for a closed object.
    ASyncObject* findById(uint32_t id);
    bool isRegistered(uint32_t id) { return findById(id) != nullptr; }
    // The object of id when it is closed (and not yet reaped), else null.
    ASyncObject* findClosedById(uint32_t id);
    // Hands message to post when the object of id is registered and open;
    // a message for an object that is closed or gone is deleted. Answers
    // whether it was posted. The post runs outside the registry's lock:
    // the player's message pass takes its queue's lock and then the
    // registry's, so holding them the other way round could deadlock. An
    // object that closes in between loses the message at the pass, which
    // looks the id up again.
    bool postIfAlive(uint32_t id, NetworkASync* message, const std::function<void(NetworkASync*)>& post);
    // Closes every registered object (a process that ends).
    void closeAll();
    // Cancels the work of owner: every object whose linked object's
    // transfer is owner's, and with byTag those tagged with owner (an
    // object of those without a linked object closes as a socket).
    void cancelByOwner(const void* owner, bool byTag);
    // Cancels every unfinished transfer of the player's objects.
    void cancelPlayerIO(const void* player);
    // Whether some registered object belongs to owner.
    bool hasObjectOf(const void* owner);
    // Whether some registered object of owner is working.
    bool hasWorkingObjectOf(const void* owner);
    // Unregisters and deletes owner's finished objects.
    void reapFinished(const void* owner);
    // How a cancel by tag closes a socket: the sockets sit above the
    // registry and install it when their code is linked in.
    using SocketCloser = void (*)(PlatformSocket* socket);
    static void setSocketCloser(SocketCloser closer) { s_socketCloser = closer; }
    // The sockets of owner (the open ones, or all) in the order they were
    // registered (the network step polls them so).
    std::vector<PlatformSocket*> socketsOf(const void* owner, bool withClosed = false);
    // Closes owner's open sockets without notifications (a player that
    // resets its content).
    void closeSocketsOf(const void* owner);

    // The clock of a shutdown's budget: milliseconds, and a pause.
    struct ShutdownClock {
        virtual ~ShutdownClock() = default;
        virtual int64_t nowMs() = 0;
        virtual void sleepMs(int32_t ms) = 0;
    };
    static constexpr int64_t kShutdownBudgetMs = 60000;
    static constexpr int32_t kShutdownPollMs = 20;
    // A player that closes: owner's working objects are asked to stop,
    // every object of owner is closed (an active one stays open: it keeps
    // its messages when its player's objects close), the ones still
    // working are waited for within the budget (on clock; the steady clock
    // when none), then the finished ones are reaped.
    void closeAllForPlayer(const void* owner, ShutdownClock* clock = nullptr);

    // A copy of the list of owner's objects (every object with anyOwner).
    std::vector<ASyncObject*> objectsOf(const void* owner, bool anyOwner = false);

private:
    static inline SocketCloser s_socketCloser = nullptr;

    std::mutex m_lock;
    uint32_t m_nextId = 1;
    std::unordered_map<uint32_t, ASyncObject*> m_objects;
};
