// text/classic/tests/HitTestTest.cpp: positions with alignment, points to
// characters and lines, the break test and word boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/classic/TextCodes.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// These tests place short strings in a field and check the layout in both directions: from a
// character to its x, and from a point back to a line, an offset or a text index. Later tests ask
// the same kind of field where lines may break and where words start and end. getCharIndexAtPoint,
// getCharIndexNearestPoint and getLineIndexAtPoint take pixels, while hitTest, getIndexAtPoint and
// getOffsetNearX take twips. Expected positions are multiples of kGlyphTwips, so they hold only
// while the characters used share one advance. The first argument of a Field is the player
// version, which changes several results.
constexpr uint16_t kHitFields = RichEdit::kEmbedFonts | RichEdit::kMultiline;

using HitTestTest = FixtureFontTest;

TEST_F(HitTestTest, PointsLeftOfTheTextAndBelowIt)
{
    // A centred "ab" starts near the middle of a 2,000-twip field.
    Field field(10, kHitFields, SRECT { 0, 2000, 0, 2000 });
    field->currentParaFormat.align = EParaFormat::kCenter;
    field.set(u"ab");
    const double start = field->getCharX(0, 0);
    // The checks at pixel (5, 5) read x at 6 pixels, or 120 twips, so they test a point left of
    // the text only if the line starts beyond that.
    ASSERT_GT(start, 400);
    // Pixels of the field; version 9 definition fields read (x + 1, y - 1).
    auto pixelX = [](double twips) { return twips / 20 - 1; };
    // The AtPoint calls answer -1 when the point misses the text, and the nearest call always
    // settles on a character. At pixel y 90 the lookup is at 89 * 20 = 1780 twips: still inside
    // the 2000-twip field but under its single line. There the nearest character is the last one,
    // index 1, although x lies over the first.
    EXPECT_EQ(field->getCharIndexAtPoint(5, 5), -1) << "left of the line's text";
    EXPECT_EQ(field->getCharIndexNearestPoint(5, 5), 0);
    EXPECT_EQ(field->getCharIndexAtPoint(pixelX(start + kGlyphTwips + 30), 5), 1);
    EXPECT_EQ(field->getCharIndexAtPoint(pixelX(start + 30), 5), 0);
    EXPECT_EQ(field->getLineIndexAtPoint(pixelX(start + 30), 5), 0);
    EXPECT_EQ(field->getCharIndexAtPoint(pixelX(start + 30), 90), -1) << "below the text";
    EXPECT_EQ(field->getLineIndexAtPoint(pixelX(start + 30), 90), -1);
    EXPECT_EQ(field->getCharIndexNearestPoint(pixelX(start + 30), 90), 1) << "the line's end";
    EXPECT_EQ(field->getCharIndexAtPoint(-3, 5), -1);

    Field empty(10, kHitFields, SRECT { 0, 2000, 0, 2000 });
    // With no characters at all the nearest index is still 0, not -1, so a caller can't tell an
    // empty field from a hit on the first character.
    EXPECT_EQ(empty->getCharIndexNearestPoint(5, 5), 0);
}

// hitTest reports a line and an offset within that line. With nearest, the offset is the closest
// gap between characters; without it, the character under the point. With glyphs of 120 twips, x =
// 230 is past the middle of b (180), so nearest gives 2, while x = 130 gives 1 either way. With
// exact, a point below the last line gives -1 for both results; without exact, it falls back to
// the last line.
TEST_F(HitTestTest, HitTestBelowTheLastLine)
{
    Field field(10, kHitFields, SRECT { 0, 2000, 0, 2000 });
    field.set(u"abc\rdef");
    LineMetrics m;
    field->getLineMetrics(0, &m);
    struct Case {
        int32_t x, y;
        bool nearest, exact;
        int32_t line, offset;
    } cases[] = {
        { 130, 10, false, true, 0, 1 }, // inside b
        { 130, 10, true, true, 0, 1 }, // left half of b
        { 230, 10, true, true, 0, 2 }, // right half of b
        { 130, m.height + 10, false, true, 1, 1 },
        { 130, 1900, false, true, -1, -1 }, // below with exact
        { 130, 1900, false, false, 1, 1 }, // the last line without
        { 130, 99999, false, false, 1, 1 }, // held to the bounds
        { -500, 10, true, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.x << "," << c.y << (c.nearest ? " nearest" : "") << (c.exact ? " exact" : ""));
        // No case expects 7, so a call that leaves either result unwritten fails here.
        int32_t line = 7;
        int32_t offset = 7;
        field->hitTest(c.x, c.y, &line, &offset, c.nearest, c.exact);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(offset, c.offset);
    }
    EXPECT_EQ(field->getIndexAtPoint(230, m.height + 10), 4 + 2);
    EXPECT_EQ(field->getIndexAtPoint(1990, 10), 3) << "never past the line's break";
}

