// net/p2p/base/P2PChecksum.cpp
#include "net/p2p/base/P2PChecksum.h"

namespace p2p {

uint16_t p2pChecksum16(const uint8_t* bytes, size_t count)
{
    // A 32-bit sum, wrapping as the wire's own does for very long packets.
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < count; i += 2)
        sum += uint32_t(bytes[i]) << 8 | bytes[i + 1];
    if (i < count)
        sum += bytes[i];
    sum = (sum >> 16) + (sum & 0xffff);
    sum += sum >> 16;
    return uint16_t(~sum);
}

} // namespace p2p
