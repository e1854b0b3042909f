// runtime/vm/core/StringWidthScan.h
//
// The counting passes that run before a string is made from UTF-8 or UTF-16
// text: they decide whether the text fits 8-bit units, how many units it
// needs, and whether strict decoding refuses it, so that the string's buffer
// is allocated once at its final size.
#pragma once

#include <cstdint>

namespace tvmplus {

struct Utf8Census {
    bool refused = false; // strict decoding refuses the text
    int64_t ascii = 0; // bytes below 0x80
    int64_t narrow = 0; // units that fit 8 bits: ASCII, two-byte values up to 0xFE, invalid bytes
    int64_t wide = 0; // two-byte values from 0xFF, three-byte sequences
    int64_t pairs = 0; // four-byte sequences (two units each)

    bool needsWide() const { return wide != 0 || pairs != 0; }
    bool allAscii() const { return ascii == narrow && !needsWide(); }
    // Units of the 16-bit form. 64-bit: the caller checks it against 2^31.
    int64_t wideUnits() const { return narrow + wide + 2 * pairs; }
};

// Classifies every sequence exactly as utf8ToUtf16 does. U+00FF counts as
// wide, so a string holding it from UTF-8 is 16-bit (its uppercase needs 16
// bits anyway).
Utf8Census scanUtf8(const uint8_t* bytes, int32_t length, bool strict);

struct Utf16Census {
    bool refused = false; // strict: a high surrogate without its low half
    bool needsWide = false; // a unit above 0xFF or a surrogate pair
    bool sevenBit = true; // every unit is below 0x80
};

// A lone low surrogate is never refused; it only makes the text wide.
Utf16Census scanUtf16(const char16_t* units, int32_t count, bool strict);

} // namespace tvmplus
