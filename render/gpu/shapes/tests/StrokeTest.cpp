// Strokes: body triangles and hairlines over the flattened vertices, round
// caps and joins built once, square caps and miter tips per draw, and the
// 16-bit vertex limit.
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/GPUStyles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// The tests turn integer polylines into a flattened shape, run its stroke builder with a style,
// and compare the geometry with counts and positions worked out by hand. Two kinds of output are
// checked: buildIndices appends join and cap vertices to the shape's own points and normals, while
// addDrawTimeGeometry fills a separate StrokeDrawGeometry. Flattening has to come first, because
// stroking works on the flattened vertices. A test that measures growth must therefore read the
// shape's point count after flattening and before buildIndices.
class TestLine : public GPULineStyle {
public:
    TestLine(float width, int join, int startCap, int endCap, float miterLimit = 4.0f)
    {
        // The fields are inherited, so they are assigned in the body; a derived class cannot name
        // them in its initializer list.
        m_width = width;
        m_join = join;
        m_startCap = startCap;
        m_endCap = endCap;
        m_miterLimit = miterLimit;
    }
};

using Path = std::vector<std::pair<int32_t, int32_t>>;

// Polylines with line style 1, each its own subpath, flattened.
std::unique_ptr<GPUShape> strokedShape(const std::vector<Path>& paths, float tolerance = 1.0f)
{
    GPUShapeBuilder builder;
    builder.begin(0, 1);
    // This index has to match the key that strokeOf looks up.
    builder.setLineStyle(1);
    for (const Path& path : paths) {
        // The first point is read unchecked, so a path needs at least one. A figure is closed by
        // repeating its first point at the end.
        builder.moveTo(path[0].first, path[0].second);
        for (size_t i = 1; i < path.size(); ++i)
            builder.lineTo(path[i].first, path[i].second);
    }
    auto shape = builder.end();
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_TRUE(shape->flatten(tolerance));
    return shape;
}

// The builder is reached through the shape, so the shape must stay alive while the reference is in
// use.
GPUStrokeBuilder& strokeOf(GPUShape& shape)
{
    return *shape.strokeBuilders().at(1);
}

constexpr StrokeMatrix kIdentity { 1, 0, 0, 1 };

// The fan depth of a round cap: quarterings of h until h^2 <= t.
int depthFor(float h, float t)
{
    // For h = 50 and t = 1, h goes 50, 12.5, 3.125, 0.78; the squares 2500, 156.25 and 9.77 exceed
    // 1 and 0.61 does not, so d is 3. An infinite h would never shrink, so h must be finite.
    int d = 0;
    for (; h * h > t; h *= 0.25f)
        ++d;
    return d;
}

// A failed ASSERT leaves only this helper: the first bad index is reported once and the calling
// test carries on.
void expectIndicesBelow(const GeometryArray<uint16_t>& indices, uint64_t count)
{
    for (uint16_t i : indices)
        ASSERT_LT(i, count);
}

