// net/access/IPAddress.cpp: reading and printing IPv4 and IPv6 addresses.
#include "net/access/IPAddress.h"

#include "net/access/UrlText.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

bool parseDottedIPv4(const char* begin, const char* end, uint8_t out[4])
{
    const char* at = begin;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at == end || *at != '.')
                return false;
            ++at;
        }
        const char* digits = at;
        uint32_t value = 0;
        while (at < end && *at >= '0' && *at <= '9') {
            // Stop growing once too big, so a long run cannot wrap back
            // into range.
            if (value <= 255)
                value = value * 10 + uint32_t(*at - '0');
            ++at;
        }
        // No digits means an empty part, as in "1..2.3".
        if (at == digits || value > 255)
            return false;
        out[part] = uint8_t(value);
    }
    return at == end;
}

// Builds the address in a local buffer and writes out only on success, so a caller can try another
// form on the same bytes after a refusal.
bool parseIPv6(const char* begin, const char* end, int32_t bracketMode, uint8_t out[16])
{
    if (begin < end && *begin == '[') {
        if (bracketMode != IPAddress::kBracketsRequired || end - begin < 2 || end[-1] != ']')
            return false;
        ++begin;
        --end;
    } else if (bracketMode == IPAddress::kBracketsRequired) {
        return false;
    }
    // Items in order: a group (two bytes), the gap, or the IPv4 tail.
    uint8_t groups[16] = {};
    int total = 0;
    int gapAt = -1;
    const char* at = begin;
    while (at < end) {
        if (end - at >= 2 && at[0] == ':' && at[1] == ':') {
            if (gapAt >= 0)
                return false;
            // The gap is booked as two bytes, so it must stand for at least one group: eight
            // groups and a gap make 18 and are refused at the end, seven and a gap make 16 and
            // pass.
            gapAt = total;
            total += 2;
            at += 2;
            continue;
        }
        // Reached by a leading single colon, as in ":1", or by a third one, as in ":::".
        if (*at == ':')
            return false;
        const char* groupEnd = at;
        while (groupEnd < end && *groupEnd != ':')
            ++groupEnd;
        if (std::memchr(at, '.', size_t(groupEnd - at))) {
            // The tail runs to the end and needs an item before it.
            if (total == 0 || total + 4 > 16 || !parseDottedIPv4(at, end, groups + total))
                return false;
            total += 4;
            break;
        }
        if (groupEnd == at || groupEnd - at > 4 || total + 2 > 16)
            return false;
        uint32_t value = 0;
        for (const char* c = at; c < groupEnd; ++c) {
            const int digit = urltext::hexValue(*c);
            if (digit < 0)
                return false;
            value = value * 16 + uint32_t(digit);
        }
        groups[total] = uint8_t(value >> 8);
        groups[total + 1] = uint8_t(value);
        total += 2;
        at = groupEnd;
        // A single ':' promises another group; "::" is read as the gap.
        if (at < end && !(end - at >= 2 && at[1] == ':')) {
            ++at;
            if (at == end)
                return false;
        }
    }
    if (total > 16 || (gapAt < 0 && total != 16) || total == 0)
        return false;
    std::memset(out, 0, 16);
    if (gapAt < 0) {
        std::memcpy(out, groups, 16);
        return true;
    }
    // The gap stands for 18 - total zero bytes, its own two included.
    const int zeros = 18 - total;
    // For "::1" gapAt is 0 and total is 4, so zeros is 14 and the one group lands in bytes 14 and
    // 15.
    std::memcpy(out, groups, size_t(gapAt));
    std::memcpy(out + gapAt + zeros, groups + gapAt + 2, size_t(total - gapAt - 2));
    return true;
}

bool IPAddress::parse(const char* text, int32_t bracketMode)
{
    clear();
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    if (parseIPv6(text, end, bracketMode, m_bytes)) {
        m_kind = kIPv6;
        return true;
    }
    if (parseDottedIPv4(text, end, m_bytes)) {
        m_kind = kIPv4;
        return true;
    }
    // The dotted reader stores each part as it goes, so "1.2.x" has left 1 and 2 in the bytes.
    clear();
    return false;
}

