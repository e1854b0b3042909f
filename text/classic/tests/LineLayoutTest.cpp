// text/classic/tests/LineLayoutTest.cpp: break rules, wrapping, tabs,
// alignment and justification, scaling to layout units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/classic/LineBreaks.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;
using Lines = std::vector<std::u16string>;

// Most tests here put text into a Field that uses a fixed-width embedded font and check how it
// falls into lines, or where measureLine places a character. Each glyph is 120 twips wide and
// embedded fonts lay out in twips, so expected positions can be worked out by hand and compared
// exactly. The movie version passed to a Field selects the rules it follows, which is why many
// tests loop over versions. The LineBreakRulesTest cases call the break functions directly,
// without a field.
constexpr uint16_t kLayoutEmbed = RichEdit::kEmbedFonts | RichEdit::kMultiline;
// Without the wrap flag, as in kLayoutEmbed, a line ends only at a break in the text. The tests
// that measure positions use that form so that wrapping can't interfere.
constexpr uint16_t kLayoutEmbedWrap = kLayoutEmbed | RichEdit::kWordWrap;

class LineLayoutTest : public ::testing::Test {
protected:
    // The scope keeps the address of the font, so the font has to be declared first: members are
    // destroyed in reverse order, and the scope ends while the font still exists.
    FixtureFont font { fixtureCodes(), 10240 };
    FixtureFontScope scope { &font };
};

// Every movie generation wraps these the same way.
TEST_F(LineLayoutTest, WordsBreakAfterTheSpace)
{
    for (int version : { 5, 6, 7, 8, 10 }) {
        SCOPED_TRACE(version);
        // Six glyphs would hold "aaaa b", so the wrap has to go back to the last place where a
        // break is allowed.
        Field field(version, kLayoutEmbedWrap, boundsForGlyphs(6));
        field.set(u"aaaa bbbb");
        EXPECT_EQ(field.lineTexts(), (Lines { u"aaaa ", u"bbbb" }));
    }
}

TEST_F(LineLayoutTest, LongWordSplitsBetweenCharacters)
{
    for (int version : { 6, 8, 10 }) {
        SCOPED_TRACE(version);
        Field field(version, kLayoutEmbedWrap, boundsForGlyphs(4));
        field.set(u"abcdefghij");
        const Lines lines = field.lineTexts();
        // Ten letters at up to four a line need three lines or more. The exact split is left open;
        // what must hold is that no line is empty or too long and no letter is lost.
        ASSERT_GE(lines.size(), 3u);
        std::u16string joined;
        for (const std::u16string& line : lines) {
            EXPECT_FALSE(line.empty());
            EXPECT_LE(line.size(), 4u);
            joined += line;
        }
        EXPECT_EQ(joined, u"abcdefghij");
    }
    // 50 twips is less than one 120-twip glyph. A line must still take a character, or the wrap
    // would never advance.
    Field narrow(10, kLayoutEmbedWrap, SRECT { 0, 50, 0, 2000 });
    narrow.set(u"abc");
    EXPECT_EQ(narrow.lineTexts(), (Lines { u"a", u"b", u"c" })) << "at least one character per line";
}

// A word far longer than the field is cut by taking characters off the
// end one at a time, or (version 9 on, when the estimate starts short)
// adding them one at a time: each line still gets every character that
// fits, however far the start was from it.
TEST_F(LineLayoutTest, LongWordFillsEveryLineItCrosses)
{
    const std::u16string word(64, u'b');
    for (int version : { 6, 8, 9, 10 }) {
        // The second text makes the long word start after a short one, so the wrap meets it with
        // part of a line already used.
        for (const std::u16string& text : { word, u"a " + word }) {
            SCOPED_TRACE(version);
            Field field(version, kLayoutEmbedWrap, boundsForGlyphs(5));
            field.set(text);
            const Lines lines = field.lineTexts();
            ASSERT_GE(lines.size(), 2u);
            std::u16string joined;
            for (size_t i = 0; i < lines.size(); ++i) {
                // Lines that need not be full are skipped: the last one, and the first one when
                // the text starts with "a ". For the word alone, 64 letters at five a line make 12
                // full lines and a rest of four.
                if (i >= (text == word ? 0u : 1u) && i + 1 < lines.size()) {
                    EXPECT_EQ(lines[i].size(), 5u) << "line " << i;
                }
                joined += lines[i];
            }
            EXPECT_EQ(joined, text);
        }
    }
}

