// Edges from curves and lines: orientation, monotonic splitting, the
// raster's size limits, the 16-bit range of old content, graphics
// extraction, and the records' fields as the raster holds them.
#include "player/display/EdgeBuilder.h"
#include "player/display/DisplayList.h"
#include "player/display/tests/records/RecordsFixture.h"
#include "render/software/raster/REdge.h"

#include <algorithm>

namespace {

class EdgeBuilderTest : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        builder.init(player(), static_cast<DisplayList*>(nullptr), &chain);
        builder.contentLevel = 13;
    }
    void TearDown() override
    {
        hooks->freeEdges(chain);
        RecordsFixture::TearDown();
    }
    static ShapeCurve curve(SPOINT a, SPOINT c, SPOINT b) { return ShapeCurve { a, c, b, false }; }
    std::vector<EdgeFields> edges() const { return edgesOf(chain); }
    void extracting(bool on) { player()->mainDisplayList()->graphicsExtraction[2] = on; }

    REdge* chain = nullptr;
    EdgeBuilder builder;
};

TEST_F(EdgeBuilderTest, HorizontalLinesGiveEdgesOnlyWhileGraphicsAreExtracted)
{
    addLineEdge({ 0, 5 }, { 100, 5 }, nullptr, 1, nullptr, &chain, nullptr, player());
    EXPECT_EQ(edges().size(), 0u);
    builder.addCurve(ShapeCurve::line({ 0, 5 }, { 100, 5 }));
    EXPECT_EQ(edges().size(), 0u);

    extracting(true);
    addLineEdge({ 0, 5 }, { 100, 5 }, nullptr, 1, nullptr, &chain, nullptr, player());
    builder.addCurve(ShapeCurve::line({ 0, 7 }, { 100, 7 }));
    ASSERT_EQ(edges().size(), 2u);
    EXPECT_EQ(edges()[0].y1, 7);
    EXPECT_EQ(edges()[1].y1, 5);
}

TEST_F(EdgeBuilderTest, TallCurvesBecomeMonotonicPiecesOfAtMost256)
{
    builder.addCurve(curve({ 0, 0 }, { 300, 300 }, { 0, 600 }));
    const std::vector<EdgeFields> out = edges();
    ASSERT_GE(out.size(), 3u);
    int32_t covered = 0;
    for (const EdgeFields& e : out) {
        EXPECT_LE(e.y2 - e.y1, 256);
        EXPECT_LE(e.y1, e.cy);
        EXPECT_LE(e.cy, e.y2);
        covered += e.y2 - e.y1;
    }
    EXPECT_EQ(covered, 600);
}

TEST_F(EdgeBuilderTest, AControlPointJustOutsideIsClampedNotSplit)
{
    builder.addCurve(curve({ 0, 10 }, { 20, 9 }, { 40, 100 }));
    ASSERT_EQ(edges().size(), 1u);
    EXPECT_EQ(edges()[0].cy, 10);
    EXPECT_EQ(edges()[0].cx, 20);

    // Three units out is a turning point: split there.
    builder.addCurve(curve({ 0, 110 }, { 20, 50 }, { 40, 200 }));
    EXPECT_EQ(edges().size(), 3u);
}

TEST_F(EdgeBuilderTest, EdgesRunDownwardsAndRecordAFlip)
{
    builder.addCurve(ShapeCurve::line({ 0, 0 }, { 10, 50 }));
    builder.addCurve(ShapeCurve::line({ 30, 50 }, { 20, 0 }));
    const std::vector<EdgeFields> out = edges();
    ASSERT_EQ(out.size(), 2u);
    // Newest first.
    EXPECT_EQ(out[0].direction, 255);
    EXPECT_EQ(out[0].x1, 20);
    EXPECT_EQ(out[0].y1, 0);
    EXPECT_EQ(out[0].x2, 30);
    EXPECT_EQ(out[1].direction, 1);
    // The raster reads the same record as a downward edge of direction -1.
    const REdge* flipped = chain;
    EXPECT_EQ(flipped->direction, -1);
    EXPECT_LE(flipped->y0, flipped->y1);

    // While extracting, a curve keeps its direction as given.
    extracting(true);
    builder.addCurve(ShapeCurve::line({ 0, 90 }, { 0, 60 }));
    EXPECT_EQ(edges()[0].direction, 1);
    EXPECT_EQ(edges()[0].y1, 90);
}

