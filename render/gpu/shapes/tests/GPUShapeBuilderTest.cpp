// The shape builder: pending segments and joins, cap marks of open and
// closed subpaths, monotone splitting, fill and line filing, the fill-only
// mode, and what a finished shape holds.
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/tests/EdgeMaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t kCaps = GPUEdge::kOpenStart | GPUEdge::kOpenEnd;

using edgemaking::monotone;

std::vector<uint16_t> capsOf(GPUShape& shape)
{
    std::vector<uint16_t> caps;
    for (const GPUEdge& e : shape.edges())
        caps.push_back(uint16_t(e.flags & kCaps));
    return caps;
}

// Path-order start and end of a stored edge.
struct Ends {
    int32_t sx, sy, ex, ey;
};

Ends pathEnds(const GPUEdge& e)
{
    if (e.flags & GPUEdge::kReversed)
        return Ends { e.x1, e.y1, e.x0, e.y0 };
    return Ends { e.x0, e.y0, e.x1, e.y1 };
}

class GPUShapeBuilderTest : public testing::Test {
protected:
    GPUShapeBuilder builder;

    std::unique_ptr<GPUShape> strokedPath(const std::vector<std::pair<int32_t, int32_t>>& points)
    {
        builder.begin(1, 1);
        builder.setLineStyle(1);
        builder.moveTo(points[0].first, points[0].second);
        for (size_t i = 1; i < points.size(); ++i)
            builder.lineTo(points[i].first, points[i].second);
        return builder.end();
    }
};

TEST_F(GPUShapeBuilderTest, LineToTheCurrentPointAddsNothing)
{
    auto shape = strokedPath({ { 0, 0 }, { 0, 0 }, { 100, 0 }, { 100, 0 }, { 100, 100 } });
    ASSERT_EQ(shape->edges().count(), 2u);
    GPUStrokeBuilder* stroke = shape->strokeBuilders().at(1);
    ASSERT_NE(stroke, nullptr);
    // One join, between the two real segments.
    EXPECT_EQ(stroke->joins().count(), 6u);
    const int32_t expected[] = { 0, 0, 100, 0, 100, 100 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stroke->joins()[i], expected[i]);
}

TEST_F(GPUShapeBuilderTest, ClosedStrokedSubpathHasNoCapsAndJoinsLastToFirst)
{
    auto shape = strokedPath({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 }, { 0, 0 } });
    EXPECT_EQ(capsOf(*shape), (std::vector<uint16_t> { 0, 0, 0, 0 }));
    GPUStrokeBuilder* stroke = shape->strokeBuilders().at(1);
    ASSERT_EQ(stroke->joins().count(), 4u * 6);
    const int32_t closing[] = { 0, 100, 0, 0, 100, 0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stroke->joins()[18 + i], closing[i]);
    for (const GPUEdge& e : shape->edges())
        EXPECT_TRUE(e.flags & GPUEdge::kStroked);
}

TEST_F(GPUShapeBuilderTest, OpenSubpathsMarkTheirFirstAndLastEdges)
{
    auto three = strokedPath({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 200, 100 } });
    EXPECT_EQ(capsOf(*three), (std::vector<uint16_t> { GPUEdge::kOpenStart, 0, GPUEdge::kOpenEnd }));
    auto single = strokedPath({ { 0, 0 }, { 100, 50 } });
    EXPECT_EQ(capsOf(*single), (std::vector<uint16_t> { kCaps }));
    // Drawn right to left: the cap marks still follow path order.
    auto backwards = strokedPath({ { 200, 0 }, { 100, 0 }, { 0, 0 } });
    ASSERT_EQ(backwards->edges().count(), 2u);
    const GPUEdge& first = backwards->edges()[0];
    EXPECT_EQ(first.flags & kCaps, GPUEdge::kOpenStart);
    EXPECT_EQ(pathEnds(first).sx, 200);
}

