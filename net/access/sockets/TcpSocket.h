// net/access/sockets/TcpSocket.h
//
// TcpSocket: a TCP connection over the platform's socket descriptor
// (TcpSocketBase holds the descriptor, the flags, the addresses and the
// closing lock). A connect tries each resolved address in order and gives
// up early when the stop flag is set; it waits in short slices so that a
// close from another thread ends it within one slice, and the descriptor
// is published only once connected, so a close never races the attempt
// for a descriptor number.
#pragma once

#include "platform/ios/services/TcpSocketBase.h"

#include <netdb.h>

#include <cstddef>
#include <cstdint>
#include <string>

class TcpSocket : public TcpSocketBase {
public:
    // Bit 0 of connect's flags leaves Nagle's algorithm on.
    static constexpr int kKeepDelay = 1;

    TcpSocket() = default;
    ~TcpSocket() override;

    // Resolves host (an IPv6 literal may come in brackets) and connects to
    // the first address that answers; false when none did, when the stop
    // flag was set or when the socket is already open.
    bool connect(const std::string& host, uint16_t port, int flags);
    // The connecting step of connect, over an already resolved list.
    bool connectFirst(const addrinfo* list, int flags);
    bool connectToAddress(const SocketAddress& address);
    // Takes an accepted descriptor and records both addresses.
    bool adopt(int descriptor);
    bool makeNonBlocking();
    bool isBlocking() const { return m_blocking; }
    // SO_ERROR; -1 when it cannot be read.
    int pendingError() const;
    // 1 readable, 0 not (or not open), -1 error; never waits.
    int isReadable() const;
    // Plain receive and send; a peer's end on a non-blocking socket answers
    // 0, on a blocking one -1. A send never raises a signal.
    int64_t receive(uint8_t* buffer, size_t size);
    int64_t send(const uint8_t* data, size_t length);
    // Asks a connect under way to give up; a later close closes for good.
    void stop() { m_stop.store(true, std::memory_order_release); }
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }

    std::string localAddressText() const;
    std::string remoteAddressText() const;
    int localPort() const;
    int remotePort() const;

private:
    // One attempt at one address: the connected descriptor, or -1.
    int connectOne(const sockaddr* address, uint32_t length, int family);
    void publish(int descriptor, const sockaddr* remote, uint32_t remoteLength);
};
