// text/classic/tests/QueriesTest.cpp: lines and paragraphs by index, the
// text and runs of a range, line metrics in pixels, character boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/display/SObject.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;
using Lines = std::vector<std::u16string>;

// Without kWordWrap a line ends only at a break, so line numbers follow from the text alone. The
// paragraph test adds wrapping, and the device-font test does not use these flags.
constexpr uint16_t kQueryFields = RichEdit::kEmbedFonts | RichEdit::kMultiline;

using QueriesTest = FixtureFontTest;

TEST_F(QueriesTest, TheEndOfATextEndingWithABreak)
{
    Field field(10, kQueryFields, SRECT { 0, 4000, 0, 4000 });
    field.set(u"ab\rcd\r");
    ASSERT_EQ(field.lineTexts(), (Lines { u"ab\r", u"cd\r", u"" }));
    // The -5 values cannot be valid answers, so the checks show that findLine wrote both results.
    int32_t line = -5;
    int32_t offset = -5;
    field->findLine(field->textLength, &line, &offset);
    EXPECT_EQ(line, 2) << "the empty line after the break";
    EXPECT_EQ(offset, 0);
    // findLine takes a position, and the position after the last character has a line.
    // getLineIndexOfChar takes a character, and none has index 6 in this text of six, so it
    // answers -1.
    EXPECT_EQ(field->getLineIndexOfChar(field->textLength), -1);
    EXPECT_EQ(field->getLineIndexOfChar(5), 1);
    EXPECT_EQ(field->getLineIndexOfChar(-1), -1);
    // Lines that end at the break itself (as the layout leaves them when it
    // has not added the empty line): one past the last line.
    field->deleteLines(2, 2);
    field->findLine(field->textLength, &line, &offset);
    EXPECT_EQ(line, field->lineCount());
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(field->getLineIndexOfChar(field->textLength), -1);
}

TEST_F(QueriesTest, LinesByIndex)
{
    Field field(10, kQueryFields, SRECT { 0, 4000, 0, 4000 });
    field.set(u"ab\rcde\rf");
    struct Case {
        int32_t line, offset;
        int64_t index;
    } indices[]
        = { { -1, 3, 0 }, { 0, 0, 0 }, { 0, 2, 2 }, { 0, 9, 2 }, { 1, 1, 4 }, { 1, 3, 6 }, { 2, 1, 8 } };
    for (const Case& c : indices)
        EXPECT_EQ(field->charIndexOf(c.line, c.offset), c.index) << c.line << "," << c.offset;
    // The three letters of "cde" and their break.
    EXPECT_EQ(field->lineCharCount(1), 4);
    EXPECT_EQ(field->lineCharCount(3), -1);
    field->setSelection(5, 5, false);
    EXPECT_EQ(field->lineCharCount(-1), 4) << "the caret's line";
    EXPECT_EQ(field->getLineOffset(2), 7);
    EXPECT_EQ(field->getLineOffset(3), -1);
    EXPECT_EQ(field->getLineText(1), std::u16string(u"cde\r"));
    EXPECT_EQ(field->getLineText(2), std::u16string(u"f"));
    EXPECT_FALSE(field->getLineText(-1).has_value());
    EXPECT_FALSE(field->getLineText(3).has_value());
}

TEST_F(QueriesTest, ParagraphsOfWrappedLines)
{
    // Room for six glyphs fits "aaaa " but not the next word as well. The first paragraph is
    // therefore spread over three lines, and the queries must look past the line ends.
    Field field(10, kQueryFields | RichEdit::kWordWrap, boundsForGlyphs(6));
    field.set(u"aaaa bbbb cccc\rdd");
    ASSERT_EQ(field.lineTexts(), (Lines { u"aaaa ", u"bbbb ", u"cccc\r", u"dd" }));
    struct Case {
        int64_t index, first, end, length;
    } cases[] = {
        { 0, 0, 14, 15 },
        { 7, 0, 14, 15 },
        { 12, 0, 14, 15 },
        { 14, 0, 14, 15 },
        { 16, 15, 17, 2 },
        { 17, 15, 17, 2 },
        { -1, -1, -1, -1 },
        { 18, -1, -1, -1 },
    };
    // A paragraph's end is the index of its break, 14 for the first, while its length counts the
    // break, giving 15. The last one has no break and ends at the text length, 17, with length 2.
    // Position 17 is still accepted; -1 and 18 give -1 from all three queries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(field->getFirstCharInParagraph(c.index), c.first);
        EXPECT_EQ(field->getParagraphEnd(c.index), c.end);
        EXPECT_EQ(field->getParagraphLength(c.index), c.length);
    }
}

