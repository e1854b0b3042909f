// net/p2p/base/P2PAddress.cpp
#include "net/p2p/base/P2PAddress.h"

#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PList.h"

#include <cstdio>
#include <cstring>

namespace p2p {

namespace {

constexpr uint8_t kMappedPrefix[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
constexpr uint8_t kIPv6Flag = 0x80;

uint32_t lengthOfFamily(int family)
{
    if (family == AF_INET)
        return sizeof(sockaddr_in);
    if (family == AF_INET6)
        return sizeof(sockaddr_in6);
    return 0;
}

// Appends the text and keeps count; the caller sized the output.
struct TextWriter {
    char* out;
    uint32_t length = 0;

    void put(const char* text)
    {
        while (*text)
            out[length++] = *text++;
    }
    void number(const char* format, unsigned value)
    {
        char digits[8];
        snprintf(digits, sizeof digits, format, value);
        put(digits);
    }
    void dotted(const uint8_t* bytes)
    {
        for (int i = 0; i < 4; ++i) {
            if (i)
                put(".");
            number("%u", bytes[i]);
        }
    }
};

void writeIPv6(TextWriter& text, const uint8_t* bytes)
{
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    // The longest run of two or more zero groups, the first of equals.
    int runStart = -1;
    int runLength = 0;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0)
            ++j;
        if (j - i >= 2 && j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    const bool dottedTail = runStart == 0 && (runLength == 6 || (runLength == 5 && groups[5] == 0xffff));
    const int groupsShown = dottedTail ? 6 : 8;
    for (int i = 0; i < groupsShown;) {
        if (i == runStart) {
            text.put("::");
            i += runLength;
            continue;
        }
        if (i && i != runStart + runLength)
            text.put(":");
        text.number("%x", groups[i]);
        ++i;
    }
    if (dottedTail) {
        if (runLength == 5)
            text.put(":");
        text.dotted(bytes + 12);
    }
}

} // namespace

P2PAddress::P2PAddress()
{
    clear();
}

void P2PAddress::clear()
{
    memset(&m_address, 0, sizeof m_address);
}

int P2PAddress::family() const
{
    const int family = m_address.any.sa_family;
    return lengthOfFamily(family) ? family : AF_UNSPEC;
}

uint32_t P2PAddress::socketAddressLength() const
{
    return lengthOfFamily(family());
}

uint32_t P2PAddress::addressLength() const
{
    switch (family()) {
    case AF_INET:
        return 4;
    case AF_INET6:
        return 16;
    default:
        return 0;
    }
}

const uint8_t* P2PAddress::addressBytes() const
{
    switch (family()) {
    case AF_INET:
        return reinterpret_cast<const uint8_t*>(&m_address.v4.sin_addr);
    case AF_INET6:
        return m_address.v6.sin6_addr.s6_addr;
    default:
        return nullptr;
    }
}

int P2PAddress::setFromSocketAddress(const sockaddr* address)
{
    if (!address)
        return 0;
    const uint32_t length = lengthOfFamily(address->sa_family);
    if (!length)
        return 0;
    clear();
    memcpy(&m_address, address, length);
    return 1;
}

int P2PAddress::assign(const P2PAddress* other)
{
    if (!other || other->family() == AF_UNSPEC)
        return 0;
    m_address = other->m_address;
    return 1;
}

int P2PAddress::copySocketAddress(void* destination, uint32_t* length) const
{
    const uint32_t needed = socketAddressLength();
    if (!needed || (length && *length < needed))
        return 0;
    if (destination)
        memcpy(destination, &m_address, needed);
    if (length)
        *length = needed;
    return 1;
}

uint16_t P2PAddress::port() const
{
    // Both layouts keep the port right after the family.
    return family() == AF_UNSPEC ? 0 : ntohs(m_address.v4.sin_port);
}

int P2PAddress::setPort(uint16_t port)
{
    if (family() == AF_UNSPEC)
        return 0;
    m_address.v4.sin_port = htons(port);
    return 1;
}

bool P2PAddress::canConvert(int target) const
{
    const int own = family();
    if (target == own)
        return true;
    if (own == AF_INET && target == AF_INET6)
        return true;
    return own == AF_INET6 && target == AF_INET
        && memcmp(m_address.v6.sin6_addr.s6_addr, kMappedPrefix, sizeof kMappedPrefix) == 0;
}

int P2PAddress::setFamily(int target, bool convert)
{
    if (target == family())
        return 1;
    if (convert && !canConvert(target))
        return 0;
    if (!lengthOfFamily(target))
        return 0;
    uint8_t converted[16] = {};
    if (convert && target == AF_INET)
        memcpy(converted, m_address.v6.sin6_addr.s6_addr + 12, 4);
    if (convert && target == AF_INET6) {
        memcpy(converted, kMappedPrefix, sizeof kMappedPrefix);
        memcpy(converted + 12, &m_address.v4.sin_addr, 4);
    }
    const uint16_t kept = port();
    clear();
    m_address.any.sa_family = sa_family_t(target);
    setPort(kept);
    if (convert)
        memcpy(const_cast<uint8_t*>(addressBytes()), converted, addressLength());
    return 1;
}

uint32_t P2PAddress::hash() const
{
    Storage canonical;
    memset(&canonical, 0, sizeof canonical);
    canonical.any.sa_family = m_address.any.sa_family;
    canonical.v4.sin_port = m_address.v4.sin_port;
    if (family() == AF_INET)
        canonical.v4.sin_addr = m_address.v4.sin_addr;
    else if (family() == AF_INET6)
        canonical.v6.sin6_addr = m_address.v6.sin6_addr;
    return P2PBuffer::hashOf(&canonical, socketAddressLength());
}

bool P2PAddress::equals(const P2PAddress* other) const
{
    if (!other || other->family() != family() || other->port() != port())
        return false;
    return memcmp(addressBytes(), other->addressBytes(), addressLength()) == 0;
}

uint32_t P2PAddress::writeWireForm(uint8_t* out) const
{
    if (family() == AF_UNSPEC) {
        memset(out, 0, kIPv4WireBytes);
        return kIPv4WireBytes;
    }
    const bool v6 = family() == AF_INET6;
    out[0] = uint8_t((m_origin & 3) | (v6 ? kIPv6Flag : 0));
    const uint32_t length = addressLength();
    memcpy(out + 1, addressBytes(), length);
    out[1 + length] = uint8_t(port() >> 8);
    out[2 + length] = uint8_t(port());
    return 3 + length;
}

uint32_t P2PAddress::readWireForm(const uint8_t* bytes, const uint8_t* end)
{
    if (!bytes)
        return 0;
    const uintptr_t available = end ? (end > bytes ? uintptr_t(end - bytes) : 0) : kIPv6WireBytes;
    if (available < 1)
        return 0;
    const bool v6 = bytes[0] & kIPv6Flag;
    const uint32_t used = v6 ? kIPv6WireBytes : kIPv4WireBytes;
    if (available < used)
        return 0;
    clear();
    m_origin = bytes[0] & 3;
    m_address.any.sa_family = sa_family_t(v6 ? AF_INET6 : AF_INET);
    const uint32_t length = addressLength();
    memcpy(const_cast<uint8_t*>(addressBytes()), bytes + 1, length);
    setPort(uint16_t(bytes[1 + length] << 8 | bytes[2 + length]));
    return used;
}

uint32_t P2PAddress::toText(char* out, bool addressOnly) const
{
    TextWriter text { out };
    const int own = family();
    if (own == AF_INET)
        text.dotted(addressBytes());
    if (own == AF_INET6) {
        if (!addressOnly)
            text.put("[");
        writeIPv6(text, addressBytes());
        if (!addressOnly)
            text.put("]");
    }
    if (own != AF_UNSPEC && !addressOnly) {
        text.put(":");
        text.number("%u", port());
    }
    out[text.length] = '\0';
    return text.length;
}

P2PList* P2PAddress::listFromSocketAddresses(const sockaddr* const* addresses, uint32_t count)
{
    if (!addresses && count)
        return nullptr;
    P2PList* list = new P2PList(p2pRetainItem, p2pReleaseItem);
    for (uint32_t i = 0; i < count; ++i) {
        P2PAddress* address = new P2PAddress;
        if (address->setFromSocketAddress(addresses[i]))
            list->append(address);
        p2pRelease(address);
    }
    return list;
}

} // namespace p2p
