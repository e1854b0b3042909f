// net/mediaserver/transport/fuzz/TunnelReplyFuzz.cpp
//
// libFuzzer target of what a tunnel server answers: the input's first byte
// is a reply's framing byte, then up to the first 0 byte comes the open
// reply, read one byte at a time as the tunnel reads it, and the rest is
// the open reply's header block and the identification reply. Answers are
// results; a crash, a sanitizer report, a hang or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target TunnelReplyFuzz.
// Seeds: net/mediaserver/transport/fuzz/TunnelReply/seeds.
#include "net/mediaserver/transport/HttpTunnel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    int64_t poll = 0;
    const bool framed = HttpTunnel::framing(data[0], poll);
    if (poll < 0 || poll > 127 * 32 || framed != ((data[0] & 1) != 0))
        __builtin_trap();
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(rest, 0, restSize));
    const size_t openSize = zero ? size_t(zero - rest) : restSize;
    size_t at = 0;
    std::string id;
    const bool opened = HttpTunnel::readSessionId(
        [&](uint8_t& byte) {
            if (at == openSize)
                return -1;
            byte = rest[at++];
            return 1;
        },
        id);
    if (opened && (id.empty() || id.size() > HttpTunnel::kMaxSessionIdLength))
        __builtin_trap();
    const std::string tail = zero
        ? std::string(reinterpret_cast<const char*>(zero + 1), restSize - openSize - 1)
        : std::string();
    if (HttpTunnel::pipelineLimitOf(tail) < 0)
        __builtin_trap();
    std::string address;
    if (HttpTunnel::identificationAddress(tail, address)
        && address.size() > HttpTunnel::kMaxIdentificationLength)
        __builtin_trap();
    return 0;
}