TEST_F(GPUShapeBuilderTest, ClosedSingleCurveKeepsTheCapsOfEarlierSubpaths)
{
    builder.begin(0, 1);
    builder.setLineStyle(1);
    builder.moveTo(0, 0);
    builder.lineTo(100, 0);
    // A loop of one curve back to its start: closed, so no caps of its own.
    builder.moveTo(200, 0);
    builder.curveTo(300, 300, 200, 0);
    auto shape = builder.end();
    ASSERT_GE(shape->edges().count(), 2u);
    EXPECT_EQ(shape->edges()[0].flags & kCaps, kCaps);
    for (uint64_t i = 1; i < shape->edges().count(); ++i)
        EXPECT_EQ(shape->edges()[i].flags & kCaps, 0);
}

TEST_F(GPUShapeBuilderTest, CurvesAreCutAtTheirInnerExtrema)
{
    struct Case {
        const char* name;
        int32_t cx, cy, ax, ay;
        uint64_t edges;
    };
    const Case cases[] = {
        { "monotone", 800, 0, 1600, 1600, 1 },
        { "x extremum", 800, 800, 0, 1600, 2 },
        { "y extremum", 800, 1600, 1600, 0, 2 },
        { "x and y extrema", 1600, 1600, 800, -800, 3 },
        { "control on the start is a line", 0, 0, 500, 700, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builder.begin(1, 1);
        builder.setFill0(1, false);
        builder.setLineStyle(1);
        builder.moveTo(0, 0);
        builder.curveTo(c.cx, c.cy, c.ax, c.ay);
        auto shape = builder.end();
        GeometryArray<GPUEdge>& edges = shape->edges();
        ASSERT_EQ(edges.count(), c.edges);
        // The parts are monotone and chain up in path order from start to
        // anchor; only the first has the start cap, only the last the end's.
        int32_t x = 0, y = 0;
        for (uint64_t i = 0; i < edges.count(); ++i) {
            EXPECT_TRUE(monotone(edges[i])) << "part " << i;
            const Ends ends = pathEnds(edges[i]);
            EXPECT_EQ(ends.sx, x);
            EXPECT_EQ(ends.sy, y);
            x = ends.ex, y = ends.ey;
            EXPECT_EQ(bool(edges[i].flags & GPUEdge::kOpenStart), i == 0);
            EXPECT_EQ(bool(edges[i].flags & GPUEdge::kOpenEnd), i + 1 == edges.count());
        }
        EXPECT_EQ(x, c.ax);
        EXPECT_EQ(y, c.ay);
    }
}

TEST_F(GPUShapeBuilderTest, FillOnlyFoldsFillsIntoOneAndIgnoresLines)
{
    builder.setFillOnly(true);
    builder.setFillRuleOverride(true, true);
    builder.begin(8, 4);
    builder.setFill0(7, false);
    builder.setLineStyle(3);
    builder.moveTo(0, 0);
    builder.lineTo(100, 100);
    auto shape = builder.end();
    builder.setFillOnly(false);
    builder.setFillRuleOverride(false, false);
    ASSERT_EQ(shape->fillTessellators().count(), 1u);
    GPUFillTessellator* fill = shape->fillTessellators()[0];
    EXPECT_EQ(fill->fillIndex(), 1);
    EXPECT_TRUE(fill->evenOdd());
    for (GPUStrokeBuilder* stroke : shape->strokeBuilders())
        EXPECT_EQ(stroke, nullptr);
    EXPECT_FALSE(shape->edges()[0].flags & GPUEdge::kStroked);
}

TEST_F(GPUShapeBuilderTest, EdgesAreFiledUnderTheFillsOnTheirSides)
{
    builder.begin(2, 1);
    builder.setLineStyle(1);
    builder.setFill0(1, false);
    builder.setFill1(1, false); // one fill on both sides: bounds nothing
    builder.moveTo(0, 0);
    builder.lineTo(100, 0);
    builder.setFill1(2, true); // now fill 1 on one side, fill 2 on the other
    builder.lineTo(100, 100);
    builder.setFill1(1, true); // back to fill 1: its first rule stays
    // The edge lists are read before end: the sweep frees them.
    PointerTable<GPUFillTessellator>& fills = builder.shape()->fillTessellators();
    ASSERT_EQ(fills.count(), 2u);
    EXPECT_EQ(fills[0]->fillIndex(), 1);
    EXPECT_FALSE(fills[0]->evenOdd());
    ASSERT_EQ(fills[0]->edgeIndices().count(), 1u);
    EXPECT_EQ(fills[0]->edgeIndices()[0], 1);
    ASSERT_EQ(fills[1]->edgeIndices().count(), 1u);
    EXPECT_EQ(fills[1]->edgeIndices()[0], 1);
    auto shape = builder.end();
    ASSERT_EQ(shape->edges().count(), 2u);
    for (const GPUEdge& e : shape->edges())
        EXPECT_TRUE(e.flags & GPUEdge::kStroked);
    EXPECT_EQ(shape->fillTessellators()[0]->edgeIndices().count(), 0u);
}

TEST_F(GPUShapeBuilderTest, FinishedShapesAreShrunkToFit)
{
    builder.begin(1, 2);
    builder.setFill0(1, false);
    builder.setLineStyle(2);
    builder.moveTo(0, 0);
    for (int32_t i = 1; i <= 17; ++i)
        builder.lineTo(i * 10, (i % 2) * 10);
    auto shape = builder.end();
    ASSERT_EQ(shape->edges().count(), 17u);
    EXPECT_EQ(shape->edges().capacity(), 17u);
    GPUFillTessellator* fill = shape->fillTessellators()[0];
    // The sweep freed the edge list and left trapezoids, shrunk to fit.
    EXPECT_EQ(fill->edgeIndices().capacity(), 0u);
    EXPECT_EQ(fill->trapezoids().capacity(), fill->trapezoids().count());
    EXPECT_EQ(shape->fillTessellators().capacity(), 1u);
    GPUStrokeBuilder* stroke = shape->strokeBuilders().at(2);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->joins().capacity(), 16u * 6);
    EXPECT_EQ(shape->getLineSlotCount(), 3u);
    EXPECT_EQ(shape->getFillSlotCount(), 2u);
    // 216 + 32 x 17 edges + 8 x (1 tessellator slot + 3 stroke slots)
    // + the tessellator (1000 + 48 x trapezoids) + the stroke (112 + 4 x 96
    // + 2 x 17).
    const uint64_t trapezoids = fill->trapezoids().capacity();
    EXPECT_EQ(shape->memorySize(), 216u + 544 + 32 + 1000 + 48 * trapezoids + 112 + 384 + 34);
}

