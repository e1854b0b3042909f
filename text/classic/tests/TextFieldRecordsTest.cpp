// text/classic/tests/TextFieldRecordsTest.cpp: the records of a classic
// text field: formats, tab stops, lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "text/classic/ECharFormat.h"
#include "text/classic/EFont.h"
#include "text/classic/ELine.h"
#include "text/classic/EParaFormat.h"
#include "text/classic/FormatStackEntry.h"

namespace {

// Checks the value types behind a text field on their own, with no field or display node: formats
// parse, clip, compare and copy their settings, lines edit arrays of characters, and the format
// stack keeps copies. Most tests run a table of cases and build a fresh object for each, so no
// case depends on the one before. The helpers chars and textOf turn strings into line characters
// and back, which lets expected results be written as literals. A line starts empty and is filled
// through insertChars before the edit under test.
struct TabStopCase {
    const char* text;
    std::vector<int32_t> stops;
};

// Only a comma ends a number. In "1 2,x3" the space is skipped without closing the number, so 1
// and 2 join to 12, and the x is dropped before 3. A comma with nothing beside it still yields a
// stop at 0, so "," gives two.
const TabStopCase kTabStopCases[] = {
    { "", {} },
    { ",", { 0, 0 } },
    { "100,200", { 100, 200 } },
    { "1 2,x3", { 12, 3 } }, // stray characters are skipped
    { "5,,7", { 5, 0, 7 } },
};

TEST(EParaFormatTest, ParseTabStops)
{
    for (const TabStopCase& c : kTabStopCases) {
        SCOPED_TRACE(c.text);
        EParaFormat format;
        format.parseTabStops(c.text);
        EXPECT_EQ(format.tabStops, c.stops);
    }
    EParaFormat format;
    format.parseTabStops("10,20,30");
    VexaString text("");
    // Writing the stops back gives the same comma-separated form that was parsed.
    format.tabStopsToString(text);
    EXPECT_STREQ(text.c_str(), "10,20,30");
}

TEST(EParaFormatTest, EqualityDefaultsAndLineMargins)
{
    EParaFormat a;
    EParaFormat b;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.isDefault());
    a.align = EParaFormat::kRight;
    a.bullet = true;
    EXPECT_TRUE(a.isDefault()) << "align and bullet are not looked at";
    EXPECT_FALSE(a == b);
    // Equality does look at align and bullet, so it takes the reset to make the two formats equal
    // again.
    a.reset();
    EXPECT_TRUE(a == b);

    // The argument is an index that must become valid. The format starts with one entry, so index
    // 3 adds the usual ten: 1 + 10 = 11.
    a.growLineMargins(3);
    EXPECT_EQ(a.lineMarginCount(), 11u) << "ten more entries";
    // Index 40 is out of reach of ten more entries, so 40 - 11 + 10 = 39 are added, making 50.
    a.growLineMargins(40);
    EXPECT_EQ(a.lineMarginCount(), 11u + 39u) << "index - count + 10 when far beyond";
    // The boundary case: the count is 50, and ten more would give 60 entries with 59 as the last
    // index. Index 60 needs at least 61.
    a.growLineMargins(60);
    EXPECT_GT(a.lineMarginCount(), 60u) << "an index exactly ten beyond the count fits too";
    a.leftLineMargins[5] = 300;
    EXPECT_FALSE(a.isDefault());
    // Cutting back to one entry drops the margin at index 5, the one value that kept the format
    // from being default.
    a.resizeLineMargins(1);
    EXPECT_TRUE(a.isDefault());
}

TEST(ECharFormatTest, TargetAndUrlLimits)
{
    ECharFormat format;
    // Longer targets are cut to 31 characters, not refused.
    format.setTarget(std::string(40, 't').c_str());
    EXPECT_EQ(std::string(format.target), std::string(31, 't'));

    const std::string url(200, 'u');
    format.setUrl(url.c_str(), /* version 8 */ true);
    EXPECT_EQ(format.url.length(), 200);
    // The flag picks the limit: the same 200 characters are kept whole with true and cut to 128
    // with false.
    format.setUrl(url.c_str(), /* version 7 */ false);
    EXPECT_EQ(format.url.length(), 128);
}