TEST_F(EdgeBuilderTest, RecordFieldsReachTheRasterRecord)
{
    builder.fillMode = 2;
    builder.layer = 7;
    builder.addCurve(curve({ 0, 0 }, { 50, 50 }, { 0, 100 }));
    const REdge* edge = chain;
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->rule, 2);
    EXPECT_EQ(edge->extra, 7);
    EXPECT_EQ(edge->isLine, 0);
    EXPECT_EQ(edge->cx, 50);
    // A control point within 2 units of the midpoint steps as a line.
    builder.addCurve(curve({ 0, 200 }, { 1, 250 }, { 0, 300 }));
    EXPECT_EQ(chain->isLine, 1);
}

TEST_F(EdgeBuilderTest, WideCurvesSplitFromVersion8AndLongLinesUpToVersion12)
{
    struct Case {
        int32_t level;
        ShapeCurve curve;
        size_t edges;
    };
    const Case cases[] = {
        { 7, curve({ 0, 0 }, { 300, 50 }, { 600, 100 }), 1 },
        { 8, curve({ 0, 0 }, { 300, 50 }, { 600, 100 }), 4 },
        { 13, ShapeCurve::line({ -20000, 0 }, { 20000, 10 }), 1 },
        { 12, ShapeCurve::line({ -20000, 0 }, { 20000, 10 }), 2 },
    };
    for (const Case& c : cases) {
        hooks->freeEdges(chain);
        chain = nullptr;
        builder.contentLevel = c.level;
        builder.addCurve(c.curve);
        EXPECT_EQ(edges().size(), c.edges) << "level " << c.level;
    }
}

TEST_F(EdgeBuilderTest, OldContentKeepsCoordinatesInSixteenBits)
{
    builder.contentLevel = 12;
    // Wholly below the range in y: dropped.
    builder.addCurve(ShapeCurve::line({ 0, 40000 }, { 10, 40100 }));
    EXPECT_EQ(edges().size(), 0u);
    // Wholly left: a vertical line at the range's edge over its rows.
    builder.addCurve(ShapeCurve::line({ -50000, 0 }, { -40000, 100 }));
    ASSERT_EQ(edges().size(), 1u);
    EXPECT_EQ(edges()[0].x1, -32640);
    EXPECT_EQ(edges()[0].x2, -32640);
    EXPECT_EQ(edges()[0].y1, 0);
    EXPECT_EQ(edges()[0].y2, 100);
    // Across the boundary: split until every piece fits or is moved.
    hooks->freeEdges(chain);
    chain = nullptr;
    builder.addCurve(ShapeCurve::line({ 30000, 0 }, { 36000, 200 }));
    ASSERT_GE(edges().size(), 2u);
    for (const EdgeFields& e : edges()) {
        for (int32_t v : { e.x1, e.y1, e.cx, e.cy, e.x2, e.y2 }) {
            EXPECT_GE(v, -32768);
            EXPECT_LE(v, 32767);
        }
    }
    // Version 13 keeps them.
    hooks->freeEdges(chain);
    chain = nullptr;
    builder.contentLevel = 13;
    builder.addCurve(ShapeCurve::line({ 0, 40000 }, { 10, 40100 }));
    EXPECT_EQ(edges().size(), 1u);
}

TEST_F(EdgeBuilderTest, SplittingStopsAtSixteenLevels)
{
    // 2^16 halvings of 256 rows cannot reach a curve this tall.
    builder.addCurve(curve({ 0, 0 }, { 10, 1 << 30 }, { 0, 0x7FFFFFFF }));
    EXPECT_EQ(edges().size(), 0u);
    EXPECT_EQ(builder.recursion, 0);
}

TEST_F(EdgeBuilderTest, VideoRectanglesAreFourClipLines)
{
    const SPOINT corners[4] = { { 0, 0 }, { 100, 0 }, { 100, 50 }, { 0, 50 } };
    addVideoRectEdges(corners, nullptr, nullptr, &chain, player());
    const std::vector<EdgeFields> out = edges();
    // The two horizontal sides give no edge.
    ASSERT_EQ(out.size(), 2u);
    for (const EdgeFields& e : out)
        EXPECT_EQ(e.fillMode, 2);
}

} // namespace
