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
    // The edges of the curve alone: the chain emptied first.
    std::vector<EdgeFields> edgesOfCurve(const ShapeCurve& c)
    {
        hooks->freeEdges(chain);
        chain = nullptr;
        builder.addCurve(c);
        return edges();
    }
    void extracting(bool on) { player()->mainDisplayList()->graphicsExtraction[2] = on; }
    // The rows a curve's edges span and how many of them the edges cover
    // (all 0 for none).
    struct Extent {
        int32_t top = 0;
        int32_t bottom = 0;
        int64_t covered = 0;
    };
    static Extent extentOf(const std::vector<EdgeFields>& out)
    {
        Extent extent;
        if (out.empty())
            return extent;
        extent.top = out[0].y1;
        extent.bottom = out[0].y2;
        for (const EdgeFields& e : out) {
            extent.top = std::min(extent.top, e.y1);
            extent.bottom = std::max(extent.bottom, e.y2);
            extent.covered += e.y2 - e.y1;
        }
        return extent;
    }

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

// A split at a turning point lands on it wherever the curve runs: rounding
// that truncated towards zero put the halves a unit off it (at scale 1 a
// pixel) wherever a control leg ran towards smaller coordinates.
TEST_F(EdgeBuilderTest, HalvesOfACurveMeetAtItsTurningPoint)
{
    struct Case {
        const char* name;
        SPOINT a, c, b;
    } cases[] = {
        { "an arch up, drawn rightwards", { 70, 33 }, { 110, -17 }, { 150, 33 } },
        { "the same arch drawn leftwards", { 150, 33 }, { 110, -17 }, { 70, 33 } },
        { "a bowl, drawn leftwards", { 150, 33 }, { 110, 83 }, { 70, 33 } },
        { "a bowl below the origin", { -150, -33 }, { -110, 17 }, { -70, -33 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<EdgeFields> out = edgesOfCurve(curve(c.a, c.c, c.b));
        ASSERT_EQ(out.size(), 2u);
        // Each case turns half-way, at a whole point, with whole controls.
        const SPOINT turn { (c.a.x + 2 * c.c.x + c.b.x) / 4, (c.a.y + 2 * c.c.y + c.b.y) / 4 };
        const SPOINT first { (c.a.x + c.c.x) / 2, (c.a.y + c.c.y) / 2 };
        const SPOINT second { (c.c.x + c.b.x) / 2, (c.c.y + c.b.y) / 2 };
        for (const EdgeFields& e : out) {
            const bool turnsAtTop = e.x1 == turn.x && e.y1 == turn.y;
            const bool turnsAtBottom = e.x2 == turn.x && e.y2 == turn.y;
            EXPECT_TRUE(turnsAtTop || turnsAtBottom) << e.x1 << "," << e.y1 << " " << e.x2 << "," << e.y2;
            const SPOINT far = turnsAtTop ? SPOINT { e.x2, e.y2 } : SPOINT { e.x1, e.y1 };
            const SPOINT control = far.x == c.a.x && far.y == c.a.y ? first : second;
            EXPECT_EQ(e.cx, control.x);
            EXPECT_EQ(e.cy, control.y);
        }
    }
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
        builder.contentLevel = c.level;
        EXPECT_EQ(edgesOfCurve(c.curve).size(), c.edges) << "level " << c.level;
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
    const std::vector<EdgeFields> split = edgesOfCurve(ShapeCurve::line({ 30000, 0 }, { 36000, 200 }));
    ASSERT_GE(split.size(), 2u);
    for (const EdgeFields& e : split) {
        for (int32_t v : { e.x1, e.y1, e.cx, e.cy, e.x2, e.y2 }) {
            EXPECT_GE(v, -32768);
            EXPECT_LE(v, 32767);
        }
    }
    // Version 13 keeps them.
    builder.contentLevel = 13;
    EXPECT_EQ(edgesOfCurve(ShapeCurve::line({ 0, 40000 }, { 10, 40100 })).size(), 1u);
}

TEST_F(EdgeBuilderTest, SplittingStopsAtSixteenLevels)
{
    // 2^16 halvings of 256 rows cannot reach a curve this tall.
    builder.addCurve(curve({ 0, 0 }, { 10, 1 << 30 }, { 0, 0x7FFFFFFF }));
    EXPECT_EQ(edges().size(), 0u);
    EXPECT_EQ(builder.recursion, 0);
}

TEST_F(EdgeBuilderTest, CurvesThroughExtremeCoordinatesKeepThePiecesHalvingReaches)
{
    // Halving drops the pieces it cannot bring within the raster's span by
    // the depth limit and keeps the rest, however early it gives up on the
    // pieces it could never bring there.
    constexpr int32_t kTop = 0x7FFFFFFF;
    constexpr int32_t kBottom = -0x7FFFFFFF - 1;
    struct Case {
        const char* name;
        int32_t level;
        ShapeCurve curve;
        size_t edges;
        int32_t top;
        int32_t bottom;
        uint8_t direction = 1;
    };
    const Case cases[] = {
        // Slow at its start: its first rows are kept, all of them.
        { "leaves slowly", 13, curve({ 0, 0 }, { 0, 0 }, { 0, kTop }), 171, 0, 32768 },
        // Slow at its end, given upwards: the last rows, flipped.
        { "arrives slowly", 13, curve({ 5, kTop }, { 5, kTop }, { 0, 0 }), 172, kTop - 33023, kTop, 255 },
        // Fast everywhere: nothing.
        { "fast", 13, curve({ 0, kBottom }, { 3, 0 }, { 0, kTop }), 0, 0, 0 },
        { "wide", 13, curve({ kBottom, 0 }, { 0, 1 }, { kTop, 2 }), 0, 0, 0 },
        { "narrow before 8", 7, curve({ kBottom, 0 }, { 0, 1 }, { kTop, 2 }), 1, 0, 2 },
        // Old content keeps only what falls inside its 16-bit range.
        { "old, leaves slowly", 12, curve({ 0, 0 }, { 0, 0 }, { 0, kTop }), 170, 0, 32513 },
        { "old, below its range", 12, curve({ 0, 40000 }, { 0, 40000 }, { 0, kTop }), 0, 0, 0 },
        { "old, above its range", 12, curve({ 0, kBottom }, { 9, -40000 }, { 0, -40000 }), 0, 0, 0 },
        { "long old line", 12, ShapeCurve::line({ 0, kBottom }, { 10, kTop }), 0, 0, 0 },
        // Exactly as long as 2^16 pieces of the old lines' span: all kept,
        // then held to the 16-bit range.
        { "old line at the limit", 12, ShapeCurve::line({ 0, 16384 - (1 << 30) }, { 0, 16384 + (1 << 30) }),
            1, -16384, 16384 },
    };
    for (const Case& c : cases) {
        builder.contentLevel = c.level;
        const std::vector<EdgeFields> out = edgesOfCurve(c.curve);
        for (const EdgeFields& e : out) {
            EXPECT_EQ(e.direction, c.direction) << c.name;
            if (!c.curve.isLine) {
                EXPECT_LE(e.y2 - e.y1, 256) << c.name;
            }
        }
        const Extent extent = extentOf(out);
        EXPECT_EQ(out.size(), c.edges) << c.name;
        EXPECT_EQ(extent.top, c.top) << c.name;
        EXPECT_EQ(extent.bottom, c.bottom) << c.name;
        // The kept pieces follow one another without a gap.
        EXPECT_EQ(extent.covered, int64_t(extent.bottom) - extent.top) << c.name;
        EXPECT_EQ(builder.recursion, 0) << c.name;
    }
}

TEST_F(EdgeBuilderTest, CurvesHalvingCannotHelpGiveTheEdgesFullHalvingGives)
{
    // Flat curves, and pieces that stay a little over the span whatever
    // halving does to them, are dropped early; every row that halving to
    // the depth limit covers of the rest is still covered, gaps and all (the
    // expectations are what halving every piece to the limit gives, but for
    // long flat stretches it keeps whole, which are their chords).
    struct Case {
        const char* name;
        int32_t level;
        ShapeCurve curve;
        size_t edges;
        int32_t top;
        int32_t bottom;
        int64_t covered;
        uint8_t direction = 1;
    };
    const Case cases[] = {
        { "flat and wide", 12, curve({ 14155776, 0 }, { 17678336, 0 }, { 22478848, 0 }), 0, 0, 0, 0 },
        { "flat line", 12, ShapeCurve::line({ -2147483516, 136 }, { -132, 136 }), 0, 0, 0, 0 },
        { "flat once clamped", 43, curve({ 0, 5 }, { 1 << 22, 3 }, { 1 << 23, 5 }), 0, 0, 0, 0 },
        { "nearly flat, old", 12, curve({ 22478848, 43 }, { 17678336, 34 }, { 14155776, 27 }), 8, 27, 43, 16,
            255 },
        { "nearly flat line", 12, ShapeCurve::line({ 2147483520, 0 }, { 180, 85 }), 43, 0, 85, 85 },
        { "nearly flat", 43, curve({ 8191996, 1 }, { 10633210, 1 }, { 14155769, 2 }), 1, 1, 2, 1 },
        { "a little too tall", 43, curve({ 0, 87228440 }, { 0, 75350024 }, { 0, 65536024 }), 0, 0, 0, 0 },
        // Pieces fit near the slow end only, with holes where rounding
        // leaves one a unit or two over.
        { "fits only where slow", 43, curve({ 0, 0 }, { 0, 7340032 }, { 0, 17825792 }), 22517, 0, 5582764,
            5414827 },
        { "fits only where slow, upwards", 43, curve({ 0, 17825792 }, { 0, 10485760 }, { 0, 0 }), 22518,
            12242772, 17825792, 5415082, 255 },
        // Its stretch that halving brings within the span everywhere is one
        // chord (10,965 edges before), covering the same rows.
        { "control near its anchor", 43, curve({ 0, 0 }, { 0, 3 }, { 0, 1 << 25 }), 4154, 0, 2125924,
            2111490 },
        { "wide, control on its row", 43, curve({ 0, 0 }, { 7340032, 0 }, { 17825792, 1000 }), 63, 0, 116,
            116 },
        { "wide, fits only where slow", 43, curve({ 0, 0 }, { 7340032, 500000 }, { 17825792, 1000000 }),
            22517, 0, 353518, 343266 },
        { "wide and steep, fits only where slow", 43,
            curve({ 0, 0 }, { 7340032, 5000000 }, { 17825792, 10000000 }), 22517, 0, 3535158, 3435540 },
    };
    for (const Case& c : cases) {
        builder.contentLevel = c.level;
        const std::vector<EdgeFields> out = edgesOfCurve(c.curve);
        for (const EdgeFields& e : out)
            EXPECT_EQ(e.direction, c.direction) << c.name;
        const Extent extent = extentOf(out);
        EXPECT_EQ(out.size(), c.edges) << c.name;
        EXPECT_EQ(extent.top, c.top) << c.name;
        EXPECT_EQ(extent.bottom, c.bottom) << c.name;
        EXPECT_EQ(extent.covered, c.covered) << c.name;
        EXPECT_EQ(builder.recursion, 0) << c.name;
    }
}

TEST_F(EdgeBuilderTest, CurvesLongerThanAnySurfaceAreTheirChordsWhereFlat)
{
    // Halving such a curve down to the raster's span makes an edge per 256
    // rows of it or more (45,709 of the first before); where it is flat to
    // a quarter unit and halving would keep every piece, its chord covers
    // the same rows. Shorter curves are halved as before.
    struct Case {
        const char* name;
        ShapeCurve curve;
        size_t edges;
        int32_t top;
        int32_t bottom;
        uint8_t direction = 1;
    };
    const Case cases[] = {
        { "flat", curve({ 0, 0 }, { 0, 3000000 }, { 0, 8000000 }), 1, 0, 8000000 },
        { "flat, upwards", curve({ 7, 8000000 }, { 5, 5000000 }, { 2, 0 }), 1, 0, 8000000, 255 },
        { "flat, under the length", curve({ 0, 0 }, { 0, 100000 }, { 0, 250000 }), 1403, 0, 250000 },
        // Its pieces are chords from where they are flat (32,768 edges
        // before).
        { "bent", curve({ 0, 0 }, { 4000000, 4000000 }, { 0, 8000000 }), 3580, 0, 8000000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<EdgeFields> out = edgesOfCurve(c.curve);
        for (const EdgeFields& e : out) {
            EXPECT_EQ(e.direction, c.direction);
            if (!e.isLine) {
                EXPECT_LE(e.y2 - e.y1, 256);
            }
        }
        const Extent extent = extentOf(out);
        EXPECT_EQ(out.size(), c.edges);
        EXPECT_EQ(extent.top, c.top);
        EXPECT_EQ(extent.bottom, c.bottom);
        EXPECT_EQ(extent.covered, int64_t(c.bottom) - c.top);
        EXPECT_EQ(builder.recursion, 0);
    }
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
