// text/classic/tests/TextFormatFieldOpsTest.cpp: text-format records read
// from and applied to a field's formats: merging a range, the size limits,
// applying only what is specified, the link rules of old content.
#include <gtest/gtest.h>

#include <string>

#include "text/classic/EFont.h"
#include "text/classic/TextFormatFieldOps.h"
#include "text/classic/base/TextFormatRecord.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;
using Record = TextFormatRecord;

constexpr uint16_t kFields = RichEdit::kEmbedFonts | RichEdit::kMultiline;

using TextFormatFieldOpsTest = FixtureFontTest;

// Returns a reference into the field's own format table, so a caller that compares before and
// after must copy it. A failed getCharAt does not stop the test.
const ECharFormat& formatAt(RichEdit& field, int64_t index)
{
    EChar c {};
    EXPECT_TRUE(field.getCharAt(index, &c));
    return *field.charFormatAt(c.charFormat);
}

// Only kColor is specified, so applying the record may change nothing else.
Record colour(int32_t rgb)
{
    Record r(nullptr);
    r.color = rgb;
    r.specify(Record::kColor);
    return r;
}

TEST_F(TextFormatFieldOpsTest, ARangeOfTwoColoursKeepsWhatTheyShare)
{
    Field field(10, kFields, SRECT { 0, 4000, 0, 4000 });
    field->currentCharFormat.setFace("Face", 10);
    field.set(u"abcdef");
    applyToRange(colour(0xFF0000), *field.edit, 0, 3, {});
    // The record holds 24-bit RGB while the format keeps alpha in its top byte, so 0xFF0000 is
    // stored as opaque 0xFFFF0000.
    EXPECT_EQ(formatAt(*field.edit, 0).color, 0xFFFF0000u);
    // Ranges are half-open: [0, 3) colours indices 0 to 2, and 3 is the first one left black.
    EXPECT_EQ(formatAt(*field.edit, 3).color, 0xFF000000u) << "outside the range";

    // The six characters now form a red and a black run. Colour differs between them and stays
    // unspecified; font and size agree and are reported.
    Record both(nullptr);
    fillFromRange(both, *field.edit, 0, 6);
    EXPECT_FALSE(both.has(Record::kColor)) << "two colours";
    ASSERT_TRUE(both.has(Record::kFont));
    EXPECT_STREQ(both.font.c_str(), "Face");
    EXPECT_TRUE(both.has(Record::kSize));
    EXPECT_EQ(both.size, 12);

    Record first(nullptr);
    fillFromRange(first, *field.edit, 0, 3);
    ASSERT_TRUE(first.has(Record::kColor));
    EXPECT_EQ(first.color, 0xFF0000);

    // A property that differed once stays unspecified although the next
    // run has the first value again.
    applyToRange(colour(0xFF0000), *field.edit, 5, 6, {});
    // The runs are now red [0, 3), black [3, 5) and red [5, 6). Comparing only the first and last
    // run, or letting the third restore the colour, would wrongly report red.
    Record again(nullptr);
    fillFromRange(again, *field.edit, 0, 6);
    EXPECT_FALSE(again.has(Record::kColor));

    // One range has no length and the other starts beyond the six characters. Both use the same
    // record, so neither call may set a bit.
    Record empty(nullptr);
    fillFromRange(empty, *field.edit, 2, 2);
    fillFromRange(empty, *field.edit, 7, 9);
    EXPECT_EQ(empty.mask, 0u) << "an empty range reports nothing";
}

TEST_F(TextFormatFieldOpsTest, SizesAreHeldToTheirLimits)
{
    // Points become twips at 20 to the point, then are held to a range. 200 points would be 4000
    // twips, which is cut to 2540 unless large fonts are allowed; the lower limit of 20 holds
    // either way.
    const struct {
        int32_t points;
        bool largeFonts;
        int32_t twips;
    } cases[] = {
        { 200, false, 2540 }, // 127 points
        { 200, true, 4000 },
        { 0, false, 20 }, // one point
        { -5, true, 20 },
        { 12, false, 240 },
    };
    for (const auto& c : cases) {
        // A fresh field for each case keeps an earlier size from hiding an apply that did nothing.
        Field field(10, kFields, SRECT { 0, 4000, 0, 4000 });
        field.set(u"ab");
        Record r(nullptr);
        r.size = c.points;
        r.specify(Record::kSize);
        applyToRange(r, *field.edit, 0, 2, { c.largeFonts });
        // The format stores the size as negative twips: 12 points become -240.
        EXPECT_EQ(formatAt(*field.edit, 0).size, -c.twips) << c.points << " " << c.largeFonts;
        Record read(nullptr);
        fillFromRange(read, *field.edit, 0, 2);
        // Reading gives the size after limiting, not the one asked for: 200 points come back as
        // 127 without large fonts.
        EXPECT_EQ(read.size, c.twips / 20);
    }
}

