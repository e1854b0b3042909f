// text/classic/EChar.h
//
// EChar: one character of a classic text field, stored packed in its line's
// array. Both indices are 16 bits, so a field addresses at most 65,536
// formats of each kind (RichEdit's tables stop growing there).
//
// code is one UTF-16 unit; for movies before version 6 a double-byte
// character is one 16-bit value with its lead byte in the high half. Line
// breaks (13, 10) are ordinary characters that end a line; code 0 is never
// stored.
#pragma once

#include <cstdint>

struct EChar {
    uint16_t code;
    uint16_t charFormat; // index into the field's interned ECharFormat table
    uint16_t paraFormat; // index into its EParaFormat table; the line's first character decides
};
static_assert(sizeof(EChar) == 6, "the text-run renderer reads EChar as three 16-bit units");

// The characters that end a paragraph and always end a line.
inline bool isLineBreak(uint32_t code)
{
    return code == 13 || code == 10;
}
