// net/mediaserver/transport/VxpadDiscovery.h
//
// VxpadDiscovery: asks the local network for a media-server proxy before a
// connection to a host that is not this machine. The request is a DHCP
// INFORM (RFC 2131 format, RFC 2132 options) broadcast over UDP on IPv4 and
// multicast on IPv6, with a vendor class banner (option 60) and a
// vendor-specific text (option 43, "tag=vxpadreq;..."); a proxy answers
// with a DHCP ACK whose option 43 reads "tag=vxpadresp;proxyinfo=...".
// Replies are collected by two receive threads ("VXPAD") for the wait,
// then the record of the lowest affinity is chosen.
//
// The protocol carries no check of the answering proxy: any host on the
// local network may answer. A reply is used only when its transaction id
// is the one of the request just sent, which at least keeps stale and
// unrelated datagrams out.
//
// Invariants:
//  1. The record list and both sockets change only under the lock.
//  2. Destruction waits until both receive threads stopped.
#pragma once

#include "net/access/sockets/UdpSocket.h"
#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ProxyRecord {
    std::string host;
    int32_t port = -1;
    int32_t timestamp = 0;
    int32_t wait = 0;
    int32_t affinity = 0;
    std::vector<std::pair<std::string, std::string>> extras;

    // host:port for logs: never the extra pairs, and no user part of the
    // host ("user:secret@" in front of it).
    std::string displayText() const;
};

// A DHCP message: the 240-byte fixed part and the options, kept sorted by
// code (a second option of a code goes after the first).
class DhcpMessage {
public:
    static constexpr size_t kFixedSize = 240;
    static constexpr uint8_t kPad = 0;
    static constexpr uint8_t kEnd = 255;

    DhcpMessage();
    uint8_t* fixed() { return m_fixed; }
    const uint8_t* fixed() const { return m_fixed; }
    uint8_t op() const { return m_fixed[0]; }
    uint32_t xid() const;
    void setXid(uint32_t xid);
    void addOption(uint8_t code, const std::string& data);
    // The data of the first option of code, or none.
    const std::string* option(uint8_t code) const;
    std::vector<uint8_t> serialise() const;
    // False when the bytes are not a whole message: short, no magic
    // cookie, or an option whose length is 0 or runs past the end.
    static bool parse(const uint8_t* bytes, size_t length, DhcpMessage& message);

private:
    uint8_t m_fixed[kFixedSize];
    std::vector<std::pair<uint8_t, std::string>> m_options;
};

class VxpadDiscovery {
public:
    static constexpr const char* kBanner = "Korvath Vexa Proxy Auto-Discovery";
    static constexpr const char* kOtherBanner = "Varnholt Vexa Proxy Auto-Discovery";
    static constexpr const char* kThreadName = "VXPAD";
    static constexpr int kThreadTag = 35;
    static constexpr size_t kReceiveSize = 1024;

    // clock: the player's milliseconds (the xid's seed and the request's
    // timestamp).
    explicit VxpadDiscovery(std::function<int64_t()> clock);
    ~VxpadDiscovery();
    VxpadDiscovery(const VxpadDiscovery&) = delete;
    VxpadDiscovery& operator=(const VxpadDiscovery&) = delete;

    void discover(uint16_t port, const std::string& uri, int16_t zone, int32_t waitMs);
    std::optional<ProxyRecord> best();
    size_t recordCount();

    // The request's bytes.
    static std::vector<uint8_t> buildRequest(uint32_t xid, int64_t now, int32_t zone, const std::string& uri);
    // A reply to the request of xid, read into record; false when it is to
    // be ignored (its record would not be kept).
    static bool parseReply(const uint8_t* bytes, size_t length, uint32_t xid, ProxyRecord& record);

    // Where the request goes instead of the broadcast and multicast
    // addresses: a host setting for tests on one machine; empty (the
    // default) for the network.
    static void setDestinationOverride(const std::string& host);
    static std::string destinationOverride();

private:
    struct Receiver {
        UdpSocket socket;
        TSafeThread thread { kThreadTag };
        VxpadDiscovery* owner = nullptr;
    };
    static void receiveBody(void* receiver);
    void receiveLoop(Receiver& receiver);
    void closeSockets();

    std::function<int64_t()> m_clock;
    Receiver m_receivers[2];
    std::recursive_mutex m_lock;
    std::vector<ProxyRecord> m_records;
    ThreadEvent m_wait;
    uint32_t m_xid = 0;
};
