// text/fonts/EastAsianTables.h
//
// The data of the East Asian policy: the justification class of every code
// point (by orientation), how full-width punctuation may be halved, and the
// spacing between neighbouring classes. The class ranges are written here
// grouped by class, as they are read; the sorted lookup table is built from
// them at compile time, with the gaps between ranges as class 30.
#pragma once

#include "text/fonts/BreakPolicy.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace fontengine::eastasian {

// Bit flags for the orientations in which a class range counts, so HV is both bits, 1 | 2 = 3. A
// code point has one range at most, so a range marked H or V gives the other orientation no class
// of its own: the ASCII digits are class 36 in horizontal text only, and 0xFE41 is class 5 in
// vertical text only.
enum Applies : uint8_t {
    H = 1, // horizontal text only
    V = 2, // vertical text only
    HV = 3,
};

// One run of code points that share a class. The source table may list the runs in any order,
// because they are sorted before they are checked; a new one only has to miss every other range,
// whatever its orientation.
struct ClassRange {
    uint32_t first;
    // Inclusive, so a single code point is written twice, as in 0x0009 to 0x0009.
    uint32_t last;
    // Indexes kOnColumn and kOffColumn, which have 39 entries each, so it must stay within 0 to
    // 38. No range carries 3, 4, 30 or 32 to 35, though both column tables keep places for them.
    uint8_t klass;
    uint8_t applies;
};

constexpr uint8_t kIdeographClass = 30;

