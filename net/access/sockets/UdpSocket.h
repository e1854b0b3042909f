// net/access/sockets/UdpSocket.h
//
// UdpSocket: a non-blocking datagram socket with broadcast and multicast
// membership, for the threads that wait on several descriptors at once
// (peer-to-peer input and output, proxy discovery). Addresses are the
// platform's SocketAddress; one thread uses a socket.
#pragma once

#include "platform/ios/services/SocketAddress.h"

#include <cstddef>
#include <cstdint>

class UdpSocket {
public:
    // The receive buffer every socket asks for.
    static constexpr int kReceiveBufferBytes = 262144;

    UdpSocket() = default;
    virtual ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool isOpen() const { return m_handle != -1; }
    int handle() const { return m_handle; }
    int family() const { return m_family; }
    bool close();
    // A datagram into buffer with its source (at most 128 bytes of
    // address): its size, 0 for an empty one, -1 when none waits or the
    // receive failed.
    int64_t receiveFrom(uint8_t* buffer, size_t size, SocketAddress& source);
    // Broadcast is turned off first; when that fails nothing is sent (-1).
    int64_t sendTo(const uint8_t* data, size_t length, const SocketAddress& destination);
    // Only on a socket that is not open: one datagram to the link-local
    // all-nodes group (IPv6) or to 255.255.255.255 (otherwise) at port; the
    // socket that sent it stays open. True when it was sent.
    bool broadcast(const uint8_t* data, size_t length, uint16_t port, int family);
    // Unless open: a UDP socket of family, non-blocking, with the large
    // receive buffer. True when the socket exists.
    bool open(int family);
    bool bind(const SocketAddress& address);
    // Address and port reuse, both or neither.
    bool setReuse(bool on);
    // Joins (or leaves) group on any interface; the group's family must be
    // the socket's.
    bool setGroupMembership(bool join, const SocketAddress& group);
    // Joins group for datagrams from source only; both of the socket's
    // family.
    bool setSourceGroupMembership(const SocketAddress& group, const SocketAddress& source);
    // The bound port; 0 when not IPv4 or IPv6.
    uint16_t localPort() const;

private:
    int m_handle = -1;
    int m_family = 0;
    bool m_blocking = true;
};
