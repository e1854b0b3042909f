// The fill sweep: trapezoids of simple, overlapping and self-crossing
// outlines under both rules, the order of events at one point, slabs, the
// links of chains, and the limits a fill may not pass.
#include "render/gpu/shapes/SweepEvent.h"
#include "render/gpu/shapes/tests/EdgeMaking.h"
#include "render/gpu/shapes/tests/FillMaking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using namespace fillmaking;

GeometryArray<FillTrapezoid>& trapezoidsOf(GPUShape& shape)
{
    return shape.fillTessellators()[0]->trapezoids();
}

TEST(FillSweepTest, ASquareGivesOneTrapezoidWhateverItsDirectionAndRule)
{
    for (const bool clockwise : { true, false }) {
        for (const bool evenOdd : { true, false }) {
            SCOPED_TRACE(std::string(clockwise ? "clockwise" : "counter-clockwise")
                + (evenOdd ? " even-odd" : " nonzero"));
            auto shape = fillShape({ rectangle(0, 0, 100, 100, clockwise) }, evenOdd);
            GeometryArray<FillTrapezoid>& t = trapezoidsOf(*shape);
            ASSERT_EQ(t.count(), 1u);
            EXPECT_EQ(t[0].xLeftA, 0);
            EXPECT_EQ(t[0].yLeftA, 0);
            EXPECT_EQ(t[0].xRightA, 100);
            EXPECT_EQ(t[0].yRightA, 0);
            EXPECT_EQ(t[0].xRightB, 100);
            EXPECT_EQ(t[0].yRightB, 100);
            EXPECT_EQ(t[0].xLeftB, 0);
            EXPECT_EQ(t[0].yLeftB, 100);
            EXPECT_EQ(t[0].prev, FillTrapezoid::kNone);
            EXPECT_EQ(t[0].next, FillTrapezoid::kNone);
            // The upper side is the edge along y = 0.
            EXPECT_EQ(shape->edges()[t[0].edgeA].y0, 0);
            EXPECT_EQ(shape->edges()[t[0].edgeA].y1, 0);
            EXPECT_EQ(shape->edges()[t[0].edgeB].y0, 100);
            // The sweep is done with the edge list.
            EXPECT_EQ(shape->fillTessellators()[0]->edgeIndices().capacity(), 0u);
        }
    }
}

TEST(FillSweepTest, OverlapOfTwoSquaresFollowsTheRule)
{
    struct Case {
        bool evenOdd;
        bool sameOrientation;
        bool overlapFilled;
    };
    const Case cases[] = {
        { true, true, false },
        { true, false, false },
        { false, true, true },
        { false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "evenOdd " << c.evenOdd << " same " << c.sameOrientation);
        auto shape = fillShape(
            { rectangle(0, 0, 200, 200, true), rectangle(100, 100, 300, 300, c.sameOrientation) }, c.evenOdd);
        const GeometryArray<FillTrapezoid>& t = trapezoidsOf(*shape);
        EXPECT_EQ(coverCount(t, 150.5, 150.5), c.overlapFilled ? 1 : 0);
        EXPECT_EQ(coverCount(t, 50.5, 50.5), 1);
        EXPECT_EQ(coverCount(t, 250.5, 250.5), 1);
        EXPECT_EQ(coverCount(t, 150.5, 50.5), 1);
        EXPECT_EQ(coverCount(t, 250.5, 50.5), 0);
        EXPECT_EQ(coverCount(t, 50.5, 250.5), 0);
    }
}

TEST(FillSweepTest, AFigureEightIsCutAtItsCrossing)
{
    // Two triangles meeting at (100, 100), where no edge ends: only a
    // crossing event can put a slab boundary there.
    for (const bool evenOdd : { true, false }) {
        auto shape = fillShape({ { { 0, 0 }, { 200, 200 }, { 200, 0 }, { 0, 200 } } }, evenOdd);
        const GeometryArray<FillTrapezoid>& t = trapezoidsOf(*shape);
        int endingThere = 0, startingThere = 0;
        for (const FillTrapezoid& z : t) {
            endingThere += z.xRightA == 100;
            startingThere += z.xLeftA == 100;
        }
        EXPECT_GE(endingThere, 1);
        EXPECT_GE(startingThere, 1);
        EXPECT_EQ(coverCount(t, 50.5, 100.5), 1);
        EXPECT_EQ(coverCount(t, 150.5, 100.5), 1);
        EXPECT_EQ(coverCount(t, 100.5, 40.5), 0);
        EXPECT_EQ(coverCount(t, 100.5, 160.5), 0);
        // The two sides are separate chains: nothing links across the
        // crossing, where the edges swap places.
        for (const FillTrapezoid& z : t) {
            if (z.xRightA == 100) {
                EXPECT_EQ(z.next, FillTrapezoid::kNone);
            }
        }
    }
}

