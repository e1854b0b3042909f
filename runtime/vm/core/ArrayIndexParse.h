// runtime/vm/core/ArrayIndexParse.h
//
// Canonical decimal names of array elements and integer keys. A canonical
// name is the shortest decimal text of its value: one to ten digits, no sign,
// no leading zero unless the text is "0". Property names that pass are used
// as integers so that element access never hashes text.
#pragma once

#include <cstdint>

namespace tvmplus {

// The largest array index: 2^32 - 2 (2^32 - 1 is the largest length).
inline constexpr uint32_t kMaxArrayIndex = 4294967294u;
// Integer keys of property tables stay below 2^28.
inline constexpr uint32_t kIntKeyLimit = uint32_t(1) << 28;

// True, with the value, when units[0, count) is the canonical text of a value
// not above `maximum`.
template <typename Unit>
constexpr bool parseCanonicalIndex(const Unit* units, int32_t count, uint32_t maximum, uint32_t& value)
{
    if (count <= 0 || count > 10)
        return false;
    if (units[0] == '0' && count > 1)
        return false;
    uint64_t v = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t c = uint32_t(units[i]);
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0'); // ten digits stay below 2^34
    }
    if (v > maximum)
        return false;
    value = uint32_t(v);
    return true;
}

} // namespace tvmplus
