// text/engine/tests/FormatFontMetricsTest.cpp: a format's font metrics from
// the built-in fallback font: pixels that grow with the size, em fractions
// that do not, and offsets that point down.
#include <gtest/gtest.h>

#include "text/engine/FormatFontMetrics.h"
#include "text/engine/TextLayoutContext.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace fontengine;

// The font is measured at 20 and 40. The small result is compared with values worked out from the
// font's own units, then the large result with the small one.
TEST(FormatFontMetrics, PixelsFollowTheSizeAndScriptScalesDoNot)
{
    FontInstance* font = TextLayoutContext::get()->defaultFont();
    ASSERT_NE(font, nullptr);
    FormatFontMetrics small, large;
    ASSERT_EQ(measureFormatFont(font, 20, &small), 0u);
    ASSERT_EQ(measureFormatFont(font, 40, &large), 0u);

    FontStatus status = 0;
    // Held as a double so that the divisions below are not integer divisions: subY / u would
    // otherwise drop its fraction and turn a scale below 1 into 0.
    const double u = fontGetUnitsPerEm(&status, font);
    int32_t xMin, yMin, xMax, yMax;
    fontGetBoundingBox(&status, font, &xMin, &yMin, &xMax, &yMax);
    int32_t position, thickness;
    fontGetUnderlineMetrics(&status, font, &position, &thickness);
    int32_t subX, subY, subXOffset, subYOffset;
    fontGetSubscriptMetrics(&status, font, &subX, &subY, &subXOffset, &subYOffset);
    int32_t superX, superY, superXOffset, superYOffset;
    fontGetSuperscriptMetrics(&status, font, &superX, &superY, &superXOffset, &superYOffset);
    // One status passes through all the queries above and is asserted before the values they wrote
    // are used.
    ASSERT_EQ(status, 0u);

    // Font units have y upwards and the metrics have it downwards, hence the minus signs. With
    // 1000 units per em and a yMax of 800, emY at size 20 would be -16.
    EXPECT_DOUBLE_EQ(small.emX, 20 * xMin / u);
    EXPECT_DOUBLE_EQ(small.emY, -20 * yMax / u);
    EXPECT_DOUBLE_EQ(small.emHeight, 20 * (yMax - yMin) / u);
    EXPECT_DOUBLE_EQ(small.underlineOffset, -20 * position / u);
    EXPECT_DOUBLE_EQ(small.subscriptScale, subY / u);
    // The subscript offset keeps its sign while the superscript offset is negated: the font counts
    // the first downwards and the second upwards, each positive away from the baseline. Neither
    // has the size in it.
    EXPECT_DOUBLE_EQ(small.subscriptOffset, subYOffset / u);
    EXPECT_DOUBLE_EQ(small.superscriptOffset, -superYOffset / u);

    // The ratio is what doubling the size must do to a value: 2 for pixels, 1 for fractions of an
    // em. The name only labels a failure.
    struct Pair {
        const char* name;
        double small;
        double large;
        double ratio;
    } const pairs[] = {
        { "emWidth", small.emWidth, large.emWidth, 2 },
        { "emHeight", small.emHeight, large.emHeight, 2 },
        { "strikethroughOffset", small.strikethroughOffset, large.strikethroughOffset, 2 },
        { "strikethroughThickness", small.strikethroughThickness, large.strikethroughThickness, 2 },
        { "underlineOffset", small.underlineOffset, large.underlineOffset, 2 },
        { "underlineThickness", small.underlineThickness, large.underlineThickness, 2 },
        { "lineGap", small.lineGap, large.lineGap, 2 },
        { "subscriptOffset", small.subscriptOffset, large.subscriptOffset, 1 },
        { "subscriptScale", small.subscriptScale, large.subscriptScale, 1 },
        { "superscriptOffset", small.superscriptOffset, large.superscriptOffset, 1 },
        { "superscriptScale", small.superscriptScale, large.superscriptScale, 1 },
    };
    for (const Pair& p : pairs)
        EXPECT_DOUBLE_EQ(p.large, p.small * p.ratio) << p.name;
    // The strike-through lies above the baseline, so its offset is upwards.
    EXPECT_LT(small.strikethroughOffset, 0);
    // The ratio checks also hold when both sides are 0, so a scale is checked to be positive as
    // well.
    EXPECT_GT(small.subscriptScale, 0);
    // The font came from this context, so the context goes only after the last use of the font,
    // and the next test starts without one.
    TextLayoutContext::destroy();
}

} // namespace