SweepEvent event(float x, int32_t y, int32_t kind, int32_t dx, int32_t dy, const GPUEdge* edge = nullptr)
{
    return SweepEvent { x, y, dx, dy, kind, edge, nullptr };
}

TEST(FillSweepTest, EventOrder)
{
    const GPUEdge straight = edgemaking::line(0, 0, 100, 100);
    const GPUEdge bendingUp = edgemaking::curve(0, 0, 60, 40, 100, 100); // y0 - 2 cy + y1 = 20
    const GPUEdge bendingDown = edgemaking::curve(0, 0, 40, 60, 100, 100); // -20
    struct Case {
        const char* what;
        SweepEvent first, second;
    };
    const Case cases[] = {
        { "smaller x", event(1, 50, 3, 1, 0), event(2, 0, 1, 1, 0) },
        { "smaller y at one x", event(1, 0, 3, 1, 0), event(1, 5, 1, 1, 0) },
        { "end before crossing", event(1, 0, 1, 1, 0), event(1, 0, 2, 0, -1) },
        { "crossing before start", event(1, 0, 2, 0, -1), event(1, 0, 3, 1, 0) },
        { "end before start", event(1, 0, 1, 5, 5), event(1, 0, 3, 5, -5) },
        { "upward direction first", event(0, 0, 3, 10, -10), event(0, 0, 3, 10, 10) },
        { "direction flipped into dx >= 0", event(0, 0, 1, -10, 10), event(0, 0, 1, -10, -10) },
        { "vertical up before vertical down", event(0, 0, 3, 0, -5), event(0, 0, 3, 0, 5) },
        { "flat before straight down", event(0, 0, 3, 5, 0), event(0, 0, 3, 0, 5) },
        { "same direction: smaller bend first", event(0, 0, 3, 1, 1, &bendingDown),
            event(0, 0, 3, 1, 1, &straight) },
        { "same direction: line before upward bend", event(0, 0, 3, 1, 1, &straight),
            event(0, 0, 3, 1, 1, &bendingUp) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(sweepEventBefore(c.first, c.second));
        EXPECT_FALSE(sweepEventBefore(c.second, c.first));
    }
    // Equal in every test: neither comes first.
    EXPECT_FALSE(sweepEventBefore(event(0, 0, 3, 2, 2, &straight), event(0, 0, 3, 1, 1, &straight)));
}

TEST(FillSweepTest, EdgesLeavingOnePointAreOrderedByDirectionThenCurvature)
{
    // A wedge from (0, 100): its upper and lower edges start at one point,
    // and the sweep must insert the upper first, or the one trapezoid
    // would have its sides swapped.
    for (const bool upperFirst : { true, false }) {
        fillmaking::Outline wedge = upperFirst ? fillmaking::Outline { { 0, 100 }, { 200, 0 }, { 200, 200 } }
                                               : fillmaking::Outline { { 0, 100 }, { 200, 200 }, { 200, 0 } };
        auto shape = fillShape({ wedge }, false);
        const GeometryArray<FillTrapezoid>& t = trapezoidsOf(*shape);
        ASSERT_EQ(t.count(), 1u);
        EXPECT_EQ(t[0].yRightA, 0);
        EXPECT_EQ(t[0].yRightB, 200);
    }
    auto bent = fillShape({ { { 0, 0 }, { 1000, 0, true }, { 1000, 1000 }, { 0, 1000, true } } }, false);
    const GeometryArray<FillTrapezoid>& b = trapezoidsOf(*bent);
    // (0,0) to (1000,1000) both ways: bulging up (control (1000,0)) and
    // down (control (0,1000)); both start at (0, 0) with directions that
    // differ; the one slab has the upper bulge as A.
    ASSERT_EQ(b.count(), 1u);
    EXPECT_EQ(bent->edges()[b[0].edgeA].cy, 0);
    EXPECT_EQ(bent->edges()[b[0].edgeB].cy, 1000);

    // A line and a curve leaving (0, 0) in the same direction (the curve's
    // start direction is (50, 50)): the curve runs above the line, and the
    // trapezoid must say so however the tie at the start is broken.
    auto tangent = fillShape({ { { 0, 0 }, { 400, 400, true }, { 1000, 850 }, { 1000, 1000 } } }, false);
    const GeometryArray<FillTrapezoid>& g = trapezoidsOf(*tangent);
    ASSERT_EQ(g.count(), 1u);
    EXPECT_EQ(tangent->edges()[g[0].edgeA].cy, 400);
    EXPECT_TRUE(tangent->edges()[g[0].edgeB].straight());
    EXPECT_EQ(g[0].yRightA, 850);
    EXPECT_EQ(g[0].yRightB, 1000);
}

TEST(FillSweepTest, SlabsComeOnlyFromDistinctIntegerX)
{
    // The left side is two vertical edges: no slab at x = 0 of its own.
    auto notched = fillShape({ { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 }, { 0, 50 } } }, false);
    ASSERT_EQ(trapezoidsOf(*notched).count(), 1u);
    // A diamond: four events at x = 100 (two ends, two starts) make one
    // slab boundary, so two trapezoids, linked into one chain.
    auto diamond = fillShape({ { { 0, 50 }, { 100, 0 }, { 200, 50 }, { 100, 100 } } }, true);
    const GeometryArray<FillTrapezoid>& d = trapezoidsOf(*diamond);
    ASSERT_EQ(d.count(), 2u);
    EXPECT_EQ(d[0].xRightA, 100);
    EXPECT_EQ(d[1].xLeftA, 100);
    EXPECT_EQ(d[0].next, 1);
    EXPECT_EQ(d[1].prev, 0);
    // The continuing edges start where the previous ones end.
    const GPUEdge& before = diamond->edges()[d[0].edgeA];
    const GPUEdge& after = diamond->edges()[d[1].edgeA];
    EXPECT_EQ(after.x0, before.x1);
    EXPECT_EQ(after.y0, before.y1);
}