// clang-format off
constexpr ClassRange kClassRanges[] = {
    // 0 controls and format characters
    {0x0000, 0x0008, 0, HV}, {0x000B, 0x000C, 0, HV}, {0x000E, 0x001F, 0, HV}, {0x00AD, 0x00AD, 0, HV},
    {0x200B, 0x200D, 0, HV}, {0x2063, 0x2063, 0, HV}, {0xFEFF, 0xFEFF, 0, HV},
    // 1 tab; 2 line and paragraph separators
    {0x0009, 0x0009, 1, HV},
    {0x000A, 0x000A, 2, HV}, {0x000D, 0x000D, 2, HV}, {0x0085, 0x0085, 2, HV}, {0x2028, 0x2029, 2, HV},
    // 5-7 opening brackets and quotes
    {0x300C, 0x300C, 5, HV}, {0x300E, 0x300E, 5, HV}, {0xFE41, 0xFE41, 5, V}, {0xFE43, 0xFE43, 5, V},
    {0xFE35, 0xFE35, 6, V}, {0xFF08, 0xFF08, 6, HV}, {0xFF5F, 0xFF5F, 6, HV},
    {0x2018, 0x2018, 7, HV}, {0x201C, 0x201C, 7, HV}, {0x3008, 0x3008, 7, HV}, {0x300A, 0x300A, 7, HV},
    {0x3010, 0x3010, 7, HV}, {0x3014, 0x3014, 7, HV}, {0x3016, 0x3016, 7, HV}, {0x3018, 0x3018, 7, HV},
    {0x301A, 0x301A, 7, HV}, {0x301D, 0x301D, 7, HV}, {0xFE17, 0xFE17, 7, V}, {0xFE37, 0xFE37, 7, V},
    {0xFE39, 0xFE39, 7, V}, {0xFE3B, 0xFE3B, 7, V}, {0xFE3D, 0xFE3D, 7, V}, {0xFE3F, 0xFE3F, 7, V},
    {0xFE47, 0xFE47, 7, V}, {0xFF3B, 0xFF3B, 7, HV}, {0xFF5B, 0xFF5B, 7, HV},
    // 8-10 closing brackets and quotes
    {0x300D, 0x300D, 8, HV}, {0x300F, 0x300F, 8, HV}, {0xFE42, 0xFE42, 8, V}, {0xFE44, 0xFE44, 8, V},
    {0xFE36, 0xFE36, 9, V}, {0xFF09, 0xFF09, 9, HV}, {0xFF60, 0xFF60, 9, HV},
    {0x2019, 0x2019, 10, HV}, {0x201D, 0x201D, 10, HV}, {0x3009, 0x3009, 10, HV}, {0x300B, 0x300B, 10, HV},
    {0x3011, 0x3011, 10, HV}, {0x3015, 0x3015, 10, HV}, {0x3017, 0x3017, 10, HV}, {0x3019, 0x3019, 10, HV},
    {0x301B, 0x301B, 10, HV}, {0x301E, 0x301F, 10, HV}, {0xFE18, 0xFE18, 10, V}, {0xFE38, 0xFE38, 10, V},
    {0xFE3A, 0xFE3A, 10, V}, {0xFE3C, 0xFE3C, 10, V}, {0xFE3E, 0xFE3E, 10, V}, {0xFE40, 0xFE40, 10, V},
    {0xFE48, 0xFE48, 10, V}, {0xFF3D, 0xFF3D, 10, HV}, {0xFF5D, 0xFF5D, 10, HV},
    // 11-19 punctuation
    {0x3001, 0x3001, 11, HV}, {0xFF0C, 0xFF0C, 12, HV}, {0x3002, 0x3002, 13, HV}, {0xFF0E, 0xFF0E, 14, HV},
    {0x2010, 0x2010, 15, HV}, {0x30A0, 0x30A0, 16, HV}, {0x301C, 0x301C, 17, HV}, {0xFF1A, 0xFF1B, 18, H},
    {0x30FB, 0x30FB, 19, HV},
    // 20 exclamation and question marks; 21 dashes and leaders
    {0xFF01, 0xFF01, 20, HV}, {0xFF1F, 0xFF1F, 20, HV},
    {0x2014, 0x2015, 21, HV}, {0x2025, 0x2026, 21, HV}, {0x22EF, 0x22EF, 21, HV}, {0xFE30, 0xFE31, 21, V},
    // 22 signs before numbers; 23 signs after them
    {0x00A3, 0x00A3, 22, HV}, {0xFF04, 0xFF04, 22, HV}, {0xFFE1, 0xFFE1, 22, HV}, {0xFFE5, 0xFFE5, 22, HV},
    {0x00A2, 0x00A2, 23, HV}, {0x00B0, 0x00B0, 23, HV}, {0x2030, 0x2030, 23, HV}, {0x2032, 0x2033, 23, HV},
    {0x2103, 0x2103, 23, HV}, {0xFF05, 0xFF05, 23, HV}, {0xFFE0, 0xFFE0, 23, HV},
    // 24 ideographic space; 25 iteration marks; 26 prolonged sound mark
    {0x3000, 0x3000, 24, HV},
    {0x3005, 0x3005, 25, HV}, {0x303B, 0x303B, 25, HV}, {0x309D, 0x309E, 25, HV}, {0x30FD, 0x30FE, 25, HV},
    {0x30FC, 0x30FC, 26, HV},
    // 27 small kana
    {0x3041, 0x3041, 27, HV}, {0x3043, 0x3043, 27, HV}, {0x3045, 0x3045, 27, HV}, {0x3047, 0x3047, 27, HV},
    {0x3049, 0x3049, 27, HV}, {0x3063, 0x3063, 27, HV}, {0x3083, 0x3083, 27, HV}, {0x3085, 0x3085, 27, HV},
    {0x3087, 0x3087, 27, HV}, {0x308E, 0x308E, 27, HV}, {0x3095, 0x3096, 27, HV}, {0x30A1, 0x30A1, 27, HV},
    {0x30A3, 0x30A3, 27, HV}, {0x30A5, 0x30A5, 27, HV}, {0x30A7, 0x30A7, 27, HV}, {0x30A9, 0x30A9, 27, HV},
    {0x30C3, 0x30C3, 27, HV}, {0x30E3, 0x30E3, 27, HV}, {0x30E5, 0x30E5, 27, HV}, {0x30E7, 0x30E7, 27, HV},
    {0x30EE, 0x30EE, 27, HV}, {0x30F5, 0x30F6, 27, HV}, {0x31F0, 0x31FF, 27, HV}, {0xFF5E, 0xFF5E, 27, HV},
    // 28 hiragana
    {0x3040, 0x3040, 28, HV}, {0x3042, 0x3042, 28, HV}, {0x3044, 0x3044, 28, HV}, {0x3046, 0x3046, 28, HV},
    {0x3048, 0x3048, 28, HV}, {0x304A, 0x3062, 28, HV}, {0x3064, 0x3082, 28, HV}, {0x3084, 0x3084, 28, HV},
    {0x3086, 0x3086, 28, HV}, {0x3088, 0x308D, 28, HV}, {0x308F, 0x3094, 28, HV}, {0x3097, 0x309C, 28, HV},
    {0x309F, 0x309F, 28, HV},
    // 29 katakana
    {0x30A2, 0x30A2, 29, HV}, {0x30A4, 0x30A4, 29, HV}, {0x30A6, 0x30A6, 29, HV}, {0x30A8, 0x30A8, 29, HV},
    {0x30AA, 0x30C2, 29, HV}, {0x30C4, 0x30E2, 29, HV}, {0x30E4, 0x30E4, 29, HV}, {0x30E6, 0x30E6, 29, HV},
    {0x30E8, 0x30ED, 29, HV}, {0x30EF, 0x30F4, 29, HV}, {0x30F7, 0x30FA, 29, HV}, {0x30FF, 0x30FF, 29, HV},
    {0xFF66, 0xFF9F, 29, HV},
    // 31 full-width digits; 36 ASCII digits
    {0xFF10, 0xFF19, 31, HV}, {0x0030, 0x0039, 36, H},
    // 37 other Western characters (horizontal text only)
    {0x0021, 0x002F, 37, H}, {0x003A, 0x0084, 37, H}, {0x0086, 0x009F, 37, H}, {0x00A1, 0x00A1, 37, H},
    {0x00A4, 0x00AC, 37, H}, {0x00AE, 0x00AF, 37, H}, {0x00B1, 0x03A1, 37, H}, {0x03A3, 0x10FF, 37, H},
    {0x115A, 0x115E, 37, H}, {0x11A3, 0x11A7, 37, H}, {0x11FA, 0x167F, 37, H}, {0x1681, 0x180D, 37, H},
    {0x180F, 0x1FFF, 37, H}, {0x2011, 0x2013, 37, H}, {0x2016, 0x2017, 37, H}, {0x201A, 0x201B, 37, H},
    {0x201E, 0x2024, 37, H}, {0x2027, 0x2027, 37, H}, {0x2031, 0x2031, 37, H}, {0x2034, 0x2043, 37, H},
    {0x2045, 0x2051, 37, H}, {0x2053, 0x205E, 37, H}, {0x2071, 0x2071, 37, H}, {0x207D, 0x207F, 37, H},
    {0x208D, 0x208E, 37, H}, {0x2090, 0x2094, 37, H}, {0x2102, 0x2102, 37, H}, {0x2107, 0x2107, 37, H},
    {0x210A, 0x2113, 37, H}, {0x2115, 0x2115, 37, H}, {0x2119, 0x211D, 37, H}, {0x2124, 0x2124, 37, H},
    {0x2126, 0x2126, 37, H}, {0x2128, 0x2128, 37, H}, {0x212A, 0x212D, 37, H}, {0x212F, 0x2131, 37, H},
    {0x2133, 0x2139, 37, H}, {0x213C, 0x213F, 37, H}, {0x2145, 0x2149, 37, H}, {0x2329, 0x232A, 37, H},
    {0x23B4, 0x23B6, 37, H}, {0x2768, 0x2775, 37, H}, {0x27C5, 0x27C6, 37, H}, {0x27E6, 0x27EB, 37, H},
    {0x2983, 0x2998, 37, H}, {0x29D8, 0x29DB, 37, H}, {0x29FC, 0x29FD, 37, H}, {0x2C00, 0x2C2E, 37, H},
    {0x2C30, 0x2C5E, 37, H}, {0x2C80, 0x2CE4, 37, H}, {0x2CF9, 0x2CFC, 37, H}, {0x2CFE, 0x2D25, 37, H},
    {0x2D30, 0x2D65, 37, H}, {0x2D6F, 0x2D6F, 37, H}, {0x2D80, 0x2D96, 37, H}, {0x2DA0, 0x2DA6, 37, H},
    {0x2DA8, 0x2DAE, 37, H}, {0x2DB0, 0x2DB6, 37, H}, {0x2DB8, 0x2DBE, 37, H}, {0x2DC0, 0x2DC6, 37, H},
    {0x2DC8, 0x2DCE, 37, H}, {0x2DD0, 0x2DD6, 37, H}, {0x2DD8, 0x2DDE, 37, H}, {0x2E00, 0x2E17, 37, H},
    {0x2E1C, 0x2E1D, 37, H}, {0xA800, 0xA801, 37, H}, {0xA803, 0xA805, 37, H}, {0xA807, 0xA80A, 37, H},
    {0xA80C, 0xA822, 37, H}, {0xFB00, 0xFE0F, 37, H}, {0xFE1A, 0xFE1F, 37, H}, {0xFE53, 0xFE53, 37, H},
    {0xFE67, 0xFE67, 37, H}, {0xFE6C, 0xFEFE, 37, H}, {0xFF61, 0xFF65, 37, H}, {0xFFFD, 0xFFFD, 37, H},
    {0x10000, 0x1FFFF, 37, H}, {0x2FFFE, 0x2FFFF, 37, H}, {0x3FFFE, 0x10FFFF, 37, H},
    // 38 spaces
    {0x0020, 0x0020, 38, HV}, {0x00A0, 0x00A0, 38, HV}, {0x1680, 0x1680, 38, HV}, {0x180E, 0x180E, 38, HV},
    {0x2000, 0x200A, 38, HV}, {0x202F, 0x202F, 38, HV}, {0x205F, 0x205F, 38, HV},
};
// clang-format on

