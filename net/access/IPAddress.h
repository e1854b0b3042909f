// net/access/IPAddress.h
//
// IPAddress: an IPv4 or IPv6 address parsed from text, with the one text
// form every URL, policy grant and socket check prints it in. Parsing is
// our own rather than the C library's: a dotted number with leading zeros
// (010) is decimal here, never octal and never refused, and the printed
// IPv6 form writes all eight groups (only the any, loopback, mapped and
// compatible forms are short), so two spellings of one address compare
// equal as text.
#pragma once

#include <cstdint>
#include <string>

struct sockaddr;

class IPAddress {
public:
    enum Kind : int32_t {
        kIPv4 = 1,
        kIPv6 = 2,
        kNone = 3,
    };
    // Where brackets may stand around an IPv6 address.
    enum BracketMode : int32_t {
        kBareOnly = 0,
        kBracketsRequired = 1,
    };

    IPAddress() = default;

    // Clears, then reads text as IPv6 (brackets by mode) or dotted IPv4.
    bool parse(const char* text, int32_t bracketMode);
    // Clears, then takes an AF_INET6 or AF_INET record; null or other
    // families answer false.
    bool fromSocketAddress(const sockaddr* address);
    void clear() { *this = IPAddress(); }

    // Dotted IPv4, IPv6 in brackets, "" for none.
    std::string toText() const;

    int32_t kind() const { return m_kind; }
    const uint8_t* bytes() const { return m_bytes; }

    bool isLoopback() const;
    bool isAny() const;
    bool isLinkLocal() const;
    bool isPrivate() const;
    bool isV4Mapped() const;
    bool isV4Compatible() const;

private:
    bool allZero(int from, int to) const;

    uint8_t m_bytes[16] = {};
    int32_t m_kind = kNone;
};

// Four decimal numbers of at most 255 joined by single dots, filling all
// of [begin, end).
bool parseDottedIPv4(const char* begin, const char* end, uint8_t out[4]);
// An IPv6 address filling [begin, end), with or without brackets by mode.
bool parseIPv6(const char* begin, const char* end, int32_t bracketMode, uint8_t out[16]);
