// platform/api/globalization/AffixShape.cpp
#include "platform/api/globalization/AffixShape.h"

#include "platform/api/globalization/LenientMatch.h"

#include <cstring>

namespace globalization {
namespace {

// One place of the shape array is kept for the terminator: 8 - 1 = 7.
constexpr int32_t kMaxShapeCharacters = kAffixShapeCapacity - 1;

bool isParenthesis(char32_t folded)
{
    return folded == U'(' || folded == U')';
}

// The start offset of the last code point of text.
int32_t lastCodePointStart(const char16_t* text, int32_t length)
{
    // A trailing surrogate pair counts as one character: for the units D83D DE00 the result is 0,
    // not 1. A lone surrogate is taken as a character of its own. Needs length of at least 1.
    if (length >= 2 && text[length - 1] >= 0xDC00 && text[length - 1] <= 0xDFFF && text[length - 2] >= 0xD800
        && text[length - 2] <= 0xDBFF)
        return length - 2;
    return length - 1;
}

// The affix being scanned with its two edges: first is the offset after a leading bidi control,
// last the start of the final code point. Parentheses and the negative symbol are tokens only at
// these edges; elsewhere they belong to the currency text.
struct ShapeScan {
    const char16_t* affix;
    int32_t length;
    const char16_t* negative;
    int32_t negativeLength;
    int32_t first;
    int32_t last;

    bool isEdge(int32_t at) const { return at == first || at == last; }
    // An empty negative symbol matches nowhere.
    bool isNegativeAt(int32_t at) const
    {
        return negativeLength > 0 && matchesAt(affix + at, length - at, negative, negativeLength);
    }
    // The token that the character at at gives outside a currency run ('\0'
    // when it gives none) and how many units it takes.
    char tokenAt(int32_t at, bool mark, int32_t* units) const
    {
        // Sets units to the size of one code point; only the negative symbol, which may be longer,
        // replaces that value below.
        const char32_t folded = foldForMatching(codePointAt(affix + at, length - at, units));
        if (isEdge(at) && isParenthesis(folded))
            return char(folded);
        // mark says that a parenthesis or sign is next to this place. Without it an inner space
        // stays part of the currency text.
        if (folded == U' ' && (isEdge(at) || mark))
            return ' ';
        if (isEdge(at) && isNegativeAt(at)) {
            *units = negativeLength;
            return '-';
        }
        return '\0';
    }
};

} // namespace

// Alternates between single tokens and currency runs. With "-" as the negative symbol, "-EUR "
// gives '-' at 0, a run from 1 to 4 and the edge space, so the shape is "-$ ", runStart 1 and
// runEnd 4.
int32_t affixShape(const char16_t* affix, int32_t length, const char16_t* negativeSymbol,
    int32_t negativeLength, char shape[kAffixShapeCapacity], int32_t* runStart, int32_t* runEnd)
{
    *runStart = -1;
    *runEnd = -1;
    shape[0] = '\0';
    if (!affix || length <= 0)
        return 0;
    int32_t at = 0;
    int32_t units = 0;
    // One leading bidi control is stepped over and leaves no trace in the shape, but the run
    // offsets still count from the start of the affix.
    if (isBidiControl(codePointAt(affix, length, &units)))
        at = units;
    const ShapeScan scan { affix, length, negativeSymbol, negativeLength, at,
        lastCodePointStart(affix, length) };
    int32_t count = 0;
    bool mark = false;
    while (at < length && count < kMaxShapeCharacters) {
        const char token = scan.tokenAt(at, mark, &units);
        if (token != '\0') {
            shape[count++] = token;
            mark = token != ' ';
            at += units;
            continue;
        }
        // A currency run: up to the next character that gives a token. A
        // sign as the affix's last character, two places ahead, lets the
        // space before it end the run ("EUR -").
        const int32_t start = at;
        mark = false;
        // The character at at is known to give no token, so the body takes it unconditionally, and
        // every pass of the outer loop advances.
        do {
            int32_t step = 0;
            codePointAt(affix + at, length - at, &step);
            int32_t ahead = at + step;
            if (ahead < length) {
                int32_t next = 0;
                codePointAt(affix + ahead, length - ahead, &next);
                ahead += next;
                if (ahead == scan.last) {
                    const char32_t folded
                        = foldForMatching(codePointAt(affix + ahead, length - ahead, &next));
                    if (isParenthesis(folded) || folded == U'-')
                        mark = true;
                }
            }
            // mark keeps its value when the run ends, so the outer loop sees the same space as a
            // token. In "EUR -" the run is 0 to 3 and the shape "$ -".
            at += step;
        } while (at < length && scan.tokenAt(at, mark, &units) == '\0');
        shape[count++] = '$';
        *runStart = start;
        *runEnd = at;
    }
    shape[count] = '\0';
    return count;
}

void affixPattern(const char16_t* negativeSymbol, int32_t negativeLength, const char16_t* prefix,
    int32_t prefixLength, const char16_t* suffix, int32_t suffixLength, char pattern[kAffixPatternCapacity])
{
    char prefixShape[kAffixShapeCapacity];
    char suffixShape[kAffixShapeCapacity];
    int32_t start = 0;
    int32_t end = 0;
    // The run offsets are not needed for a pattern; start and end only satisfy the call.
    const int32_t prefixCount
        = affixShape(prefix, prefixLength, negativeSymbol, negativeLength, prefixShape, &start, &end);
    const int32_t suffixCount
        = affixShape(suffix, suffixLength, negativeSymbol, negativeLength, suffixShape, &start, &end);
    pattern[0] = '\0';
    // The two extra places are for '#' and the terminator.
    if (prefixCount + 1 + suffixCount + 1 > kAffixPatternCapacity)
        return;
    std::memcpy(pattern, prefixShape, size_t(prefixCount));
    pattern[prefixCount] = '#';
    // Copies the suffix's terminator along, which ends the pattern: "(" and ")" give "(#)".
    std::memcpy(pattern + prefixCount + 1, suffixShape, size_t(suffixCount) + 1);
}

} // namespace globalization
