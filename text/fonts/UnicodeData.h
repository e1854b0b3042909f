// text/fonts/UnicodeData.h
//
// Character properties of Unicode 7.0 for segmentation, line breaking,
// bidirectional ordering, shaping, fallback and case transforms. Code points
// are Unicode scalar values in 32-bit integers; characters added after 7.0
// are unassigned here. The tables are constant data (UnicodeTables.cpp,
// generated) of sorted ranges. A property's first lookup turns its ranges
// into a step table (the block of each 128 code points, then the value in
// the block), built once and kept; every later lookup is two array reads
// and allocates nothing. Brackets, mirrors and compositions are binary
// searches.
#pragma once

#include "text/fonts/UnicodeTables.h"

#include <cstdint>

namespace fontengine {

// Values of the property tables, as the layout code numbers them.
enum UniGeneralCategory : int32_t {
    UniCc = 9,
    UniCf = 10,
    UniCn = 11,
    UniCo = 12,
    UniCs = 13,
    UniLl = 17,
    UniLm = 18,
    UniLo = 19,
    UniLt = 20,
    UniLu = 21,
    UniMc = 25,
    UniMe = 26,
    UniMn = 27,
    UniNd = 33,
    UniNl = 34,
    UniNo = 35,
    UniPc = 41,
    UniPd = 42,
    UniPe = 43,
    UniPf = 44,
    UniPi = 45,
    UniPo = 46,
    UniPs = 47,
    UniSc = 49,
    UniSk = 50,
    UniSm = 51,
    UniSo = 52,
    UniZl = 57,
    UniZp = 58,
    UniZs = 59,
};

enum UniGraphemeBreak : int32_t {
    GraphemeOther = 0,
    GraphemeCR = 1,
    GraphemeLF = 2,
    GraphemeControl = 3,
    GraphemeExtend = 4,
    GraphemeL = 5,
    GraphemeV = 6,
    GraphemeT = 7,
    GraphemeLV = 8,
    GraphemeLVT = 9,
    GraphemeSpacingMark = 11,
    GraphemeRegionalIndicator = 12,
    // The engine's own classes for Indic clusters.
    GraphemeViramaFinal = 13,
    GraphemeVirama = 14,
    GraphemeConsonant = 15,
};

constexpr int32_t kScriptLatin = 35;
constexpr int32_t kScriptCommon = 254; // Common and Inherited alike

enum UniLineBreak : int32_t {
    LineOP,
    LineCL,
    LineQU,
    LineGL,
    LineNS,
    LineEX,
    LineSY,
    LineIS,
    LinePR,
    LinePO,
    LineNU,
    LineAL,
    LineID,
    LineIN,
    LineHY,
    LineBA,
    LineBB,
    LineB2,
    LineZW,
    LineCM,
    LineWJ,
    LineH2,
    LineH3,
    LineJL,
    LineJV,
    LineJT,
    LineCB,
    LineBK,
    LineCR,
    LineLF,
    LineNL,
    LineSP,
    LineCP,
    LineHL,
    LineRI,
    LineAI,
    LineSA,
    LineSG,
    LineXX,
    LineCJ,
};

enum UniWordBreak : int32_t {
    WordExtendNumLet,
    WordFormat,
    WordKatakana,
    WordALetter,
    WordMidLetter,
    WordMidNum,
    WordNumeric,
    WordOther,
    WordCR,
    WordLF,
    WordExtend,
    WordMidNumLet,
    WordNewline,
    WordSingleQuote,
    WordDoubleQuote,
    WordHebrewLetter,
    WordRegionalIndicator,
};

enum UniBidiClass : int32_t {
    BidiAL,
    BidiAN,
    BidiB,
    BidiBN,
    BidiCS,
    BidiEN,
    BidiES,
    BidiET,
    BidiL,
    BidiLRE,
    BidiLRO,
    BidiNSM,
    BidiON,
    BidiPDF,
    BidiR,
    BidiRLE,
    BidiRLO,
    BidiS,
    BidiWS,
    BidiFSI,
    BidiLRI,
    BidiPDI,
    BidiRLI,
};

enum UniCaseFlags : int32_t {
    UniCaseTurkic = 1, // I, i and U+0130 as Turkish and Azeri case them
    UniCaseCapitalSharpS = 2, // U+00DF upper-cases to U+1E9E, not "SS"
    UniCaseIotaSubscript = 4, // the Greek iota subscript is kept
};

// The range word holding code (0 when no range holds it). l127 and l255 are
// one past the last ranges starting at or below 127 and 255: Latin-1 code
// points search only a handful of ranges.
uint32_t uniRangeLookup(const uint32_t* table, int32_t l127, int32_t l255, int32_t count, int32_t code);
// The value (word >> 21) uniRangeLookup finds, through the step table of
// one of UnicodeTables.h's range tables (any other table is searched).
uint32_t uniStepValue(const UniRangeTable& table, int32_t code);
// The word of a sorted table whose masked bits equal key, else fallback.
uint32_t uniExactLookup(const uint32_t* table, int32_t count, uint32_t mask, uint32_t key, uint32_t fallback);

int32_t uniGeneralCategory(int32_t code);
int32_t uniIsNonspacingMark(int32_t code);
int32_t uniGraphemeClusterBreak(int32_t code);
// The script class; 0 only outside 0..0x10FFFF.
int32_t unicodeClassOf(int32_t code);
int32_t uniLineBreakClass(int32_t code);
int32_t uniWordBreak(int32_t code);
int32_t uniBidiClass(int32_t code);
int32_t uniEastAsianWidth(int32_t code);
int32_t uniJoiningType(int32_t code);
int32_t uniIsWhiteSpace(int32_t code);
// 1 for default-ignorable code points that are not variation selectors.
int32_t uniIsIgnorable(int32_t code);
int32_t uniIsVariationSelector(int32_t code);
// 2k for the opening and 2k + 1 for the closing bracket of pair k; 0 for
// other characters. Canonically equivalent brackets share their ids.
int32_t uniBracketPair(int32_t code);
int32_t uniMirror(int32_t code);
// The canonical composite of codes[0..count), or -1.
int32_t uniCompose(const int32_t* codes, int32_t count);
int32_t uniComposeHangul(const int32_t* codes, int32_t count);
// Full case mappings; output has room for 3 code points. Returns how many
// were written (1 to 3).
int32_t uniToUpper(int32_t code, int32_t flags, int32_t* output);
int32_t uniToLower(int32_t code, int32_t flags, int32_t* output);
// The code point at *position of UTF-16 units[0..count), advancing
// *position; -1 at the end, -2 for a lone surrogate (then *position is past
// it and any low surrogates that directly follow it).
int32_t uniNextCodePoint(const uint16_t* units, int32_t* position, int32_t count);

} // namespace fontengine
