// runtime/vm/core/Utf8Codec.h
//
// Conversions between UTF-8 bytes and UTF-16 code units, strict or lenient.
//
// Lenient decoding never fails on bad input: a byte that does not start a
// valid sequence becomes one unit of its own value (0x80-0xFF), so Latin-1
// text that arrives labelled as UTF-8 survives. Strict decoding refuses such
// input. Both are shared by string creation, the intern table and the
// temporary UTF-8 copies of strings; their classification of a byte sequence
// must stay identical to StringWidthScan's, which sizes the result.
#pragma once

#include <cstdint>

namespace tvmplus {

// Decodes `length` bytes. With out null returns the number of units the text
// needs; with out writes at most `capacity` units and returns the number
// written. -1 when strict decoding refuses the input or the capacity is too
// small.
//   00-7F                                one unit
//   C0-DF + 1 continuation, value>=0x80   one unit
//   E0-EF + 2 continuations, value>=0x800 one unit (surrogates pass through)
//   F0-FF + 3 continuations, value>=0x10000 a surrogate pair built from the
//         low 20 bits of value - 0x10000. Strict: a lead of F8 or above, or
//         fewer than four bytes left, is refused.
//   anything else: strict refuses; lenient writes the byte as one unit.
int32_t utf8ToUtf16(const uint8_t* bytes, int32_t length, char16_t* out, int32_t capacity, bool strict);

// Encodes `count` units. With out null returns the bytes needed, or -1 when
// they pass INT32_MAX (utf16ToUtf8Length counts any size); with out writes
// and returns the bytes written, or -1 as soon as the next sequence does not
// fit in `capacity`. A paired surrogate becomes one four-byte sequence, an
// unpaired one U+FFFD. count <= 0 gives 0.
int32_t utf16ToUtf8(const char16_t* units, int32_t count, uint8_t* out, int32_t capacity);

// The bytes utf16ToUtf8 writes for `count` units, counted in 64 bits: up to
// three per unit, so past INT32_MAX from 715,827,883 units on.
int64_t utf16ToUtf8Length(const char16_t* units, int32_t count);

// One sequence at bytes[0]: returns its length (1-6) and stores its value, or
// returns 0 when it is invalid. Leads F0-FF are invalid unless allowLongForms,
// which admits the four- to six-byte forms (F0-F7, F8-FB, FC-FF). Every
// following byte must be a continuation byte within `available`, and the
// value must reach its length's minimum (no overlong forms).
int32_t decodeUtf8Sequence(const uint8_t* bytes, int32_t available, uint32_t& value, bool allowLongForms);

// Writes one code point in one to six bytes and returns the count; 0 for a
// value that is negative as a signed 32-bit number. out must hold 6 bytes.
int32_t encodeUtf8CodePoint(uint32_t codePoint, uint8_t* out);

// Fills out[0, count) from UTF-8 text that StringWidthScan found to need only
// 8-bit units: ASCII is copied, every valid sequence (long forms as
// allowLongForms says) gives one unit holding the low byte of its value, and
// every other byte is a unit of its own. Units the text does not reach are
// zero: with long forms, one sequence can decode where the scan counted each
// of its bytes, leaving the tail unwritten. Never writes past count.
void utf8ToLatin1(const uint8_t* bytes, int32_t length, uint8_t* out, int32_t count, bool allowLongForms);

inline constexpr bool isUtf8Continuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}
inline constexpr bool isHighSurrogate(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
inline constexpr bool isLowSurrogate(uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}
inline constexpr bool isSurrogate(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDFFF;
}

} // namespace tvmplus