bool IPAddress::fromSocketAddress(const sockaddr* address)
{
    clear();
    if (!address)
        return false;
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // Socket records hold the address in network byte order, which is also the order of
        // m_bytes, so neither family needs a swap. The port is not kept.
        std::memcpy(m_bytes, &v6->sin6_addr, 16);
        m_kind = kIPv6;
        return true;
    }
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        std::memcpy(m_bytes, &v4->sin_addr, 4);
        m_kind = kIPv4;
        return true;
    }
    return false;
}

// The range is half-open: allZero(0, 15) leaves byte 15 out.
bool IPAddress::allZero(int from, int to) const
{
    for (int i = from; i < to; ++i)
        if (m_bytes[i])
            return false;
    return true;
}

std::string IPAddress::toText() const
{
    char buffer[64];
    auto dotted = [&](const uint8_t* b) {
        std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        return std::string(buffer);
    };
    if (m_kind == kIPv4)
        return dotted(m_bytes);
    if (m_kind != kIPv6)
        return std::string();
    if (isAny())
        return "[::]";
    if (isLoopback())
        return "[::1]";
    if (isV4Mapped())
        return "[::ffff:" + dotted(m_bytes + 12) + "]";
    if (isV4Compatible())
        return "[::" + dotted(m_bytes + 12) + "]";
    // Here fe80::1 prints as "[fe80:0:0:0:0:0:0:1]", in lower-case hex without leading zeros.
    std::string text = "[";
    for (int group = 0; group < 8; ++group) {
        std::snprintf(buffer, sizeof buffer, group ? ":%x" : "%x",
            unsigned(m_bytes[2 * group] << 8 | m_bytes[2 * group + 1]));
        text += buffer;
    }
    return text + "]";
}

bool IPAddress::isLoopback() const
{
    if (m_kind == kIPv4)
        return m_bytes[0] == 127 && m_bytes[1] == 0 && m_bytes[2] == 0 && m_bytes[3] == 1;
    return m_kind == kIPv6 && allZero(0, 15) && m_bytes[15] == 1;
}

bool IPAddress::isAny() const
{
    if (m_kind == kIPv4)
        return allZero(0, 4);
    // Without the kind test an empty address, whose bytes are all zero, would pass for "::".
    return m_kind == kIPv6 && allZero(0, 16);
}

bool IPAddress::isLinkLocal() const
{
    if (m_kind == kIPv4)
        return m_bytes[0] == 169 && m_bytes[1] == 254;
    return m_kind == kIPv6 && m_bytes[0] == 0xFE && m_bytes[1] >= 0x80 && m_bytes[1] <= 0xBF;
}

bool IPAddress::isPrivate() const
{
    if (isLinkLocal())
        return true;
    // The mask keeps the high four bits, so 172.16 to 172.31 match: 31 & 0xF0 is 16, while 32 &
    // 0xF0 is 32.
    if (m_kind == kIPv4)
        return m_bytes[0] == 10 || (m_bytes[0] == 172 && (m_bytes[1] & 0xF0) == 16)
            || (m_bytes[0] == 192 && m_bytes[1] == 168);
    // Takes up where link-local stops: FE80 to FEBF was answered above, FEC0 to FEFF is answered
    // here.
    return m_kind == kIPv6 && m_bytes[0] == 0xFE && m_bytes[1] >= 0xC0;
}

bool IPAddress::isV4Mapped() const
{
    return m_kind == kIPv6 && allZero(0, 10) && m_bytes[10] == 0xFF && m_bytes[11] == 0xFF;
}

bool IPAddress::isV4Compatible() const
{
    // The any and loopback addresses also begin with twelve zero bytes, so they are ruled out
    // separately.
    return m_kind == kIPv6 && allZero(0, 12) && !isLoopback() && !isAny();
}
