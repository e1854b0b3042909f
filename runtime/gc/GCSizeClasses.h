// runtime/gc/GCSizeClasses.h
//
// The 40 size classes of small collected objects and the arithmetic derived
// from each: items per block, mark-byte shift, and the multiply-and-shift
// that turns a byte offset into an item index without a division.
//
// Everything here is computed at compile time from kClassSizes; the tests
// check the derived values against plain division for every offset.
#pragma once

#include "runtime/gc/GCLayout.h"

#include <array>
#include <cstdint>

namespace VHgc {

inline constexpr uint16_t kClassSizes[kNumSizeClasses] = {
    8,
    16,
    24,
    32,
    40,
    48,
    56,
    64,
    72,
    80,
    88,
    96,
    104,
    112,
    120,
    128,
    144,
    160,
    168,
    176,
    184,
    192,
    200,
    216,
    224,
    240,
    256,
    280,
    296,
    328,
    352,
    392,
    432,
    488,
    560,
    656,
    784,
    984,
    1312,
    1968,
};

struct GCSizeClass {
    uint32_t size;
    uint32_t itemsPerBlock; // floor(4008 / size)
    uint32_t shift; // largest k with 2^k <= size
    uint32_t markBytesPerBlock; // 4096 >> shift
    uint16_t indexMultiplier; // item of offset o = (o * multiplier) >> indexShift
    uint16_t indexShift;
    bool markBytesFitInline; // the slack after the header holds the mark bytes
};

namespace detail {

constexpr uint32_t floorLog2(uint32_t value)
{
    uint32_t k = 0;
    while ((2u << k) <= value)
        ++k;
    return k;
}

constexpr GCSizeClass makeSizeClass(uint32_t size)
{
    GCSizeClass c {};
    c.size = size;
    c.itemsPerBlock = uint32_t(kBlockItemSpace / size);
    c.shift = floorLog2(size);
    c.markBytesPerBlock = uint32_t(kGCPageSize >> c.shift);
    // The largest s whose multiplier floor(2^s / size) + 1 stays below 8192;
    // exact for every offset below 4008.
    uint32_t s = 0;
    while (((uint64_t(1) << (s + 1)) / size) + 1 < 8192)
        ++s;
    c.indexShift = uint16_t(s);
    c.indexMultiplier = uint16_t(((uint64_t(1) << s) / size) + 1);
    c.markBytesFitInline = kBlockItemSpace - uint64_t(c.itemsPerBlock) * size >= c.markBytesPerBlock;
    return c;
}

constexpr std::array<GCSizeClass, kNumSizeClasses> makeSizeClasses()
{
    std::array<GCSizeClass, kNumSizeClasses> classes {};
    for (int i = 0; i < kNumSizeClasses; ++i)
        classes[i] = makeSizeClass(kClassSizes[i]);
    return classes;
}

// Entry (n - 1) >> 3 is the smallest class of at least n bytes.
constexpr std::array<uint8_t, (kMaxSmallSize - 1) / 8 + 1> makeSizeToClass()
{
    std::array<uint8_t, (kMaxSmallSize - 1) / 8 + 1> table {};
    int cls = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const size_t largestRequest = (i + 1) * 8;
        while (kClassSizes[cls] < largestRequest)
            ++cls;
        table[i] = uint8_t(cls);
    }
    return table;
}

} // namespace detail

inline constexpr std::array<GCSizeClass, kNumSizeClasses> kSizeClasses = detail::makeSizeClasses();

// 246 entries, indexed by (size - 1) >> 3 for sizes 1 to 1968.
inline constexpr std::array<uint8_t, (kMaxSmallSize - 1) / 8 + 1> kSizeToClass = detail::makeSizeToClass();
static_assert(kSizeToClass.size() == 246);

// The class of a request of 1 to 1968 bytes.
inline int sizeClassIndex(size_t size)
{
    return kSizeToClass[(size - 1) >> 3];
}

} // namespace VHgc
