// runtime/vm/core/NumberParse.h
//
// Text to number: the language's ToNumber of strings, parseInt and
// parseFloat. Every function exists for both string widths of the VM:
// Latin-1 bytes (std::string_view, each char one code unit 0..255) and
// UTF-16 code units (std::u16string_view).
//
// Future wrappers: String::toNumber is convertStringToNumber over the
// string's code units with the current code's compatibility word; the
// builtin parseFloat is parseDecimal without strictness, NaN on failure;
// parseInt is parseRadixString without strictness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tvmplus {

// The first index at or after i (or s.size()) whose code unit is not script
// whitespace: 0x09-0x0D, 0x20, 0x2000-0x200B, 0x2028, 0x2029, 0x205F, 0x3000.
size_t skipWhitespace(std::string_view s, size_t i);
size_t skipWhitespace(std::u16string_view s, size_t i);

// Decimal text: whitespace, one sign, digits with an optional point, an
// optional exponent, whitespace; or a signed "Infinity" followed by the end or
// a whitespace code unit. A NUL code unit ends the text. Strict: nothing may
// follow the number but whitespace, and blank text is 0. Returns success;
// `out` is the correctly rounded value. `compatibility` is the running code's
// compatibility word (bit kCompatStrictDecimalDigits).
//
// Plain digits in the normal range are read by the standard library's
// correctly rounded reader once the syntax scan has measured them; the rest
// by decimalToDouble.
bool parseDecimal(std::string_view s, double& out, bool strict, uint32_t compatibility);
bool parseDecimal(std::u16string_view s, double& out, bool strict, uint32_t compatibility);

// The same reading with decimalToDouble alone, without the fast path: the
// reference that tests hold parseDecimal to, bit for bit.
bool parseDecimalExact(std::string_view s, double& out, bool strict, uint32_t compatibility);
bool parseDecimalExact(std::u16string_view s, double& out, bool strict, uint32_t compatibility);

// Integer text in radix 2..36: whitespace, one sign, digits (0-9, a-z, A-Z).
// Radix 0 means 10, or 16 after a "0x" / "0X" prefix (also read when radix is
// 16). Strict: nothing but whitespace may follow the digits. NaN when there
// is no digit, the radix is out of range, or strictness fails. Values of 2^53
// and above are exact (nearest, ties to even) in radices 2, 4, 8, 16 and 32.
double parseRadixString(std::string_view s, int32_t radix, bool strict);
double parseRadixString(std::u16string_view s, int32_t radix, bool strict);

// ToNumber of a string: empty text is 0; then strict decimal text; then
// strict radix text with radix 0 (so "0x10" is 16); otherwise NaN.
double convertStringToNumber(std::string_view s, uint32_t compatibility);
double convertStringToNumber(std::u16string_view s, uint32_t compatibility);

} // namespace tvmplus
