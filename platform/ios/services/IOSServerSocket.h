// platform/ios/services/IOSServerSocket.h
//
// IOSServerSocket: the platform side of a listening TCP socket. Its accept
// thread listens with the stored backlog and accepts until the socket is
// closed, posting each accepted descriptor to the player's message queue;
// the owner (the server socket's native half) receives it on the player's
// thread. A close from the player's side (its objects closing) tells the
// owner, which then dispatches "close"; the owner's own close unlinks
// itself first and hears nothing.
//
// Closing ends the accept loop before the descriptor is closed: the loop
// is woken by a shutdown of the listening socket and waited for, so it
// never accepts on a descriptor number the process has since reused.
#pragma once

#include "net/access/ASyncObject.h"
#include "platform/ios/TSafeThread.h"

#include <atomic>
#include <functional>

class ASyncManager;
class NetworkASync;

// What the platform socket tells its owner, on the player's thread.
class ServerSocketOwner {
public:
    // A connection was accepted; the owner takes the descriptor.
    virtual void acceptedConnection(int descriptor) = 0;
    // The platform side closed the socket (not the owner).
    virtual void platformSocketClosed() = 0;

protected:
    ~ServerSocketOwner() = default;
};

class IOSServerSocket final : public ASyncObject {
public:
    using Post = std::function<void(NetworkASync* message)>;

    // Registers with manager (when given); post appends to the player's
    // message queue.
    IOSServerSocket(ServerSocketOwner* owner, const void* player, ASyncManager* manager, Post post);
    // Closes (ending the accept loop) without telling the owner.
    ~IOSServerSocket() override;

    int& handle() { return m_handle; }
    ServerSocketOwner* owner() const { return m_owner; }
    void clearOwner() { m_owner = nullptr; }

    // Stores backlog and starts the accept thread; false when it could not
    // start (no handle, closed, or already accepting).
    bool startAccepting(int backlog);
    int backlog() const { return m_backlog; }
    // Whether the accept loop ran and has ended.
    bool acceptLoopEnded() const { return m_loopEnded.load(std::memory_order_acquire); }

    // The owner's close: unlinks the owner, ends the accept loop, closes
    // the descriptor.
    void closeFromOwner();

    bool isWorking() const override;
    void onClose() override;
    void stopThread() override;
    void waitForThread(int64_t timeLeft, int64_t budget) override;

    // Player's thread: an accepted descriptor arrived.
    void deliverAccepted(int descriptor);

private:
    static void acceptBody(void* self);
    void acceptLoop();
    // Ends the accept loop and closes the descriptor (once).
    void shutDown();

    int m_handle = -1;
    // Read by the accept thread until the loop is joined.
    std::atomic<int> m_listening { -1 };
    ServerSocketOwner* m_owner;
    ASyncManager* m_manager;
    Post m_post;
    int m_backlog = 0;
    std::atomic<bool> m_loopEnded { false };
    TSafeThread m_acceptThread { 0 };
};
