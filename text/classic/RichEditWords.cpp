// text/classic/RichEditWords.cpp: where a word ends or starts, for word
// selection, word movement and word deletion. A position never lands
// inside a surrogate pair.
#include <algorithm>

#include "text/classic/LineBreaks.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"

using namespace textcodes;

namespace {

constexpr uint16_t kHyphenMinus = 45;

// These two codes separate words but belong to none: wordEnd stops before them, while any other
// separator is taken into the word it ends.
bool isSpaceOrHyphenMinus(uint16_t code)
{
    return code == kSpace || code == kHyphenMinus;
}

} // namespace

// The rule depends on the movie version: below 6 the double-byte test decides, from 6 on the
// general line-breaking rule with the font's language.
bool RichEdit::isBreakAfter(int64_t index) const
{
    if (index < 0 || index >= textLength)
        return false;
    EChar c {};
    EChar next {};
    getCharAt(index, &c);
    const bool hasNext = getCharAt(index + 1, &next);
    auto* self = const_cast<RichEdit*>(this);
    const int version = self->movieVersion();
    if (version < 6) {
        auto doubleByte = [self](const EChar& e) {
            const ECharFormat* format = self->charFormatAt(e.charFormat);
            return format && (format->flags & ECharFormat::kDoubleByteFont);
        };
        // One double-byte font on either side is enough. The last character is still tested here,
        // with 0 as its successor.
        return canBreakDoubleByte(
            c.code, hasNext ? next.code : 0, doubleByte(c) || (hasNext && doubleByte(next)));
    }
    // From version 6 on, the last character never counts as a break.
    if (!hasNext)
        return false;
    // From version 10 only the character itself decides.
    const uint16_t following = version >= 10 ? uint16_t('a') : next.code;
    return canBreakLine(c.code, following, self->fontLanguageCode(), false);
}

bool RichEdit::isSeparator(int64_t index) const
{
    EChar c {};
    if (!getCharAt(index, &c))
        return false;
    return isLineBreak(c.code) || isSpaceOrHyphenMinus(c.code) || isBreakAfter(index);
}

// Position counts the gap before the character of that index, so a split needs a character on both
// sides.
bool RichEdit::splitsSurrogatePair(int64_t position) const
{
    EChar before {};
    EChar at {};
    return position > 0 && getCharAt(position - 1, &before) && getCharAt(position, &at)
        && isHighSurrogate(before.code) && isLowSurrogate(at.code);
}

// In "foo bar", 5 gives 4, just after the space; 4 stays 4.
int64_t RichEdit::wordStart(int64_t i) const
{
    i = std::clamp<int64_t>(i, 0, textLength);
    while (i > 0 && !isSeparator(i - 1))
        --i;
    if (splitsSurrogatePair(i))
        --i;
    return i;
}

int64_t RichEdit::wordEnd(int64_t i) const
{
    i = std::clamp<int64_t>(i, 0, textLength);
    while (i < textLength && !isSeparator(i))
        ++i;
    // The separator that ends the word belongs to it, unless it is a space
    // or a hyphen.
    EChar c {};
    if (getCharAt(i, &c) && !isSpaceOrHyphenMinus(c.code))
        ++i;
    // Moves outward past the low half, as wordStart moves back before the high half, so a
    // selection grows to hold the whole pair.
    if (splitsSurrogatePair(i))
        ++i;
    return i;
}

int64_t RichEdit::previousWordStart(int64_t i) const
{
    i = std::clamp<int64_t>(i, 0, textLength);
    while (i > 0 && isSeparator(i - 1)) {
        --i;
        EChar c {};
        getCharAt(i, &c);
        // Runs of spaces and hyphens are skipped whole, but only one other separator, so
        // consecutive line breaks are passed one by one.
        if (!isSpaceOrHyphenMinus(c.code))
            break;
    }
    while (i > 0 && !isSeparator(i - 1))
        --i;
    if (splitsSurrogatePair(i))
        --i;
    return i;
}

int64_t RichEdit::nextWordEnd(int64_t i) const
{
    i = std::clamp<int64_t>(i, 0, textLength);
    EChar c {};
    // From 3 in "foo bar" this skips the space and the result is 7, where wordEnd alone would stay
    // at 3.
    while (i < textLength && isSeparator(i) && getCharAt(i, &c) && isSpaceOrHyphenMinus(c.code))
        ++i;
    return wordEnd(i);
}
