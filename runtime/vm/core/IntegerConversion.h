// runtime/vm/core/IntegerConversion.h
//
// The script's conversions from doubles to 32-bit integers. They are the only
// way a double becomes an integer in the VM: a bare C++ cast is undefined for
// NaN and for values out of range, these are defined for every double.
#pragma once

#include <cmath>
#include <cstdint>

namespace tvmplus {

// ToInt32: NaN, the infinities and both zeros give 0; otherwise the integral
// part of x taken modulo 2^32 into the signed range.
int32_t doubleToInt32(double x);

// ToUint32: the same value modulo 2^32, read as unsigned.
inline uint32_t doubleToUint32(double x)
{
    return uint32_t(doubleToInt32(x));
}

// Truncation toward zero that saturates at the int32 bounds; NaN gives 0.
int32_t truncateSaturated(double x);

// ToInt32 through the saturating fast path: a truncation strictly inside the
// range is the answer; a saturated one takes the modular path.
inline int32_t numberToInt32(double x)
{
    const int32_t t = truncateSaturated(x);
    if (t != INT32_MAX && t != INT32_MIN) [[likely]]
        return t;
    return doubleToInt32(x);
}

// True, with the value, when x is stored as an integer atom: it equals a
// 32-bit signed integer and is not -0. Inline: every number made from a
// double asks it first (decoders make thousands).
inline bool doubleIsInt32Value(double x, int32_t& value)
{
    // The range test is false for NaN and the infinities.
    if (!(x >= -2147483648.0 && x <= 2147483647.0))
        return false;
    const int32_t i = int32_t(x);
    if (double(i) != x || (i == 0 && std::signbit(x)))
        return false;
    value = i;
    return true;
}

// The type test's views of a double: int when it equals its 32-bit signed
// truncation, uint when it equals its 32-bit unsigned truncation (so -0 is
// both).
bool doubleIsInt(double x);
bool doubleIsUint(double x);

} // namespace tvmplus
