// player/core/base/NumberText.h
//
// Numbers as text and text as numbers, by the rules of the older script
// generation, so that a number prints the same wherever the player shows it:
// at most 15 significant digits, the fixed form for decimal exponents -5 to
// 14 and the exponent form otherwise ("1e-6", "1e+21"), "NaN", "Infinity",
// "-Infinity". New texts come from VHgc::systemAlloc and are the caller's.
#pragma once

#include <cstdint>

// Enough units for any number text of numberToText16 or integerToText16.
constexpr int kNumberText16Units = 40;

char* numberToNewCString(double value);
// The same text as zero-terminated UTF-16 in a buffer of kNumberText16Units.
void numberToText16(char16_t* buffer, double value);

// Null for a radix outside 2..36.
char* integerToNewCString(int64_t value, int radix);
// Returns 1 after writing the zero-terminated text, 0 (writing nothing) for
// a radix outside 2..36.
int integerToText16(int32_t value, char16_t* buffer, int radix);

// Leading tab, line feed, carriage return and space; an optional sign; then
// digits of the radix accumulated in 32 bits, wrapping. Lenient mode stops
// at the first other character and succeeds when a digit was read; strict
// mode fails there. Texts are zero-terminated.
bool parseIntegerRadix(const char* text, int32_t* out, int radix, bool strict);
bool parseIntegerRadix(const char16_t* text, int32_t* out, int radix, bool strict);

// Leading space, an optional sign, digits with an optional '.' and fraction
// (one digit at least), an optional exponent; strict mode refuses anything
// after it. Each digit's term is scaled by its power of ten and summed.
bool textToNumber(const char* text, double* out, bool strict);

const char* skipSpaces(const char* text);
// Past one '-' (setting *negative) or one '+'.
const char* parseSign(const char* text, bool* negative);
int digitValue36(int code);
int hexDigitValue(int code);
