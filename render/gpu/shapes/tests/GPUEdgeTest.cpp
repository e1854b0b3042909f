// Edge geometry: orientation, straightness, start direction, evaluation at
// x, and the splits at x and y extrema, with their cap marks.
#include "render/gpu/shapes/GPUEdge.h"
#include "render/gpu/shapes/tests/EdgeMaking.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using edgemaking::curve;
using edgemaking::line;

using edgemaking::monotone;

// The direction is the curve's point at t = 1/16 less its start. Here x is 2 x 1/16 x 15/16 x 800
// + 1600/256 = 100, and y is 2 x 1/16 x 15/16 x 1600 = 187.5.
TEST(GPUEdgeTest, StartDirectionIsTheFirstSixteenthInIntegers)
{
    int32_t dx, dy;
    curve(0, 0, 800, 1600, 1600, 0).startDirection(dx, dy);
    EXPECT_EQ(dx, 100);
    EXPECT_EQ(dy, 187); // 187.5, shifted down
}

// orient swaps the ends of an edge that runs right to left and records it in kReversed and
// kNegative. The cap marks are not swapped: kOpenStart still means the start in path order, now
// stored as (x1, y1).
TEST(GPUEdgeTest, OrientPutsTheLeftEndFirstAndTopFirstWhenVertical)
{
    GPUEdge backwards = line(10, 5, 0, 0);
    backwards.flags |= GPUEdge::kOpenStart;
    backwards.orient();
    EXPECT_EQ(backwards.x0, 0);
    EXPECT_EQ(backwards.x1, 10);
    EXPECT_EQ(backwards.y1, 5);
    EXPECT_EQ(
        backwards.flags, GPUEdge::kStraight | GPUEdge::kOpenStart | GPUEdge::kReversed | GPUEdge::kNegative);

    // With equal x the order falls to y, and there is no width to divide by, so both evaluations
    // must answer y0.
    GPUEdge vertical = line(0, 10, 0, 0);
    vertical.orient();
    EXPECT_EQ(vertical.y0, 0);
    EXPECT_EQ(vertical.y1, 10);
    EXPECT_EQ(vertical.yAt(0), 0); // y0 at x0
    EXPECT_EQ(vertical.yAtFloat(0), 0.0f);

    GPUEdge forwards = line(0, 0, 10, 5);
    forwards.orient();
    EXPECT_EQ(forwards.x0, 0);
    EXPECT_EQ(forwards.flags, GPUEdge::kStraight);
}

// An edge is straight when its control lies on the chord, ends included. Midpoints truncate: (-3 +
// 0) / 2 gives -1, where a right shift would give -2. Being collinear is not enough: with the
// control at 20 the curve reaches x = 13.3 at t = 2/3 and comes back to 10.
TEST(GPUEdgeTest, IsStraight)
{
    struct Case {
        const char* name;
        GPUEdge edge;
        bool straight;
    };
    const Case cases[] = {
        { "control at the midpoint", curve(0, 0, 5, 5, 10, 10), true },
        { "midpoint rounds toward zero", curve(0, 0, 1, 1, 3, 3), true },
        { "negative midpoint rounds toward zero", curve(-3, -3, -1, -1, 0, 0), true },
        { "control on the segment", curve(0, 0, 2, 2, 10, 10), true },
        { "control on an end point", curve(0, 0, 10, 10, 10, 10), true },
        { "control beside the segment", curve(0, 0, 5, 5, 10, 0), false },
        { "collinear control beyond the end", curve(0, 0, 20, 20, 10, 10), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.edge.isStraight(), c.straight);
    }
}

TEST(GPUEdgeTest, EvaluationIsExactAtTheEndsAndMonotoneBetween)
{
    const GPUEdge edges[] = {
        line(0, 0, 3, 10),
        line(-100, 40, 300, -60),
        curve(0, 0, 1600, 0, 1600, 1600),
        curve(0, 1600, 0, 0, 1600, 0),
        curve(-7, 3, 0, 100, 11, 101),
        curve(0, 0, 1, 1000, 1000, 1001),
    };
    for (const GPUEdge& e : edges) {
        SCOPED_TRACE(testing::Message() << "(" << e.x0 << "," << e.y0 << ")-(" << e.x1 << "," << e.y1 << ")");
        EXPECT_EQ(e.yAt(e.x0), e.y0);
        EXPECT_EQ(e.yAt(e.x1), e.y1);
        EXPECT_EQ(e.yAtFloat(e.x0), float(e.y0));
        EXPECT_EQ(e.yAtFloat(e.x1), float(e.y1));
        // Differences on a falling edge are negated, so one test serves both directions; equal
        // neighbours pass, as a flat stretch is still monotone.
        const int32_t sign = e.y1 >= e.y0 ? 1 : -1;
        int32_t last = e.y0;
        for (int32_t x = e.x0; x <= e.x1; ++x) {
            const int32_t y = e.yAt(x);
            ASSERT_GE(sign * (y - last), 0) << "at x " << x;
            // The integer search truncates its halves every round and drifts
            // a few units from the float one; more would be a wrong branch.
            EXPECT_NEAR(e.yAtFloat(x), float(y), 8.0f) << "at x " << x;
            int32_t ty, dx, dy;
            e.yAndTangentAt(x, ty, dx, dy);
            EXPECT_EQ(ty, y);
            EXPECT_GE(dx, 0);
            last = y;
        }
    }
    // Straight edges divide with truncation.
    EXPECT_EQ(line(0, 0, 3, 10).yAt(1), 3);
    EXPECT_EQ(line(0, 0, 3, -10).yAt(1), -3);
    // Ends 2^32 apart on both axes: the answer stays between them.
    EXPECT_EQ(line(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX).yAt(0), 0);
    // Both spans are 2^32 - 1 and x = 0 lies 2^31 past the left end, so y is INT32_MAX - 2^31 =
    // -1. The differences do not fit in a signed 32-bit integer.
    EXPECT_EQ(line(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN).yAt(0), -1);
}