TEST_F(QueriesTest, ScriptTextRawTextAndTheInputBuffer)
{
    Field field(10, kQueryFields, SRECT { 0, 4000, 0, 4000 });
    field.set(u"a\nb\rc");
    const int64_t n = field->textLength;
    // The last argument replaces each newline, and 0 leaves it as it is. Carriage returns are
    // dropped either way, so five characters come back as four and offsets in the result do not
    // match field indices.
    EXPECT_EQ(field->getText(0, n, u'\r'), u"a\rbc") << "script text";
    EXPECT_EQ(field->getText(0, n, 0), u"a\nbc") << "raw text";
    EXPECT_EQ(field->getText(2, 5, 0), u"bc");
    EXPECT_EQ(field->getText(-4, 100, 0), u"a\nbc") << "held to the text";
    // One unit per character index, carriage returns included.
    EXPECT_EQ(field->getTextBuffer(0, n), u"a\nb\rc");
    // The end is exclusive: 1 to 4 covers the newline, "b" and the carriage return. The reversed
    // range below gives an empty string.
    EXPECT_EQ(field->getTextBuffer(1, 4).size(), 3u);
    EXPECT_EQ(field->getTextBuffer(3, 2), u"");
}

TEST_F(QueriesTest, FormatRuns)
{
    Field field(10, kQueryFields, SRECT { 0, 4000, 0, 4000 });
    field.set(u"hello\rworld");
    std::vector<RichEdit::TextRun> runs;
    EXPECT_EQ(field->getTextRuns(0, field->textLength, &runs), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].begin, 0);
    EXPECT_EQ(runs[0].end, field->textLength);
    // The same vector is passed again and its first entry is now 2 to 7, so earlier results are
    // replaced and not added to. The runs are cut to the range asked for.
    EXPECT_EQ(field->getTextRuns(2, 7, &runs), 1);
    EXPECT_EQ(runs[0].begin, 2);
    EXPECT_EQ(runs[0].end, 7);

    // The current format applies to text inserted after it is changed, so each of the two
    // insertions below begins a new run at the caret, at 11 and at 13.
    field->currentCharFormat.color = 0xFFFF0000;
    field.set(u"!!");
    field->currentCharFormat.color = 0xFF000000;
    field.set(u"?");
    // The end of 100 is held to the text, so the last run stops at 14.
    ASSERT_EQ(field->getTextRuns(0, 100, &runs), 3);
    EXPECT_EQ(runs[0].end, 11);
    EXPECT_EQ(runs[1].begin, 11);
    EXPECT_EQ(runs[1].end, 13);
    EXPECT_EQ(runs[2].begin, 13);
    EXPECT_EQ(runs[2].end, 14);
}

TEST_F(QueriesTest, LineMetricsInPixels)
{
    for (int version : { 8, 10 }) {
        SCOPED_TRACE(version);
        Field field(version, kQueryFields, SRECT { 100, 4000, 0, 4000 });
        // -40 twips are -2 pixels. Version 10 reports the sign and version 8 reports 2, which is
        // what the check of leading below tells apart.
        field->currentParaFormat.leading = -40;
        field.set(u"abc");
        LineMetrics m;
        field->getLineMetrics(0, &m);
        RichEdit::LineMetricsPixels p {};
        ASSERT_TRUE(field->getLineMetricsPixels(0, &p));
        EXPECT_DOUBLE_EQ(p.ascent, m.ascent / 20.0);
        EXPECT_DOUBLE_EQ(p.descent, m.descent / 20.0);
        EXPECT_DOUBLE_EQ(p.height, m.height / 20.0);
        EXPECT_DOUBLE_EQ(p.leading, version >= 10 ? -2.0 : 2.0);
        // The field's left edge at 100 twips, divided by 20.
        EXPECT_DOUBLE_EQ(p.x, 5.0);
        EXPECT_DOUBLE_EQ(p.width, 3 * kGlyphTwips / 20.0);
        RichEdit::LineMetricsPixels untouched { 1, 2, 3, 4, 5, 6 };
        EXPECT_FALSE(field->getLineMetricsPixels(1, &untouched));
        EXPECT_DOUBLE_EQ(untouched.x, 1);
    }
}

