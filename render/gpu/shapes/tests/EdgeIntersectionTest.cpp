// Edge/edge crossings: straight pairs in floats, curves walked as eight
// forward-difference segments, argument order irrelevant, four points at
// most.
#include "render/gpu/shapes/EdgeIntersection.h"
#include "render/gpu/shapes/CurveStepper.h"
#include "render/gpu/shapes/GPUEdge.h"
#include "render/gpu/shapes/tests/EdgeMaking.h"

#include <gtest/gtest.h>

namespace {

using edgemaking::curve;
using edgemaking::line;

// Both orders give the same points (the edge stored first leads).
EdgeCrossings crossings(const GPUEdge (&pair)[2])
{
    const EdgeCrossings forward = intersectEdges(pair[0], pair[1]);
    const EdgeCrossings backward = intersectEdges(pair[1], pair[0]);
    EXPECT_EQ(forward.count, backward.count);
    for (int i = 0; i < forward.count && i < backward.count; ++i) {
        EXPECT_EQ(forward.points[i].x, backward.points[i].x);
        EXPECT_EQ(forward.points[i].y, backward.points[i].y);
    }
    return forward;
}

TEST(CurveStepperTest, EightStepsLandOnTheCurveAndEndExactly)
{
    // x = 8000 t, y = 64000 t (1 - t): every vertex is exact in 1/256 units.
    CurveStepper stepper;
    stepper.start(curve(0, 0, 4000, 32000, 8000, 0));
    for (int k = 0; k < 8; ++k) {
        ASSERT_FALSE(stepper.finished());
        EXPECT_EQ(stepper.counter, k);
        const double t = (k + 1) / 8.0;
        EXPECT_EQ(stepper.nextX, int64_t(8000 * t * 256));
        EXPECT_EQ(stepper.nextY, int64_t(64000 * t * (1 - t) * 256));
        stepper.step();
    }
    EXPECT_TRUE(stepper.finished());
    EXPECT_EQ(stepper.currentX, 8000 * 256);
    EXPECT_EQ(stepper.currentY, 0);
}

TEST(EdgeIntersectionTest, StraightPairs)
{
    struct Case {
        const char* name;
        GPUEdge pair[2];
        int count;
    };
    const Case cases[] = {
        { "an X", { line(0, 0, 100, 100), line(0, 100, 100, 0) }, 1 },
        { "shared first end point", { line(0, 0, 100, 100), line(0, 0, 100, 0) }, 0 },
        { "shared second end point", { line(0, 0, 100, 100), line(0, 100, 100, 100) }, 0 },
        { "apart", { line(0, 0, 100, 10), line(0, 20, 100, 30) }, 0 },
        { "y ranges apart", { line(0, 0, 100, 10), line(0, 50, 100, 60) }, 0 },
        { "parallel", { line(0, 0, 100, 100), line(10, 0, 110, 100) }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crossings(c.pair).count, c.count);
    }
    const GPUEdge x[2] = { line(0, 0, 100, 100), line(0, 100, 100, 0) };
    const EdgeCrossings found = crossings(x);
    EXPECT_FLOAT_EQ(found.points[0].x, 50.0f);
    EXPECT_FLOAT_EQ(found.points[0].y, 50.0f);
}

TEST(EdgeIntersectionTest, LineAndCurveCrossAtTheCurvePoints)
{
    // y = 1500 - x against x = 1600 (2t - t^2), y = 1600 t^2.
    const GPUEdge pair[2] = { curve(0, 0, 1600, 0, 1600, 1600), line(0, 1500, 1500, 0) };
    const EdgeCrossings found = crossings(pair);
    ASSERT_EQ(found.count, 1);
    EXPECT_NEAR(found.points[0].x + found.points[0].y, 1500.0f, 3.0f);
    EXPECT_GT(found.points[0].x, 1100.0f);
}

TEST(EdgeIntersectionTest, TwoCrossingsInsideOneSegmentPairGiveOnePoint)
{
    // Over x 3200..3800, B's first segment starts below A, rises above it
    // and falls below it again: the curves cross twice there, inside A's
    // fourth segment, but the two segments cross once.
    const GPUEdge pair[2]
        = { curve(0, 0, 4000, 32000, 8000, 0), curve(3200, 15280, 5600, 21760, 8000, -48560) };
    const EdgeCrossings found = crossings(pair);
    ASSERT_EQ(found.count, 1);
    EXPECT_GT(found.points[0].x, 3200.0f);
    EXPECT_LT(found.points[0].x, 3800.0f);
}

TEST(EdgeIntersectionTest, InterleavedPolylinesStopAtFourPoints)
{
    // The same parabola, lowered by 100 and stepped half a segment apart:
    // the two polylines cross in almost every half segment.
    const GPUEdge pair[2]
        = { curve(0, 0, 4000, 32000, 8000, 0), curve(-500, -4350, 3500, 31650, 7500, 3650) };
    const EdgeCrossings found = crossings(pair);
    EXPECT_EQ(found.count, EdgeCrossings::kMaxPoints);
    for (int i = 1; i < found.count; ++i)
        EXPECT_GT(found.points[i].x, found.points[i - 1].x);
}

TEST(SegmentCrossingTest, ParametersAreSixteenSixteenAlongEachSegment)
{
    int32_t tP = 0, tQ = 0;
    ASSERT_TRUE(segmentCrossing(0, 0, 400, 0, 100, -100, 100, 300, tP, tQ));
    EXPECT_EQ(tP, 16384); // a quarter along P
    EXPECT_EQ(tQ, 16384); // a quarter along Q
    EXPECT_FALSE(segmentCrossing(0, 0, 400, 0, 100, 10, 100, 300, tP, tQ));
    EXPECT_FALSE(segmentCrossing(0, 0, 400, 0, 0, 10, 400, 10, tP, tQ));
}

} // namespace
