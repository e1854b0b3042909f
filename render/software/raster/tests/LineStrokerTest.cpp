// The line stroker's widths, hinting, joins, miters, closing and dots, read
// from the edges it writes and from the raster's painting of them.
#include "render/software/raster/tests/StrokeScene.h"

#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/display/VectorDrawing.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using rastertest::StrokeScene;

constexpr uint16_t kCapsNone = LineStroker::kStartCapNone | LineStroker::kEndCapNone;

int32_t curvePieces(const StrokeScene& scene)
{
    int32_t n = 0;
    for (const EdgeFields& e : scene.edges())
        n += e.isLine ? 0 : 1;
    return n;
}

int32_t coveredPixels(const std::vector<uint8_t>& coverage)
{
    return int32_t(std::count_if(coverage.begin(), coverage.end(), [](uint8_t c) { return c >= 128; }));
}

TEST(LineStroker, WidthsAreAtLeastOnePixelAndThinUpToThreeUnits)
{
    struct Case {
        int32_t scale;
        uint16_t flags;
        int32_t given;
        int32_t width;
        bool thick;
    };
    const Case cases[] = {
        { 4, 0, 1, 4, true },
        { 4, 0, 3, 4, true },
        { 2, 0, 2, 2, false },
        { 2, 0, 3, 3, false },
        { 2, 0, 4, 4, true },
        { 1, 0, 1, 1, false },
        { 1, 0, 0, 1, false },
        // Hinted widths are whole pixels.
        { 8, LineStroker::kPixelHinting, 60, 56, true },
        { 2, LineStroker::kPixelHinting, 3, 2, false },
    };
    for (const Case& c : cases) {
        StrokeScene scene(c.scale, c.flags);
        scene.stroker.beginLine(c.given, scene.fill.get());
        EXPECT_EQ(scene.stroker.width, c.width) << c.scale << " " << c.given;
        EXPECT_EQ(scene.stroker.thick, c.thick) << c.scale << " " << c.given;
    }
}

TEST(LineStroker, HintedLinesSnapToPixelEdgesOrCentresByTheirWidth)
{
    struct Case {
        int32_t width;
        int32_t centreY;
        int32_t startX;
    };
    // Scale 8: 56 / 7 and 48 / 7 are even (edges), 40 / 7 is odd (centres).
    const Case cases[] = { { 56, 24, 16 }, { 48, 24, 16 }, { 40, 28, 12 } };
    for (const Case& c : cases) {
        StrokeScene scene(8, LineStroker::kPixelHinting | kCapsNone);
        scene.polyline(c.width, { { 13, 27 }, { 403, 27 } });
        int32_t top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX;
        for (const SPOINT& p : scene.endpoints()) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
            left = std::min(left, p.x);
        }
        EXPECT_EQ(bottom - top, c.width) << c.width;
        EXPECT_EQ((top + bottom) / 2, c.centreY) << c.width;
        EXPECT_EQ(left, c.startX) << c.width;
    }
}

TEST(LineStroker, RoundJoinsAreLinesUnderOneDegreeAndTwoPiecesAtARightAngle)
{
    {
        // atan(50 / 4000) is about 0.72 degrees.
        StrokeScene scene(4, kCapsNone);
        scene.polyline(400, { { 0, 0 }, { 4000, 0 }, { 8000, 50 } });
        EXPECT_EQ(curvePieces(scene), 0);
        EXPECT_FALSE(scene.edges().empty());
    }
    {
        StrokeScene scene(4, kCapsNone);
        scene.polyline(400, { { 0, 0 }, { 4000, 0 }, { 4000, 4000 } });
        EXPECT_EQ(curvePieces(scene), 2);
        // The arc stays on the circle of the half width around the joint.
        for (const EdgeFields& e : scene.edges()) {
            if (e.isLine)
                continue;
            for (const SPOINT& p : { SPOINT { e.x1, e.y1 }, SPOINT { e.x2, e.y2 } }) {
                const double r = std::hypot(p.x - 4000.0, p.y - 0.0);
                EXPECT_NEAR(r, 200, 2);
            }
        }
    }
}