constexpr size_t kClassRangeCount = sizeof kClassRanges / sizeof kClassRanges[0];

// Copies the grouped table and orders it by first code point during constant evaluation, which
// needs the constexpr algorithms of C++20. The result begins with 0x0000-0x0008 in class 0, 0x0009
// in class 1, 0x000A in class 2 and 0x000B-0x000C in class 0 again, so classes are no longer
// together.
constexpr std::array<ClassRange, kClassRangeCount> sortedClassRanges()
{
    std::array<ClassRange, kClassRangeCount> sorted {};
    std::copy(std::begin(kClassRanges), std::end(kClassRanges), sorted.begin());
    // Comparing first alone is enough because no two ranges may start at the same code point.
    // std::sort does not keep the order of equal keys, but such a pair would stop the build in
    // rangesAreDisjoint whichever way it landed.
    std::sort(sorted.begin(), sorted.end(),
        [](const ClassRange& a, const ClassRange& b) { return a.first < b.first; });
    return sorted;
}

// Computed by the compiler, so there is no start-up cost and no initialization order to consider.
constexpr std::array<ClassRange, kClassRangeCount> kSortedClassRanges = sortedClassRanges();

// Checks that each range is well formed and ends before the next one begins. Looking at neighbours
// is enough: when every range ends before its follower starts, the ends rise along with the
// starts, so no range can reach past its neighbour into a later one.
constexpr bool rangesAreDisjoint()
{
    for (size_t i = 0; i < kClassRangeCount; ++i) {
        // An inverted range would hold no code point and would spoil the neighbour test below,
        // which relies on last being the higher end. Equal ends pass.
        if (kSortedClassRanges[i].first > kSortedClassRanges[i].last)
            return false;
        // The test on i keeps i - 1 from wrapping around at 0, as size_t is unsigned. Equality
        // counts as an overlap because last is inclusive: 0x2010 in class 15 and 0x2011-0x2013 in
        // class 37 pass, but starting the second at 0x2010 would fail.
        if (i && kSortedClassRanges[i - 1].last >= kSortedClassRanges[i].first)
            return false;
    }
    return true;
}
// Orientation plays no part in the check, so a code point cannot have an H range of one class and
// a V range of another. In return, a lookup can stop at the first range that holds the code point.
static_assert(rangesAreDisjoint(), "every code point has one class range at most");

