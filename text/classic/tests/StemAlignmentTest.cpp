// text/classic/tests/StemAlignmentTest.cpp: stems found, snapped to pixel
// centres, widened and kept apart.
#include <gtest/gtest.h>

#include <vector>

#include "text/classic/StemAlignment.h"
#include "text/classic/tests/GlyphTestSupport.h"

namespace {

using namespace glyphtest;

// The y of every segment end point (and each control point after its end).
std::vector<float> ys(const std::vector<ShapeSegment>& segments)
{
    std::vector<float> out;
    for (const ShapeSegment& s : segments)
        out.push_back(s.y);
    return out;
}

std::vector<ShapeSegment> joined(std::vector<ShapeSegment> a, const std::vector<ShapeSegment>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StemAlignmentTest, AStrokesFirstEdgeMovesOntoAPixelCentre)
{
    for (bool reversed : { false, true }) {
        std::vector<ShapeSegment> stroke = rectangle(0, 3.3f, 10, 4.9f, reversed);
        ASSERT_TRUE(alignGlyphStems(stroke.data(), int32_t(stroke.size()), 20));
        for (const ShapeSegment& s : stroke) {
            EXPECT_NEAR(s.y, s.y < 4 ? 3.5f : 5.1f, 1e-5f) << (reversed ? "reversed" : "clockwise");
            EXPECT_TRUE(s.x == 0 || s.x == 10) << "wide vertical edges are no stem";
        }
    }
}

TEST(StemAlignmentTest, ThinStrokesGetAMinimumWidth)
{
    struct Case {
        float h, width, expected;
    } cases[] = {
        { 8, 0.3f, 0.5f }, // e = 0: at least half a pixel
        { 16, 0.3f, 0.125f + 0.875f * 0.5f }, // e = 1/8: a little towards one
        { 30, 0.3f, 1.0f }, // e = 1: any thin stroke a whole pixel
        { 40, 0.7f, 1.0f },
        { 30, 1.2f, 1.2f }, // wide strokes keep their width
        { 30, 2.5f, 2.5f },
    };
    for (const Case& c : cases) {
        std::vector<ShapeSegment> stroke = rectangle(0, 6.2f, 12, 6.2f + c.width);
        ASSERT_TRUE(alignGlyphStems(stroke.data(), int32_t(stroke.size()), c.h));
        const float top = stroke[0].y;
        EXPECT_NEAR(top, 6.5f, 1e-5f);
        EXPECT_NEAR(stroke[2].y - top, c.expected, 1e-5f) << "h " << c.h << " width " << c.width;
    }
}

TEST(StemAlignmentTest, StrokesOneRowApartAreSeparated)
{
    // Targets rows 3 and 4: the upper (3.2, alternative row 2) can move up.
    std::vector<ShapeSegment> strokes = joined(rectangle(0, 3.2f, 10, 4.0f), rectangle(0, 4.6f, 10, 5.4f));
    ASSERT_TRUE(alignGlyphStems(strokes.data(), int32_t(strokes.size()), 20));
    EXPECT_NEAR(strokes[0].y, 2.5f, 1e-5f) << "the upper stroke moves up a row";
    EXPECT_NEAR(strokes[5].y, 4.5f, 1e-5f) << "the lower stays on its row";

    // The upper sits low in its row and has no row to go to: the two
    // strokes share its row.
    strokes = joined(rectangle(0, 3.6f, 10, 4.4f), rectangle(0, 4.7f, 10, 5.5f));
    ASSERT_TRUE(alignGlyphStems(strokes.data(), int32_t(strokes.size()), 20));
    EXPECT_NEAR(strokes[0].y, 3.5f, 1e-5f);
    EXPECT_NEAR(strokes[5].y, 3.5f, 1e-5f) << "merged into one row";
}

TEST(StemAlignmentTest, AHolesEdgesPairWithItsContours)
{
    // Outer box 0..10 with a hole from 2.3; the hole's top edge is the
    // second side of the outer top's stem.
    std::vector<ShapeSegment> ring = joined(rectangle(0, 0.2f, 10, 10), rectangle(2, 2.3f, 8, 8, true));
    ASSERT_TRUE(alignGlyphStems(ring.data(), int32_t(ring.size()), 30));
    EXPECT_NEAR(ring[0].y, 0.5f, 1e-5f);
    EXPECT_NEAR(ring[5].y, 2.6f, 1e-5f) << "the hole's top follows the outer edge";

    // The same two contours side by side are separate roots: no stem.
    std::vector<ShapeSegment> apart = joined(rectangle(0, 0.2f, 10, 10), rectangle(12, 2.3f, 18, 8, true));
    ASSERT_TRUE(alignGlyphStems(apart.data(), int32_t(apart.size()), 30));
    EXPECT_NEAR(apart[5].y, 2.3f, 1e-5f);
}

TEST(StemAlignmentTest, PointsBetweenStemsFollowByInterpolation)
{
    // A wedge: the stroke's ends are stems, the middle point on the
    // right edge lies halfway and stays halfway.
    std::vector<ShapeSegment> shape = { moveTo(0, 3.3f), lineTo(10, 3.3f), lineTo(10.5f, 4.1f),
        lineTo(10, 4.9f), lineTo(0, 4.9f), lineTo(0, 3.3f) };
    ASSERT_TRUE(alignGlyphStems(shape.data(), int32_t(shape.size()), 20));
    EXPECT_NEAR(shape[1].y, 3.5f, 1e-5f);
    EXPECT_NEAR(shape[2].y, 4.3f, 1e-5f);
    EXPECT_NEAR(shape[3].y, 5.1f, 1e-5f);
    EXPECT_NEAR(shape[5].y, shape[0].y, 1e-6f) << "the closing point is the first point";
}

TEST(StemAlignmentTest, MalformedSegmentsFail)
{
    std::vector<ShapeSegment> lineFirst = { lineTo(1, 1), moveTo(0, 0), lineTo(2, 0), lineTo(0, 0) };
    EXPECT_FALSE(alignGlyphStems(lineFirst.data(), int32_t(lineFirst.size()), 20));
    std::vector<ShapeSegment> point = { moveTo(1, 1) };
    EXPECT_FALSE(alignGlyphStems(point.data(), 1, 20));
    EXPECT_FALSE(alignGlyphStems(nullptr, 0, 20));
    std::vector<ShapeSegment> curves = { moveTo(0, 0), quadTo(5, -3, 10, 0), quadTo(5, 3, 0, 0) };
    EXPECT_TRUE(alignGlyphStems(curves.data(), int32_t(curves.size()), 20)) << "no stems is no failure";
    EXPECT_EQ(ys(curves), (std::vector<float> { 0, 0, 0 }));
}

} // namespace