TEST(ECharFormatTest, EqualityIgnoresTargetCaseAndMetricsBit)
{
    ECharFormat a;
    ECharFormat b;
    a.setTarget("_Blank");
    b.setTarget("_bLANK");
    EXPECT_TRUE(a == b);
    // The bit tells whether cached metrics are usable, not how text is formatted, so it must not
    // make equal formats differ.
    a.flags |= ECharFormat::kMetricsValid;
    EXPECT_TRUE(a == b);
    // A link address counts for equality but not for appearance, so sameAppearance is the weaker
    // of the two tests.
    b.setUrl("x", true);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.sameAppearance(b));
    a.setFace("Sans", 8);
    EXPECT_FALSE(a.sameAppearance(b));
    // The version chooses which of two names is stored: 5 fills the old one and 8 the new one. The
    // same word in different slots does not match.
    b.setFace("Sans", 5);
    EXPECT_FALSE(a.sameAppearance(b)) << "the old and new face names are different names";
}

TEST(ECharFormatTest, CopiesCarryCachedMetrics)
{
    ECharFormat source;
    source.setFace("Serif", 9);
    source.ascent = 180;
    source.descent = 40;
    source.tabUnit = 110;
    source.flags |= ECharFormat::kMetricsValid | ECharFormat::kBold;
    // The copy takes over the cached metrics along with their valid bit, so it need not be
    // measured again, but it gets a font object of its own.
    const ECharFormat copy(source);
    EXPECT_EQ(copy.ascent, 180);
    EXPECT_EQ(copy.tabUnit, 110);
    EXPECT_TRUE(copy.flags & ECharFormat::kMetricsValid);
    EXPECT_STREQ(copy.font->faceNameUtf8.c_str(), "Serif");
    EXPECT_NE(copy.font, source.font) << "each format owns its font";

    ECharFormat assigned;
    assigned = source;
    // Each format owns its font, so assignment to itself must not release the font before copying
    // from it.
    assigned = assigned;
    EXPECT_TRUE(assigned == source);
    // A new face or size makes the old measurements wrong, so set puts the ascent back to -1 and
    // clears the valid bit.
    assigned.set("Mono", -200, ECharFormat::kItalic, 0xFF00FF00, 9);
    EXPECT_EQ(assigned.ascent, -1) << "set makes the metrics stale";
    EXPECT_FALSE(assigned.flags & ECharFormat::kMetricsValid);
}

TEST(EFontTest, FaceNamesByVersion)
{
    ECharFormat format;
    // Version 5 fills faceName, cut to 127 characters, and leaves the UTF-8 name empty.
    format.font->setFaceName(std::string(200, 'f').c_str(), 5);
    EXPECT_EQ(format.font->faceName.length(), 127);
    EXPECT_STREQ(format.font->faceNameUtf8.c_str(), "");
    // From version 6 the name goes to the other slot. Both are emptied first, so the old name
    // cannot linger beside the new one.
    format.font->setFaceName("New", 6);
    EXPECT_STREQ(format.font->faceName.c_str(), "") << "both names are emptied first";
    EXPECT_STREQ(format.font->faceFor(6).c_str(), "New");
}

// Makes one entry per UTF-16 unit, so a character outside the basic plane takes two entries, one
// for each surrogate.
std::vector<EChar> chars(const std::u16string& text)
{
    std::vector<EChar> out;
    for (char16_t c : text)
        out.push_back(EChar { uint16_t(c), 0, 0 });
    return out;
}

std::u16string textOf(const ELine& line)
{
    std::u16string out;
    for (int32_t i = 0; i < line.count(); ++i)
        out.push_back(char16_t(line[i].code));
    return out;
}

struct InsertCase {
    const char* name;
    std::u16string line;
    int32_t position;
    std::u16string inserted;
    bool overwrite;
    std::u16string expected;
};

