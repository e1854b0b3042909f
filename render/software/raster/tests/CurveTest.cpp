// render/software/raster/tests/CurveTest.cpp: quadratic segments and the
// integer vector helpers.
#include "render/software/raster/Curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(VectorHelpers, LengthsRoundAndSaturate)
{
    // The last two columns of the table are checked against the true length rounded to an integer,
    // as 1000,1000 gives 1414.21 and so 1414. INT32_MIN has a magnitude of 2147483648, one more
    // than an int32_t can hold, so its length must clamp to 0x7fffffff rather than wrap to a
    // negative number.
    const struct {
        int32_t x, y, length;
    } cases[] = {
        { 3, 4, 5 },
        { 4, 3, 5 },
        { -3, -4, 5 },
        { 0, 0, 0 },
        { 0, 7, 7 },
        { INT32_MIN, 0, 0x7fffffff },
        { 0, INT32_MIN, 0x7fffffff },
        { 1000, 1000, 1414 },
        // Ratios just below a whole step of the quotient, which must not
        // round up.
        { 1073741824, 1073741823, 1518485504 },
        { 1500000000, 1499999999, 2121299744 },
        { 999999999, 999999998, 1414199828 },
        { 65537, 65536, 92682 },
        // Diagonals past 2^31 - 1.
        { 2147483647, 2147483646, 0x7fffffff },
        { -2147483647, 1431655765, 0x7fffffff },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vectorLength(c.x, c.y), c.length) << c.x << "," << c.y;
    // The table made while compiling in integers is the rounded root.
    for (int i = 0; i <= 64; ++i)
        EXPECT_EQ(kVectorLengthFactors[size_t(i)],
            std::llround(1048576.0 * std::sqrt(1.0 + (i / 64.0) * (i / 64.0))))
            << i;
    // Index 64 stands for a ratio of 1, and the entry past it holds the same factor, so reading
    // the next entry at that ratio gives the same length.
    EXPECT_EQ(kVectorLengthFactors[65], kVectorLengthFactors[64]);
    // The estimate is 6 where vectorLength gives 5, so the two functions can't replace each other
    // in a comparison.
    EXPECT_EQ(approxVectorLength(SPOINT { 3, 4 }), 3 + 4 - 1);
}

TEST(VectorHelpers, SetVectorLengthScalesAndKeepsAZeroVector)
{
    SPOINT zero { 0, 0 };
    // A zero vector has no direction to scale along, so it must come back unchanged instead of
    // causing a division by zero.
    setVectorLength(&zero, 10);
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    // The length is 50, so a target of 10 scales both parts by 1/5.
    SPOINT v { 30, 40 };
    setVectorLength(&v, 10);
    EXPECT_EQ(v.x, 6);
    EXPECT_EQ(v.y, 8);
}

TEST(Curves, FlatnessThresholdIsSevenUnitsAgainstTheChord)
{
    // Control 6 units off the chord's midpoint: flat whatever the chord.
    SCURVE c;
    // Twice the offset is 12, well past the chord of 4, yet there is no split: below 7 units the
    // chord is not what decides.
    c.set(SPOINT { 0, 0 }, SPOINT { 2, 6 }, SPOINT { 4, 0 });
    EXPECT_FALSE(c.needsSplit());
    // 7 units off: splits only while 14 exceeds the approximate chord.
    c.set(SPOINT { 0, 0 }, SPOINT { 6, 7 }, SPOINT { 13, 0 });
    EXPECT_EQ(approxPointDistance(c.anchor1, c.anchor2), 13);
    EXPECT_TRUE(c.needsSplit());
    // The same offset against a chord of 14: 14 does not exceed 14, so equality counts as flat.
    c.set(SPOINT { 0, 0 }, SPOINT { 7, 7 }, SPOINT { 14, 0 });
    EXPECT_FALSE(c.needsSplit());
    // A line never splits, even with a stray control point.
    c.setLine(SPOINT { 0, 0 }, SPOINT { 100, 0 });
    // The control is overwritten after setLine, so only the line flag can hold the deviation at 0.
    c.control = SPOINT { 50, 90 };
    EXPECT_FALSE(c.needsSplit());
    EXPECT_EQ(c.deviation(), 0);
}

