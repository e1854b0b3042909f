// text/fonts/tests/UnicodeDataTest.cpp
#include "text/fonts/UnicodeData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace fontengine {
namespace {

// Pins the character lookups to hand-picked values and checks the faster lookup paths against
// slower ones. The range lookup is first compared with a plain scan for codes below 0x400, and
// then serves as the reference for the step tables over the whole code space. The remaining tests
// feed short sequences to the composition, case mapping and UTF-16 decoding functions and compare
// the results with literals. The tests share only the constant property tables, so none needs
// another to run first.
struct PropertyCase {
    const char* name;
    int32_t (*lookup)(int32_t);
    int32_t code;
    int32_t expected;
};

TEST(UnicodeData, PropertiesOfSevenPointZero)
{
    // Each row brings its own lookup function, so one loop can cover unrelated properties. Codes
    // outside the code space (-1 and 0x110000) must answer 0. In the bracket rows the opening side
    // is even and its closing side is the next odd number: 0x0028 gives 2 and 0x0029 gives 3.
    // Pairs need not be neighbours: 0x298D (62) closes with 0x2990 (63), and 0x298F (64) with
    // 0x298E (65). uniMirror answers the code itself when there is no mirror, as for 0x0041.
    const PropertyCase cases[] = {
        { "U+0100 Lu (stored as an even pair)", uniGeneralCategory, 0x0100, UniLu },
        { "U+0101 Ll", uniGeneralCategory, 0x0101, UniLl },
        { "U+0139 Lu (stored as an odd pair)", uniGeneralCategory, 0x0139, UniLu },
        { "U+013A Ll", uniGeneralCategory, 0x013A, UniLl },
        { "U+20BD ruble sign is Sc", uniGeneralCategory, 0x20BD, UniSc },
        { "U+20BE is unassigned in 7.0", uniGeneralCategory, 0x20BE, UniCn },
        { "Cherokee capital A is Lo in 7.0", uniGeneralCategory, 0x13A0, UniLo },
        { "U+0041 Lu", uniGeneralCategory, 0x0041, UniLu },
        { "U+0300 Mn", uniIsNonspacingMark, 0x0300, 1 },
        { "beyond 0x10FFFF", uniGeneralCategory, 0x110000, 0 },
        { "U+AC00 H2", uniLineBreakClass, 0xAC00, LineH2 },
        { "U+AC01 H3", uniLineBreakClass, 0xAC01, LineH3 },
        { "U+200D ZWJ is CM in 7.0", uniLineBreakClass, 0x200D, LineCM },
        { "U+0041 AL", uniLineBreakClass, 0x0041, LineAL },
        { "U+AC00 LV", uniGraphemeClusterBreak, 0xAC00, GraphemeLV },
        { "U+AC01 LVT", uniGraphemeClusterBreak, 0xAC01, GraphemeLVT },
        { "U+094D virama", uniGraphemeClusterBreak, 0x094D, GraphemeVirama },
        { "U+0915 Indic consonant", uniGraphemeClusterBreak, 0x0915, GraphemeConsonant },
        { "U+1B44 final virama", uniGraphemeClusterBreak, 0x1B44, GraphemeViramaFinal },
        { "U+0600 (Prepend later) is Control", uniGraphemeClusterBreak, 0x0600, GraphemeControl },
        { "U+200D is Extend", uniGraphemeClusterBreak, 0x200D, GraphemeExtend },
        { "U+0300 Inherited", unicodeClassOf, 0x0300, kScriptCommon },
        { "U+0041 Latin", unicodeClassOf, 0x0041, kScriptLatin },
        { "U+05D0 Hebrew", unicodeClassOf, 0x05D0, 26 },
        { "U+1700 Tagalog", unicodeClassOf, 0x1700, 58 },
        { "-1 is outside", unicodeClassOf, -1, 0 },
        { "U+0020 word Other (not WSegSpace)", uniWordBreak, 0x0020, WordOther },
        { "U+200D word Extend", uniWordBreak, 0x200D, WordExtend },
        { "U+05D0 Hebrew_Letter", uniWordBreak, 0x05D0, WordHebrewLetter },
        { "U+0661 AN", uniBidiClass, 0x0661, BidiAN },
        { "U+0627 AL", uniBidiClass, 0x0627, BidiAL },
        { "U+2067 RLI", uniBidiClass, 0x2067, BidiRLI },
        { "unassigned U+05FF defaults to R", uniBidiClass, 0x05FF, BidiR },
        { "U+4E00 wide", uniEastAsianWidth, 0x4E00, 5 },
        { "U+0628 dual-joining", uniJoiningType, 0x0628, 3 },
        { "U+064B transparent (derived)", uniJoiningType, 0x064B, 2 },
        { "U+3000 white space", uniIsWhiteSpace, 0x3000, 1 },
        { "U+200B ignorable", uniIsIgnorable, 0x200B, 1 },
        { "U+FE0F not ignorable", uniIsIgnorable, 0xFE0F, 0 },
        { "U+FE0F variation selector", uniIsVariationSelector, 0xFE0F, 1 },
        { "U+0028", uniBracketPair, 0x0028, 2 },
        { "U+0029", uniBracketPair, 0x0029, 3 },
        { "U+005B", uniBracketPair, 0x005B, 4 },
        { "U+2329 and U+3008 share", uniBracketPair, 0x2329, 24 },
        { "U+3008", uniBracketPair, 0x3008, 24 },
        { "U+3009", uniBracketPair, 0x3009, 25 },
        { "U+298D", uniBracketPair, 0x298D, 62 },
        { "U+2990", uniBracketPair, 0x2990, 63 },
        { "U+298F", uniBracketPair, 0x298F, 64 },
        { "U+298E", uniBracketPair, 0x298E, 65 },
        { "U+0041 no bracket", uniBracketPair, 0x0041, 0 },
        { "mirror (", uniMirror, 0x0028, 0x0029 },
        { "mirror )", uniMirror, 0x0029, 0x0028 },
        { "mirror <", uniMirror, 0x003C, 0x003E },
        { "mirror >", uniMirror, 0x003E, 0x003C },
        { "mirror U+2208", uniMirror, 0x2208, 0x220B },
        { "mirror A", uniMirror, 0x0041, 0x0041 },
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const PropertyCase& c : cases)
        EXPECT_EQ(c.lookup(c.code), c.expected) << c.name;
}

TEST(UnicodeData, RangeLookupWindowsAgreeWithAFullSearch)
{
    // The windows must find the range a scan of the whole table finds,
    // on both sides of 128 and 256, in every table.
    const UniRangeTable* tables[] = { &kGeneralCategoryTable, &kGraphemeBreakTable, &kScriptTable,
        &kLineWordBreakTable, &kBidiClassTable, &kEastAsianWidthTable, &kJoiningTypeTable, &kWhiteSpaceTable,
        &kIgnorableTable, &kCaseMapTable };
    // A range word holds the first code of its range in the low 21 bits and the property value in
    // the 11 bits above them.
    for (const UniRangeTable* t : tables) {
        // The last word must be exactly 0x110000, that is, a range that starts just past the last
        // code point with the value 0. It gives the codes above the code space a range of their
        // own.
        ASSERT_EQ(t->words[t->count - 1], 0x110000u);
        // 0x400 reaches well past 128 and 256, the codes around which the l127 and l255 hints
        // change the part of the table to search.
        for (int32_t code = 0; code < 0x400; ++code) {
            uint32_t scanned = 0;
            // The scan keeps the last word whose start is not above the code and stops at the
            // first one that is, so it relies on ascending starts. With ranges starting at 0x41
            // and 0x5B, code 0x50 keeps the word of 0x41.
            for (int32_t i = 0; i < t->count && int32_t(t->words[i] & 0x1FFFFF) <= code; ++i)
                scanned = t->words[i];
            // The whole word is compared, not just its value, so landing in a wrong range that
            // happens to carry the same value still fails.
            ASSERT_EQ(uniRangeLookup(t->words, t->l127, t->l255, t->count, code), scanned) << code;
        }
    }
}

TEST(UnicodeData, StepTablesGiveTheRangeSearchsValueAtEveryCodePoint)
{
    // The step tables are built from the ranges at the first lookup; every
    // code point, and the values outside them, must read as the search does.
    const UniRangeTable* tables[] = { &kGeneralCategoryTable, &kGraphemeBreakTable, &kScriptTable,
        &kLineWordBreakTable, &kBidiClassTable, &kEastAsianWidthTable, &kJoiningTypeTable, &kWhiteSpaceTable,
        &kIgnorableTable, &kCaseMapTable };
    // Both signs and both extremes are tried, since an index computed from such a code without a
    // range check would fall outside a table.
    const int32_t outside[] = { -1, INT32_MIN, 0x110000, 0x110001, INT32_MAX };
    for (int32_t index = 0; index < int32_t(std::size(tables)); ++index) {
        const UniRangeTable* t = tables[index];
        // This visits all 1,114,112 code points for each table. ASSERT stops at the first
        // difference, which keeps a broken table from printing a message for each code. The shift
        // by 21 drops the range start, as the step tables answer the value alone.
        for (int32_t code = 0; code < 0x110000; ++code)
            ASSERT_EQ(
                uniStepValue(*t, code), uniRangeLookup(t->words, t->l127, t->l255, t->count, code) >> 21)
                << "table " << index << " code " << std::hex << code;
        for (int32_t code : outside)
            EXPECT_EQ(
                uniStepValue(*t, code), uniRangeLookup(t->words, t->l127, t->l255, t->count, code) >> 21)
                << "table " << index << " code " << code;
    }
}

TEST(UnicodeData, Composition)
{
    // The expected value is the single composed code point, or -1 when the sequence has none.
    struct Case {
        std::vector<int32_t> codes;
        int32_t expected;
    };
    // Mark order must not matter: C with 0x0301 and 0x0327 gives 0x1E08 either way, also from the
    // half-composed 0x00C7 or 0x0106. A single code can have an answer too: 0x212B becomes 0x00C5,
    // while a plain 0x0041 gives -1. Hangul composes in steps, 0x1100 and 0x1161 to 0xAC00, then
    // 0x11A8 to 0xAC01. 0xFB2A would turn into -1238 if it were read as a signed 16-bit number.
    const Case cases[] = {
        { { 0x0041, 0x030A }, 0x00C5 }, { { 0x00C5, 0x0301 }, 0x01FA }, { { 0x00C5 }, 0x00C5 },
        { { 0x0043, 0x0301, 0x0327 }, 0x1E08 }, { { 0x0043, 0x0327, 0x0301 }, 0x1E08 },
        { { 0x0043, 0x0327, 0x0341 }, 0x1E08 }, { { 0x00C7, 0x0301 }, 0x1E08 },
        { { 0x0106, 0x0327 }, 0x1E08 }, { { 0x1F71 }, 0x03AC }, { { 0x212B }, 0x00C5 },
        { { 0x1100, 0x1161 }, 0xAC00 }, { { 0xAC00, 0x11A8 }, 0xAC01 },
        { { 0x1100, 0x1161, 0x11A8 }, 0xAC01 }, { { 0x0041 }, -1 }, { { 0x0041, 0x0041 }, -1 },
        { { 0x05E9, 0x05C1 }, 0xFB2A }, // a composite above 0x7FFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(uniCompose(c.codes.data(), int32_t(c.codes.size())), c.expected) << std::hex << c.codes[0];
    // Only the low 16 bits of the root's word are compared; the upper half may hold anything.
    EXPECT_EQ(kCompositionTrie[0] & 0xFFFF, 0xFFFFu) << "the root is no complete sequence";
}

TEST(UnicodeData, CaseMapping)
{
    // The upper field selects the direction, and flags carries the options of that one call, so
    // the same code can appear with different results.
    struct Case {
        const char* name;
        bool upper;
        int32_t code;
        int32_t flags;
        std::vector<int32_t> expected;
    };
    // The flags change single mappings: 0x0049 goes down to 0x0069, but to 0x0131 with the Turkic
    // flag. One code may become several, and a code without a mapping comes back as itself with a
    // count of 1, as the digit row shows.
    const Case cases[] = {
        { "sharp s to SS", true, 0x00DF, 0, { 0x53, 0x53 } },
        { "sharp s to capital sharp s", true, 0x00DF, UniCaseCapitalSharpS, { 0x1E9E } },
        { "Turkic I to dotless i", false, 0x0049, UniCaseTurkic, { 0x0131 } },
        { "I to i", false, 0x0049, 0, { 0x0069 } },
        { "Turkic i to dotted I", true, 0x0069, UniCaseTurkic, { 0x0130 } },
        { "U+0130 to i and dot", false, 0x0130, 0, { 0x0069, 0x0307 } },
        { "Turkic U+0130 to i", false, 0x0130, UniCaseTurkic, { 0x0069 } },
        { "title-case DZ up", true, 0x01C5, 0, { 0x01C4 } },
        { "title-case DZ down", false, 0x01C5, 0, { 0x01C6 } },
        { "a up", true, 0x0061, 0, { 0x0041 } },
        { "A down", false, 0x0041, 0, { 0x0061 } },
        { "U+0101 up (pair)", true, 0x0101, 0, { 0x0100 } },
        { "U+0139 down (odd pair)", false, 0x0139, 0, { 0x013A } },
        { "U+013A up", true, 0x013A, 0, { 0x0139 } },
        { "U+1FB3 up", true, 0x1FB3, 0, { 0x0391, 0x0399 } },
        { "U+1FB3 up keeping the subscript", true, 0x1FB3, UniCaseIotaSubscript, { 0x1FBC } },
        { "U+0345 up", true, 0x0345, 0, { 0x0399 } },
        { "U+0345 kept", true, 0x0345, UniCaseIotaSubscript, { 0x0345 } },
        { "Georgian an has no Mtavruli in 7.0", true, 0x10D0, 0, { 0x10D0 } },
        { "Cherokee capital has no small letter in 7.0", false, 0x13A0, 0, { 0x13A0 } },
        { "Deseret", false, 0x10400, 0, { 0x10428 } },
        { "ffi ligature", true, 0xFB03, 0, { 0x46, 0x46, 0x49 } },
        { "digit", true, 0x0031, 0, { 0x0031 } },
    };
    for (const Case& c : cases) {
        // Three entries hold the longest result here, the ffi ligature's F, F, I. The -1 filling
        // exposes an entry that was counted but not written.
        int32_t out[3] = { -1, -1, -1 };
        const int32_t n = c.upper ? uniToUpper(c.code, c.flags, out) : uniToLower(c.code, c.flags, out);
        // Building a vector from the first n entries checks the count and the contents in one
        // comparison.
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.expected) << c.name;
    }
}

TEST(UnicodeData, NextCodePoint)
{
    // The pair decodes as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The index is both input and
    // output and moves past both units.
    const uint16_t pair[] = { 0xD83D, 0xDE00 };
    int32_t at = 0;
    EXPECT_EQ(uniNextCodePoint(pair, &at, 2), 0x1F600);
    EXPECT_EQ(at, 2);
    // At the end of the text the answer is -1, which differs from the -2 for unpaired surrogates.
    EXPECT_EQ(uniNextCodePoint(pair, &at, 2), -1);

    // Two low surrogates in a row are reported by a single -2 that skips them both, and decoding
    // then resumes at the letter.
    const uint16_t lone[] = { 0xDC00, 0xDC01, 0x0041 };
    at = 0;
    EXPECT_EQ(uniNextCodePoint(lone, &at, 3), -2);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(uniNextCodePoint(lone, &at, 3), 0x41);

    // A high surrogate as the last unit has no partner to read, so the length must stop the
    // lookahead. The index still advances to the end, which lets a calling loop finish.
    const uint16_t highAtEnd[] = { 0x0041, 0xD800 };
    at = 1;
    EXPECT_EQ(uniNextCodePoint(highAtEnd, &at, 2), -2);
    EXPECT_EQ(at, 2);
}

} // namespace
} // namespace fontengine
