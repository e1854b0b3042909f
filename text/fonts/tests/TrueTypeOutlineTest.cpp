// text/fonts/tests/TrueTypeOutlineTest.cpp
//
// The glyph zone, its scaling and phantom points, and the darkening and
// emission of TrueType contours, on zones built here.
#include "text/fonts/TrueTypeOutline.h"

#include <gtest/gtest.h>

#include <vector>

namespace fontengine {
namespace {

// A zone over memory of its own.
struct Zone {
    // The zone's arrays live in this buffer, so it must outlive the zone and keep its size. A
    // copied Zone would still point into the buffer of the one it was copied from.
    std::vector<uint8_t> memory;
    TTZone zone = {};
    // The caller counts only real points. The phantom points are added both when sizing the memory
    // and when binding it, and the two sums must agree.
    Zone(uint32_t points, uint32_t contours)
        : memory(size_t(ttZoneBytes(points + kPhantomPoints, contours)))
    {
        ttBindZone(&zone, memory.data(), points + kPhantomPoints, contours);
        ttClearZone(&zone);
    }
    // One contour of points (x, y, on), current positions in Fixed.
    void contour(const std::vector<std::tuple<int32_t, int32_t, bool>>& points)
    {
        // Points go in after those already present, so several calls build several contours.
        // Nothing checks capacity: the list must hold at least one point and fit the counts given
        // to the constructor.
        const uint32_t first = zone.pointCount;
        for (const auto& [x, y, on] : points) {
            // Only the current positions are filled, as 16.16 values (10 becomes 0xA0000). The ox
            // and ux arrays keep what ttClearZone left.
            zone.x[zone.pointCount] = x << 16;
            zone.y[zone.pointCount] = y << 16;
            zone.onCurve[zone.pointCount] = on;
            zone.pointCount += 1;
        }
        zone.contourStarts[zone.contourCount] = uint16_t(first);
        // Contour ends are inclusive: four points added to an empty zone give start 0 and end 3.
        zone.contourEnds[zone.contourCount] = uint16_t(zone.pointCount - 1);
        zone.contourCount += 1;
    }
};

// One emitted segment in whole units instead of 16.16. A move or line has its target in x1, y1; a
// quadratic has its control point there and its end in x2, y2.
struct Recorded {
    int32_t kind;
    double x0, y0, x1, y1, x2, y2;
};

struct RecordingSink {
    // Must stay the first member: record receives only the OutlineSink pointer and casts it back
    // to the RecordingSink around it.
    OutlineSink sink = {};
    std::vector<Recorded> segments;
    RecordingSink() { sink.moveTo = sink.lineTo = sink.quadTo = sink.cubicTo = record; }
    static void record(OutlineSink* s, const OutlineSegment* g)
    {
        auto* self = reinterpret_cast<RecordingSink*>(s);
        // Dividing by 65536 is exact in a double, which lets the tests compare coordinates with
        // EXPECT_EQ.
        self->segments.push_back({ g->kind, g->x0 / 65536.0, g->y0 / 65536.0, g->x1 / 65536.0,
            g->y1 / 65536.0, g->x2 / 65536.0, g->y2 / 65536.0 });
    }
};

TEST(TrueTypeZone, ScalingIsSymmetricAndPicksItsFunction)
{
    struct Case {
        const char* name;
        int32_t pixels, unitsPerEm;
        TTScaleKind kind;
    } const cases[] = {
        { "2048 units: multiply and shift", 12 << 16, 2048, TTScaleByShift },
        { "1000 units: rounded division", 12 << 16, 1000, TTScaleByDivision },
        { "odd size over 1000 units", (12 << 16) + 12345, 1000, TTScaleByRatio },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTScale s;
        ttMakeScaler(&s, c.pixels, c.unitsPerEm);
        EXPECT_EQ(s.kind, c.kind);
        for (int32_t v : { 1, 3, 85, 1000, 2047, 30000 }) {
            // Rounding must not depend on the sign, or mirrored points would scale to different
            // distances from the origin.
            EXPECT_EQ(ttScaleValue(s, -v), -ttScaleValue(s, v)) << v;
            // The result is in 26.6: 1000 units at 12 pixels over 2048 units per em are 1000 * 12
            // * 64 / 2048 = 375. Rounding to nearest allows half a unit of error, and the 1e-9
            // covers the double arithmetic.
            const double exact = double(v) * c.pixels / 65536.0 * 64 / c.unitsPerEm;
            EXPECT_NEAR(ttScaleValue(s, v), exact, 0.5 + 1e-9) << v;
        }
    }
}

TEST(TrueTypeZone, PhantomPointsComeFromTheBoxAndMetrics)
{
    Zone z(1, 1);
    z.zone.pointCount = 1;
    ttSetPhantomPoints(&z.zone, { 50, -10, 400, 700 }, 30, 40, 500, 1000);
    // Phantom points follow the real ones, so skipping the single real point makes index 0 the
    // first phantom.
    const int32_t* x = z.zone.ux + 1;
    const int32_t* y = z.zone.uy + 1;
    // The origin is the box's left edge less the side bearing, 50 - 30 = 20, and the advance of
    // 500 puts the next point at 520. Vertically, 700 + 40 = 740 is the top and 740 - 1000 = -260
    // the bottom.
    EXPECT_EQ(x[0], 20);
    EXPECT_EQ(x[1], 520);
    EXPECT_EQ(y[2], 740);
    EXPECT_EQ(y[3], -260);
    EXPECT_EQ(x[4], 20);
    EXPECT_EQ(x[5], 50);
    EXPECT_EQ(y[6], 740);
    EXPECT_EQ(y[7], 700);
}

TEST(TrueTypeZone, RoundingTheOriginMovesEveryPoint)
{
    Zone z(2, 1);
    z.zone.pointCount = 2;
    z.zone.ox[0] = 100;
    z.zone.ox[1] = -30;
    z.zone.ox[2] = 17; // the origin phantom
    z.zone.ox[3] = 17 + 640;
    // The origin at 17/64 rounds to 0, so every point shifts by -17, phantoms included: 100
    // becomes 83, and the distance of 640 between the two phantoms is kept.
    ttRoundOrigin(&z.zone);
    EXPECT_EQ(z.zone.ox[2], 0);
    EXPECT_EQ(z.zone.ox[3], 640);
    EXPECT_EQ(z.zone.ox[0], 83);
    EXPECT_EQ(z.zone.ox[1], -47);
}

TEST(TrueTypeZone, HintedAdvanceRoundsOnTheOversampledGrid)
{
    // A scaled advance of 100 (26.6): pixel size 100/1024 px per unit over
    // as many units as the em.
    TTSizeScale size = {};
    size.xPixels = 100 << 10;
    size.yPixels = 12 << 16;
    struct Case {
        int32_t hintMode, xOversample;
        // With 8 times oversampling the grid step is 64 / 8 = 8, so 100 rounds to 104. Without it
        // the step is a whole pixel of 64 and 100 rounds to 128, in either hint mode.
        int32_t advance;
    } const cases[] = { { 7, 8, 104 }, { 0, 1, 128 }, { 7, 1, 128 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hintMode);
        Zone z(0, 1);
        z.zone.ux[1] = 1000;
        ttSetHintedAdvance(&z.zone, size, 1000, c.hintMode, c.xOversample, 1);
        EXPECT_EQ(z.zone.x[1] - z.zone.x[0], c.advance);
    }
}

TEST(TrueTypeZone, ComponentPointsAboveTheCompositeLimitAreRefused)
{
    Zone z(10, 4);
    TTZone child;
    z.zone.pointCount = 4;
    z.zone.contourCount = 1;
    z.zone.contourEnds[0] = 3;
    ttSubZone(&child, &z.zone);
    child.pointCount = 3;
    child.contourCount = 1;
    child.contourStarts[0] = 0;
    child.contourEnds[0] = 2;
    // Each attempt gets a fresh copy of the parent, so its counts start again at 4 points and 1
    // contour whatever the previous call did to them.
    TTZone parent = z.zone;
    EXPECT_EQ(ttAppendComponentZone(&child, &parent, 5, 4), 0x1401); // would end at 6
    parent = z.zone;
    // Seven points fit the limit of 8 here, but two contours exceed the limit of 1, which has its
    // own status.
    EXPECT_EQ(ttAppendComponentZone(&child, &parent, 8, 1), 0x1403);
    parent = z.zone;
    ASSERT_EQ(ttAppendComponentZone(&child, &parent, 8, 4), 0);
    EXPECT_EQ(parent.pointCount, 7u);
    // The child's contour indexes 0 and 2 are moved up by the parent's 4 points.
    EXPECT_EQ(parent.contourStarts[1], 4u);
    EXPECT_EQ(parent.contourEnds[1], 6u);
}

TEST(TrueTypeEmission, ContoursBeginWhereTheirFirstOnCurvePointIs)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<int32_t, int32_t, bool>> points;
        std::vector<Recorded> expected;
    };
    // Two neighbouring off-curve points imply an on-curve point halfway between them. In the first
    // case the last point (10, 0) and the first (0, 0) give the start (5, 0), and (0, 0) with (0,
    // 10) ends the first quadratic at (0, 5).
    const Case cases[] = {
        { "all off the curve: the midpoint of last and first",
            { { 0, 0, false }, { 0, 10, false }, { 10, 10, false }, { 10, 0, false } },
            { { OutlineMove, 0, 0, 5, 0, 0, 0 }, { OutlineQuad, 5, 0, 0, 0, 0, 5 },
                { OutlineQuad, 0, 5, 0, 10, 5, 10 }, { OutlineQuad, 5, 10, 10, 10, 10, 5 },
                { OutlineQuad, 10, 5, 10, 0, 5, 0 } } },
        { "on, off: a quadratic back to the start", { { 0, 0, true }, { 10, 10, false } },
            { { OutlineMove, 0, 0, 0, 0, 0, 0 }, { OutlineQuad, 0, 0, 10, 10, 0, 0 } } },
        { "off first, on last: starts at the last", { { 0, 10, false }, { 10, 0, true }, { 0, 0, true } },
            { { OutlineMove, 0, 0, 0, 0, 0, 0 }, { OutlineQuad, 0, 0, 0, 10, 10, 0 } } },
        { "all on: closed by a line", { { 0, 0, true }, { 0, 10, true }, { 10, 0, true } },
            { { OutlineMove, 0, 0, 0, 0, 0, 0 }, { OutlineLine, 0, 0, 0, 10, 0, 0 },
                { OutlineLine, 0, 10, 10, 0, 0, 0 }, { OutlineLine, 10, 0, 0, 0, 0, 0 } } },
        { "one point: nothing", { { 5, 5, true } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zone z(8, 1);
        z.contour(c.points);
        RecordingSink sink;
        ttEmitOutline(&z.zone, &sink.sink);
        // Fatal, because the loop below indexes both lists by the expected count.
        ASSERT_EQ(sink.segments.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Recorded& a = sink.segments[i];
            const Recorded& e = c.expected[i];
            EXPECT_EQ(a.kind, e.kind) << i;
            EXPECT_EQ(a.x1, e.x1) << i;
            EXPECT_EQ(a.y1, e.y1) << i;
            // Moves and lines are compared by target only; the start and end points of a segment
            // are checked just for quadratics.
            if (e.kind == OutlineQuad) {
                EXPECT_EQ(a.x0, e.x0) << i;
                EXPECT_EQ(a.y0, e.y0) << i;
                EXPECT_EQ(a.x2, e.x2) << i;
                EXPECT_EQ(a.y2, e.y2) << i;
            }
        }
    }
}

TEST(TrueTypeDarkening, EdgeOffsetsFollowTheEdgeDirection)
{
    // X is one pixel and Y half a pixel in 16.16, so the 2Y expected for the rightward edge is a
    // full pixel.
    const int32_t X = 0x10000, Y = 0x8000;
    struct Case {
        const char* name;
        int32_t dx, dy;
        int32_t xOffset, yOffset;
        int32_t steep;
    } const cases[] = {
        { "top edge drawn rightward moves up 2Y", 100, 0, 0, 2 * Y, 0 },
        { "top edge drawn leftward stays", -100, 0, 0, 0, 0 },
        { "rising diagonal: 0.7 X", 100, 100, 45875, 0, 0 },
        { "falling diagonal: -0.7 X", 100, -100, -45874, 0, 0 },
        { "rising steeply", 10, 100, X, 0, 1 },
        { "rising, not steep", 30, 100, X, 0, 0 },
        { "falling steeply, drawn leftward", -10, -100, -X, 0, 1 },
        { "zero length", 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTEdge edge = {};
        int64_t area = 0;
        // The edge runs from (0, 0) to (dx, dy). Its direction matters as well as its slope:
        // reversing a horizontal edge changes the y offset from 2Y to none.
        ttEdgeOffset(X, Y, 0, 0, 0, c.dx << 16, c.dy << 16, &edge, &area);
        EXPECT_EQ(edge.xOffset, c.xOffset);
        EXPECT_EQ(edge.yOffset, c.yOffset);
        EXPECT_EQ(edge.steep, c.steep);
    }
    // Hinted glyphs with instructions keep whole pixels of y offset.
    TTEdge edge = {};
    // The fraction is dropped after doubling: 1.5 doubles to 3 and stays 3, while 0.75 below
    // doubles to 1.5 and becomes 1.
    ttEdgeOffset(X, 0x18000, 1, 0, 0, 100 << 16, 0, &edge, nullptr);
    EXPECT_EQ(edge.yOffset, 0x30000);
    ttEdgeOffset(X, 0xC000, 1, 0, 0, 100 << 16, 0, &edge, nullptr);
    EXPECT_EQ(edge.yOffset, 0x10000);
}

TEST(TrueTypeDarkening, CurveAndPerSizeValues)
{
    // Stem 75 at 12 ppem: s = 900, the second piece.
    EXPECT_EQ(ttComputeDarkening(12 << 16, 75 << 16), fixDiv(350 << 16, 12 << 16) - fixMul(6554, 75 << 16));
    // The factor 6554 is 0.1 rounded up in 16.16, which makes the product about 0.0005 more than
    // 7.5, hence the tolerance.
    EXPECT_NEAR(ttComputeDarkening(12 << 16, 75 << 16) / 65536.0, 350.0 / 12 - 7.5, 1e-3);
    // Stem 30 gives s = 30 * 12 = 360, on the first piece, where the result is 300 / 12 = 25
    // whatever the stem. At 100 ppem, s = 7500 lies past the end of the curve and gives 0.
    EXPECT_EQ(ttComputeDarkening(12 << 16, 30 << 16), fixDiv(300 << 16, 12 << 16));
    EXPECT_EQ(ttComputeDarkening(100 << 16, 75 << 16), 0);
    TTDarkening d = {};
    ttComputeDarkeningValues(&d, 12 << 16, 2048, 75 << 16, 0, 0, 0);
    EXPECT_FALSE(d.active);
    EXPECT_EQ(d.darkenX, 0);
    EXPECT_EQ(d.darkenYCurve, 0);
    ttComputeDarkeningValues(&d, 12 << 16, 2048, 75 << 16, 0, 0, 1);
    EXPECT_TRUE(d.active);
    EXPECT_LT(d.darkenX, 0); // stored negated
    EXPECT_GT(d.darkenYCurve, 0);
    EXPECT_EQ(d.darkenYBold, 0);
    EXPECT_LE(d.monoThreshold, 128);
}

// Without darkening the points reach the emission unchanged.
TEST(TrueTypeDarkening, NothingMovesWithoutDarkening)
{
    Zone z(4, 1);
    z.contour({ { 0, 0, true }, { 0, 10, true }, { 10, 10, false }, { 10, 0, true } });
    // Copies taken before the call, since ttDarkenOutline changes the zone's points in place.
    const std::vector<int32_t> x(z.zone.x, z.zone.x + 4), y(z.zone.y, z.zone.y + 4);
    int64_t area = 0;
    ttDarkenOutline(&z.zone, 0, 0, 0, &area);
    EXPECT_EQ(std::vector<int32_t>(z.zone.x, z.zone.x + 4), x);
    EXPECT_EQ(std::vector<int32_t>(z.zone.y, z.zone.y + 4), y);
    // With darkening a clockwise square grows outwards in x.
    ttDarkenOutline(&z.zone, -0x8000, 0, 0, &area);
    EXPECT_NE(std::vector<int32_t>(z.zone.x, z.zone.x + 4), x);
}

} // namespace
} // namespace fontengine
