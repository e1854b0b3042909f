// media/sound/tests/SoundXformTest.cpp: a SoundTransform's five Numbers to
// the record of hundredths and back.
#include "media/sound/SoundXform.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each value lands in its own field, truncated toward zero; what ToInt32
// gives nothing for (NaN, infinity) is 0.
TEST(SoundXform, ValuesBecomeTruncatedHundredthsOfTheirOwnField)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        SoundTransformValues values; // volume, leftToLeft, leftToRight, rightToRight, rightToLeft
        SoundXform expected; // volume, leftToLeft, rightToLeft, leftToRight, rightToRight
    };
    const Case cases[] = {
        { {}, {} },
        { { 0.5, 0.25, 0.75, 0.125, 1.5 }, { 50, 25, 150, 75, 12 } },
        { { 0.999, -0.015, 0, 0, 0 }, { 99, -1, 0, 0, 0 } },
        { { nan, inf, -inf, 2, 0 }, { 0, 0, 0, 0, 200 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundTransformToXform(c.values), c.expected);
}

TEST(SoundXform, HundredthsReadBackDividedBy100)
{
    const SoundXform x { 37, 100, 20, 5, -40 };
    const SoundTransformValues v = xformToSoundTransform(x);
    EXPECT_DOUBLE_EQ(v.volume, 0.37);
    EXPECT_DOUBLE_EQ(v.leftToLeft, 1.0);
    EXPECT_DOUBLE_EQ(v.rightToLeft, 0.2);
    EXPECT_DOUBLE_EQ(v.leftToRight, 0.05);
    EXPECT_DOUBLE_EQ(v.rightToRight, -0.4);
    EXPECT_EQ(soundTransformToXform(v).leftToRight, 5);
}

} // namespace