// Overwriting works on whole characters, so a surrogate pair is replaced as one and no half is
// left behind. A line break stops it: in "ab\r" at 1, X replaces b, and Y and Z are inserted
// before the break. Positions outside the line are clamped, so 10 on a line of three becomes 3 and
// -4 becomes 0.
const InsertCase kInsertCases[] = {
    { "insert", u"abcd", 2, u"xy", false, u"abxycd" },
    { "position beyond the end appends", u"abc", 10, u"x", false, u"abcx" },
    { "negative position inserts at 0", u"abc", -4, u"x", false, u"xabc" },
    { "overwrite replaces one for one", u"abcd", 1, u"XY", true, u"aXYd" },
    { "one character over a pair removes both halves", u"a\U0001F600z", 1, u"X", true, u"aXz" },
    { "a pair over one character grows the line by one", u"abc", 1, u"\U0001F600", true, u"a\U0001F600c" },
    { "overwrite past the end grows the line", u"ab", 1, u"XYZ", true, u"aXYZ" },
    { "no overwrite on a line break", u"ab\r", 2, u"X", true, u"abX\r" },
    { "a line break is never overwritten", u"ab\r", 1, u"XYZ", true, u"aXYZ\r" },
};

TEST(ELineTest, InsertChars)
{
    for (const InsertCase& c : kInsertCases) {
        SCOPED_TRACE(c.name);
        ELine line(nullptr);
        const std::vector<EChar> initial = chars(c.line);
        ASSERT_TRUE(line.insertChars(0, initial.data(), int32_t(initial.size()), false));
        const std::vector<EChar> added = chars(c.inserted);
        ASSERT_TRUE(line.insertChars(c.position, added.data(), int32_t(added.size()), c.overwrite));
        EXPECT_EQ(textOf(line), c.expected);
    }
}

TEST(ELineTest, RemoveShrinksAndDropsLayout)
{
    ELine line(nullptr);
    const std::vector<EChar> text = chars(std::u16string(400, u'a'));
    ASSERT_TRUE(line.insertChars(0, text.data(), 400, false));
    // Storage is the count plus some slack: 400 + 64 here, and 10 + 64 after the removal below.
    EXPECT_EQ(line.capacity(), 464);
    // Gives the line layout results to lose. Removing characters makes them stale, so removeChars
    // has to clear the flag and drop the cache.
    line.metrics.valid = true;
    line.runCache = new LineRunCache;
    line.removeChars(0, 390);
    EXPECT_EQ(line.count(), 10);
    EXPECT_EQ(line.capacity(), 74) << "storage shrinks once the slack is less than half the old count";
    EXPECT_FALSE(line.metrics.valid);
    EXPECT_EQ(line.runCache, nullptr);
    // Position 10 equals the count, one past the last character, so it is already outside the
    // line.
    line.removeChars(10, 1);
    line.removeChars(-1, 1);
    line.removeChars(0, 0);
    EXPECT_EQ(line.count(), 10) << "positions outside the line and empty counts do nothing";
    // Five characters remain from position 5, so the request for 100 removes those five.
    line.removeChars(5, 100);
    EXPECT_EQ(line.count(), 5) << "the count is cut to the end of the line";
}