TEST_F(GPUShapeBuilderTest, StrayCallsAndBadIndicesAreHarmless)
{
    // Outside begin/end nothing happens and end has nothing to give.
    builder.moveTo(5, 5);
    builder.lineTo(10, 10);
    builder.setLineStyle(2);
    EXPECT_EQ(builder.end(), nullptr);

    // A second begin drops the unfinished shape.
    builder.begin(1, 1);
    builder.setLineStyle(1);
    builder.moveTo(0, 0);
    builder.lineTo(10, 0);
    builder.begin(0, 0);
    builder.setLineStyle(-3); // names no style
    builder.moveTo(0, 0);
    builder.lineTo(0, 10);
    auto shape = builder.end();
    ASSERT_EQ(shape->edges().count(), 1u);
    EXPECT_EQ(shape->edges()[0].x1, 0);
    EXPECT_FALSE(shape->edges()[0].flags & GPUEdge::kStroked);
    EXPECT_TRUE(shape->isEmpty() == false);
}

class CountedFill final : public GPUFillStyle {
public:
    explicit CountedFill(int& deleted)
        : GPUFillStyle(kSolid)
        , m_deleted(deleted)
    {
    }
    ~CountedFill() override { ++m_deleted; }

private:
    int& m_deleted;
};

TEST_F(GPUShapeBuilderTest, ShapesOwnTheirStyleObjects)
{
    int deleted = 0;
    builder.begin(2, 0);
    auto shape = builder.end();
    EXPECT_TRUE(shape->setFillObject(1, std::make_unique<CountedFill>(deleted)));
    EXPECT_TRUE(shape->setFillObject(1, std::make_unique<CountedFill>(deleted))); // replaces
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(shape->setFillObject(3, std::make_unique<CountedFill>(deleted))); // appends
    EXPECT_FALSE(shape->setFillObject(9, std::make_unique<CountedFill>(deleted))); // refused
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(shape->getFillSlotCount(), 4u);
    shape.reset();
    EXPECT_EQ(deleted, 4);
}

} // namespace