TEST(LineStroker, MitersWithinTheLimitReachTheCornerAndSharpOnesAreCut)
{
    {
        StrokeScene scene(4, LineStroker::kJoinMiter | kCapsNone, 3 * 256);
        scene.polyline(400, { { 0, 0 }, { 4000, 0 }, { 4000, 4000 } });
        EXPECT_TRUE(scene.hasEndpoint({ 4200, -200 }));
    }
    // A 170 degree turn: the full miter would reach about 2300 units out;
    // it is cut at miterLimit * width / 512 = 600 from the joint.
    const double turn = 170 * M_PI / 180;
    const SPOINT end { int32_t(4000 + std::lrint(4000 * std::cos(turn))),
        int32_t(std::lrint(4000 * std::sin(turn))) };
    StrokeScene scene(4, LineStroker::kJoinMiter | kCapsNone, 3 * 256);
    scene.polyline(400, { { 0, 0 }, { 4000, 0 }, end });
    // The miter points along the outer bisector.
    const double bx = 1 - std::cos(turn), by = -std::sin(turn);
    const double length = std::hypot(bx, by);
    double reach = 0;
    for (const SPOINT& p : scene.endpoints())
        reach = std::max(reach, ((p.x - 4000.0) * bx + p.y * by) / length);
    EXPECT_NEAR(reach, 600, 3);
}

TEST(LineStroker, AClosedRectangleHasFourMiteredCorners)
{
    StrokeScene scene(4, LineStroker::kJoinMiter);
    scene.polyline(80, { { 100, 100 }, { 900, 100 }, { 900, 700 }, { 100, 700 }, { 100, 100 } });
    for (const SPOINT corner :
        { SPOINT { 60, 60 }, SPOINT { 940, 60 }, SPOINT { 940, 740 }, SPOINT { 60, 740 } })
        EXPECT_TRUE(scene.hasEndpoint(corner)) << corner.x << "," << corner.y;
    // Inner corners are not mitered: the sides cross there and the
    // overlap is filled once under the non-zero rule.
    EXPECT_FALSE(scene.hasEndpoint({ 140, 140 }));
    // Painted: the frame and nothing inside or outside it.
    const std::vector<uint8_t> coverage = scene.paint(260, 200);
    auto at = [&](int32_t x, int32_t y) { return coverage[size_t(y) * 260 + size_t(x)]; };
    EXPECT_EQ(at(16, 16), 255); // outer corner, mitered
    EXPECT_EQ(at(233, 183), 255); // the closing corner
    EXPECT_EQ(at(125, 100), 0); // the hole
    EXPECT_EQ(at(10, 10), 0); // outside
    EXPECT_EQ(at(125, 25), 255); // the top side
}

TEST(LineStroker, AZeroLengthPathIsARoundDotOrNothing)
{
    struct Case {
        uint16_t flags;
        bool drawn;
    };
    const Case cases[] = { { 0, true }, { kCapsNone, false },
        { LineStroker::kStartCapSquare | LineStroker::kEndCapSquare, true } };
    for (const Case& c : cases) {
        StrokeScene scene(4, c.flags);
        scene.stroker.beginLine(160, scene.fill.get());
        SCURVE point;
        point.set({ 200, 200 }, { 200, 200 }, { 200, 200 });
        scene.stroker.addSegment(point);
        scene.stroker.endPath();
        EXPECT_EQ(!scene.edges().empty(), c.drawn) << c.flags;
        const int32_t covered = coveredPixels(scene.paint(100, 100));
        if (!c.drawn)
            EXPECT_EQ(covered, 0);
        else if (c.flags == 0)
            EXPECT_NEAR(covered, M_PI * 20 * 20, 30); // a circle of 40 pixels
        else
            EXPECT_NEAR(covered, 40 * 40, 10); // a square
    }
    // Without any point there is nothing to draw.
    StrokeScene empty(4);
    empty.stroker.beginLine(160, empty.fill.get());
    empty.stroker.endPath();
    EXPECT_TRUE(empty.edges().empty());
}