// Cutting a line in two keeps every character once, however the storage
// travels: a short tail is copied, a long one takes the storage along and
// the head is copied. Both lines go on editing and shrinking after.
TEST(ELineTest, MoveTailTo)
{
    const struct {
        const char* name;
        std::u16string text;
        int32_t from;
        // The expected return value: false when there is nothing to cut, with the line left whole
        // and the target empty.
        bool moved;
        std::u16string head;
        std::u16string tail;
    } cases[] = {
        { "short tail", u"abcdef", 4, true, u"abcd", u"ef" },
        { "halves", u"abcdef", 3, true, u"abc", u"def" },
        { "long tail", u"abcdef", 1, true, u"a", u"bcdef" },
        { "nothing after the end", u"abc", 3, false, u"abc", u"" },
        { "a negative start", u"abc", -1, false, u"abc", u"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ELine line(nullptr);
        ELine next(nullptr);
        const std::vector<EChar> text = chars(c.text);
        ASSERT_TRUE(line.insertChars(0, text.data(), int32_t(text.size()), false));
        EXPECT_EQ(line.moveTailTo(c.from, next), c.moved);
        EXPECT_EQ(textOf(line), c.head);
        EXPECT_EQ(textOf(next), c.tail);
        // Editing both lines after the cut shows that neither writes into storage the other still
        // uses.
        const std::vector<EChar> x = chars(u"x");
        ASSERT_TRUE(next.insertChars(0, x.data(), 1, false));
        ASSERT_TRUE(line.insertChars(line.count(), x.data(), 1, false));
        EXPECT_EQ(textOf(next), u"x" + c.tail);
        EXPECT_EQ(textOf(line), c.head + u"x");
    }
    // A long paragraph cut line after line, as wrapping does: each line
    // keeps its own characters and room for a few more.
    ELine first(nullptr);
    std::u16string paragraph;
    for (int i = 0; i < 4000; ++i)
        paragraph.push_back(char16_t(u'a' + i % 26));
    const std::vector<EChar> text = chars(paragraph);
    ASSERT_TRUE(first.insertChars(0, text.data(), 4000, false));
    std::vector<std::unique_ptr<ELine>> lines;
    ELine* rest = &first;
    std::u16string joined;
    // Each cut leaves ten characters behind and passes the rest on, until the last line holds ten
    // itself: 4000 / 10 = 400 lines, made by 399 cuts.
    while (rest->count() > 10) {
        lines.push_back(std::make_unique<ELine>(nullptr));
        ASSERT_TRUE(rest->moveTailTo(10, *lines.back()));
        EXPECT_EQ(rest->count(), 10);
        // A line left with ten characters must not hold on to storage for thousands, or a long
        // wrapped paragraph would keep far more memory than its text needs.
        EXPECT_LE(rest->capacity(), 10 + ELine::kSlack);
        joined += textOf(*rest);
        // The tail becomes the line to cut next. The pointer survives growth of the vector,
        // because the vector holds pointers and the lines themselves do not move.
        rest = lines.back().get();
    }
    joined += textOf(*rest);
    EXPECT_EQ(lines.size(), 399u);
    EXPECT_EQ(joined, paragraph);
    // Even a cut at 0, which would move the whole line, is refused when the target already has
    // text.
    ELine taken(nullptr);
    ELine full(nullptr);
    ASSERT_TRUE(full.insertChars(0, text.data(), 1, false));
    ASSERT_TRUE(taken.insertChars(0, text.data(), 1, false));
    EXPECT_FALSE(full.moveTailTo(0, taken)) << "only an empty line takes a tail";
}

TEST(FormatStackEntryTest, PushCopiesFormatsAndName)
{
    FormatStackEntry* stack = nullptr;
    ECharFormat bold;
    bold.flags = ECharFormat::kBold;
    EParaFormat centred;
    centred.align = EParaFormat::kCenter;
    FormatStackEntry::push(&stack, "b", bold, centred);
    // Both formats are temporaries that end with this statement, so the entry has to hold copies.
    // The new entry goes on top, and previous leads down to "b".
    FormatStackEntry::push(&stack, nullptr, ECharFormat(), EParaFormat());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->tag(), nullptr);
    ASSERT_NE(stack->previous, nullptr);
    EXPECT_STREQ(stack->previous->tag(), "b");
    EXPECT_EQ(stack->previous->charFormat.flags, ECharFormat::kBold);
    EXPECT_EQ(stack->previous->paraFormat.align, EParaFormat::kCenter);
    EXPECT_EQ(stack->previous->state, 0);
    while (stack) {
        // The link is read before the entry is deleted, since it goes away with the entry.
        FormatStackEntry* below = stack->previous;
        delete stack;
        stack = below;
    }
}

} // namespace