TEST(StrokeTest, AClosedMiteredRectangleGetsBevelsThenMiterTips)
{
    auto shape = strokedShape({ { { 0, 0 }, { 1000, 0 }, { 1000, 500 }, { 0, 500 }, { 0, 0 } } });
    GPUStrokeBuilder& stroke = strokeOf(*shape);
    ASSERT_EQ(stroke.joins().count(), 4u * GPUStrokeBuilder::kJoinValues);
    const uint64_t bodyVertices = shape->points().count();
    ASSERT_EQ(bodyVertices, 16u); // four edges, two points on each side

    const TestLine miter(
        100, GPULineStyle::kMiterJoin, GPULineStyle::kRoundCap, GPULineStyle::kRoundCap, 4.0f);
    // The flags after the style are rebuild and hairline. One build serves both miter limits
    // below, since the limit is applied at draw time.
    ASSERT_TRUE(stroke.buildIndices(miter, true, false, 1.0f));
    // Two body triangles per edge, one bevel triangle per join; closed, so
    // no caps; miter joins have no round part.
    EXPECT_EQ(stroke.triangleIndices().count(), 3u * (8 + 4));
    // A bevel adds three vertices: the corner itself, whose normal is zero, and two with outward
    // normals. The loop below counts the zero ones to find one centre per join.
    EXPECT_EQ(shape->points().count(), bodyVertices + 4 * 3);
    EXPECT_EQ(shape->normals().count(), shape->points().count());
    int centres = 0;
    for (uint64_t i = bodyVertices; i < shape->normals().count(); ++i)
        centres += shape->normals()[i].x == 0 && shape->normals()[i].y == 0;
    EXPECT_EQ(centres, 4);
    expectIndicesBelow(stroke.triangleIndices(), shape->points().count());

    // At draw time, 1:1: each right-angle tip reaches hp * sqrt(2) out, at
    // (corner + 50 outward on both axes).
    StrokeDrawGeometry tips;
    // With half width 50 and limit 4, a tip may reach 200; a right angle needs only about 70.7, so
    // no tip is cut and one triangle per corner is enough.
    ASSERT_TRUE(stroke.addDrawTimeGeometry(miter, kIdentity, kIdentity, tips, 1.0f));
    ASSERT_EQ(tips.points.count(), 4u * 3);
    EXPECT_EQ(tips.indices.count(), 4u * 3);
    const std::pair<float, float> expected[] = { { 1050, -50 }, { 1050, 550 }, { -50, 550 }, { -50, -50 } };
    for (const auto& [x, y] : expected) {
        // Any vertex may match, so the test does not depend on the order of corners or of vertices
        // within a tip.
        bool found = false;
        for (const ShapePoint& p : tips.points)
            found = found || (std::fabs(p.x - x) < 0.01f && std::fabs(p.y - y) < 0.01f);
        EXPECT_TRUE(found) << x << ", " << y;
    }

    // A limit below sqrt(2) cuts every tip: two points each, at hp * limit
    // along the corner's diagonal.
    const TestLine cut(100, GPULineStyle::kMiterJoin, GPULineStyle::kRoundCap, GPULineStyle::kRoundCap, 1.2f);
    StrokeDrawGeometry cutTips;
    ASSERT_TRUE(stroke.addDrawTimeGeometry(cut, kIdentity, kIdentity, cutTips, 1.0f));
    ASSERT_EQ(cutTips.points.count(), 4u * 4);
    EXPECT_EQ(cutTips.indices.count(), 4u * 6);
    expectIndicesBelow(cutTips.indices, cutTips.points.count());
    // A cut join takes four consecutive vertices, with the path's corner first and the two cut
    // points at offsets 2 and 3.
    for (uint64_t j = 0; j < 4; ++j) {
        const ShapePoint& corner = cutTips.points[4 * j];
        for (uint64_t k = 2; k < 4; ++k) {
            const ShapePoint& p = cutTips.points[4 * j + k];
            // This projects the offset onto the 45 degree diagonal, and the absolute values let
            // one formula serve all four corners. An offset of 50 by 34.85 gives 84.85 / 1.414 =
            // 60, which is 50 * 1.2.
            const float diagonal = (std::fabs(p.x - corner.x) + std::fabs(p.y - corner.y)) / std::sqrt(2.0f);
            EXPECT_NEAR(diagonal, 60.0f, 0.01f);
        }
    }

    int32_t x0, y0, x1, y1;
    // The bounds are those of the path alone: the 100 wide stroke does not enlarge them.
    ASSERT_TRUE(stroke.bounds(x0, y0, x1, y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(x1, 1000);
    EXPECT_EQ(y1, 500);
}

TEST(StrokeTest, RoundCapsAreHalfDiscFans)
{
    struct Case {
        int startCap, endCap;
        int caps;
    };
    const Case cases[] = {
        { GPULineStyle::kRoundCap, GPULineStyle::kRoundCap, 2 },
        { GPULineStyle::kRoundCap, GPULineStyle::kNoCap, 1 },
        { GPULineStyle::kNoCap, GPULineStyle::kNoCap, 0 },
        { GPULineStyle::kSquareCap, GPULineStyle::kSquareCap, 0 }, // made per draw
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "caps " << c.startCap << " " << c.endCap);
        auto shape = strokedShape({ { { 0, 0 }, { 1000, 0 } } });
        const uint64_t before = shape->points().count();
        // A single open segment has no join, so the round join style adds nothing and the growth
        // measured below comes from caps alone.
        const TestLine line(100, GPULineStyle::kRoundJoin, c.startCap, c.endCap);
        ASSERT_TRUE(strokeOf(*shape).buildIndices(line, true, false, 1.0f));
        const int d = depthFor(50, 1.0f);
        ASSERT_EQ(d, 3);
        // Each half of the cap gains 1 + 2 + 4 = 7 vertices over three levels, 14 in all. With the
        // base triangle a cap has 17 vertices and 15 triangles, so two caps add 34 vertices and,
        // with the two body triangles, give 96 indices.
        const uint64_t fanVertices = 2 * ((1u << d) - 1);
        EXPECT_EQ(shape->points().count(), before + c.caps * (3 + fanVertices));
        EXPECT_EQ(strokeOf(*shape).triangleIndices().count(), 3u * (2 + c.caps * (1 + fanVertices)));
        // Every cap normal points away from the line at its own end (or
        // lies across it).
        for (uint64_t i = before; i < shape->points().count(); ++i) {
            const ShapePoint& p = shape->points()[i];
            const ShapePoint& n = shape->normals()[i];
            // Cap vertices keep the position of the line's end and differ only in their normals,
            // so x tells which cap a vertex belongs to.
            if (p.x == 0)
                EXPECT_LE(n.x, 0.0f);
            else
                EXPECT_GE(n.x, 0.0f);
        }
        expectIndicesBelow(strokeOf(*shape).triangleIndices(), shape->points().count());
    }
}

// At a full reversal the two outer normals are opposite, so a bevel there would have no area and a
// miter no meeting point. Only the round style has something to fill, a half disc.
TEST(StrokeTest, TurningBackWithARoundJoinGetsACapInstead)
{
    const Path back { { 0, 0 }, { 1000, 0 }, { 200, 0 } };
    struct Case {
        int join;
        bool cap;
    };
    for (const Case c : { Case { GPULineStyle::kRoundJoin, true }, Case { GPULineStyle::kBevelJoin, false },
             Case { GPULineStyle::kMiterJoin, false } }) {
        SCOPED_TRACE(c.join);
        auto shape = strokedShape({ back });
        const uint64_t before = shape->points().count();
        const TestLine line(100, c.join, GPULineStyle::kNoCap, GPULineStyle::kNoCap);
        ASSERT_TRUE(strokeOf(*shape).buildIndices(line, true, false, 1.0f));
        const uint64_t added = shape->points().count() - before;
        if (!c.cap) {
            EXPECT_EQ(added, 0u);
            StrokeDrawGeometry tips;
            // Nothing to draw still counts as success: the call returns true and leaves the
            // geometry empty.
            ASSERT_TRUE(strokeOf(*shape).addDrawTimeGeometry(line, kIdentity, kIdentity, tips, 1.0f));
            EXPECT_TRUE(tips.points.isEmpty());
            continue;
        }
        EXPECT_EQ(added, 3u + 2 * ((1u << depthFor(50, 1.0f)) - 1));
        // No bevel centre; the cap's tip normal points on past the turn.
        const ShapePoint& tip = shape->normals()[before + 2];
        // The first segment arrives along +x, so the tip normal continues that way with no y part.
        EXPECT_GT(tip.x, 0.0f);
        EXPECT_EQ(tip.y, 0.0f);
        for (uint64_t i = before; i < shape->points().count(); ++i) {
            EXPECT_EQ(shape->points()[i].x, 1000.0f);
            EXPECT_FALSE(shape->normals()[i].x == 0 && shape->normals()[i].y == 0);
        }
    }
}

TEST(StrokeTest, AHairlineIsOnePairPerFlattenedSegment)
{
    GPUShapeBuilder builder;
    builder.begin(0, 1);
    builder.setLineStyle(1);
    builder.moveTo(0, 0);
    builder.lineTo(1000, 0);
    builder.curveTo(2000, 0, 2000, 1000);
    builder.lineTo(0, 1000);
    auto shape = builder.end();
    ASSERT_TRUE(shape->flatten(4.0f));
    const uint64_t vertices = shape->points().count();
    GPUStrokeBuilder& stroke = strokeOf(*shape);
    // Round caps and joins are requested so that the test shows the hairline path ignoring them.
    const TestLine line(100, GPULineStyle::kRoundJoin, GPULineStyle::kRoundCap, GPULineStyle::kRoundCap);
    ASSERT_TRUE(stroke.buildIndices(line, true, true, 4.0f));
    uint64_t segments = 0;
    for (const GPUEdge& e : shape->edges())
        segments += e.pointCount - 1;
    // Three unsplit edges would give exactly three segments, so a larger count proves the curve
    // was subdivided.
    EXPECT_GT(segments, 3u);
    // Held by reference, so the check after the second buildIndices call reads the live list,
    // which would have doubled had pairs been appended again.
    const GeometryArray<uint16_t>& pairs = stroke.hairlineIndices();
    ASSERT_EQ(pairs.count(), 2 * segments);
    for (uint64_t i = 0; i < pairs.count(); i += 2)
        EXPECT_EQ(pairs[i] + 1, pairs[i + 1]);
    // No caps, no joins: no vertex added, no triangle made.
    EXPECT_EQ(shape->points().count(), vertices);
    EXPECT_TRUE(stroke.triangleIndices().isEmpty());
    // Built once: asking again without rebuild leaves the list as it is.
    ASSERT_TRUE(stroke.buildIndices(line, false, true, 4.0f));
    EXPECT_EQ(pairs.count(), 2 * segments);
}

// The reach is half the width times the scale, but at least half a pixel: 50 * 0.05 = 2.5, while 1
// * 0.05 is raised to 0.5. The matrix does not change this on-screen length, only the step in
// shape units: under 4x, 2.5 pixels are 0.625 units.
TEST(StrokeTest, SquareCapsReachHalfTheWidthInPixels)
{
    struct Case {
        const char* what;
        StrokeMatrix matrix, inverse;
        float scale;
        float width;
        float pixels; // expected reach beyond the end
    };
    const Case cases[] = {
        { "1:1", kIdentity, kIdentity, 1.0f, 100, 50 },
        { "zoomed 2x", { 2, 0, 0, 2 }, { 0.5f, 0, 0, 0.5f }, 2.0f, 100, 100 },
        { "scale-independent under 4x", { 4, 0, 0, 4 }, { 0.25f, 0, 0, 0.25f }, 0.05f, 100, 2.5f },
        { "thinner than a pixel", { 4, 0, 0, 4 }, { 0.25f, 0, 0, 0.25f }, 0.05f, 2, 0.5f },
        { "rotated and stretched", { 0, 3, -1, 0 }, { 0, -1, 1.0f / 3, 0 }, 2.0f, 100, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shape = strokedShape({ { { 0, 0 }, { 1000, 0 } } });
        const TestLine line(
            c.width, GPULineStyle::kRoundJoin, GPULineStyle::kSquareCap, GPULineStyle::kSquareCap);
        StrokeDrawGeometry caps;
        // No buildIndices call comes before this; square caps need only the flattened shape.
        ASSERT_TRUE(strokeOf(*shape).addDrawTimeGeometry(line, c.matrix, c.inverse, caps, c.scale));
        ASSERT_EQ(caps.points.count(), 8u);
        ASSERT_EQ(caps.indices.count(), 12u);
        expectIndicesBelow(caps.indices, caps.points.count());
        for (uint64_t cap = 0; cap < 2; ++cap) {
            const ShapePoint& end = caps.points[4 * cap];
            const ShapePoint& beyond = caps.points[4 * cap + 2];
            // A difference of two points can go straight through the matrix, which has four
            // coefficients and no translation.
            const ShapePoint step { beyond.x - end.x, beyond.y - end.y };
            const ShapePoint onScreen = c.matrix.apply(step);
            EXPECT_NEAR(std::hypot(onScreen.x, onScreen.y), c.pixels, c.pixels * 1e-4f);
            // Away from the line: left of x = 0, right of x = 1000.
            EXPECT_EQ(step.y, 0.0f);
            EXPECT_TRUE(end.x == 0 ? step.x < 0 : step.x > 0);
        }
    }
}

TEST(StrokeTest, CapsAndJoinsStopAtTheSixteenBitVertexLimit)
{
    // Round caps of a huge width with a fine tolerance: deep fans on 40
    // open segments need far more than 65,535 vertices.
    std::vector<Path> segments;
    for (int32_t i = 0; i < 40; ++i)
        segments.push_back({ { 0, i * 10 }, { 1000, i * 10 }, { 0, i * 10 + 5 } });
    auto shape = strokedShape(segments);
    // By depthFor's rule a half width of 500,000 needs ten levels, so a cap takes 3 + 2 * 1023 =
    // 2049 vertices. Two caps on 40 paths already come to 163,920.
    const TestLine line(1e6f, GPULineStyle::kRoundJoin, GPULineStyle::kRoundCap, GPULineStyle::kRoundCap);
    GPUStrokeBuilder& stroke = strokeOf(*shape);
    EXPECT_FALSE(stroke.buildIndices(line, true, false, 1.0f));
    // Failure must still leave usable data: points and normals of equal length, indices within
    // range and whole triangles only.
    EXPECT_LE(shape->points().count(), GPUShape::kMaxVertices);
    EXPECT_EQ(shape->normals().count(), shape->points().count());
    expectIndicesBelow(stroke.triangleIndices(), shape->points().count());
    EXPECT_EQ(stroke.triangleIndices().count() % 3, 0u);
    // An infinite width or a zero tolerance still ends.
    auto other = strokedShape({ { { 0, 0 }, { 1000, 0 } } });
    const TestLine infinite(
        INFINITY, GPULineStyle::kRoundJoin, GPULineStyle::kRoundCap, GPULineStyle::kRoundCap);
    // The result is left unasserted; what matters is that the call returns. Quartering never
    // reduces an infinite width, so the subdivision needs some other bound to stop.
    strokeOf(*other).buildIndices(infinite, true, false, 0.0f);
    expectIndicesBelow(strokeOf(*other).triangleIndices(), other->points().count());
}

} // namespace
