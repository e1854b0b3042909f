// text/fonts/UnicodeData.cpp
#include "text/fonts/UnicodeData.h"

#include <array>
#include <cstddef>
#include <map>
#include <vector>

namespace fontengine {

namespace {

// The low 21 bits of a table word hold the first code point of its range, enough for 0x10FFFF; the
// 11 bits above hold the value.
constexpr uint32_t kCodeMask = 0x1FFFFF;
constexpr int32_t kHangulFirst = 0xAC00;
constexpr int32_t kHangulCount = 11172;
// Syllables run in groups of 28, the first of each without a trailing consonant. A zero remainder
// of (code - kHangulFirst) by 28 therefore tells LV from LVT.
constexpr int32_t kHangulTCount = 28;

constexpr int32_t kCodeLimit = 0x110000;
constexpr int32_t kStepShift = 7;
constexpr int32_t kStepBlock = 1 << kStepShift;
constexpr int32_t kStepBlocks = kCodeLimit >> kStepShift;

// A range table's values (word >> 21, 11 bits) as two arrays: the block of
// each 128 code points, and the blocks, each distinct one kept once. Built
// in one walk of the ranges and never freed, so that lookups made while
// the process ends still find it.
struct StepTable {
    // Holds block numbers, not offsets, so a lookup multiplies by 128. There are 8704 blocks at
    // most, which fits 16 bits.
    std::array<uint16_t, kStepBlocks> blockOf {};
    std::vector<uint16_t> values;
};

// Needs the ranges sorted by start. A range runs up to the start of the next one, and codes before
// the first range get 0, as in uniRangeLookup.
const StepTable* buildStepTable(const UniRangeTable& table)
{
    auto* step = new StepTable;
    std::map<std::array<uint16_t, kStepBlock>, uint16_t> seen;
    std::array<uint16_t, kStepBlock> block {};
    std::array<uint16_t, kStepBlock> previous {};
    int32_t range = -1; // the last range starting at or below the code
    auto startOf = [&](int32_t i) { return int32_t(table.words[i] & kCodeMask); };
    auto valueAt = [&](int32_t i) { return i < 0 ? uint16_t(0) : uint16_t(table.words[i] >> 21); };
    for (size_t index = 0; index < size_t(kStepBlocks); ++index) {
        const int32_t base = int32_t(index) << kStepShift;
        // The cursor only moves forward from block to block, so the ranges are passed once over
        // the whole build.
        while (range + 1 < table.count && startOf(range + 1) <= base)
            ++range;
        if (range + 1 >= table.count || startOf(range + 1) >= base + kStepBlock) {
            // One range holds the whole block.
            block.fill(valueAt(range));
        } else {
            int32_t at = range;
            for (int32_t i = 0; i < kStepBlock; ++i) {
                while (at + 1 < table.count && startOf(at + 1) <= base + i)
                    ++at;
                block[size_t(i)] = valueAt(at);
            }
        }
        // Long stretches (the unassigned planes) repeat the block before.
        if (index > 0 && block == previous) {
            // Needs index > 0: previous starts out all zero, so a first block of zeros would match
            // it without ever having been stored.
            step->blockOf[index] = step->blockOf[index - 1];
            continue;
        }
        // The size is taken before the insertion, so a new block gets the count of blocks stored
        // so far, which is also its position in values. For a known block the number offered is
        // dropped and the earlier one returned.
        const auto [found, added] = seen.try_emplace(block, uint16_t(seen.size()));
        if (added)
            step->values.insert(step->values.end(), block.begin(), block.end());
        step->blockOf[index] = found->second;
        previous = block;
    }
    return step;
}

// One table step for the code points; the range search only outside them.
template <const UniRangeTable& Table> uint32_t stepValue(int32_t code)
{
    // Each Table argument has its own static, built on the first call for that table, even when
    // that call's code is out of range. C++ makes concurrent first calls wait for the one build.
    static const StepTable* const step = buildStepTable(Table);
    // The unsigned comparison catches negative codes too. The search then gives 0 for those, and
    // the last range's value for codes past 0x10FFFF.
    if (uint32_t(code) >= uint32_t(kCodeLimit))
        return uniRangeLookup(Table.words, Table.l127, Table.l255, Table.count, code) >> 21;
    // For 0x3A9 (937) the block index is 937 >> 7 = 7 and the offset 937 & 127 = 41, so the entry
    // read is blockOf[7] * 128 + 41.
    return step->values[size_t(step->blockOf[size_t(code >> kStepShift)]) * kStepBlock
        + size_t(code & (kStepBlock - 1))];
}

bool isHangulSyllable(int32_t code)
{
    return code >= kHangulFirst && code < kHangulFirst + kHangulCount;
}

// Writes the units of one direction of a special mapping; none means the
// code maps to itself.
int32_t copyUnits(uint32_t start, uint32_t units, int32_t code, int32_t* output)
{
    // Otherwise up to three entries are written, since the counts come from two-bit fields; output
    // must have room for them.
    if (units == 0) {
        output[0] = code;
        return 1;
    }
    for (uint32_t i = 0; i < units; ++i)
        output[i] = kCaseUnits[start + i];
    return int32_t(units);
}

enum class CaseDirection { Upper, Lower };

// The 11-bit value splits into a kind (top 3 bits) and a parameter (low 8 bits) whose meaning
// depends on the kind. Returns the number of entries written to output, at least 1.
int32_t caseMap(int32_t code, int32_t flags, int32_t* output, CaseDirection direction)
{
    const uint32_t value = stepValue<kCaseMapTable>(code);
    const uint32_t param = value & 0xFF;
    const bool upper = direction == CaseDirection::Upper;
    int32_t result = code;
    switch (value >> 8) {
    case 1: // capitals at even code points
        // For the pair 0x100 and 0x101, clearing bit 0 gives the capital and setting it the small
        // letter, whichever of the two comes in.
        result = upper ? (code & ~1) : (code | 1);
        break;
    case 2: // capitals at odd code points: the pair is (odd, odd + 1)
        if (code & 1)
            result = upper ? code : code + 1;
        else
            result = upper ? code - 1 : code;
        break;
    case 3: // capital, title-case and small forms
        // The parameter is the code's place in its triple, 0 to 2. With 1 for 0x1C5, upper gives
        // 0x1C4 and lower 0x1C5 + 2 - 1 = 0x1C6.
        result = upper ? code - int32_t(param) : code + 2 - int32_t(param);
        break;
    case 4: // small letters
        result = upper ? code - kCaseDeltas[param] : code;
        break;
    case 5: // capitals
        result = upper ? code : code + kCaseDeltas[param];
        break;
    case 6: {
        // The top four bits are the conditions: one bit shared with flags selects the alternative,
        // whose own condition bits are not tested.
        uint32_t special = kCaseSpecials[param];
        // A conditional mapping's alternative is the word that follows.
        if ((special >> 28) & uint32_t(flags))
            special = kCaseSpecials[param + 1];
        const uint32_t start = special & 0xFFFF;
        const uint32_t upperUnits = special >> 26 & 3;
        const uint32_t titleUnits = special >> 24 & 3;
        const uint32_t lowerUnits = special >> 22 & 3;
        if (upper)
            return copyUnits(start, upperUnits, code, output);
        // The units lie in the order upper, title, lower. With start 10, two upper and two title
        // units, the lower ones begin at 14.
        return copyUnits(start + upperUnits + titleUnits, lowerUnits, code, output);
    }
    default:
        break;
    }
    output[0] = result;
    return 1;
}

} // namespace

// Returns the whole word, so callers shift out the value themselves; 0 when no range starts at or
// below code. l127 and l255 only narrow the part of the table searched.
uint32_t uniRangeLookup(const uint32_t* table, int32_t l127, int32_t l255, int32_t count, int32_t code)
{
    int32_t lo;
    int32_t hi;
    if (code < 128) {
        lo = 0;
        hi = l127;
    } else if (code < 256) {
        // One step back, because the range that covers code 128 may start below it; the same holds
        // for 256 in the next branch.
        lo = l127 - 1;
        hi = l255;
    } else {
        lo = l255 - 1;
        hi = count;
    }
    if (lo < 0)
        lo = 0;
    // The last range of [lo, hi) that starts at or below code.
    int32_t found = -1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        // Compared in 64 bits so that a negative code stays below every start instead of turning
        // into a large unsigned number.
        if (int64_t(table[mid] & kCodeMask) <= code) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return found < 0 ? 0 : table[found];
}

// stepValue takes its table as a template argument, so a run-time reference has to be matched by
// address. A copy of a known table, or any other table, goes through the binary search.
uint32_t uniStepValue(const UniRangeTable& table, int32_t code)
{
    if (&table == &kGeneralCategoryTable)
        return stepValue<kGeneralCategoryTable>(code);
    if (&table == &kGraphemeBreakTable)
        return stepValue<kGraphemeBreakTable>(code);
    if (&table == &kScriptTable)
        return stepValue<kScriptTable>(code);
    if (&table == &kLineWordBreakTable)
        return stepValue<kLineWordBreakTable>(code);
    if (&table == &kBidiClassTable)
        return stepValue<kBidiClassTable>(code);
    if (&table == &kEastAsianWidthTable)
        return stepValue<kEastAsianWidthTable>(code);
    if (&table == &kJoiningTypeTable)
        return stepValue<kJoiningTypeTable>(code);
    if (&table == &kWhiteSpaceTable)
        return stepValue<kWhiteSpaceTable>(code);
    if (&table == &kIgnorableTable)
        return stepValue<kIgnorableTable>(code);
    if (&table == &kCaseMapTable)
        return stepValue<kCaseMapTable>(code);
    return uniRangeLookup(table.words, table.l127, table.l255, table.count, code) >> 21;
}

// The entries must ascend by their masked bits, and key must have no bits outside mask or it can
// never match. The result is the whole entry, not just its value part.
uint32_t uniExactLookup(const uint32_t* table, int32_t count, uint32_t mask, uint32_t key, uint32_t fallback)
{
    int32_t lo = 0;
    int32_t hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t k = table[mid] & mask;
        if (k == key)
            return table[mid];
        if (k < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return fallback;
}

int32_t uniGeneralCategory(int32_t code)
{
    // Stored values 1 and 2 are not categories but runs of alternating case, with capitals at even
    // or at odd codes. Reading the table without this step would return those markers.
    const int32_t stored = int32_t(stepValue<kGeneralCategoryTable>(code));
    if (stored == 1)
        return (code & 1) ? UniLl : UniLu;
    if (stored == 2)
        return (code & 1) ? UniLu : UniLl;
    return stored;
}

int32_t uniIsNonspacingMark(int32_t code)
{
    return uniGeneralCategory(code) == UniMn ? 1 : 0;
}

int32_t uniGraphemeClusterBreak(int32_t code)
{
    const int32_t value = int32_t(stepValue<kGraphemeBreakTable>(code));
    // The table gives LV for LVT syllables as well. 0xAC01 has remainder 1 and becomes LVT;
    // 0xAC1C, 28 past the first, stays LV.
    if (value == GraphemeLV && isHangulSyllable(code) && (code - kHangulFirst) % kHangulTCount != 0)
        return GraphemeLVT;
    return value;
}

int32_t unicodeClassOf(int32_t code)
{
    // Without this check a code past 0x10FFFF would get the value of the table's last range.
    if (code < 0 || code > 0x10FFFF)
        return 0;
    return int32_t(stepValue<kScriptTable>(code));
}

int32_t uniLineBreakClass(int32_t code)
{
    // One table serves two properties: the line break class in the low 6 bits, the word break
    // value above them.
    const int32_t value = int32_t(stepValue<kLineWordBreakTable>(code) & 0x3F);
    if (value == LineH2 && isHangulSyllable(code) && (code - kHangulFirst) % kHangulTCount != 0)
        return LineH3;
    return value;
}

int32_t uniWordBreak(int32_t code)
{
    return int32_t(stepValue<kLineWordBreakTable>(code) >> 6);
}

int32_t uniBidiClass(int32_t code)
{
    return int32_t(stepValue<kBidiClassTable>(code));
}

int32_t uniEastAsianWidth(int32_t code)
{
    return int32_t(stepValue<kEastAsianWidthTable>(code));
}

int32_t uniJoiningType(int32_t code)
{
    return int32_t(stepValue<kJoiningTypeTable>(code));
}

int32_t uniIsWhiteSpace(int32_t code)
{
    return int32_t(stepValue<kWhiteSpaceTable>(code) & 1);
}

int32_t uniIsIgnorable(int32_t code)
{
    // Tests the whole value, while uniIsVariationSelector tests bit 1 alone, so a code with that
    // bit set yields 0 here.
    return stepValue<kIgnorableTable>(code) == 1 ? 1 : 0;
}

int32_t uniIsVariationSelector(int32_t code)
{
    return int32_t(stepValue<kIgnorableTable>(code) >> 1 & 1);
}

int32_t uniBracketPair(int32_t code)
{
    if (code < 0 || code > 0x10FFFF)
        return 0;
    return int32_t(uniExactLookup(kBracketPairs, kBracketPairCount, kCodeMask, uint32_t(code), 0) >> 21);
}

int32_t uniMirror(int32_t code)
{
    if (code < 0 || code > 0xFFFF)
        return code;
    // Pairs of neighbours first: the start mirrors start + 1 and back.
    int32_t lo = 0;
    int32_t hi = kMirrorAdjacentCount;
    while (lo < hi) {
        // Both ends of a pair are tested before the search moves on, so with a start of 0x28, 0x28
        // gives 0x29 and 0x29 gives 0x28.
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t start = kMirrorAdjacent[mid];
        if (start == code)
            return code + 1;
        if (start + 1 == code)
            return start;
        if (start < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The key is in the low half and the mirror in the high half; a result of 0 means no entry,
    // and the code mirrors to itself.
    const uint32_t word = uniExactLookup(kMirrorPairs, kMirrorPairCount, 0xFFFF, uint32_t(code), 0);
    return word ? int32_t(word >> 16) : code;
}

int32_t uniCompose(const int32_t* codes, int32_t count)
{
    if (codes && count >= 1) {
        uint32_t node = 0;
        for (int32_t i = 0; i < count; ++i) {
            // A node is a head word followed by its children. The head has the child count in its
            // high half and, in its low half, the composite for a path ending there, or 0xFFFF for
            // none.
            const uint32_t children = kCompositionTrie[node] >> 16;
            uint32_t child = 0;
            bool found = false;
            for (uint32_t k = 0; k < children; ++k) {
                child = kCompositionTrie[node + 1 + k];
                if (int32_t(child >> 16) == codes[i]) {
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
            const bool last = i == count - 1;
            // Bit 15 marks a link to another node, with its index in the low 15 bits. A leaf can
            // thus only hold composites below 0x8000; higher ones need a node of their own.
            if (!(child & 0x8000)) {
                // A leaf: the path ends here.
                if (last)
                    return int32_t(child & 0xFFFF);
                break;
            }
            node = child & 0x7FFF;
            if (last) {
                const uint32_t composite = kCompositionTrie[node] & 0xFFFF;
                if (composite != 0xFFFF)
                    return int32_t(composite);
            }
        }
    }
    // Every miss ends here, including null codes and a count below 1, for which the Hangul rule
    // returns -1.
    return uniComposeHangul(codes, count);
}

int32_t uniComposeHangul(const int32_t* codes, int32_t count)
{
    // tBase is one below the first trailing consonant, so a trailing index runs from 1 to 27 and 0
    // stands for none.
    constexpr int32_t lBase = 0x1100, vBase = 0x1161, tBase = 0x11A7;
    constexpr int32_t vCount = 21;
    if (!codes)
        return -1;
    const auto isL = [](int32_t c) { return c >= 0x1100 && c <= 0x1112; };
    const auto isV = [](int32_t c) { return c >= 0x1161 && c <= 0x1175; };
    const auto isT = [](int32_t c) { return c >= 0x11A8 && c <= 0x11C2; };
    if (count == 2) {
        if (isL(codes[0]) && isV(codes[1]))
            return kHangulFirst + ((codes[0] - lBase) * vCount + (codes[1] - vBase)) * kHangulTCount;
        // A syllable that already has a trailing consonant is refused by the remainder test.
        // 0xD558 with 0x11AB gives 0xD558 + 4 = 0xD55C, the same as composing 0x1112, 0x1161 and
        // 0x11AB at once.
        const int32_t s = codes[0] - kHangulFirst;
        if (s >= 0 && s < kHangulCount && s % kHangulTCount == 0 && isT(codes[1]))
            return codes[0] + (codes[1] - tBase);
    } else if (count == 3 && isL(codes[0]) && isV(codes[1]) && isT(codes[2])) {
        return kHangulFirst + ((codes[0] - lBase) * vCount + (codes[1] - vBase)) * kHangulTCount
            + (codes[2] - tBase);
    }
    return -1;
}

int32_t uniToUpper(int32_t code, int32_t flags, int32_t* output)
{
    return caseMap(code, flags, output, CaseDirection::Upper);
}

int32_t uniToLower(int32_t code, int32_t flags, int32_t* output)
{
    return caseMap(code, flags, output, CaseDirection::Lower);
}

int32_t uniNextCodePoint(const uint16_t* units, int32_t* position, int32_t count)
{
    // At the end of the text the result is -1 and *position stays put; every other path moves it
    // by at least one unit, so a loop until -1 terminates.
    int32_t at = *position;
    if (at >= count)
        return -1;
    const uint32_t unit = units[at];
    if (unit < 0xD800 || unit > 0xDFFF) {
        *position = at + 1;
        return int32_t(unit);
    }
    if (unit <= 0xDBFF && at + 1 < count && units[at + 1] >= 0xDC00 && units[at + 1] <= 0xDFFF) {
        *position = at + 2;
        // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + (int32_t(unit & 0x3FF) << 10) + (units[at + 1] & 0x3FF);
    }
    // A lone surrogate, with every low surrogate directly after it.
    ++at;
    // A run of stray low surrogates thus yields a single -2. After an unpaired high surrogate the
    // loop does not move, and the next unit is read normally.
    while (at < count && units[at] >= 0xDC00 && units[at] <= 0xDFFF)
        ++at;
    *position = at;
    return -2;
}

} // namespace fontengine
