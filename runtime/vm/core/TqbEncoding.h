// runtime/vm/core/TqbEncoding.h
//
// The primitive encodings of the TQB block format, shared by the parser
// (which checks every read against the block's end) and the constant pool
// (which re-reads records the parser has already checked).
//
// Variable-length integers carry 7 value bits per byte, least significant
// group first; bit 7 set means another byte follows. At most five bytes
// are read: the fifth is taken whole and shifted left by 28, so bits beyond
// 32 are lost. A u30 is such a value that must be below 2^30.
// Multi-byte fixed-width values are little-endian.
#pragma once

#include <cstdint>
#include <cstring>

namespace tvmplus {

inline constexpr uint32_t kU30Limit = uint32_t(1) << 30;

// Decodes a variable-length 32-bit value at p, reading no byte at or after
// end. Returns false (p unchanged) when the encoding runs into end.
inline bool decodeVar32(const uint8_t*& p, const uint8_t* end, uint32_t& out)
{
    const uint8_t* q = p;
    uint32_t value = 0;
    for (uint32_t shift = 0; shift < 28; shift += 7) {
        if (q >= end)
            return false;
        const uint8_t b = *q++;
        value |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            out = value;
            p = q;
            return true;
        }
    }
    if (q >= end)
        return false;
    out = value | (uint32_t(*q++) << 28);
    p = q;
    return true;
}

// The same for a record the parser has already checked: no bound.
inline uint32_t decodeVar32Unchecked(const uint8_t*& p)
{
    uint32_t b = *p++;
    if (b < 0x80) [[likely]]
        return b;
    uint32_t value = b & 0x7F;
    for (uint32_t shift = 7; shift < 28; shift += 7) {
        b = *p++;
        value |= (b & 0x7F) << shift;
        if (!(b & 0x80))
            return value;
    }
    return value | (uint32_t(*p++) << 28);
}

inline double decodeD64(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The header's version word: minor version in the low half, major in the
// high half.
inline uint32_t decodeVersionWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace tvmplus
