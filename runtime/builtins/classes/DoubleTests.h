// runtime/builtins/classes/DoubleTests.h
//
// Bit tests on doubles, shared by the Math, Number and Date classes. They
// read the IEEE 754 pattern directly, so they do not depend on how the
// compiler treats NaN comparisons or signed zeros.
#pragma once

#include <bit>
#include <cstdint>

namespace tvmplus {

namespace double_bits {
inline constexpr uint64_t kSign = uint64_t(1) << 63;
inline constexpr uint64_t kPositiveInfinity = 0x7FF0000000000000;
} // namespace double_bits

// True for every NaN, whatever its sign and payload: the magnitude's bits
// lie above those of +Infinity.
constexpr bool isNaNDouble(double x)
{
    return (std::bit_cast<uint64_t>(x) & ~double_bits::kSign) > double_bits::kPositiveInfinity;
}

// +1 for +Infinity, -1 for -Infinity, 0 for every other double.
constexpr int32_t infinitySign(double x)
{
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    if (bits == double_bits::kPositiveInfinity)
        return 1;
    if (bits == (double_bits::kPositiveInfinity | double_bits::kSign))
        return -1;
    return 0;
}

// True only for -0 (the sign bit alone).
constexpr bool isNegativeZero(double x)
{
    return std::bit_cast<uint64_t>(x) == double_bits::kSign;
}

} // namespace tvmplus