// Squeeze values: horizontal, vertical.
struct SqueezeEntry {
    uint32_t code;
    // The values follow the classes: 0 for the opening classes 5 to 7, 2 for classes 8 to 14, and
    // 1 for classes 15, 18 and 19. A 3 stands exactly where the code's class range leaves the
    // orientation out, so the V-only forms from 0xFE17 to 0xFE48 have 3 here.
    uint8_t horizontal;
    // Follows the same pattern, with 3 for 0xFF1A and 0xFF1B, whose class 18 range is H only. A
    // change to the applies flag of a range therefore calls for a look at both values of its
    // entries here.
    uint8_t vertical;
};

// clang-format off
constexpr SqueezeEntry kSqueezeEntries[] = {
    {0x2018, 0, 0}, {0x201C, 0, 0}, {0x3008, 0, 0}, {0x300A, 0, 0}, {0x300C, 0, 0}, {0x300E, 0, 0},
    {0x3010, 0, 0}, {0x3014, 0, 0}, {0x3016, 0, 0}, {0x3018, 0, 0}, {0x301A, 0, 0}, {0x301D, 0, 0},
    {0xFF08, 0, 0}, {0xFF3B, 0, 0}, {0xFF5B, 0, 0}, {0xFF5F, 0, 0},
    {0x2010, 1, 1}, {0x30FB, 1, 1},
    {0xFF1A, 1, 3}, {0xFF1B, 1, 3},
    {0x2019, 2, 2}, {0x201D, 2, 2}, {0x3001, 2, 2}, {0x3002, 2, 2}, {0x3009, 2, 2}, {0x300B, 2, 2},
    {0x300D, 2, 2}, {0x300F, 2, 2}, {0x3011, 2, 2}, {0x3015, 2, 2}, {0x3017, 2, 2}, {0x3019, 2, 2},
    {0x301B, 2, 2}, {0x301E, 2, 2}, {0x301F, 2, 2}, {0xFF09, 2, 2}, {0xFF0C, 2, 2}, {0xFF0E, 2, 2},
    {0xFF3D, 2, 2}, {0xFF5D, 2, 2}, {0xFF60, 2, 2},
    {0xFE17, 3, 0}, {0xFE35, 3, 0}, {0xFE37, 3, 0}, {0xFE39, 3, 0}, {0xFE3B, 3, 0}, {0xFE3D, 3, 0},
    {0xFE3F, 3, 0}, {0xFE41, 3, 0}, {0xFE43, 3, 0}, {0xFE47, 3, 0},
    {0xFE18, 3, 2}, {0xFE36, 3, 2}, {0xFE38, 3, 2}, {0xFE3A, 3, 2}, {0xFE3C, 3, 2}, {0xFE3E, 3, 2},
    {0xFE40, 3, 2}, {0xFE42, 3, 2}, {0xFE44, 3, 2}, {0xFE48, 3, 2},
};
// clang-format on

