// text/classic/LineBreaks.h
//
// Where a classic text field may break a line: between two adjacent code
// units prev and next. Four rule sets coexist, chosen by movie version:
// before 6 the double-byte code-page rules, 6 and 7 canBreakLine, 8 and
// later canBreakLineWide. Non-Western text follows the Unicode tables
// (no break after an opening bracket, none before a closing one or a small
// kana, none between a currency sign and a digit or a digit and a unit).
#pragma once

#include <cstdint>

// Code below 0x500, 0x530..0x5FF or 0x1E00..0x22FF.
bool isWesternCode(uint32_t code);

// The double-byte sets are byte strings: 1 and a byte set the lead byte
// (initially 0), 2 and two bytes an inclusive range of trail bytes, any
// other byte one trail byte, 0 the end.
bool byteSetContains(const char* set, uint32_t code);

bool canBreakDoubleByte(uint32_t prev, uint32_t next, bool dbcs);
bool canBreakUnicode(uint32_t prev, uint32_t next);
// language 0 means the double-byte rules.
bool canBreakLine(uint32_t prev, uint32_t next, int language, bool dbcs);
bool canBreakLineWide(uint32_t prev, uint32_t next, int language, bool dbcs);
