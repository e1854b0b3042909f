// player/core/base/tests/NumericRoutinesTest.cpp: fixed-point trigonometry,
// the noise generator and the routines on doubles and ranges.
#include "player/core/base/NumericRoutines.h"
#include "player/core/base/FixedPointTrig.h"
#include "player/core/base/TRandomFast.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

// One degree in 16.16 fixed point. The largest angle used here, 720 degrees, is 47185920 and fits
// int32_t.
constexpr int32_t kDegree = 65536;

// Angles outside one turn wrap: 450 degrees gives the same 65536 (1.0) as 90.
TEST(FixedPointTrigTest, SineAndCosineAtTheQuarters)
{
    EXPECT_EQ(sinFixed(90 * kDegree, 16, 16), 65536);
    EXPECT_EQ(sinFixed(450 * kDegree, 16, 16), 65536);
    EXPECT_EQ(sinFixed(-90 * kDegree, 16, 16), -65536);
    EXPECT_EQ(sinFixed(0, 16, 16), 0);
    EXPECT_EQ(cosFixed(0, 16, 16), 65536);
    EXPECT_EQ(cosFixed(180 * kDegree, 16, 16), -65536);
    EXPECT_EQ(cosFixed(-360 * kDegree, 16, 16), 65536);
}

// Between the table's quarter-degree entries the value follows the sine
// closely (linear interpolation).
TEST(FixedPointTrigTest, SineFollowsTheFunctionBetweenEntries)
{
    // The step is a little over a sixteenth of a degree. Four steps make 16396, 12 more than the
    // quarter degree's 16384, so the samples drift through the gaps between table entries instead
    // of hitting the same offsets.
    for (int32_t angle = -720 * kDegree; angle <= 720 * kDegree; angle += 4099) {
        const double radians = angle / 65536.0 * std::acos(-1.0) / 180.0;
        // The tolerance is two units of 1/65536, about 0.00003.
        EXPECT_NEAR(sinFixed(angle, 16, 16), std::sin(radians) * 65536, 2.0) << angle;
        EXPECT_NEAR(cosFixed(angle, 16, 16), std::cos(radians) * 65536, 2.0) << angle;
    }
}

TEST(FixedPointTrigTest, Arctangent)
{
    // The order is y, then x, as in std::atan2, and the result is in 16.16 degrees.
    EXPECT_EQ(atan2Fixed(1, 1, 16, 16), 45 * kDegree);
    EXPECT_EQ(atan2Fixed(0, -1, 16, 16), 180 * kDegree);
    EXPECT_EQ(atan2Fixed(-1, 0, 16, 16), -90 * kDegree);
    EXPECT_EQ(atan2Fixed(0, 5, 16, 16), 0);
    for (int32_t y = -1000; y <= 1000; y += 37) {
        for (int32_t x : { -700, -3, 1, 250 }) {
            const double expected = std::atan2(y, x) * 180 / std::acos(-1.0) * 65536;
            // Allows a hundredth of a degree, about 655 units.
            EXPECT_NEAR(atan2Fixed(y, x, 16, 16), expected, 65536 * 0.01) << y << "," << x;
        }
    }
}

TEST(NoiseRandomTest, FirstValueHashesTheTappedState)
{
    TRandomFast generator;
    generator.seed(0x12345);
    // 0x12345 shifted right is 0x91A2; since the bit shifted out was 1, the tap mask is mixed in,
    // giving 0x480091A2.
    const uint32_t next = (0x12345u >> 1) ^ 0x48000000u; // lowest bit was 1
    // The product is taken in uint32_t so that it wraps without undefined behaviour, and the mask
    // clears the sign bit of the hash. The generator keeps the shifted state, not the hash.
    EXPECT_EQ(nextNoiseRandom(generator), integerNoiseHash(int32_t(next * 71u)) & 0x7FFFFFFF);
    EXPECT_EQ(generator.state, next);

    // Without a seed the first call must set up state and mask itself. A zero state would shift to
    // zero for ever.
    TRandomFast unseeded;
    EXPECT_GE(nextNoiseRandom(unseeded), 0);
    EXPECT_NE(unseeded.state, 0u);
    EXPECT_EQ(unseeded.tapMask, 0x48000000u);
}

TEST(NumericRoutinesTest, Doubles)
{
    // Compared as bits, because a NaN is unequal even to itself.
    EXPECT_EQ(std::bit_cast<uint64_t>(nanValue()), 0x7FFFFFFFFFFFFFFFu);
    EXPECT_TRUE(isNaNValue(nanValue()));
    EXPECT_EQ(infinitySignOfDouble(-positiveInfinity()), -1);
    EXPECT_FALSE(doublesEqual(nanValue(), nanValue()));
    EXPECT_FALSE(doublesEqual(positiveInfinity(), -positiveInfinity()));
    EXPECT_TRUE(doublesEqual(positiveInfinity(), positiveInfinity()));
    EXPECT_TRUE(doublesEqual(0.0, -0.0));
    EXPECT_TRUE(isNaNValue(fmodOrNaN(1, 0)));
    EXPECT_EQ(fmodOrNaN(7, 4), 3);
    EXPECT_EQ(truncateToInteger(-2.7), -2);
    // Ties go towards positive infinity, so -2.5 gives -2 where std::round would give -3.
    EXPECT_EQ(roundHalfUp(-2.5), -2);
}

TEST(NumericRoutinesTest, RangesAndPowers)
{
    // The result tells whether the value was changed, and the output is written either way. The
    // lower bound is 0, not INT32_MIN: -5 becomes 0.
    int32_t i = -1;
    EXPECT_TRUE(clampToInt32(-5, &i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(clampToInt32(0x80000000LL, &i));
    EXPECT_EQ(i, INT32_MAX);
    EXPECT_FALSE(clampToInt32(7, &i));
    EXPECT_EQ(i, 7);
    uint32_t u = 1;
    EXPECT_TRUE(clampToUint32(-1, &u));
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(clampToUint32(0x100000000LL, &u));
    EXPECT_EQ(u, UINT32_MAX);
    EXPECT_FALSE(clampToUint32(0xFFFFFFFFLL, &u));
    EXPECT_EQ(nextPowerOfTwoAtLeast(0), 2u);
    EXPECT_EQ(nextPowerOfTwoAtLeast(2), 2u);
    EXPECT_EQ(nextPowerOfTwoAtLeast(3), 4u);
    // The answer is 2^32, so the return type must be wider than 32 bits. The smallest result is 2,
    // even for 0.
    EXPECT_EQ(nextPowerOfTwoAtLeast(0x80000001u), 0x100000000u);
}

} // namespace
