// Flattening: adaptive subdivision of one edge, normals of stroked edges,
// and a shape's vertex array (corner vertices, then edges) within 16-bit
// indices.
#include "render/gpu/shapes/CurveFlattening.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/tests/EdgeMaking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using edgemaking::curve;
using edgemaking::line;

std::vector<ShapePoint> flattened(const GPUEdge& edge, float tolerance)
{
    std::vector<ShapePoint> points(kMaxEdgePoints);
    points.resize(flattenEdge(edge, tolerance, points.data()));
    return points;
}

TEST(CurveFlatteningTest, CoarseToleranceGivesTheQuarterPoints)
{
    const std::vector<ShapePoint> points = flattened(curve(0, 0, 800, 1600, 1600, 0), 40000);
    ASSERT_EQ(points.size(), 4u);
    const float expected[4][2] = { { 0, 0 }, { 400, 600 }, { 1200, 600 }, { 1600, 0 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].x, expected[i][0]);
        EXPECT_EQ(points[i].y, expected[i][1]);
    }
}

TEST(CurveFlatteningTest, FineToleranceStepsEvenlyExceptAcrossTheApex)
{
    const std::vector<ShapePoint> points = flattened(curve(0, 0, 800, 1600, 1600, 0), 100);
    ASSERT_EQ(points.size(), 32u);
    for (size_t i = 1; i < points.size(); ++i) {
        const float step = points[i].x - points[i - 1].x;
        if (points[i - 1].x == 750)
            EXPECT_EQ(points[i].x, 850); // the curve's own midpoint is skipped
        else
            EXPECT_EQ(step, 50) << "after x " << points[i - 1].x;
    }
}

TEST(CurveFlatteningTest, StraightEdgesGiveTheirEndsAtAnyTolerance)
{
    const float tolerances[] = { 0.0f, 1.0f, 1e9f, -5.0f, std::numeric_limits<float>::quiet_NaN() };
    for (float t : tolerances) {
        SCOPED_TRACE(t);
        const std::vector<ShapePoint> points = flattened(line(-10, 20, 300, -40), t);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0].x, -10);
        EXPECT_EQ(points[1].y, -40);
    }
}

TEST(CurveFlatteningTest, CurvesThatNeverGetFlatStopAtTheDepth)
{
    const GPUEdge huge = curve(0, 0, 1 << 29, 1 << 30, 1 << 30, 0);
    EXPECT_EQ(flattened(huge, 1.0f).size(), kMaxEdgePoints);
    EXPECT_EQ(flattened(curve(0, 0, 800, 1600, 1600, 0), 0.0f).size(), kMaxEdgePoints);
    EXPECT_EQ(flattened(curve(0, 0, 800, 1600, 1600, 0), std::numeric_limits<float>::quiet_NaN()).size(),
        kMaxEdgePoints);
}

TEST(CurveFlatteningTest, CurveNormalsFollowTheControlAtTheEnds)
{
    std::vector<ShapePoint> points(kMaxEdgePoints), normals(kMaxEdgePoints);
    const uint32_t k
        = flattenEdgeWithNormals(curve(0, 0, 800, 1600, 1600, 0), 40000, points.data(), normals.data());
    ASSERT_EQ(k, 4u);
    EXPECT_EQ(normals[0].x, -1600); // (y0 - cy, cx - x0)
    EXPECT_EQ(normals[0].y, 800);
    EXPECT_EQ(normals[3].x, 1600); // (cy - y1, x1 - cx)
    EXPECT_EQ(normals[3].y, 800);
    // Inner point (400, 600) of the half (0,0)-(400,800)-(800,800): R - L
    // = (600, 800) - (200, 400).
    EXPECT_EQ(normals[1].x, -400);
    EXPECT_EQ(normals[1].y, 400);
}

std::unique_ptr<GPUShape> strokedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    GPUShapeBuilder builder;
    builder.begin(0, 1);
    builder.setLineStyle(1);
    builder.moveTo(x0, y0);
    builder.lineTo(x1, y1);
    return builder.end();
}