TEST(FillSweepTest, AFillOfMoreThanSixteenBitTrapezoidsDrawsNothing)
{
    // Stacked bars with staggered ends: slab k holds about k bars, so n
    // bars make about n^2 trapezoids.
    struct Case {
        int32_t bars;
        bool fits;
    };
    for (const Case c : { Case { 200, true }, Case { 300, false } }) {
        std::vector<Outline> bars;
        for (int32_t i = 0; i < c.bars; ++i)
            bars.push_back(rectangle(i, 3 * i, 20000 - i, 3 * i + 2, true));
        auto shape = fillShape(bars, true);
        const GeometryArray<FillTrapezoid>& t = trapezoidsOf(*shape);
        if (c.fits) {
            EXPECT_GT(t.count(), 30000u);
            EXPECT_LE(t.count(), 65535u);
        } else {
            EXPECT_EQ(t.count(), 0u);
        }
    }
}

TEST(FillSweepTest, ManyCrossingsGrowTheEventHeap)
{
    // A star polygon {101/50}: every edge crosses nearly every other, far
    // more crossing events than 8 per edge.
    Outline star;
    constexpr int n = 101;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * double((i * 50) % n) / n;
        star.push_back({ int32_t(std::lround(5000 + 4000 * std::cos(a))),
            int32_t(std::lround(5000 + 4000 * std::sin(a))) });
    }
    for (const bool evenOdd : { true, false }) {
        auto shape = fillShape({ star }, evenOdd);
        const GeometryArray<FillTrapezoid>& t = trapezoidsOf(*shape);
        ASSERT_GT(t.count(), 8u * n);
        // The centre is covered under nonzero (winding 50) and not under
        // even-odd (50 is even); a point outside is never covered.
        EXPECT_EQ(coverCount(t, 5000.5, 5000.5), evenOdd ? 0 : 1);
        EXPECT_EQ(coverCount(t, 100.5, 100.5), 0);
    }
}

TEST(FillSweepTest, AFillWithoutEdgesSweepsToNothing)
{
    GPUShape shape;
    GPUFillTessellator fill(&shape, 1, false);
    EXPECT_FALSE(fill.sweep());
    EXPECT_TRUE(fill.trapezoids().isEmpty());
    // An index past the shape's edges is skipped, not read.
    fill.addEdge(7);
    EXPECT_FALSE(fill.sweep());
}

} // namespace
