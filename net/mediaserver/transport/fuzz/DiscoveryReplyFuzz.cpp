// net/mediaserver/transport/fuzz/DiscoveryReplyFuzz.cpp
//
// libFuzzer target of a proxy-discovery reply: the input is one datagram
// as a responder sends it (a DHCP ACK with options 43 and 60), parsed for
// the request of a fixed transaction id. A record it keeps must have a host
// and a port other than 0. Answers are results; a crash, a sanitizer
// report, a hang or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target DiscoveryReplyFuzz.
// Seeds: net/mediaserver/transport/fuzz/DiscoveryReply/seeds.
#include "net/mediaserver/transport/VxpadDiscovery.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The transaction id is the one the seeds carry.
    constexpr uint32_t kXid = 0x04030201;
    ProxyRecord record;
    if (VxpadDiscovery::parseReply(data, size, kXid, record) && (record.host.empty() || record.port == 0))
        __builtin_trap();
    DhcpMessage message;
    if (DhcpMessage::parse(data, size, message) && message.serialise().size() < DhcpMessage::kFixedSize)
        __builtin_trap();
    return 0;
}
