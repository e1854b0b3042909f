// runtime/vm/core/MathUtils.h
//
// Small numeric helpers of the VM: integer digits in any radix, the VM's own
// power function, ToInteger, and power-of-two sizing.
//
// Future wrappers: TvmCore::integerToString(value, radix, unsignedMode) runs
// integerToDigits over a 65-byte buffer and makes a Latin-1 string of the
// result; TvmCore::intToString and TvmCore::uintToString do the same in
// decimal over a 12-byte buffer.
#pragma once

#include <cstdint>

namespace tvmplus::math {

// 10^0 to 10^22: every one is exact as a double.
inline constexpr double kPowersOfTen[23] = {
    1e0,
    1e1,
    1e2,
    1e3,
    1e4,
    1e5,
    1e6,
    1e7,
    1e8,
    1e9,
    1e10,
    1e11,
    1e12,
    1e13,
    1e14,
    1e15,
    1e16,
    1e17,
    1e18,
    1e19,
    1e20,
    1e21,
    1e22,
};

// Writes the digits of value in radix 2..36 (0-9 then a-z) backwards into
// buffer, which holds `length` chars: a NUL at buffer[length - 1], the digits
// before it. In signed mode a negative value gets a leading '-' when the
// buffer has room for it. On return length is the number of characters
// (without the NUL) and the result points at the first one. Returns nullptr,
// leaving length alone, for a radix outside 2..36 or a buffer too small for
// the NUL and every digit. In unsigned mode value is read as a uint64_t.
char* integerToDigits(int64_t value, char* buffer, int32_t& length, int32_t radix, bool unsignedMode);

// The VM's power function: a NaN exponent gives NaN, a zero exponent 1 (even
// for a NaN base), 32-bit integral exponents go by repeated squaring, and the
// special values of infinite and zero operands are decided here rather than by
// the C library, so that every machine gives the same answers.
double pow(double x, double y);

// ToInteger: NaN gives +0; everything else is truncated toward zero, keeping
// the sign of zeros and infinities.
double toInteger(double x);

// The smallest power of two that is at least n, and at least 2.
uint64_t nextPowerOfTwo(uint32_t n);

} // namespace tvmplus::math
