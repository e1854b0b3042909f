// net/p2p/base/P2PVarint.h
//
// The wire format's variable-length unsigned integers and option fields:
// the only encoder and decoder of that form.
//
// A varint splits a 64-bit value into 7-bit groups, the most significant
// non-zero group first; every byte but the last has its high bit set
// (0 is the single byte 0x00; 128 is 0x81 0x00). Ten bytes hold any value.
// A decoded number wider than 64 bits saturates to 2^64 - 1.
//
// An option field is the varint length of the type's varint plus the value,
// then the type's varint, then the value bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace p2p {

class P2PBuffer;

constexpr size_t kP2PVarintMaxBytes = 10;

// The number of bytes of value's varint (1 to 10), written to destination
// when it is non-null.
size_t p2pVarintEncode(uint64_t value, uint8_t* destination);

// The bytes the varint at bytes uses, 0 when bytes is null, when it starts
// at or beyond end, or when end comes before its last byte. The value is
// stored (when value is non-null) only on success. Without an end pointer
// nothing bounds the read: outside input always comes with one.
size_t p2pVarintDecode(const uint8_t* bytes, uint64_t* value, const uint8_t* end);
inline size_t p2pVarintDecode(const uint8_t* bytes, uint64_t& value, const uint8_t* end)
{
    return p2pVarintDecode(bytes, &value, end);
}

// A length prefix: the varint's byte count when its value fits in the bytes
// that follow it before end (the caller then reads that many), else 0. end
// is required.
size_t p2pVarintDecodeLength(const uint8_t* bytes, uint32_t* length, const uint8_t* end);

// 1, or 0 for a null buffer or when the buffer cannot grow.
int p2pVarintAppend(uint64_t value, P2PBuffer* buffer);
// 1, or 0 with the buffer's length as it was. A null value pointer only
// lengthens the buffer by the value's length.
int p2pOptionAppend(uint64_t type, const void* value, uint32_t valueLength, P2PBuffer* buffer);

} // namespace p2p
