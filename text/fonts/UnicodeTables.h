// text/fonts/UnicodeTables.h
//
// The constant character data of the engine, written by
// tools/unicode/make_unicode_tables.py into UnicodeTables.cpp. Read it
// through the lookups of UnicodeData.h; the layouts are described there.
#pragma once

#include <cstdint>

namespace fontengine {

// A range table: sorted words, the first code point of a range in bits 0-20
// and its value above; the last word starts at 0x110000. l127 and l255 are
// one past the index of the last range starting at or below 127 and 255.
struct UniRangeTable {
    const uint32_t* words;
    int32_t l127;
    int32_t l255;
    int32_t count;
};

extern const UniRangeTable kGeneralCategoryTable;
extern const UniRangeTable kGraphemeBreakTable;
extern const UniRangeTable kScriptTable;
// Line_Break in bits 21-26, Word_Break in bits 27-31.
extern const UniRangeTable kLineWordBreakTable;
extern const UniRangeTable kBidiClassTable;
extern const UniRangeTable kEastAsianWidthTable;
extern const UniRangeTable kJoiningTypeTable;
extern const UniRangeTable kWhiteSpaceTable;
extern const UniRangeTable kIgnorableTable;
extern const UniRangeTable kCaseMapTable;

extern const uint32_t kBracketPairs[];
extern const int32_t kBracketPairCount;
extern const uint16_t kMirrorAdjacent[];
extern const int32_t kMirrorAdjacentCount;
extern const uint32_t kMirrorPairs[];
extern const int32_t kMirrorPairCount;
extern const uint32_t kCompositionTrie[];
extern const int32_t kCaseDeltas[];
extern const uint32_t kCaseSpecials[];
extern const uint16_t kCaseUnits[];

} // namespace fontengine
