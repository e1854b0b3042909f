// platform/ios/services/SocketAddress.cpp
#include "platform/ios/services/SocketAddress.h"

#include <netinet/in.h>

#include <cstring>

// Keeps a socket address as raw bytes with a length and a valid flag. The setters end in assign or
// copyWithPort, and the readers check family and length before they view the bytes as IPv4 or
// IPv6. Bytes past the length stay zero, which the bytewise comparison relies on.
SocketAddress::SocketAddress()
    : m_valid(0)
    , m_storage {}
    , m_length(0)
{
}

void SocketAddress::assign(const sockaddr* address, uint32_t length)
{
    // The store is cleared before the copy, so address must not point into this object's own
    // store.
    std::memset(m_storage, 0, sizeof m_storage);
    m_valid = 0;
    m_length = 0;
    if (!address || length == 0 || length > kStorageSize)
        return;
    std::memcpy(m_storage, address, length);
    m_length = length;
    m_valid = 1;
}

void SocketAddress::copyWithPort(const SocketAddress& from, uint16_t port)
{
    *this = from;
    if (!isValid())
        return;
    // The length check keeps a truncated address from being treated as a whole one. The port is
    // kept in network order: 8080 is 0x1F90 and is stored as the bytes 1F 90.
    if (family() == AF_INET && m_length >= sizeof(sockaddr_in))
        reinterpret_cast<sockaddr_in*>(m_storage)->sin_port = htons(port);
    else if (family() == AF_INET6 && m_length >= sizeof(sockaddr_in6))
        reinterpret_cast<sockaddr_in6*>(m_storage)->sin6_port = htons(port);
}

uint16_t SocketAddress::port() const
{
    if (family() == AF_INET && m_length >= sizeof(sockaddr_in))
        return ntohs(reinterpret_cast<const sockaddr_in*>(m_storage)->sin_port);
    if (family() == AF_INET6 && m_length >= sizeof(sockaddr_in6))
        return ntohs(reinterpret_cast<const sockaddr_in6*>(m_storage)->sin6_port);
    return 0;
}

void SocketAddress::setWildcard(int family)
{
    if (family == AF_INET) {
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        assign(reinterpret_cast<const sockaddr*>(&any), sizeof any);
    } else if (family == AF_INET6) {
        sockaddr_in6 any {};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        assign(reinterpret_cast<const sockaddr*>(&any), sizeof any);
    }
}

void SocketAddress::setPort(uint16_t port)
{
    SocketAddress copy = *this;
    copyWithPort(copy, port);
}

bool SocketAddress::operator==(const SocketAddress& other) const
{
    if (!isValid() || !other.isValid())
        return !isValid() && !other.isValid();
    if (family() != other.family())
        return false;
    // The whole structure is compared, port included, and for IPv6 also the flow label and the
    // scope: the same link-local address on two interfaces is not equal.
    size_t compared;
    if (family() == AF_INET)
        compared = sizeof(sockaddr_in);
    else if (family() == AF_INET6)
        compared = sizeof(sockaddr_in6);
    else
        return false;
    return std::memcmp(m_storage, other.m_storage, compared) == 0;
}

bool SocketAddress::equalsIgnoringPort(const SocketAddress& other) const
{
    SocketAddress mine, theirs;
    mine.copyWithPort(*this, 0);
    theirs.copyWithPort(other, 0);
    return mine == theirs;
}
