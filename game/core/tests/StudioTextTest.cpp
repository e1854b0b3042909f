// game/core/tests/StudioTextTest.cpp: the studio library's arithmetic and
// texts, as tables: the logger's time codes, layout x by visible width,
// money, frame time codes and thousands.
#include "game/core/quillane/api/utils/StudioText.h"
#include "game/core/quillane/api/utils/TraceSink.h"

#include <gtest/gtest.h>

namespace {

using namespace tvmplus::game;

TEST(StudioTextTest, TimeCodesPadEachPartAndDoNotWrapMinutes)
{
    const struct {
        double ms;
        const char* code;
    } cases[] = { { 5, "00:00:005" }, { 61234, "01:01:234" }, { 6000000, "100:00:000" }, { 99, "00:00:099" },
        { 10, "00:00:010" }, { 0, "00:00:000" } };
    for (const auto& c : cases)
        EXPECT_EQ(timeCodeText(c.ms), c.code) << c.ms;
}

TEST(StudioTextTest, LayoutXInterpolatesOnlyBetweenTheThreeWidths)
{
    const struct {
        double width;
        double x;
    } cases[] = { { 400, 81 }, { 480, 81 }, { 524, 63 }, { 568, 45 }, { 631, 35 }, { 694, 25 }, { 800, 25 } };
    for (const auto& c : cases)
        EXPECT_EQ(layoutX(c.width, 81, 45, 25), c.x) << c.width;
    // The outer end points answer the arguments unrounded (568 is the last
    // point interpolated from the narrow side, so it rounds); NaN the narrow one.
    EXPECT_EQ(layoutX(480, 1.25, 2.5, 3.75), 1.25);
    EXPECT_EQ(layoutX(568, 1.25, 2.5, 3.75), 3);
    EXPECT_EQ(layoutX(694, 1.25, 2.5, 3.75), 3.75);
    EXPECT_EQ(layoutX(std::nan(""), 1.25, 2.5, 3.75), 1.25);
}

TEST(StudioTextTest, MoneyAndTimeTexts)
{
    EXPECT_EQ(centsToDollars(1234, true), "$12.34");
    EXPECT_EQ(centsToDollars(1205, true), "$12.05");
    EXPECT_EQ(centsToDollars(1200, false), "12.00");
    EXPECT_EQ(centsToDollars(5, true), "$0.05");
    // Floor rounds toward minus infinity.
    EXPECT_EQ(centsToDollars(-150, true), "$-2.50");
    EXPECT_EQ(centsToDollarString(1234), "$12.34");
    EXPECT_EQ(centsToDollarString(7), "$0.07");
    EXPECT_EQ(framesToTimecode(1845, true, false), "01:01:50");
    EXPECT_EQ(framesToTimecode(1845, false, false), "01:01");
    EXPECT_EQ(framesToTimecode(109845, true, true), "01:01:01:50");
    EXPECT_EQ(framesToTimecode(0, true, false), "00:00:00");
}

TEST(StudioTextTest, CommasCountEveryCharacterButNeverFollowTheSign)
{
    const struct {
        double value;
        const char* text;
    } cases[] = { { 1234567, "1,234,567" }, { -1234, "-1,234" }, { 999, "999" }, { -100, "-100" },
        { 1234.5, "123,4.5" } };
    for (const auto& c : cases)
        EXPECT_EQ(addCommas(numberText(c.value)), c.text) << c.value;
}

} // namespace