// A margin that leaves less than a character gives the wrap no estimate
// of where a line ends: each line takes one character and the spaces
// after it, a tab counting as a character, however long the paragraph.
TEST_F(LineLayoutTest, RoomForLessThanACharacterTakesOneAtATime)
{
    std::u16string long3200;
    // The phrase has 41 characters and is added whole, so the loop stops at 79 copies, 3,239
    // characters.
    while (long3200.size() < 3200)
        long3200 += u"vanilla cone with sprinkles and a cherry ";
    const struct {
        const char* name;
        int version;
        std::u16string text;
        Lines expected;
    } cases[] = {
        { "words", 10, u"ab  cd", Lines { u"a", u"b  ", u"c", u"d" } },
        { "a tab among letters", 10, u"ab\tc", Lines { u"a", u"b", u"\t", u"c" } },
        { "a line break", 9, u"ab\rcd", Lines { u"a", u"b\r", u"c", u"d" } },
        { "version 8", 8, u"a bc", Lines { u"a ", u"b", u"c" } },
        { "a long paragraph", 10, long3200, Lines {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 200 pixels wide, of which a 3,900-twip margin leaves 100 twips.
        Field field(c.version, kLayoutEmbedWrap, SRECT { 0, 4000, 0, 2000 });
        // Paragraph settings go into the current format before the text is set, so that the new
        // text takes them on. The 100 twips left over are narrower than one glyph.
        field->currentParaFormat.leftMargin = 3900;
        field.set(c.text);
        const Lines lines = field.lineTexts();
        // An empty list marks the case that is too long to spell out. It is checked by rule
        // instead: each line is one character followed by nothing but spaces, and the lines joined
        // give back the text.
        if (!c.expected.empty()) {
            EXPECT_EQ(lines, c.expected);
            continue;
        }
        std::u16string joined;
        for (const std::u16string& line : lines) {
            ASSERT_FALSE(line.empty());
            // The search starts at index 1 because the first character may be anything. On a line
            // of one character it finds nothing, which is the wanted result.
            EXPECT_EQ(line.find_first_not_of(u' ', 1), std::u16string::npos) << "one character and spaces";
            joined += line;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST_F(LineLayoutTest, SpacesAndBreakStayOnTheLine)
{
    Field field(8, kLayoutEmbedWrap, boundsForGlyphs(2));
    // Four characters stay on a line with room for two: spaces and the break may run past the edge
    // without starting a new line.
    field.set(u"A  \rmore");
    const Lines lines = field.lineTexts();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"A  \r");
}

TEST_F(LineLayoutTest, EditsRewrapTheParagraph)
{
    Field field(10, kLayoutEmbedWrap, boundsForGlyphs(6));
    field.set(u"aaaa bbbb cccc\rdd");
    EXPECT_EQ(field.lineTexts(), (Lines { u"aaaa ", u"bbbb ", u"cccc\r", u"dd" }));
    // With an empty selection at 0, the next set inserts at the front instead of replacing the
    // text. "xx aaaa" would need seven glyphs, so "xx " gets a line to itself and the later lines
    // keep their breaks.
    field->setSelection(0, 0, false);
    field.set(u"xx ");
    EXPECT_EQ(field.lineTexts(), (Lines { u"xx ", u"aaaa ", u"bbbb ", u"cccc\r", u"dd" }));
    field->deleteText(0, 3);
    EXPECT_EQ(field.lineTexts(), (Lines { u"aaaa ", u"bbbb ", u"cccc\r", u"dd" }));
    // Removes "bb " from the second line, which joins bb and cccc into six letters, just the width
    // of the field.
    field->deleteText(7, 10);
    EXPECT_EQ(field.lineTexts(), (Lines { u"aaaa ", u"bbcccc\r", u"dd" })) << "the joined word moves up";
    // Removes "aa ", leaving the eight-letter word aabbcccc. It has no place to break, so it is
    // cut after six.
    field->deleteText(2, 5);
    EXPECT_EQ(field.lineTexts(), (Lines { u"aabbcc", u"cc\r", u"dd" }))
        << "too long a word splits where it must";
}

TEST_F(LineLayoutTest, TabStops)
{
    for (int32_t leftMargin : { 0, 200 }) {
        SCOPED_TRACE(leftMargin);
        Field field(10, kLayoutEmbed, SRECT { 0, 20000, 0, 2000 });
        // Stops are given in pixels and measured from the left margin, while measureLine answers
        // in twips.
        const int32_t stops[] = { 100, 200 };
        field->currentParaFormat.setTabStops(stops, 2);
        field->currentParaFormat.leftMargin = leftMargin;
        // 25 glyphs of 120 twips put the tab at 150 px from the margin.
        field.set(std::u16string(25, u'a') + u"\tb");
        // The 25 letters end at 3,000 twips, past the stop at 100 pixels, so the tab goes on to
        // 200 pixels, which is 4,000 twips. The margin is then added: 4,200 when it is 200.
        EXPECT_EQ(field->measureLine(0, 0, 26, nullptr, false, true, 0), 4000 + leftMargin);

        Field past(10, kLayoutEmbed, SRECT { 0, 40000, 0, 2000 });
        past->currentParaFormat.setTabStops(stops, 2);
        past.set(std::u16string(40, u'a') + u"\tb");
        // 40 letters reach 4,800 twips, or 240 pixels, beyond the stop at 200. The measured 41
        // characters include the tab, which adds no width.
        EXPECT_EQ(past->measureLine(0, 0, 41, nullptr, false, true, 0), 40 * kGlyphTwips)
            << "past the last stop a tab does not move";
    }
    Field plain(10, kLayoutEmbed, SRECT { 0, 20000, 0, 2000 });
    plain.set(u"a\tb");
    // Default stops every four tab units; the unit of an embedded font is
    // the mean of its ascent (192) and descent (48).
    EXPECT_EQ(plain->measureLine(0, 0, 2, nullptr, false, true, 0), 480);
}

TEST_F(LineLayoutTest, JustifyStretchesParagraphEndsButNotTheLastLine)
{
    // "a b c" is 600 twips in a 2000-twip field: the offset at c is all of
    // the free room, since both spaces precede it.
    Field field(8, kLayoutEmbed, SRECT { 0, 2000, 0, 4000 });
    field->currentParaFormat.align = EParaFormat::kJustify;
    // Three lines with the same words, differing only in how they end: with 13, with a line feed,
    // and with the end of the text. Any difference in the offset of c comes from the ending.
    field.set(u"a b c\ra b c\na b c");
    ASSERT_EQ(field->lineCount(), 3);
    // 1,400 twips are free, 700 for each of the two spaces, so c moves from 480 to 1,880.
    EXPECT_EQ(field->measureLine(0, 0, 4, nullptr, false, false, 0), 480 + (2000 - 600))
        << "a paragraph's last line ending with 13 is stretched";
    EXPECT_EQ(field->measureLine(1, 0, 4, nullptr, false, false, 0), 480)
        << "a line feed ends it unstretched";
    EXPECT_EQ(field->measureLine(2, 0, 4, nullptr, false, false, 0), 480)
        << "the field's last line is not stretched";

    Field seven(7, kLayoutEmbed, SRECT { 0, 2000, 0, 4000 });
    seven->currentParaFormat.align = EParaFormat::kJustify;
    // This line ends with 13 just like the stretched one above, so the version alone makes the
    // difference.
    seven.set(u"a b c\rd");
    EXPECT_EQ(seven->measureLine(0, 0, 4, nullptr, false, false, 0), 480)
        << "no justification before version 8";
}

TEST_F(LineLayoutTest, RightAlignmentAndTrailingSpaces)
{
    struct Case {
        int version;
        int32_t content; // the width the alignment counts
    };
    for (const Case& c : { Case { 8, 2 * kGlyphTwips }, Case { 7, 4 * kGlyphTwips } }) {
        SCOPED_TRACE(c.version);
        Field field(c.version, kLayoutEmbed, SRECT { 0, 2000, 0, 2000 });
        field->currentParaFormat.align = EParaFormat::kRight;
        field.set(u"ab  ");
        // Version 8 leaves the two trailing spaces out and starts at 2000 - 240 - 1 = 1759.
        // Version 7 counts them and starts at 2000 - 480 - 1 = 1519.
        EXPECT_EQ(field->measureLine(0, 0, 0, nullptr, false, false, 0), 2000 - c.content - 1);
    }
    // The odd width leaves 1,761 twips to share out. Half of that is rounded down to 880.
    Field centred(8, kLayoutEmbed, SRECT { 0, 2001, 0, 2000 });
    centred->currentParaFormat.align = EParaFormat::kCenter;
    centred.set(u"ab");
    EXPECT_EQ(centred->measureLine(0, 0, 0, nullptr, false, false, 0), (2001 - 240) >> 1);
}

TEST_F(LineLayoutTest, IdeographicFullStopNeverStartsALine)
{
    // (A field one glyph wide must split anywhere.)
    for (int32_t glyphs : { 2, 3 }) {
        SCOPED_TRACE(glyphs);
        Field field(8, kLayoutEmbedWrap, boundsForGlyphs(glyphs));
        field.set(u"\u65E5\u672C\u8A9E\u3002\u65E5\u672C\u3002");
        for (const std::u16string& line : field.lineTexts())
            EXPECT_NE(line.front(), u'\u3002');
    }
}

// One pair of neighbouring characters, with the answer each rule set gives on whether a line may
// end between prev and next.
struct BreakCase {
    const char* name;
    uint32_t prev;
    uint32_t next;
    bool six; // canBreakLine (versions 6 and 7)
    bool eight; // canBreakLineWide (version 8 on)
};

// The two generations disagree in just two rows, the hyphen and the surrogate pair. In both, the
// older rules allow the break and the wide ones refuse it.
const BreakCase kBreakCases[] = {
    { "after a space", ' ', 'a', true, true },
    { "before a space", 'a', ' ', true, true },
    { "before a hyphen only up to version 7", 'a', '-', true, false },
    { "inside a word", 'a', 'b', false, false },
    { "between ideographs", 0x65E5, 0x672C, true, true },
    { "before the ideographic full stop", 0x65E5, 0x3002, false, false },
    { "after an opening bracket", 0x3008, 0x65E5, false, false },
    { "currency before a digit", 0xFFE5, '1', false, false },
    { "digit before percent", '5', 0xFF05, false, false },
    { "inside a surrogate pair", 0xD83D, 0xDE00, true, false },
};

TEST(LineBreakRulesTest, ByGeneration)
{
    for (const BreakCase& c : kBreakCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canBreakLine(c.prev, c.next, 1, false), c.six);
        EXPECT_EQ(canBreakLineWide(c.prev, c.next, 1, false), c.eight);
    }
    EXPECT_TRUE(canBreakDoubleByte(' ', 'a', false));
    EXPECT_FALSE(canBreakDoubleByte('a', ' ', false)) << "the old rules break only after a space or hyphen";
}

TEST(LineBreakRulesTest, ByteSets)
{
    // Lead 0x81 with single trails and a range, as the double-byte tables
    // are stored.
    const char set[] = "\x24\x01\x81\x41\x02\x50\x55";
    EXPECT_TRUE(byteSetContains(set, 0x24));
    EXPECT_TRUE(byteSetContains(set, 0x8141));
    EXPECT_TRUE(byteSetContains(set, 0x8152));
    EXPECT_FALSE(byteSetContains(set, 0x8156));
    EXPECT_FALSE(byteSetContains(set, 0x41)) << "the lead byte is part of the code";
    const char truncated[] = "\x01";
    // The set ends after a single byte, so a search for a two-byte code has to come back false.
    EXPECT_FALSE(byteSetContains(truncated, 0x100));
}

TEST_F(LineLayoutTest, ToDeviceScales)
{
    ECharFormat format;
    RichEdit measuring(nullptr, nullptr, format);
    EXPECT_EQ(measuring.toDevice(0, false), 0);
    // 400 × 3,276 / 65,536 is 19.995, which is cut to 19; an exact twentieth would give 20.
    EXPECT_EQ(measuring.toDevice(400, false), 19) << "1/20 in 16.16 (3,276) truncates";
    measuring.textToDevice.a = 0x140000; // 20
    // The product before the shift, 40,000 × 1,310,720, is far beyond 32 bits, so the intermediate
    // result needs a wider type.
    EXPECT_EQ(measuring.toDevice(40000, false), 800000) << "a large value keeps its sign";
    EXPECT_EQ(measuring.toDevice(-40, false), -800) << "values below 1 use float arithmetic";

    Field embedded(10, kLayoutEmbed, SRECT { 0, 2000, 0, 2000 });
    embedded->textToDevice.a = 0x140000;
    // The same factor of 20 is set here but has no effect on a field with embedded fonts.
    EXPECT_EQ(embedded->toDevice(400, false), 400) << "embedded fonts lay out in twips";
}

TEST_F(LineLayoutTest, LineMetricsAndRunCache)
{
    Field field(10, kLayoutEmbed, SRECT { 0, 20000, 0, 2000 });
    // Leading adds to the line's height only: ascent and descent below keep the font's own values.
    field->currentParaFormat.leading = 40;
    field.set(u"ab\tcd");
    LineMetrics metrics;
    field->getLineMetrics(0, &metrics);
    EXPECT_TRUE(metrics.valid);
    EXPECT_EQ(metrics.ascent, 192);
    EXPECT_EQ(metrics.descent, 48);
    EXPECT_EQ(metrics.height, 192 + 48 + 40);

    LineLayoutInfo info;
    field->layoutLineRuns(0, &info);
    ASSERT_NE(info.runs, nullptr);
    // The tab splits the text into "ab", the tab and "cd". Its advance is the distance from the
    // end of "ab" at 240 to the default stop at 480.
    ASSERT_EQ(info.runs->runs.size(), 3u);
    EXPECT_EQ(info.runs->runs[0].count, 2);
    EXPECT_EQ(info.runs->runs[0].advance, 240);
    EXPECT_EQ(info.runs->runs[1].count, 1) << "a tab is a run of one";
    EXPECT_EQ(info.runs->runs[1].advance, 480 - 240);
    EXPECT_EQ(info.runs->runs[2].advance, 240);
}

} // namespace
