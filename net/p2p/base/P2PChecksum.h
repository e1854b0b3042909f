// net/p2p/base/P2PChecksum.h
//
// The 16-bit checksum of the packets of the mode that carries one: the
// ones' complement of the ones'-complement sum of the bytes taken as
// big-endian 16-bit words (an odd last byte added as a low-order byte).
#pragma once

#include <cstddef>
#include <cstdint>

namespace p2p {

uint16_t p2pChecksum16(const uint8_t* bytes, size_t count);

} // namespace p2p