// The offset changes halfway through a glyph: with a width of 120 twips the first change is at 60,
// so 50 gives 0 and 70 gives 1. Positions before the line give 0 and positions after it give its
// length, 4.
TEST_F(HitTestTest, OffsetNearX)
{
    Field field(10, kHitFields, SRECT { 0, 2000, 0, 2000 });
    field.set(u"abcd");
    struct Case {
        double x;
        int32_t offset;
    } cases[]
        = { { -10, 0 }, { 0, 0 }, { 50, 0 }, { 70, 1 }, { 120, 1 }, { 250, 2 }, { 470, 4 }, { 9000, 4 } };
    for (const Case& c : cases)
        EXPECT_EQ(field->getOffsetNearX(0, c.x, 0), c.offset) << c.x;
}

TEST_F(HitTestTest, AlignmentOfLineEnds)
{
    const int32_t right = 2000;
    const int32_t rightMargin = 100;
    const int32_t available = right - rightMargin;
    struct Case {
        int version;
        int32_t align;
        const char16_t* text;
        int32_t textEnd; // offset after the line's last visible character
        int32_t lineEnd; // expected walked end of line 0
    } cases[] = {
        // Right: one unit left of the right edge less the right margin.
        { 10, EParaFormat::kRight, u"ab", 2, available - 1 },
        // From version 8 trailing spaces stay out of the width of right,
        // centred and justified lines; before, they count as text.
        { 8, EParaFormat::kRight, u"ab  ", 2, available - 1 },
        { 7, EParaFormat::kRight, u"ab  ", 4, available - 1 },
        { 8, EParaFormat::kCenter, u"ab  ", 2, (available - 2 * kGlyphTwips) / 2 + 2 * kGlyphTwips },
        { 7, EParaFormat::kCenter, u"ab  ", 4, (available - 4 * kGlyphTwips) / 2 + 4 * kGlyphTwips },
        { 8, EParaFormat::kJustify, u"ab cd  \ref", 5, available },
        { 7, EParaFormat::kJustify, u"ab cd  \ref", 7, 7 * kGlyphTwips },
        // A centred line wider than the field starts at the line start.
        { 10, EParaFormat::kCenter, u"abcdefghijklmnopqrstuvwxyz", 26, 26 * kGlyphTwips },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.align << " " << c.textEnd);
        Field field(c.version, kHitFields, SRECT { 0, right, 0, 2000 });
        field->currentParaFormat.align = c.align;
        field->currentParaFormat.rightMargin = rightMargin;
        field.set(c.text);
        // (A justified line's shift grows with the spaces before the
        // target, so its end is read at the text's end.)
        int32_t end = 0;
        // getCharX returns the character's x and also writes the line's end through the pointer,
        // so one call gives both values to compare.
        const double textEnd = field->getCharX(0, c.textEnd, &end);
        EXPECT_EQ(end, c.lineEnd);
        EXPECT_EQ(textEnd, end) << "the text ends at the line end";
        EXPECT_EQ(field->getCharX(0, 0, nullptr, RichEdit::kRawPosition), 0) << "raw: no shift";
    }
    Field wide(10, kHitFields, SRECT { 0, right, 0, 2000 });
    wide->currentParaFormat.align = EParaFormat::kCenter;
    // At 120 twips a glyph, 26 letters take 3120 twips in a field of 2000. Centring would shift
    // them by -560 and hide the start of the line.
    wide.set(u"abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(wide->getCharX(0, 0), 0) << "negative shifts are ignored";
}