constexpr size_t kSqueezeCount = sizeof kSqueezeEntries / sizeof kSqueezeEntries[0];
// Guards the number of entries, so adding or removing one means changing 61 too. The groups above
// add up as 16 + 2 + 2 + 21 + 10 + 10.
static_assert(kSqueezeCount == 61);

// Same build-time copy and sort as sortedClassRanges, keyed by code. The source table is grouped
// by its pairs of values, so 0xFF5F stands before 0x2010 there and after it here.
constexpr std::array<SqueezeEntry, kSqueezeCount> sortedSqueeze()
{
    std::array<SqueezeEntry, kSqueezeCount> sorted {};
    std::copy(std::begin(kSqueezeEntries), std::end(kSqueezeEntries), sorted.begin());
    std::sort(sorted.begin(), sorted.end(),
        [](const SqueezeEntry& a, const SqueezeEntry& b) { return a.code < b.code; });
    return sorted;
}

constexpr std::array<SqueezeEntry, kSqueezeCount> kSortedSqueeze = sortedSqueeze();

// Pair spacing with the option on: classes to 17 columns; each cell's high
// digit is the rule of the left atom's right side, the low digit that of
// the right atom's left side (0: none).
// clang-format off
constexpr uint8_t kOnColumn[39] = {
    0, 0, 0, 0, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 12, 13, 8, 7,
    9, 10, 11, 12, 13, 14, 14, 14, 2, 2, 2, 15, 0, 0, 0, 0, 1, 1, 16,
};

