// net/mediaserver/p2p/RtmfpAddresses.cpp
#include "net/mediaserver/p2p/RtmfpAddresses.h"

#include "net/p2p/base/P2PAddress.h"
#include "platform/ios/services/SocketAddress.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

// Turns socket addresses into what a peer-to-peer connection needs: a capped list of server
// candidates, a filtered text list of local addresses, and the command bytes that carry that list.
// The interface-list overload gathers addresses and hands them to the overload that filters, sets
// ports and formats; that one uses rtmfpIsUnreachableLocal and rtmfpAddressText. The strings it
// returns are the input of rtmfpPeerInfoCommand. The functions share no state, and their results
// are copies that outlive the system lists passed in.
std::vector<sockaddr_storage> rtmfpServerCandidates(const addrinfo* results)
{
    std::vector<sockaddr_storage> out;
    size_t four = 0, six = 0;
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) {
        if (!entry->ai_addr)
            continue;
        const int family = entry->ai_addr->sa_family;
        size_t* count = family == AF_INET ? &four : family == AF_INET6 ? &six : nullptr;
        const size_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        // The null test comes first because count is dereferenced next. The length test keeps the
        // copy below from reading past an entry shorter than its family's structure.
        if (!count || *count >= kRtmfpMaxCandidatesPerFamily || entry->ai_addrlen < length)
            continue;
        ++*count;
        sockaddr_storage slot {};
        std::memcpy(&slot, entry->ai_addr, length);
        out.push_back(slot);
    }
    return out;
}

// Families other than IPv4 and IPv6 count as unreachable too, so a caller needs no family check of
// its own.
bool rtmfpIsUnreachableLocal(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
        return ip == 0x7f000001u || (ip & 0xffff0000u) == 0xa9fe0000u;
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&ip))
            return true;
        // This matches fe80::/10, where only the top two bits of the second byte are fixed: 0xbf
        // masked gives 0x80 and matches, 0xc0 gives 0xc0 and does not.
        return ip.s6_addr[0] == 0xfe && (ip.s6_addr[1] & 0xc0) == 0x80;
    }
    return true;
}

std::string rtmfpAddressText(const sockaddr* address)
{
    p2p::P2PAddress value;
    if (!value.setFromSocketAddress(address))
        return std::string();
    char text[p2p::P2PAddress::kTextCapacity] = {};
    value.toText(text, false);
    return text;
}

std::vector<std::string> rtmfpPeerInfoAddresses(
    const std::vector<SocketAddress>& locals, uint16_t port4, uint16_t port6, const std::string& relayed)
{
    std::vector<std::string> out;
    for (int family : { AF_INET, AF_INET6 }) {
        const uint16_t port = family == AF_INET ? port4 : port6;
        if (!port)
            continue;
        for (const SocketAddress& local : locals) {
            if (local.family() != family || rtmfpIsUnreachableLocal(local.address()))
                continue;
            // The port is written into a copy, since the entry in locals is const and carries its
            // own.
            sockaddr_storage copy {};
            if (family == AF_INET) {
                std::memcpy(&copy, local.address(), sizeof(sockaddr_in));
                reinterpret_cast<sockaddr_in*>(&copy)->sin_port = htons(port);
            } else {
                std::memcpy(&copy, local.address(), sizeof(sockaddr_in6));
                auto* six = reinterpret_cast<sockaddr_in6*>(&copy);
                six->sin6_port = htons(port);
                // A scope id numbers an interface of this host and means nothing to another
                // machine.
                six->sin6_scope_id = 0;
            }
            const std::string text = rtmfpAddressText(reinterpret_cast<sockaddr*>(&copy));
            if (!text.empty())
                out.push_back(text);
        }
    }
    if (!relayed.empty())
        out.push_back(relayed);
    return out;
}

std::vector<std::string> rtmfpPeerInfoAddresses(
    const ifaddrs* interfaces, uint16_t port4, uint16_t port6, const std::string& relayed)
{
    std::vector<SocketAddress> locals;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        const sockaddr* address = entry->ifa_addr;
        if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
            continue;
        // The length follows from the family, as an ifaddrs entry is not asked for one here.
        // Filtering is left to the other overload.
        locals.emplace_back().assign(
            address, address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    }
    return rtmfpPeerInfoAddresses(locals, port4, port6, relayed);
}

std::vector<uint8_t> rtmfpPeerInfoCommand(
    const std::vector<std::string>& addresses, uint32_t objectEncoding, uint8_t* messageType)
{
    std::vector<uint8_t> body;
    if (objectEncoding >= 3)
        body.push_back(0);
    // A string is the marker 2, a two-byte length with the high byte first, then the characters.
    // "setPeerInfo" has 11, so it starts 02 00 0b; a length of 300 would be written 01 2c.
    auto string = [&](const std::string& text) {
        // Every address and the command's name are far below 65535 bytes.
        const size_t length = text.size() < 0xffff ? text.size() : 0xffff;
        body.push_back(2);
        body.push_back(uint8_t(length >> 8));
        body.push_back(uint8_t(length));
        body.insert(body.end(), text.begin(), text.begin() + long(length));
    };
    string("setPeerInfo");
    // Marker 0 and eight zero bytes are the number 0 as a double, and marker 5 is null. Without
    // addresses the body is 14 + 9 + 1 = 24 bytes, or 25 with the leading 0.
    body.push_back(0);
    body.insert(body.end(), 8, 0);
    body.push_back(5);
    for (const std::string& address : addresses)
        string(address);
    if (messageType)
        *messageType = objectEncoding >= 3 ? 17 : 20;
    return body;
}
