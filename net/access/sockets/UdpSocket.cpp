// net/access/sockets/UdpSocket.cpp
#include "net/access/sockets/UdpSocket.h"

#include "platform/ios/services/SocketDescriptors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
int protocolLevel(int family)
{
    return family == AF_INET6 ? IPPROTO_IPV6 : IPPROTO_IP;
}

bool makeNonBlocking(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL, 0);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setBroadcast(int descriptor, bool on)
{
    int value = on ? 1 : 0;
    return ::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}
}

UdpSocket::~UdpSocket()
{
    close();
}

bool UdpSocket::close()
{
    if (m_handle == -1)
        return true;
    ::shutdown(m_handle, SHUT_RDWR);
    return socketClose(m_handle);
}

bool UdpSocket::open(int family)
{
    if (isOpen())
        return true;
    m_handle = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_handle == -1)
        return false;
    m_family = family;
    if (makeNonBlocking(m_handle))
        m_blocking = false;
    int size = kReceiveBufferBytes;
    ::setsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return true;
}

bool UdpSocket::bind(const SocketAddress& address)
{
    return isOpen() && address.isValid() && ::bind(m_handle, address.address(), address.length()) == 0;
}

bool UdpSocket::setReuse(bool on)
{
    int value = on ? 1 : 0;
    return isOpen() && ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0
        && ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEPORT, &value, sizeof value) == 0;
}

bool UdpSocket::setGroupMembership(bool join, const SocketAddress& group)
{
    if (!isOpen() || !group.isValid() || group.family() != m_family)
        return false;
    if (m_family == AF_INET) {
        ip_mreq request {};
        request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(group.address())->sin_addr;
        request.imr_interface.s_addr = htonl(INADDR_ANY);
        return ::setsockopt(m_handle, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request,
                   sizeof request)
            == 0;
    }
    if (m_family == AF_INET6) {
        ipv6_mreq request {};
        request.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(group.address())->sin6_addr;
        request.ipv6mr_interface = 0;
        return ::setsockopt(m_handle, IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &request,
                   sizeof request)
            == 0;
    }
    return false;
}

bool UdpSocket::setSourceGroupMembership(const SocketAddress& group, const SocketAddress& source)
{
    if (!isOpen() || !group.isValid() || !source.isValid() || source.family() != group.family())
        return false;
    group_source_req request {};
    request.gsr_interface = 0;
    std::memcpy(&request.gsr_group, group.address(), group.length());
    std::memcpy(&request.gsr_source, source.address(), source.length());
    return ::setsockopt(
               m_handle, protocolLevel(group.family()), MCAST_JOIN_SOURCE_GROUP, &request, sizeof request)
        == 0;
}

int64_t UdpSocket::receiveFrom(uint8_t* buffer, size_t size, SocketAddress& source)
{
    if (!isOpen())
        return -1;
    sockaddr_storage from {};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(m_handle, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0)
        return -1;
    source.assign(reinterpret_cast<sockaddr*>(&from), length);
    if (got == 0)
        return m_blocking ? -1 : 0;
    return got;
}

int64_t UdpSocket::sendTo(const uint8_t* data, size_t length, const SocketAddress& destination)
{
    if (!isOpen() || !destination.isValid() || !setBroadcast(m_handle, false))
        return -1;
    return ::sendto(m_handle, data, length, MSG_NOSIGNAL, destination.address(), destination.length());
}

bool UdpSocket::broadcast(const uint8_t* data, size_t length, uint16_t port, int family)
{
    if (isOpen())
        return false;
    if (family == AF_INET6) {
        addrinfo* list = nullptr;
        if (resolveAddress("ff02::1", port, 0, &list, false) != 0)
            return false;
        bool sent = false;
        for (const addrinfo* entry = list; entry && !sent; entry = entry->ai_next) {
            close();
            m_handle = ::socket(entry->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
            if (m_handle == -1)
                continue;
            m_family = entry->ai_family;
            setBroadcast(m_handle, true);
            sent = ::sendto(m_handle, data, length, MSG_NOSIGNAL, entry->ai_addr, entry->ai_addrlen) >= 0;
        }
        freeAddressList(list);
        return sent;
    }
    m_handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_handle == -1)
        return false;
    m_family = AF_INET;
    setBroadcast(m_handle, true);
    sockaddr_in everyone {};
    everyone.sin_family = AF_INET;
    everyone.sin_port = htons(port);
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    return ::sendto(
               m_handle, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&everyone), sizeof everyone)
        >= 0;
}

uint16_t UdpSocket::localPort() const
{
    if (!isOpen())
        return 0;
    sockaddr_storage local {};
    socklen_t length = sizeof local;
    if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    SocketAddress address;
    address.assign(reinterpret_cast<sockaddr*>(&local), length);
    return address.port();
}