TEST(LineStroker, ThinLinesCoverTheirPixelRowsOnly)
{
    struct Case {
        int32_t width;
        int32_t rows[2]; // first and last covered row of the line at y 5
    };
    // One unit: the row on the positive side; two: one unit to each side;
    // three: one before and two after in the direction of travel's normal.
    const Case cases[] = { { 1, { 5, 5 } }, { 2, { 4, 5 } }, { 3, { 4, 6 } } };
    for (const Case& c : cases) {
        StrokeScene scene(1, kCapsNone);
        scene.polyline(c.width, { { 2, 5 }, { 30, 5 } });
        const std::vector<uint8_t> coverage = scene.paint(40, 12);
        for (int32_t y = 0; y < 12; ++y) {
            const bool inside = y >= c.rows[0] && y <= c.rows[1];
            EXPECT_EQ(coverage[size_t(y) * 40 + 15] >= 128, inside) << c.width << " row " << y;
        }
    }
}

TEST(LineStroker, CapsExtendOpenStrokesByHalfTheirWidth)
{
    struct Case {
        uint16_t flags;
        int32_t left;
        int32_t right;
    };
    // A 40-unit line at scale 4 (10 pixels wide) from x 100 to 300.
    const Case cases[] = { { kCapsNone, 100, 300 },
        { LineStroker::kStartCapSquare | LineStroker::kEndCapSquare, 80, 320 }, { 0, 80, 320 } };
    for (const Case& c : cases) {
        StrokeScene scene(4, c.flags);
        scene.polyline(40, { { 100, 200 }, { 300, 200 } });
        int32_t left = INT32_MAX, right = INT32_MIN;
        for (const EdgeFields& e : scene.edges()) {
            left = std::min({ left, e.x1, e.x2, e.isLine ? e.x1 : e.cx });
            right = std::max({ right, e.x1, e.x2 });
        }
        EXPECT_NEAR(left, c.left, 1) << c.flags;
        EXPECT_NEAR(right, c.right, 1) << c.flags;
    }
}

} // namespace

namespace {

// Paths from outside input may carry any coordinates and widths: every
// style at the int32 limits and random wide values stays defined (the
// sanitizers watch the arithmetic) and emits only downward edges.
TEST(LineStroker, ExtremeCoordinatesAndWidthsStayDefined)
{
    const uint16_t styles[] = { 0, LineStroker::kJoinBevel | kCapsNone, LineStroker::kJoinMiter,
        LineStroker::kStartCapSquare | LineStroker::kEndCapSquare | LineStroker::kPixelHinting,
        LineStroker::kJoinMask | LineStroker::kNoClose };
    // The widest a line style can ask for: 65535 twips at scale 16.
    const int32_t widths[] = { 0, 1, 3, 40, 65535 * 16 / 20 };
    const int32_t scales[] = { 1, 4, 16 };
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&]() {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return int32_t(uint32_t(seed));
    };
    for (uint16_t style : styles)
        for (int32_t width : widths)
            for (int32_t scale : scales) {
                StrokeScene scene(scale, style, int16_t(next() & 0x7FFF));
                scene.stroker.beginLine(width, scene.fill.get());
                for (int i = 0; i < 6; ++i) {
                    SCURVE c;
                    // Curves within 2^16 (the builder halves wide curves
                    // into pieces of 256 units), lines across the whole range.
                    auto v = [&]() { return next() >> 15; };
                    const SPOINT a { v(), v() }, m { v(), v() }, b { v(), v() };
                    if (i % 2)
                        c.set(a, m, b);
                    else
                        c.setLine(SPOINT { INT32_MIN, INT32_MAX }, SPOINT { INT32_MAX, INT32_MIN });
                    scene.stroker.addSegment(c);
                }
                scene.stroker.endPath();
                for (const EdgeFields& e : scene.edges())
                    ASSERT_LE(e.y1, e.y2);
            }
}

