// net/p2p/base/P2PAddress.h
//
// P2PAddress: the library's network address, an IPv4 or IPv6 address and
// port held in the platform's socket-address layout (so it goes to the
// socket calls unchanged), plus the origin tag 0-3 that the wire form
// carries. Sessions are keyed by it; handshake and redirect messages carry
// it in a 7-byte (IPv4) or 19-byte (IPv6) wire form.
//
// Layout: Linux's sockaddr_in (16 bytes) and sockaddr_in6 (28 bytes): the
// family in the first two bytes and no length byte. Any other family is
// "none": no length, no port, no address.
//
// Wire form: a flags byte (bits 0-1 the origin, bit 7 set for IPv6), the
// address bytes, then the port big-endian. Readers look at no other flag
// bit. An address of family none is written as seven zero bytes.
//
// Invariants:
//  1. Equality and the hash see only the family, the port and the address
//     bytes: the IPv6 flow label and scope never tell two addresses apart.
//  2. A failed operation leaves the address as it was.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace p2p {

class P2PList;

class P2PAddress : public P2PObject {
public:
    static constexpr uint32_t kIPv4WireBytes = 7;
    static constexpr uint32_t kIPv6WireBytes = 19;
    // The longest text, "[ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255]:65535"
    // shortened by the rules below, plus the terminator.
    static constexpr uint32_t kTextCapacity = 48;

    P2PAddress();

    // 0 for null or a family other than AF_INET and AF_INET6.
    int setFromSocketAddress(const sockaddr* address);
    // 0 for null or an address of family none.
    int assign(const P2PAddress* other);
    // 0 for family none or when *length is below the socket-address length;
    // otherwise copies into destination (when given) and stores the length.
    int copySocketAddress(void* destination, uint32_t* length) const;

    int family() const;
    const sockaddr* socketAddress() const { return &m_address.any; }
    uint32_t socketAddressLength() const;
    uint32_t addressLength() const;
    const uint8_t* addressBytes() const;
    uint16_t port() const;
    int setPort(uint16_t port);
    uint32_t origin() const { return m_origin; }
    void setOrigin(uint32_t origin) { m_origin = origin & 3; }

    // IPv4 converts to IPv6 always; IPv6 to IPv4 only when IPv4-mapped.
    bool canConvert(int family) const;
    // Changes the family keeping the port; with convert the address becomes
    // its IPv4-mapped form or the mapped IPv4 address, without it zero.
    int setFamily(int family, bool convert);

    uint32_t hash() const;
    bool equals(const P2PAddress* other) const;

    // 7 or 19.
    uint32_t writeWireForm(uint8_t* out) const;
    // 7, 19, or 0 when the bytes are null or too few (without an end, 19
    // bytes are taken to be there).
    uint32_t readWireForm(const uint8_t* bytes, const uint8_t* end);

    // Writes the zero-terminated text into out (kTextCapacity bytes) and
    // answers its length: "192.0.2.1:443", "[::1]:80", or without the port
    // (and brackets) when addressOnly. Family none writes nothing: 0.
    uint32_t toText(char* out, bool addressOnly) const;

    // A new list (retaining and releasing its items) of new addresses made
    // from the entries of a supported family; null for a null array with a
    // count.
    static P2PList* listFromSocketAddresses(const sockaddr* const* addresses, uint32_t count);

private:
    union Storage {
        sockaddr any;
        sockaddr_in v4;
        sockaddr_in6 v6;
    };

    void clear();

    Storage m_address;
    uint32_t m_origin = 0;
};

} // namespace p2p
