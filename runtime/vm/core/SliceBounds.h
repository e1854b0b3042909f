// runtime/vm/core/SliceBounds.h
//
// The index rules of substring, substr and slice, apart from the strings
// they cut, so that they can be read and tested on their own. Every result
// satisfies 0 <= start <= end <= length.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tvmplus {

struct SliceBounds {
    int32_t start;
    int32_t end;
};

// substring(start, end): negative bounds count as 0, large ones as the
// length; reversed bounds give an empty range (end = start).
inline SliceBounds substringBounds(int32_t start, int32_t end, int32_t length)
{
    const int32_t s = start < 0 ? 0 : std::min(start, length);
    const int32_t e = end < 0 ? 0 : std::min(end, length);
    return { s, std::max(s, e) };
}

// A position that counts from the end when negative, kept in [0, length].
inline int32_t fromEndPosition(int32_t position, int32_t length)
{
    if (position < 0)
        return std::max(int32_t(int64_t(position) + length), int32_t(0));
    return std::min(position, length);
}

// substr(start, count): both count from the end when negative.
inline SliceBounds substrBounds(int32_t start, int32_t count, int32_t length)
{
    start = fromEndPosition(start, length);
    count = fromEndPosition(count, length);
    if (start < length - count)
        return substringBounds(start, start + count, length);
    return substringBounds(start, length, length);
}

// slice(start, end): both count from the end when negative.
inline SliceBounds sliceBounds(int32_t start, int32_t end, int32_t length)
{
    start = fromEndPosition(start, length);
    end = fromEndPosition(end, length);
    return substrBounds(start, std::max(end, start) - start, length);
}

} // namespace tvmplus
