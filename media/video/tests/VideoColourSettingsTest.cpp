// media/video/tests/VideoColourSettingsTest.cpp: the luma offset of each
// range, and the matrix of a space whose primaries are the output's (BT.709,
// where the two conversions nearly cancel) against its own coefficients.
#include "media/video/VideoColourSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoColourSettingsTest, RangesAndTheNearlyIdenticalPrimariesOfBT709)
{
    VideoColourSettings settings;
    settings.setColourSpace(0, false);
    EXPECT_EQ(settings.lumaOffset(), 16);
    EXPECT_FALSE(settings.fullRange());

    settings.setColourSpace(1, true);
    EXPECT_EQ(settings.lumaOffset(), 0);
    EXPECT_EQ(settings.space(), 1);
    const std::array<float, 9>& m = settings.matrix();
    // Blue row (Y, Cb, Cr), green row, red row.
    const float expected[9] = { 1.0f, 1.8556f, 0.0f, 1.0f, -0.1873f, -0.4681f, 1.0f, 0.0f, 1.5748f };
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 0.01f) << i;

    settings.setColourSpace(1, false);
    EXPECT_NEAR(settings.matrix()[0], 1.1644f, 0.01f) << "video range scales luma by 255 / 219";
    settings.setColourSpace(7, false);
    VideoColourSettings standard;
    standard.setColourSpace(0, false);
    EXPECT_EQ(settings.matrix(), standard.matrix()) << "an unknown space converts as BT.601";
    EXPECT_EQ(settings.space(), 7);
}

} // namespace