TEST(ShapeVerticesTest, StrokedStraightEdgeGivesBothSides)
{
    auto shape = strokedLine(10, 20, 110, 70);
    ASSERT_TRUE(shape->flatten(1.0f));
    ASSERT_EQ(shape->points().count(), 4u);
    ASSERT_EQ(shape->normals().count(), 4u);
    const GPUEdge& edge = shape->edges()[0];
    EXPECT_EQ(edge.firstPoint, 0u);
    EXPECT_EQ(edge.pointCount, 2u);
    const float points[4][2] = { { 10, 20 }, { 110, 70 }, { 10, 20 }, { 110, 70 } };
    const float normals[4][2] = { { -50, 100 }, { -50, 100 }, { 50, -100 }, { 50, -100 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shape->points()[i].x, points[i][0]);
        EXPECT_EQ(shape->points()[i].y, points[i][1]);
        EXPECT_EQ(shape->normals()[i].x, normals[i][0]);
        EXPECT_EQ(shape->normals()[i].y, normals[i][1]);
    }
}

TEST(ShapeVerticesTest, CornerVerticesOfTrapezoidChainsComeFirst)
{
    GPUShapeBuilder builder;
    builder.begin(1, 0);
    builder.setFill0(1, false);
    builder.moveTo(0, 0);
    builder.lineTo(200, 0);
    builder.moveTo(0, 100);
    builder.lineTo(200, 200);
    auto shape = builder.end();
    GeometryArray<FillTrapezoid>& trapezoids = shape->fillTessellators()[0]->trapezoids();
    // A chain of two slabs, then a chain of one (edge 0 above, edge 1 below).
    constexpr uint16_t none = FillTrapezoid::kNone;
    trapezoids.push(FillTrapezoid { 0, 0, 100, 0, 100, 150, 0, 100, none, 1, 1, 0, 0 });
    trapezoids.push(FillTrapezoid { 100, 0, 150, 0, 150, 175, 100, 150, 0, none, 1, 0, 0 });
    trapezoids.push(FillTrapezoid { 150, 0, 200, 0, 200, 200, 150, 175, none, none, 1, 0, 0 });
    ASSERT_TRUE(shape->flatten(1.0f));
    EXPECT_EQ(trapezoids[0].firstVertex, 0);
    EXPECT_EQ(trapezoids[1].firstVertex, 2);
    EXPECT_EQ(trapezoids[2].firstVertex, 4);
    const float corners[8][2] = { { 0, 100 }, { 0, 0 }, { 150, 175 }, { 150, 0 }, { 150, 175 }, { 150, 0 },
        { 200, 200 }, { 200, 0 } };
    ASSERT_EQ(shape->points().count(), 8u + 4);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(shape->points()[i].x, corners[i][0]) << i;
        EXPECT_EQ(shape->points()[i].y, corners[i][1]) << i;
    }
    EXPECT_EQ(shape->edges()[0].firstPoint, 8u);
    EXPECT_EQ(shape->edges()[1].firstPoint, 10u);
    EXPECT_TRUE(shape->normals().isEmpty()); // no line styles
}

// n straight edges (two vertices each), then optionally one curve that
// never gets flat (256 vertices).
std::unique_ptr<GPUShape> zigzag(int32_t lines, bool thenCurve)
{
    GPUShapeBuilder builder;
    builder.begin(1, 0);
    builder.setFill0(1, false);
    builder.moveTo(0, 0);
    for (int32_t i = 1; i <= lines; ++i)
        builder.lineTo(i, (i % 2) * 7);
    if (thenCurve)
        builder.curveTo(lines + 1000000, 1 << 28, lines + 2000000, 0);
    return builder.end();
}

TEST(ShapeVerticesTest, VerticesStayWithinSixteenBitIndices)
{
    // 32767 lines: 65534 vertices, the most the checks before each edge let
    // through from two-point edges.
    auto fits = zigzag(32767, false);
    ASSERT_TRUE(fits->flatten(1.0f));
    EXPECT_EQ(fits->points().count(), 65534u);
    // A last curve passes the check before it and would carry the count to
    // 65790: the shape fails instead of wrapping its indices.
    auto over = zigzag(32767, true);
    EXPECT_FALSE(over->flatten(0.0f));
    // Many curves fail at the check before an edge.
    GPUShapeBuilder builder;
    builder.begin(1, 0);
    builder.setFill0(1, false);
    builder.moveTo(0, 0);
    for (int32_t i = 1; i <= 300; ++i)
        builder.curveTo(i * 1000 - 500, (i % 2) ? 100000 : -100000, i * 1000, 0);
    auto curves = builder.end();
    EXPECT_FALSE(curves->flatten(0.0f));
    // A shape without edges flattens to nothing and succeeds.
    builder.begin(0, 0);
    EXPECT_TRUE(builder.end()->flatten(1.0f));
}

} // namespace
