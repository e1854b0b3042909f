// runtime/vm/core/StringHash.h
//
// The string hash of the intern table, over raw text of either width. It is
// not stored in strings: the table computes it per probe, and raw text hashes
// exactly like the String holding it, so text can be looked up without first
// making a String.
//
//   h = 0; for each unit c: h = (h >> 28, arithmetic) ^ (h << 4) ^ c
//
// 8-bit and 16-bit storage of one text hash alike; the empty text hashes to 0.
#pragma once

#include <cstdint>

namespace tvmplus {

constexpr uint32_t hashStep(uint32_t h, uint32_t unit)
{
    return uint32_t(int32_t(h) >> 28) ^ (h << 4) ^ unit;
}

template <typename Unit> constexpr int32_t hashUnits(const Unit* units, int32_t count)
{
    uint32_t h = 0;
    for (int32_t i = 0; i < count; ++i)
        h = hashStep(h, uint32_t(units[i]));
    return int32_t(h);
}

// The hash of the decimal digits of v, most significant first ("0" for 0),
// without writing them out.
constexpr int32_t hashUintDigits(uint32_t v)
{
    uint32_t divisor = 1;
    while (v / divisor >= 10)
        divisor *= 10;
    uint32_t h = 0;
    for (; divisor != 0; divisor /= 10)
        h = hashStep(h, '0' + (v / divisor) % 10);
    return int32_t(h);
}

} // namespace tvmplus