TEST_F(TextFormatFieldOpsTest, OnlyWhatIsSpecifiedChanges)
{
    Field field(10, kFields, SRECT { 0, 4000, 0, 4000 });
    // The current formats are set before the text goes in, because the characters take them on
    // insertion.
    field->currentCharFormat.color = 0xFF123456;
    field->currentCharFormat.flags |= ECharFormat::kItalic;
    field->currentCharFormat.setUrl("http://a.example/", true);
    field->currentParaFormat.leftMargin = 100;
    field.set(u"abc");
    // A copy by value, so the checks below compare with the state before the apply.
    const ECharFormat before = formatAt(*field.edit, 1);

    Record bold(nullptr);
    bold.bold = true;
    bold.specify(Record::kBold);
    applyToRange(bold, *field.edit, 0, 3, {});
    const ECharFormat& after = formatAt(*field.edit, 1);
    EXPECT_TRUE(after.flags & ECharFormat::kBold);
    EXPECT_TRUE(after.flags & ECharFormat::kItalic);
    EXPECT_EQ(after.color, before.color);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.url, before.url);
    EXPECT_TRUE(after.font->namesEqual(*before.font));

    Record read(nullptr);
    fillFromRange(read, *field.edit, 0, 3);
    // 100 twips at 20 to the pixel give 5.
    EXPECT_EQ(read.leftMargin, 5) << "twips read as pixels";
    EXPECT_TRUE(read.bold && read.italic);
    // The alpha byte is dropped on reading: 0xFF123456 becomes 0x123456.
    EXPECT_EQ(read.color, 0x123456);
}

TEST_F(TextFormatFieldOpsTest, TheDefaultFormatTakesTheRecord)
{
    Field field(10, kFields, SRECT { 0, 4000, 0, 4000 });
    field.set(u"old");
    Record r(nullptr);
    r.color = 0x00FF00;
    r.leftMargin = 3;
    r.specify(Record::kColor | Record::kLeftMargin);
    applyToDefault(r, *field.edit, {});
    EXPECT_TRUE(field->defaultFormatChanged);
    // -1 marks the cached width as unknown, so it is measured again.
    EXPECT_EQ(field->cachedTextWidth, -1);
    EXPECT_EQ(formatAt(*field.edit, 0).color, 0xFF000000u) << "existing text keeps its format";
    // The caret goes behind the three old characters, so index 4, read below, lies in the new
    // text.
    field->setSelection(3, 3, false);
    field.set(u"new");
    EXPECT_EQ(formatAt(*field.edit, 4).color, 0xFF00FF00u);

    Record read(nullptr);
    fillFromDefault(read, *field.edit);
    // A default format has a single value for each property, so nothing can differ and the whole
    // mask is set, unlike a range of mixed runs.
    EXPECT_EQ(read.mask, uint32_t(Record::kAll));
    EXPECT_EQ(read.color, 0x00FF00);
    EXPECT_EQ(read.leftMargin, 3);
    EXPECT_EQ(read.size, 12);
}

TEST_F(TextFormatFieldOpsTest, LinksFollowTheContentVersion)
{
    // 17 bytes of prefix and 200 of path make 217, well over the 128 that version 7 keeps; version
    // 8 keeps them all.
    const std::string longUrl = "http://a.example/" + std::string(200, 'p');
    const struct {
        int version;
        const char* url;
        size_t keptBytes; // of the link the text gets
    } cases[] = {
        { 6, "", 12 }, // old content keeps its link for an empty one
        { 7, "", 0 },
        { 7, longUrl.c_str(), 128 },
        { 8, longUrl.c_str(), longUrl.size() },
    };
    for (const auto& c : cases) {
        Field field(c.version, kFields, SRECT { 0, 4000, 0, 4000 });
        // This link is 12 bytes long, so a kept length of 12 in the version 6 case means the old
        // link survived.
        field->currentCharFormat.setUrl("http://old/x", true);
        field.set(u"ab");
        Record r(nullptr);
        r.url = c.url;
        r.specify(Record::kUrl);
        applyToRange(r, *field.edit, 0, 2, {});
        EXPECT_EQ(size_t(formatAt(*field.edit, 0).url.length()), c.keptBytes) << c.version;
    }
}

} // namespace
