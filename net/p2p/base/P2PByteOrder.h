// net/p2p/base/P2PByteOrder.h
//
// Big-endian 32-bit words, the byte order of the digests, the cipher's
// columns and ring positions.
#pragma once

#include <cstdint>

namespace p2p {

inline uint32_t p2pReadBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void p2pWriteBigEndian32(uint32_t value, uint8_t* p)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

} // namespace p2p