// A drawing's exact bounds are measured through the stroker: a 45 degree
// miter reaches past half the width around the segments, and so does the
// corner of a square cap on a diagonal.
TEST(LineStroker, MeasuredDrawingBoundsFollowMitersAndCaps)
{
    installSoftwareRaster();
    struct Case {
        uint16_t flags;
        std::vector<SPOINT> path;
        // Outline of a 40-twip stroke; the half-width estimate is 20 out.
        double xmin, xmax, ymin, ymax;
    };
    const double miterTip = 1000 + 20 / std::tan(M_PI / 8);
    const double capCorner = 20 * std::sqrt(2.0);
    const Case cases[] = {
        { LineFlags::kMiter, { { 0, 0 }, { 1000, 0 }, { 0, 1000 } }, -20, miterTip, -20, 1020 },
        { LineFlags::kMiter | LineFlags::kCapsSquare, { { 0, 0 }, { 100, 100 } }, -capCorner, 100 + capCorner,
            -capCorner, 100 + capCorner },
    };
    for (const Case& c : cases) {
        VectorDrawing drawing;
        drawing.lineStyle(nullptr, 2, 0, false, c.flags, 768, 100);
        drawing.moveTo(nullptr, c.path[0].x, c.path[0].y);
        for (size_t i = 1; i < c.path.size(); ++i)
            drawing.lineTo(nullptr, c.path[i].x, c.path[i].y);
        ASSERT_TRUE(drawing.exactBoundsPending());
        drawing.refreshExactBounds(nullptr);
        const SRECT b = drawing.bounds();
        EXPECT_NEAR(b.xmin, c.xmin, 1.5) << c.flags;
        EXPECT_NEAR(b.xmax, c.xmax, 1.5) << c.flags;
        EXPECT_NEAR(b.ymin, c.ymin, 1.5) << c.flags;
        EXPECT_NEAR(b.ymax, c.ymax, 1.5) << c.flags;
    }
}

// Under the display list's pass-through flags a stroke is not outlined: its
// segments are its edges, of its fill, and its end adds no cap or join.
// The second flag alone passes only plain strokes of a solid colour.
TEST(LineStroker, ThePassThroughFlagsSendTheSegmentsOnUnchanged)
{
    const struct {
        bool every, plainSolid;
        uint16_t style;
        bool solid;
        bool passes;
    } cases[] = {
        { false, false, 0, true, false },
        { true, false, kCapsNone | LineStroker::kJoinMiter, false, true },
        { true, true, 0, true, true },
        { false, true, 0, true, true },
        { false, true, kCapsNone, true, false },
        { false, true, 0, false, false },
    };
    installSoftwareRaster();
    CTGlobals globals;
    VHgc::CollectorHost host;
    CorePlayer player(&globals, host.gc());
    DisplayList* list = player.mainDisplayList();
    const SPOINT points[3] = { { 0, 0 }, { 400, 300 }, { 100, 420 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.every << c.plainSolid << " style " << c.style << " solid " << c.solid);
        list->setStrokePassThrough(c.every, c.plainSolid);
        auto fill = rastertest::solidFill(0xFF000000u);
        if (!c.solid)
            fill->kind = RColor::kGradient; // only the stroker reads it
        REdge* chain = nullptr;
        LineStroker stroker(&player, list, &chain, c.style, 3 * 256, 4);
        stroker.beginLine(2, fill.get());
        EXPECT_EQ(stroker.width, 4) << "at least one pixel";
        for (int i = 0; i < 2; ++i) {
            SCURVE segment;
            segment.setLine(points[i], points[i + 1]);
            stroker.addSegment(segment);
        }
        stroker.endPath();
        std::vector<EdgeFields> edges;
        for (REdge* e = chain; e;) {
            EdgeFields f;
            rasterRecordHooks()->readEdge(e, &f, &e);
            edges.push_back(f);
        }
        if (c.passes) {
            ASSERT_EQ(edges.size(), 2u);
            for (const EdgeFields& e : edges) {
                EXPECT_EQ(e.fill0, fill.get());
                const bool first = e.y1 == 0 && e.x2 == 400 && e.y2 == 300;
                const bool second = e.x1 == 400 && e.y1 == 300 && e.x2 == 100 && e.y2 == 420;
                EXPECT_TRUE(first || second) << e.x1 << "," << e.y1 << " " << e.x2 << "," << e.y2;
            }
        } else {
            EXPECT_GT(edges.size(), 4u) << "an outline with its joins and ends";
        }
        rasterRecordHooks()->freeEdges(chain);
        fill->kind = RColor::kSolid; // it holds a solid's data
    }
    list->setStrokePassThrough(false, false);
}

} // namespace