TEST_F(HitTestTest, BreakAfterACharacter)
{
    struct Case {
        int version;
        int64_t index;
        bool breaks;
    } cases[] = {
        { 8, 0, true }, // 'a' before a space
        { 10, 0, false }, // only the character itself counts
        { 8, 1, true },
        { 10, 1, true },
        { 8, 2, false }, // the last character: nothing follows
        { 10, 2, false },
        { 10, -1, false },
        { 10, 3, false },
    };
    for (const Case& c : cases) {
        Field field(c.version, kHitFields, SRECT { 0, 2000, 0, 2000 });
        field.set(u"a b");
        EXPECT_EQ(field->isBreakAfter(c.index), c.breaks) << c.version << " at " << c.index;
    }
    Field field(10, kHitFields, SRECT { 0, 2000, 0, 2000 });
    field.set(u"ab-c\rd e");
    std::vector<bool> separators;
    // The loop runs one step past the last character on purpose: index textLength must answer
    // false as well, which is the ninth value in the expected list.
    for (int64_t i = 0; i <= field->textLength; ++i)
        separators.push_back(field->isSeparator(i));
    EXPECT_EQ(separators, (std::vector<bool> { false, false, true, false, true, false, true, false, false }));
}

// In this text the space is at 3, the carriage return at 7, the hyphen at 11, and the length is
// 14. A word ends before a space or hyphen but after a carriage return. Going back from a
// separator finds the word before it, so wordStart(3) is 0.
TEST_F(HitTestTest, WordBoundaries)
{
    Field field(10, kHitFields, SRECT { 0, 4000, 0, 2000 });
    field.set(u"abc def\rghi-jk");
    struct Case {
        int64_t (RichEdit::*op)(int64_t) const;
        const char* name;
        int64_t from, to;
    } cases[] = {
        { &RichEdit::wordEnd, "wordEnd", 0, 3 }, // the space is not included
        { &RichEdit::wordEnd, "wordEnd", 4, 8 }, // the carriage return is
        { &RichEdit::wordEnd, "wordEnd", 8, 11 },
        { &RichEdit::wordEnd, "wordEnd", 14, 14 },
        { &RichEdit::wordStart, "wordStart", 6, 4 },
        { &RichEdit::wordStart, "wordStart", 3, 0 },
        { &RichEdit::wordStart, "wordStart", 13, 12 },
        { &RichEdit::previousWordStart, "previousWordStart", 8, 4 },
        { &RichEdit::previousWordStart, "previousWordStart", 4, 0 },
        { &RichEdit::previousWordStart, "previousWordStart", 12, 8 },
        { &RichEdit::nextWordEnd, "nextWordEnd", 3, 8 },
        { &RichEdit::nextWordEnd, "nextWordEnd", 11, 14 },
        { &RichEdit::nextWordEnd, "nextWordEnd", 0, 3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ((field.edit.get()->*c.op)(c.from), c.to) << c.name << "(" << c.from << ")";
}

TEST_F(HitTestTest, NoWordBoundarySplitsASurrogatePair)
{
    for (int version : { 5, 8, 10 }) {
        SCOPED_TRACE(version);
        Field field(version, kHitFields, SRECT { 0, 4000, 0, 2000 });
        field.set(u"a\U0001F600b \U0001F600\U0001F600 \u65E5\U0001F600-c");
        const std::u16string text = field->text();
        // A position p lies between the code units p - 1 and p, so it splits a pair when a high
        // surrogate stands before it and a low one after it. The two ends of the text can't split
        // anything.
        auto splits = [&](int64_t p) {
            return p > 0 && p < int64_t(text.size()) && textcodes::isHighSurrogate(text[size_t(p - 1)])
                && textcodes::isLowSurrogate(text[size_t(p)]);
        };
        // The starting positions include those inside a pair, such as 2 in this text, so the
        // methods must step out of a pair as well as not stop in one.
        for (int64_t i = 0; i <= field->textLength; ++i) {
            for (int64_t result : { field->wordStart(i), field->wordEnd(i), field->previousWordStart(i),
                     field->nextWordEnd(i) }) {
                EXPECT_FALSE(splits(result)) << "from " << i << " to " << result;
                EXPECT_GE(result, 0);
                EXPECT_LE(result, field->textLength);
            }
        }
    }
}

} // namespace
