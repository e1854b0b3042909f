// platform/ios/services/TcpSocketBase.h
//
// TcpSocketBase: what every platform TCP socket holds from construction:
// its descriptor (-1 while there is none), the flags a connect attempt
// reads (stop, blocking), the remote and local addresses, and the lock
// that guards closing. The connecting, reading and writing sockets of the
// network classes derive from it and add those operations; the base only
// closes, which is also what its destruction does.
#pragma once

#include "platform/ios/services/SocketAddress.h"

#include <atomic>
#include <mutex>

class TcpSocketBase {
public:
    TcpSocketBase() = default;
    // Closes the descriptor (this class's own close: a derived socket is
    // already gone), then drops the lock.
    virtual ~TcpSocketBase();
    TcpSocketBase(const TcpSocketBase&) = delete;
    TcpSocketBase& operator=(const TcpSocketBase&) = delete;

    // Under the lock: shuts the connection down both ways and closes the
    // descriptor, which becomes -1. True when there was none or the close
    // succeeded; a second close is quiet.
    virtual bool close();

    int handle() const { return m_handle.load(std::memory_order_acquire); }
    bool isOpen() const { return handle() != -1; }
    const SocketAddress& remoteAddress() const { return m_remoteAddress; }
    const SocketAddress& localAddress() const { return m_localAddress; }

protected:
    // A connect attempt under way looks at the stop flag between steps; a
    // socket blocks until it is made non-blocking.
    std::atomic<int> m_handle { -1 };
    std::atomic<bool> m_stop { false };
    bool m_blocking = true;
    SocketAddress m_remoteAddress;
    SocketAddress m_localAddress;
    // Guards closing: a close from the player's thread and a connect
    // attempt failing on its own thread never both close the descriptor.
    std::mutex m_closeLock;
};
