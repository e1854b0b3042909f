// text/classic/tests/EmbeddedMeasuringTest.cpp: widths of embedded-font
// runs by movie version: whole-pixel advances from 7 for small-text fonts,
// kerning and letter spacing from 8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// Measures text with a field's device: each UTF-16 unit becomes an EChar, the format is selected
// for the field's movie version, and the width comes back in twips. A fixture font is found while
// its scope is open, and the scope opened last wins. The device holds on to the format it
// selected, so a test that swaps fonts under one field calls forgetFormat() before measuring
// again. An advance is size times font units divided by the em, which is 20480 or 1024 units
// depending on the font's tag.
double measure(Field& field, const ECharFormat& format, const std::u16string& text)
{
    std::vector<EChar> chars;
    for (char16_t c : text)
        chars.push_back(EChar { uint16_t(c), 0, 0 });
    EDevice* device = field->device();
    device->selectFormat(&format, field->movieVersion());
    return device->measureText(chars.data(), nullptr, int32_t(chars.size()), 0);
}

// The tests pass heights as negative twips: -240 is 12 points at 20 twips a point.
ECharFormat formatOfSize(int32_t size)
{
    ECharFormat format;
    format.size = size;
    return format;
}

TEST(EmbeddedMeasuringTest, AdvanceScalesWithSize)
{
    FixtureFont font({ 'a', 'b' }, 10240);
    FixtureFontScope scope(&font);
    Field field(10, RichEdit::kEmbedFonts, SRECT { 0, 2000, 0, 2000 });
    const ECharFormat twelvePoints = formatOfSize(-240);
    // Each glyph advances 480 x 10240 / 20480 = 240 twips, so two make 480.
    EXPECT_EQ(measure(field, formatOfSize(-480), u"ab"), 480);
    EXPECT_EQ(measure(field, twelvePoints, u"xyzxyzxyzx"), 0) << "characters without glyphs measure 0";
    EXPECT_EQ(measure(field, twelvePoints, u"a"), 120) << "tag 75: 240 x 10240 / 20480";

    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t middle = 0;
    field->device()->getFontMetrics(&ascent, &descent, &middle);
    // Comes to 192, with a descent of 48 and a middle of 120.
    EXPECT_EQ(ascent, 240 * 16384 / 20480);
    EXPECT_EQ(descent, 240 * 4096 / 20480);
    EXPECT_EQ(middle, (ascent + descent) / 2);

    font.font.tagCode = 48;
    FixtureFont small({ 'a' }, 512);
    FixtureFontScope second(&small);
    small.font.tagCode = 48;
    // Without this the device could go on using the font it picked for the earlier format.
    field->device()->forgetFormat();
    EXPECT_EQ(measure(field, twelvePoints, u"a"), 120) << "tag 48: an em of 1024";
}

struct VersionCase {
    int version;
    double smallTextWidth; // "ab", each 117.19 twips, small-text font
    double kernedWidth; // "ab" with kerning -1024 for (a, b) and spacing 20
};

// An advance is 240 x 10000 / 20480 = 117.19 twips, counted as 117. Snapping gives 6 pixels, or
// 120 twips. Kerning makes the first advance 240 x 8976 / 20480 = 105.19, so version 8 totals 105
// + 20 + 117 + 20 = 262.
const VersionCase kVersionCases[] = {
    { 6, 117 + 117, 117 + 117 },
    { 7, 120 + 120, 117 + 117 },
    { 8, 140 + 140, 105 + 20 + 117 + 20 },
};

TEST(EmbeddedMeasuringTest, RoundingKerningAndSpacingByVersion)
{
    for (const VersionCase& c : kVersionCases) {
        SCOPED_TRACE(c.version);
        ECharFormat format = formatOfSize(-240);
        format.letterSpacing = 20;
        format.flags |= ECharFormat::kKerning;
        {
            // The inner block closes this font's scope and field before the kerned font is
            // installed.
            FixtureFont snapped({ 'a', 'b' }, 10000, EmbeddedFont::kSmallText);
            FixtureFontScope scope(&snapped);
            Field field(c.version, RichEdit::kEmbedFonts, SRECT { 0, 2000, 0, 2000 });
            ECharFormat plain = formatOfSize(-240);
            if (c.version >= 8)
                plain.letterSpacing = 20;
            EXPECT_EQ(measure(field, plain, u"ab"), c.smallTextWidth);
        }
        FixtureFont kerned({ 'a', 'b' }, 10000);
        // The key holds the first character in the high 16 bits and the second in the low ones.
        kerned.font.kerning[uint32_t('a') << 16 | 'b'] = -1024;
        FixtureFontScope scope(&kerned);
        Field field(c.version, RichEdit::kEmbedFonts, SRECT { 0, 2000, 0, 2000 });
        EXPECT_EQ(measure(field, format, u"ab"), c.kernedWidth);
    }
}

TEST(EmbeddedMeasuringTest, MalformedFontsMeasureNothing)
{
    FixtureFont font({ 'a', 'b' }, 10240);
    FixtureFontScope scope(&font);
    Field field(10, RichEdit::kEmbedFonts, SRECT { 0, 2000, 0, 2000 });

    font.bytes[4] = 0xFF; // the code-table offset points past the data
    font.bytes[5] = 0x7F;
    EXPECT_EQ(measure(field, formatOfSize(-240), u"ab"), 0);

    FixtureFont cut({ 'a', 'b' }, 10240);
    // Only the stated length shrinks while the bytes stay in place, so the reader has to go by
    // length.
    cut.font.length -= 3; // the advance table is cut short
    FixtureFontScope second(&cut);
    field->device()->forgetFormat();
    EXPECT_EQ(measure(field, formatOfSize(-240), u"ab"), 0);

    FixtureFont noLayout({ 'a' }, 10240);
    noLayout.font.flags &= uint8_t(~EmbeddedFont::kHasLayout);
    FixtureFontScope third(&noLayout);
    field->device()->forgetFormat();
    EXPECT_EQ(measure(field, formatOfSize(-240), u"a"), 0) << "a font without layout is not measured";
}

TEST(TextRunRendererTest, SpacesAndQuotient)
{
    EXPECT_FALSE(isSpaceChar(9));
    EXPECT_TRUE(isSpaceChar(12288));
    EXPECT_TRUE(isSpaceChar(160));
    EDevice device(nullptr);
    EXPECT_EQ(device.quotient(7, 0), 0);
    EXPECT_EQ(device.quotient(INT32_MIN, -1), INT32_MIN) << "wraps instead of trapping";
    // Rounds toward zero; rounding down would give -4.
    EXPECT_EQ(device.quotient(-7, 2), -3);
    device.begin();
    device.begin();
    EXPECT_EQ(device.mode(), TextRunRenderer::kDeviceFonts) << "no owner: device fonts";
    // Calls nest: of two begins, the first end only closes the inner one, and the end that closes
    // the outermost returns true.
    EXPECT_FALSE(device.end());
    EXPECT_TRUE(device.end());
    EXPECT_FALSE(device.end()) << "an unmatched end does nothing";
}

} // namespace