// Both indexes come from kOnColumn, and the row is the left atom: row 4, the closing brackets,
// repeats 7 in the high digit, and column 3, the opening ones, repeats it in the low digit. An
// ideograph followed by a Western letter, classes 30 and 37, gives row 2 and column 1, where 0x30
// puts rule 3 on the ideograph's right side and none on the letter. The other way round, row 1 and
// column 2 hold 0x03, so rule 3 falls on the ideograph again.
constexpr uint8_t kOnPairs[17][17] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x03, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x30, 0x00, 0x30, 0x10, 0x00, 0x03, 0x03, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x10, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x70, 0x70, 0x70, 0x00, 0x00, 0x00, 0x04, 0x04, 0x70, 0x70, 0x70, 0x70, 0x00, 0x70, 0x70, 0x00},
    {0x00, 0x60, 0x60, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x60, 0x60, 0x60, 0x00, 0x60, 0x60, 0x00},
    {0x00, 0x50, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x00},
    {0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x04, 0x04, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00},
    {0x00, 0x40, 0x40, 0x40, 0x40, 0x00, 0x00, 0x04, 0x04, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00},
    {0x00, 0x30, 0x10, 0x40, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x00, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x20, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
};

// Indexed by one digit of a kOnPairs cell, so those digits must stay within 0 to 7. In each entry
// the second, third and fourth values never decrease, as with 256, 512 and 1024 in rule 3. The
// numbering is separate from that of kOffRules: rule 4 here and rule 4 there hold different
// values.
constexpr SpacingRule kOnRules[8] = {
    {}, {0, 0, 0, 2048, 0, 0}, {0, 0, 0, 1024, 0, 0}, {0, 256, 512, 1024, 0, 0}, {1, 0, 512, 512, 1, 1},
    {0, 0, 1024, 1024, 0, 0}, {2, 0, 1024, 1024, 2, 2}, {3, 0, 1024, 1024, 3, 3},
};

// Pair spacing with the option off: classes to 22 columns, cells name a
// pair of rule numbers (left atom's right side, right atom's left side).
constexpr uint8_t kOffColumn[39] = {
    0, 1, 1, 0, 2, 3, 3, 3, 4, 4, 4, 9, 9, 8, 8, 5, 5, 5, 7, 7,
    6, 10, 12, 13, 14, 11, 11, 11, 15, 15, 15, 15, 16, 17, 18, 19, 21, 21, 20,
};