// An x outside the edge is clamped to the nearer end. The tangent there is control minus start,
// (1600, 0), or end minus control, (0, 1600), without the factor 2 of the true derivative.
TEST(GPUEdgeTest, TangentAtTheEndsFollowsTheControl)
{
    const GPUEdge e = curve(0, 0, 1600, 0, 1600, 1600);
    int32_t y, dx, dy;
    e.yAndTangentAt(-5, y, dx, dy);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(dx, 1600);
    EXPECT_EQ(dy, 0);
    e.yAndTangentAt(2000, y, dx, dy);
    EXPECT_EQ(y, 1600);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 1600);
}

TEST(GPUEdgeTest, YSplitAtTheApexGivesTwoMonotoneHalves)
{
    // The apex is at t = (y0 - cy) / (y0 - 2 cy + y1) = -1600 / -3200 = 1/2, the point (800, 800).
    // The new controls are the midpoints (400, 800) and (1200, 800); they share the apex's y, so
    // neither half can turn back.
    GPUEdge first = curve(0, 0, 800, 1600, 1600, 0, GPUEdge::kOpenStart | GPUEdge::kOpenEnd);
    GPUEdge second {};
    ASSERT_TRUE(first.splitAtYExtremum(second, false));
    EXPECT_EQ(first.x1, 800);
    EXPECT_EQ(first.y1, 800);
    EXPECT_EQ(first.cx, 400);
    EXPECT_EQ(first.cy, 800);
    EXPECT_EQ(second.x0, 800);
    EXPECT_EQ(second.y0, 800);
    EXPECT_EQ(second.cx, 1200);
    EXPECT_EQ(second.cy, 800);
    EXPECT_TRUE(monotone(first));
    EXPECT_TRUE(monotone(second));
    // The first part holds the path-order start.
    EXPECT_EQ(first.flags, GPUEdge::kOpenStart);
    EXPECT_EQ(second.flags, GPUEdge::kOpenEnd);
}

TEST(GPUEdgeTest, XSplitSnapsTheControlsToTheSplitX)
{
    // Reversed: the stored first point is the path-order end, so the second
    // part holds the start's cap mark.
    GPUEdge first = curve(0, 0, 1600, 700, 100, 1600,
        GPUEdge::kReversed | GPUEdge::kNegative | GPUEdge::kOpenStart | GPUEdge::kOpenEnd);
    GPUEdge second {};
    ASSERT_TRUE(first.splitAtXExtremum(second, false));
    EXPECT_EQ(first.cx, first.x1);
    EXPECT_EQ(second.cx, second.x0);
    EXPECT_EQ(first.x1, second.x0);
    EXPECT_EQ(first.y1, second.y0);
    // x peaks at t = -1600 / -3100, about 0.516, where it is near 825.
    EXPECT_GT(first.x1, 100); // the extremum lies right of both ends
    EXPECT_EQ(first.flags & (GPUEdge::kOpenStart | GPUEdge::kOpenEnd), GPUEdge::kOpenEnd);
    EXPECT_EQ(second.flags & (GPUEdge::kOpenStart | GPUEdge::kOpenEnd), GPUEdge::kOpenStart);
    // The second part runs from the extremum back left to x = 100, so orient has to put its left
    // end first.
    second.orient();
    EXPECT_TRUE(monotone(first));
    EXPECT_TRUE(monotone(second));
}

TEST(GPUEdgeTest, RefusedSplitsPullTheControlOntoAnEnd)
{
    // No extremum (d = 0): the curve becomes its chord.
    GPUEdge flatX = curve(0, 0, 50, 80, 100, 0);
    GPUEdge second {};
    EXPECT_FALSE(flatX.splitAtXExtremum(second, false));
    EXPECT_TRUE(flatX.straight());
    EXPECT_EQ(flatX.cx, 0);

    // An extremum at the very start (t rounds to 0).
    GPUEdge nearStart = curve(0, 0, 10, -1, 20, 1000000);
    // Here t is 1 / 1000002, too near the start to cut a part off. Raising the control's y from -1
    // to 0 removes the tiny dip below the start, and the edge stays a curve.
    EXPECT_FALSE(nearStart.splitAtYExtremum(second, false));
    EXPECT_EQ(nearStart.cy, 0);
    EXPECT_FALSE(nearStart.straight());
}

TEST(GPUEdgeTest, NarrowAndWideSplitsAgreeWhileDifferencesFit)
{
    const GPUEdge edges[] = {
        curve(0, 0, 800, 1600, 1600, 0),
        curve(-1000000, 5, 2000000, 7, 1000000, -9),
        curve(12345, -678, 99999, 4242, 54321, 1000),
    };
    // The last argument picks the arithmetic, false for narrow and true for wide. With differences
    // of this size both must round alike, or a cut would depend on the form chosen.
    for (const GPUEdge& e : edges) {
        for (int64_t t : { 1, 9000, 32768, 65535 }) {
            GPUEdge narrow = e, wide = e, narrowSecond {}, wideSecond {};
            narrow.splitAt(t, narrowSecond, false);
            wide.splitAt(t, wideSecond, true);
            EXPECT_EQ(narrow.x1, wide.x1);
            EXPECT_EQ(narrow.cx, wide.cx);
            EXPECT_EQ(narrowSecond.cx, wideSecond.cx);
            EXPECT_EQ(narrow.y1, wide.y1);
        }
    }
}

} // namespace