TEST_F(QueriesTest, BoundariesOnlyOnVisibleLines)
{
    Field field(10, kQueryFields, SRECT { 0, 4000, 0, 1000 });
    field.set(u"ab\rcd\ref\rgh\rij\rkl\rmn\rop");
    LineMetrics m;
    field->getLineMetrics(0, &m);
    SRECT rect;
    ASSERT_TRUE(field->getCharBoundaries(1, &rect, false));
    // Version 9 on, fields from a definition sit 2 pixels in.
    EXPECT_EQ(rect, (SRECT { kGlyphTwips + 40, 2 * kGlyphTwips + 40, 40, m.ascent + m.descent + 40 }));
    EXPECT_FALSE(field->getCharBoundaries(2 * 3 + 3 * 3 + 1, &rect, false)) << "line 5, below the view";
    field->setScrollV(3);
    EXPECT_FALSE(field->getCharBoundaries(1, &rect, false)) << "line 0, scrolled out of view";
    ASSERT_TRUE(field->getCharBoundaries(9, &rect, false)) << "line 3";
    EXPECT_EQ(rect.ymin, 3 * m.height + 40) << "before version 13 the lines above count";
    EXPECT_FALSE(field->getCharBoundaries(-1, &rect, false));
    EXPECT_FALSE(field->getCharBoundaries(field->textLength, &rect, false));
    EXPECT_FALSE(field->getCharBoundaries(2, &rect, false)) << "a line break has no width";

    Field newest(13, kQueryFields, SRECT { 0, 4000, 0, 1000 });
    newest.set(u"ab\rcd\ref\rgh\rij\rkl\rmn\rop");
    newest->setScrollV(3);
    ASSERT_TRUE(newest->getCharBoundaries(9, &rect, false));
    EXPECT_EQ(rect.ymin, 40) << "from version 13 from the first visible line";
    // With the last argument true the box shrinks to a caret position of no width.
    ASSERT_TRUE(newest->getCharBoundaries(10, &rect, true));
    EXPECT_EQ(rect.xmin, rect.xmax) << "trailing: the caret position";
}

// A device-font field lays out in raster pixels; its boundaries are in the
// node's twips wherever the node stands and however it is scaled. (The
// test's device has no fonts and measures nothing: the caret before the
// first character is asked.)
TEST_F(QueriesTest, DeviceFontBoundariesAreInTheNodesTwips)
{
    VHgc::CollectorHost host;
    struct Placement {
        const char* what;
        int32_t x, y;
        double scale;
    } placements[] = { { "at the origin", 0, 0, 1 }, { "moved", 3000, 2000, 1 }, { "doubled", 400, 600, 2 } };
    // Every placement must give the same box. An answer that still held the node's offset or its
    // doubled scale would differ from one row to the next.
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.what);
        SObject* node = SObject::create(host.gc(), nullptr);
        node->matrix.toFloat();
        node->matrix.setA(p.scale);
        node->matrix.setD(p.scale);
        node->matrix.tx = p.x;
        node->matrix.ty = p.y;
        Field field(10, RichEdit::kMultiline, SRECT { 0, 8000, 0, 2000 }, {}, node);
        // The field takes over the node's placement before it gets any text, so the layout is made
        // with that scale in force.
        field->updateDeviceMatrix();
        field.set(u"abcd");
        SRECT rect;
        ASSERT_TRUE(field->getCharBoundaries(0, &rect, true));
        // The layout's inset, then the gutter of a field from a definition.
        EXPECT_EQ(rect.xmin, 40 + 40);
        EXPECT_EQ(rect.xmax, 40 + 40);
        EXPECT_EQ(rect.ymin, 40 + 40);
    }
}

} // namespace
