// runtime/vm/core/NumberFormat.h
//
// Number to text: the language's ToString of a number (the shortest text
// that reads back as the same double), the fixed-point, precision and
// exponential forms behind toFixed, toPrecision and toExponential, and the
// integral text of a number in a radix other than 10.
//
// TvmCore::numberToString(mode, precision, x) and
// TvmCore::doubleToRadixString(radix, x) wrap these with the running code's
// compatibility word and make Latin-1 strings. The precision and radix range
// checks that raise RangeErrors belong to the Number class; here an
// out-of-range argument only fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvmplus {

enum DtostrMode : int32_t {
    DTOSTR_NORMAL = 0, // shortest round-trip form; precision 1..21 (always 15 in use)
    DTOSTR_FIXED = 1, // precision = digits after the point, 0..20
    DTOSTR_PRECISION = 2, // precision = significant digits, 1..21
    DTOSTR_EXPONENTIAL = 3, // precision = digits after the point, 0..20
};

// Text of a double. The longest text any allowed mode and precision
// produces is 347 characters (21 significant digits of -5e-324, which the
// precision form writes after "-0." and 323 zeros).
struct NumberText {
    static constexpr int32_t kCapacity = 379;
    char chars[kCapacity];
    int32_t start = 0;
    int32_t length = 0;

    std::string_view view() const { return { chars + start, size_t(length) }; }
};

// Writes the text of x into out. Returns false, leaving out empty, for a mode
// outside 0..3 or a precision outside the mode's range. `compatibility` is the
// running code's compatibility word (bit kCompatFixedBelowOne).
//
// Form by mode and decimal exponent k (x = 0.d1d2... * 10^k):
//  - normal: integers in 32 bits as plain decimals; "0.000ddd" for
//    -5 <= k <= 0; "d.ddde+X" for k > 21 with at most 15 significant digits
//    (the rest dropped, not rounded); otherwise plain digits, with an
//    exponent "e-X" when k < -5.
//  - fixed, precision: the digits needed, the last one raised (with carry)
//    when the generator's next digit is 5 or more.
//  - exponential: the digits needed, not rounded; no exponent part when the
//    exponent is 0.
//
// The normal form takes its digits from the standard library's shortest
// conversion wherever those are provably the exact generator's (see
// NumberFastShortest.h); every other text comes from the generator.
bool numberToText(DtostrMode mode, int32_t precision, double x, uint32_t compatibility, NumberText& out);

// The same text from the exact generator alone, without the fast path: the
// reference that tests hold numberToText to, character for character.
bool numberToTextExact(DtostrMode mode, int32_t precision, double x, uint32_t compatibility, NumberText& out);

// The same as a std::string; empty where numberToText fails.
std::string numberToString(DtostrMode mode, int32_t precision, double x, uint32_t compatibility);

// The digits of floor(|x|) in radix 2..36 (letters a-z from 10 on), with "-"
// for negative x; "0" (no sign) when |x| < 1; the fraction is dropped. Every
// digit is exact, also above 2^53. Returns false for a radix outside 2..36
// or a non-finite x.
bool doubleToRadixText(int32_t radix, double x, std::string& out);

} // namespace tvmplus
