// platform/ios/services/SocketAddress.h
//
// SocketAddress: one socket address as the network classes keep it, the
// system's sockaddr in a store large enough for any family. Invalid until
// set; an invalid address has an empty store and length 0.
#pragma once

#include <sys/socket.h>

#include <cstdint>

class SocketAddress {
public:
    SocketAddress();
    virtual ~SocketAddress() = default;
    SocketAddress(const SocketAddress&) = default;
    SocketAddress& operator=(const SocketAddress&) = default;

    // Copies length bytes of address; a null address, or one longer than
    // the store, leaves this invalid.
    void assign(const sockaddr* address, uint32_t length);
    // The same address with another port (IPv4 and IPv6; other families
    // copy unchanged).
    void copyWithPort(const SocketAddress& from, uint16_t port);

    // The any-address of family: IPv4 0.0.0.0 (16 bytes) or IPv6 ::
    // (28 bytes), port 0. Other families change nothing.
    void setWildcard(int family);
    // The port of an IPv4 or IPv6 address; others change nothing.
    void setPort(uint16_t port);
    // Two invalid addresses are equal, an invalid and a valid one never;
    // IPv4 and IPv6 addresses compare their bytes (16 or 28), any other
    // family is never equal.
    bool operator==(const SocketAddress& other) const;
    bool equalsIgnoringPort(const SocketAddress& other) const;
    // No address text is made on this platform: every address answers the
    // same placeholder (the numeric texts come from socketAddressText).
    const char* toText() const { return kPlaceholderText; }
    static constexpr const char* kPlaceholderText = "<address>";

    bool isValid() const { return m_valid != 0; }
    const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(m_storage); }
    uint32_t length() const { return m_length; }
    int family() const { return isValid() ? address()->sa_family : AF_UNSPEC; }
    // The port in host order, 0 for a family without one.
    uint16_t port() const;

    static constexpr uint32_t kStorageSize = 128;

private:
    uint8_t m_valid;
    alignas(sockaddr_storage) uint8_t m_storage[kStorageSize];
    uint32_t m_length;
};