// A cell is not a rule but an index into kOffPairRules, so it must stay within 0 to 24. No spacing
// is written 10, the pair (0, 0), while 0 is a real pair, (14, 0), so clearing a cell to 0 would
// name rule 14. An ideograph followed by a Western letter, classes 30 and 37, gives row 15 and
// column 21, cell 18, pair (13, 0): rule 13 on the ideograph's right side. Reversed, row 21 and
// column 15 hold 19, pair (0, 13).
constexpr uint8_t kOffPairs[22][22] = {
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 10, 23, 15, 10, 10, 10,  8, 10, 10, 23, 23, 23, 23, 10, 23, 10, 18, 18, 18, 24, 18},
    {10, 10, 10, 10, 10, 10, 10,  8, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 11, 14, 14, 10,  2,  2,  8, 10, 10, 14,  2, 14, 14, 24, 14, 10, 14, 14, 14, 14, 14},
    {10, 10, 24, 15, 10, 10, 10,  8, 10, 10, 24, 10, 24, 24, 24, 24, 10, 24, 24, 24, 24, 24},
    {10, 10, 24, 15, 10, 10, 10,  8, 10, 10, 24, 10, 24, 24, 24, 24, 10, 18, 18, 18, 24, 18},
    {10, 13, 16, 16,  5,  5,  5,  4,  5,  5, 16,  5, 16, 16, 16, 16,  5, 16, 16, 16, 16, 16},
    {10,  0, 20, 20, 10,  3,  3,  1, 10, 10, 20,  3, 20, 20, 20, 20, 10, 20, 20, 20, 20, 20},
    {10, 11, 14, 14, 10,  2,  2, 12, 10, 10, 14,  2, 14, 14, 14, 14, 10, 14, 14, 14, 14, 14},
    {10, 10, 23, 15, 10, 10, 10,  8, 10, 10, 23, 23, 23, 23, 24, 23, 10, 23, 24, 24, 24, 23},
    {10, 10, 23, 15, 10, 10, 10,  8, 10, 10, 24, 23, 23, 23, 24, 23, 10, 18, 18, 18, 24, 18},
    {10, 10, 23,  7, 10, 10, 10,  8, 10, 10, 23, 23, 23, 23, 10, 23, 10, 23, 10, 23, 24, 23},
    {10, 10, 23, 15, 10, 10, 10,  8, 10, 10, 23, 23, 23, 23, 24, 23, 10, 23, 23, 23, 24, 23},
    {10, 10, 24, 24, 10, 10, 10,  8, 10, 10, 24, 10, 24, 24, 24, 24, 10, 24, 24, 24, 24, 24},
    {10, 10, 23, 15, 10, 10, 10,  8, 10, 10, 23, 23, 23, 23, 24, 23, 10, 18, 18, 18, 24, 18},
    {10, 10, 23, 15, 10, 10, 10,  8, 10, 10, 23, 23, 23, 23, 24, 23, 10, 23, 23, 23, 24, 23},
    {10, 10, 19, 15, 10, 10, 10,  8, 10, 10, 23, 19, 23, 23, 24, 19, 10, 23, 23, 23, 24, 23},
    {10, 10, 19, 15, 10, 10, 10,  8, 10, 10, 23, 19, 23, 10, 24, 19, 10, 23, 10, 22, 24, 10},
    {10, 10, 19, 15, 10, 10, 10,  8, 10, 10, 23, 19, 23, 23, 24, 19, 10, 23, 21, 10, 24, 10},
    {10, 10, 10, 15, 10, 24, 24, 17, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24},
    {10, 10,  9, 15, 10, 10, 10,  8, 10, 10, 23, 19, 23, 23, 10, 19, 10, 10, 10,  6, 24, 10},
};

// Pair number -> (rule of the left atom's right side, of the right atom's left side).
constexpr uint8_t kOffPairRules[25][2] = {
    {14, 0}, {17, 8}, {17, 0}, {20, 0}, {8, 8}, {8, 0}, {12, 0}, {0, 17}, {0, 8}, {0, 12}, {0, 0},
    {14, 0}, {17, 8}, {6, 0}, {15, 2}, {2, 15}, {7, 2}, {2, 7}, {13, 0}, {0, 13}, {19, 2}, {11, 2},
    {4, 2}, {1, 1}, {2, 2},
};

// Rule numbers of the option-off table; the numbers not listed are unused.
constexpr SpacingRule kOffRules[21] = {
    {},
    {-1, 0, 0, 256, 2, 0},       // 1
    {-1, 0, 0, 0, -1, 0},        // 2
    {},
    {-1, 512, 512, 512, -1, 0},  // 4
    {},
    {2, 0, 512, 512, -1, -1},    // 6
    {3, 0, 512, 512, -1, 0},     // 7
    {3, 0, 512, 512, -1, -1},    // 8
    {}, {},
    {5, 256, 512, 512, -1, 0},   // 11
    {5, 256, 512, 512, -1, -1},  // 12
    {5, 256, 512, 1024, 1, 0},   // 13
    {1, 0, 1024, 1024, -1, -1},  // 14
    {4, 0, 1024, 1024, -1, 0},   // 15
    {},
    {4, 0, 1024, 1024, -1, -1},  // 17
    {},
    {-1, 1024, 1024, 1024, -1, 0},   // 19
    {-1, 1024, 1024, 1024, -1, -1},  // 20
};
// clang-format on

} // namespace fontengine::eastasian
