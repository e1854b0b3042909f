// runtime/vm/core/DecimalToDouble.h
//
// decimalToDouble: the correctly rounded double (nearest, ties to even) of a
// decimal significand times a power of ten. It is the exact reference for
// every text-to-number reading of decimal text, so that the text of any
// double reads back as that same double. (parseDecimal reads the common texts
// with the standard library's reader, which rounds the same way, and comes
// here for the rest.)
//
// Exact small cases (at most 15 digits and a power of ten from the exact
// table) take one floating-point operation, which rounds correctly by
// itself. Everything else starts from an estimate and moves it, one double at
// a time, until exact BigInteger comparisons with the halfway points on both
// sides show it is the nearest.
#pragma once

#include <cstdint>

namespace tvmplus {

// Significant digits that decide the rounding of any decimal text: a halfway
// point between two doubles has at most 767 significant digits, so a text cut
// to this many digits, with a final digit 1 standing in for any non-zero
// digits cut off, rounds exactly as the whole text does.
inline constexpr int32_t kMaxSignificantDigits = 780;

// digits: `count` values 0..9, most significant first; count <= 781 (the cut
// digits plus the stand-in). The result is the digits' integer times
// 10^exponent; any exponent is accepted (huge ones give Infinity or 0).
double decimalToDouble(const uint8_t* digits, int32_t count, int64_t exponent);

} // namespace tvmplus