TEST(Curves, SplittingKeepsTheLineFlagAndMeetsAtTheMidpoint)
{
    SCURVE line, a, b;
    line.setLine(SPOINT { 0, 0 }, SPOINT { 10, 20 });
    line.splitHalf(&a, &b);
    EXPECT_EQ(a.isLine, 1);
    EXPECT_EQ(b.isLine, 1);
    SCURVE curve;
    curve.set(SPOINT { 0, 0 }, SPOINT { 40, 0 }, SPOINT { 40, 40 });
    // The arm midpoints are (20,0) and (40,20), and halfway between those lies (30,10).
    curve.splitHalf(&a, &b);
    EXPECT_EQ(a.anchor2.x, 30);
    EXPECT_EQ(a.anchor2.y, 10);
    EXPECT_EQ(b.anchor1.x, a.anchor2.x);
    // The parameter has 16 fraction bits, so 0x8000 is one half and must meet at the same point as
    // splitHalf.
    curve.splitAt(0x8000, &a, &b);
    EXPECT_EQ(a.anchor2.x, 30);
    EXPECT_EQ(a.anchor2.y, 10);
}

TEST(Curves, RayCrossingsAreHalfOpenInY)
{
    SCURVE flat;
    flat.setLine(SPOINT { 0, 5 }, SPOINT { 10, 5 });
    EXPECT_EQ(flat.rayCrossings(SPOINT { -1, 5 }, 0), 0);
    SCURVE line;
    line.setLine(SPOINT { 5, 0 }, SPOINT { 5, 10 });
    // The ray runs towards larger x. The end at y 0 counts and the one at y 10 does not, so two
    // segments joined at a vertex are crossed there once, not twice.
    EXPECT_EQ(line.rayCrossings(SPOINT { 0, 0 }, 0), 1);
    EXPECT_EQ(line.rayCrossings(SPOINT { 0, 10 }, 0), 0);
    EXPECT_EQ(line.rayCrossings(SPOINT { 6, 5 }, 0), 0);
    SCURVE bulge;
    // At y 50 the curve is at x 50, halfway to its control, so a point at 60 is already outside it
    // although the control lies at 100.
    bulge.set(SPOINT { 0, 0 }, SPOINT { 100, 50 }, SPOINT { 0, 100 });
    EXPECT_EQ(bulge.rayCrossings(SPOINT { 10, 50 }, 0), 1);
    EXPECT_EQ(bulge.rayCrossings(SPOINT { 60, 50 }, 0), 0);
}

TEST(Curves, TightBoundsReachTheExtremumOnTheSegment)
{
    SCURVE c;
    // Here x is 200t(1 - t), which peaks at 50 for t = 1/2, while the loose box takes in the
    // control itself.
    c.set(SPOINT { 0, 0 }, SPOINT { 100, 50 }, SPOINT { 0, 100 });
    const SRECT loose = c.getBounds();
    const SRECT tight = c.getTightBounds();
    EXPECT_EQ(loose.xmax, 100);
    EXPECT_EQ(tight.xmax, 50);
    EXPECT_EQ(tight.ymin, 0);
    EXPECT_EQ(tight.ymax, 100);
}

TEST(Curves, MovedAnchorsScaleTheNearerArm)
{
    SCURVE c;
    // The control is equally far from both anchors. Moving the second anchor doubles the chord
    // from 20 to 40, so the arm (10,10) becomes (20,20), whichever anchor it is measured from.
    c.set(SPOINT { 0, 0 }, SPOINT { 10, 10 }, SPOINT { 20, 0 });
    const SCURVE moved = c.moveAnchors(SPOINT { 0, 0 }, SPOINT { 40, 0 });
    EXPECT_EQ(moved.isLine, 0);
    EXPECT_EQ(moved.control.x, 20);
    EXPECT_EQ(moved.control.y, 20);
}

} // namespace
