// render/software/raster/tests/RasterTest.cpp: filing shapes, the colour
// stack's rules, anti-aliasing runs and coverage, and tall curves.
#include "player/display/RenderTarget.h"
#include "render/bitmap/core/PixelFetch.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"
#include "runtime/vm/core/tests/ListTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace {

using rastertest::Canvas;
using rastertest::EdgeBuilder;
using rastertest::runsOnlyFill;
using rastertest::Segment;
using rastertest::solidFill;

// How many bytes of two paints of one frame differ (the paints are of one
// size): a count, so that a failure says how far apart they are.
size_t bytesDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i] ? 1 : 0;
    return differing;
}

// A scene painted with every opaque fill a one-stop gradient (paint(true):
// runs only, nothing summed) and as it stands (paint(false)): the summed
// spans must give the same bytes.
template <typename Paint> void expectSumsPaintAsRuns(Paint paint)
{
    const std::vector<uint8_t> runs = paint(true);
    const std::vector<uint8_t> summed = paint(false);
    ASSERT_EQ(summed.size(), runs.size());
    EXPECT_EQ(bytesDiffering(summed, runs), 0u);
}

// The fills and edge lists of a scene that expectSumsPaintAsRuns paints
// twice: with gradients asked for, each opaque fill is a one-stop gradient
// (runs only, never summed).
struct SumsScene {
    SumsScene(int32_t width, int32_t height, int32_t scale, const SRECT* clip, bool gradients)
        : canvas(width, height, scale)
        , gradients(gradients)
    {
        canvas.raster.attach(&canvas.surface, clip, scale);
        canvas.raster.reset();
    }

    Canvas canvas;
    bool gradients;
    std::vector<std::unique_ptr<RColor>> fills {};
    std::deque<EdgeBuilder> edges {};

    // A new shape in a fill of argb, its edges given by outline(shape, fill).
    template <typename Outline> void add(uint32_t argb, Outline outline)
    {
        const uint16_t order = uint16_t(fills.size() + 1);
        fills.push_back(gradients && argb >> 24 == 0xFF ? runsOnlyFill(argb, order) : solidFill(argb, order));
        RColor* fill = fills.back().get();
        fill->buildCache(&canvas.raster);
        EdgeBuilder& shape = edges.emplace_back();
        outline(shape, fill);
        canvas.raster.addShape(shape.list(), fill, 0, nullptr);
    }
};

// A vertical edge at x over rows [y0, y1), rule 2 with a direction.
REdge verticalEdge(int32_t x, int32_t y0, int32_t y1, RColor* fill, int8_t direction)
{
    REdge e;
    e.x0 = e.x1 = e.cx = x;
    e.y0 = e.cy = y0;
    e.y1 = y1;
    e.isLine = 1;
    e.fill1 = fill;
    e.setRuleAndDirection(uint16_t((direction > 0 ? 0x0100 : 0xFF00) | 2));
    return e;
}

// A frame painted whole, a pixel row at a time, or in columns five pixels
// wide: a column's sub-rows cross the shapes left and right of it without
// painting there, as a small dirty rectangle beside busy content does.
enum class Cut { kWhole, kRows, kColumns };

int32_t partsOf(Cut cut, int32_t width, int32_t height)
{
    return cut == Cut::kRows ? height : cut == Cut::kColumns ? (width + 4) / 5 : 1;
}

SRECT partOf(Cut cut, int32_t part, int32_t width, int32_t height)
{
    if (cut == Cut::kRows)
        return SRECT { 0, width, part, part + 1 };
    if (cut == Cut::kColumns)
        return SRECT { part * 5, std::min(part * 5 + 5, width), 0, height };
    return SRECT { 0, width, 0, height };
}

TEST(RasterShapes, AllTransparentFillsAreRefusedAndKeepTheLayerCounter)
{
    Canvas canvas(8, 8, 1);
    auto clear = solidFill(0x00FF0000u);
    auto alsoClear = solidFill(0x00000000u);
    clear->next = alsoClear.get();
    clear->buildCache(&canvas.raster);
    EdgeBuilder edges;
    edges.polygon({ { 1, 1 }, { 5, 1 }, { 5, 5 }, { 1, 5 } }, clear.get(), 1);
    EXPECT_FALSE(canvas.raster.addShape(edges.list(), clear.get(), 0, nullptr));
    EXPECT_EQ(canvas.raster.layerCounter(), 0u);
    EXPECT_FALSE(canvas.raster.hasEdges());
    // One visible fill in the list is enough.
    auto red = solidFill(0xFFFF0000u);
    alsoClear->next = red.get();
    EXPECT_TRUE(canvas.raster.addShape(edges.list(), clear.get(), 0, nullptr));
    EXPECT_EQ(canvas.raster.layerCounter(), 0x10000u);
}

TEST(RasterShapes, AHugeEraseRectangleCountIsTheTooLargeAbort)
{
    Canvas canvas(8, 8, 1);
    const SRECT rects[] = { { 1, 3, 1, 3 } };
    canvas.raster.addEraseRects(rects, 1);
    EXPECT_TRUE(canvas.raster.hasEdges());
    // The count alone decides, before any rectangle is read.
    EXPECT_TRUE(tvmplus::endsInTooLargeAbort([&] { canvas.raster.addEraseRects(rects, 0x3FFFFFFF); }));
}

TEST(RasterShapes, NonZeroWindingLeavesOnlyAtTheLastCrossing)
{
    const struct {
        int8_t directions[4];
        uint32_t expected[10];
    } cases[] = {
        // +1 +1 -1 -1: inside from 2 to 8.
        { { 1, 1, -1, -1 }, { 0, 0, 1, 1, 1, 1, 1, 1, 0, 0 } },
        // +1 -1 +1 -1: two separate spans.
        { { 1, -1, 1, -1 }, { 0, 0, 1, 1, 0, 0, 1, 1, 0, 0 } },
    };
    for (const auto& c : cases) {
        Canvas canvas(10, 2, 1);
        canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
        auto black = solidFill(0xFF000000u);
        black->buildCache(&canvas.raster);
        REdge edges[4];
        for (int i = 0; i < 4; ++i) {
            edges[i] = verticalEdge(2 + 2 * i, 0, 2, black.get(), c.directions[i]);
            if (i > 0)
                edges[i - 1].next = &edges[i];
        }
        ASSERT_TRUE(canvas.raster.addShape(edges, black.get(), 0, nullptr));
        canvas.raster.paint();
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(canvas.pixel(x, 1), c.expected[x] ? 0xFF000000u : 0xFFFFFFFFu) << x;
    }
}

// More active edges than the pools' first block table holds (65536
// records): every opening edge first, then every closing one, so a lost
// closing edge would leave the fill open to the right.
TEST(RasterShapes, EdgesPastThePoolsFirstTableAreAllKept)
{
    constexpr int kPairs = 40000;
    Canvas canvas(6, 1, 1);
    canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
    auto black = solidFill(0xFF000000u);
    black->buildCache(&canvas.raster);
    std::vector<REdge> edges(2 * kPairs);
    for (int i = 0; i < kPairs; ++i) {
        edges[size_t(i)] = verticalEdge(1, 0, 1, black.get(), 1);
        edges[size_t(kPairs + i)] = verticalEdge(3, 0, 1, black.get(), -1);
    }
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        edges[i].next = &edges[i + 1];
    ASSERT_TRUE(canvas.raster.addShape(edges.data(), black.get(), 0, nullptr));
    canvas.raster.paint();
    const uint32_t expected[]
        = { 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu };
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(canvas.pixel(x, 0), expected[x]) << x;
}

// A surface whose column 0 lies two columns into each mapped row, stored
// bottom-up, counting the raster's painting notices.
class OffsetSurface final : public PixelSurface {
public:
    static constexpr int32_t kWidth = 4, kHeight = 2, kOffset = 2;
    OffsetSurface()
        : PixelSurface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied, kCpuAccessible)
    {
    }
    bool hasPixels() const override { return true; }
    bool isBottomUp() const override { return true; }
    int32_t xOffset() const override { return kOffset; }
    void paintingStarts() override { ++notices; }
    uint32_t memory[kHeight][kWidth + kOffset] = {};
    int notices = 0;

protected:
    bool mapPixels() override
    {
        setMapping(reinterpret_cast<uint8_t*>(memory), (kWidth + kOffset) * 4,
            reinterpret_cast<uint8_t*>(memory + kHeight));
        return true;
    }
};

TEST(RasterShapes, ASurfacesColumnOffsetAndRowOrderPlaceThePixels)
{
    OffsetSurface surface;
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    raster.attach(&surface, nullptr, 1);
    raster.reset();
    auto red = solidFill(0xFFFF0000u);
    red->buildCache(&raster);
    // Image row 0, columns 0 and 1.
    REdge edges[2] = { verticalEdge(0, 0, 1, red.get(), 1), verticalEdge(2, 0, 1, red.get(), -1) };
    edges[0].next = &edges[1];
    ASSERT_TRUE(raster.addShape(edges, red.get(), 0, nullptr));
    raster.paint();
    EXPECT_EQ(surface.notices, 1);
    // Image row 0 is the last memory row; its column 0 is memory column 2.
    const uint32_t expected[OffsetSurface::kWidth + OffsetSurface::kOffset]
        = { 0, 0, 0xFFFF0000u, 0xFFFF0000u, 0, 0 };
    for (int32_t x = 0; x < OffsetSurface::kWidth + OffsetSurface::kOffset; ++x) {
        EXPECT_EQ(surface.memory[1][x], expected[x]) << x;
        EXPECT_EQ(surface.memory[0][x], 0u) << x;
    }
    surface.unlock();
}

TEST(RasterShapes, LaterShapesLieOnTopOfEarlierOnes)
{
    Canvas canvas(4, 1, 1);
    auto first = solidFill(0xFFFF0000u);
    auto second = solidFill(0xFF0000FFu);
    first->buildCache(&canvas.raster);
    second->buildCache(&canvas.raster);
    REdge a[2] = { verticalEdge(0, 0, 1, first.get(), 1), verticalEdge(3, 0, 1, first.get(), -1) };
    REdge b[2] = { verticalEdge(1, 0, 1, second.get(), 1), verticalEdge(4, 0, 1, second.get(), -1) };
    a[0].next = &a[1];
    b[0].next = &b[1];
    canvas.raster.addShape(a, first.get(), 0, nullptr);
    canvas.raster.addShape(b, second.get(), 0, nullptr);
    canvas.raster.paint();
    EXPECT_EQ(canvas.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.pixel(1, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.pixel(2, 0), 0xFF0000FFu);
}

// Two fills of one layer in one shape lie in the order the row crosses into
// them, the later above, whatever lies below them: over nothing the second
// went under the first, over a background above it, so a dirty rectangle
// (whose background starts at its own left side) stacked them otherwise
// than the whole frame did.
TEST(RasterShapes, FillsOfOneLayerLieInTheOrderOfTheirCrossings)
{
    enum Below { kNothing, kBackground, kLowerShape };
    const struct {
        Below below;
        int32_t redFrom, blueFrom; // both spans end at 5
        uint32_t overlap; // pixel 2, inside both
    } cases[] = {
        { kNothing, 0, 1, 0xFF0000FFu },
        { kBackground, 0, 1, 0xFF0000FFu },
        { kLowerShape, 0, 1, 0xFF0000FFu },
        { kNothing, 1, 0, 0xFFFF0000u },
        { kBackground, 1, 0, 0xFFFF0000u },
        { kLowerShape, 1, 0, 0xFFFF0000u },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "below " << int(c.below) << ", red from " << c.redFrom);
        Canvas canvas(6, 1, 1);
        if (c.below == kBackground)
            canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
        auto green = solidFill(0xFF00FF00u);
        auto red = solidFill(0xFFFF0000u, 1);
        auto blue = solidFill(0xFF0000FFu, 1);
        red->next = blue.get();
        for (RColor* fill : { green.get(), red.get(), blue.get() })
            fill->buildCache(&canvas.raster);
        REdge lower[2] = { verticalEdge(0, 0, 1, green.get(), 1), verticalEdge(6, 0, 1, green.get(), -1) };
        lower[0].next = &lower[1];
        if (c.below == kLowerShape)
            canvas.raster.addShape(lower, green.get(), 0, nullptr);
        REdge shape[4] = { verticalEdge(c.redFrom, 0, 1, red.get(), 1), verticalEdge(5, 0, 1, red.get(), -1),
            verticalEdge(c.blueFrom, 0, 1, blue.get(), 1), verticalEdge(5, 0, 1, blue.get(), -1) };
        for (int i = 0; i < 3; ++i)
            shape[i].next = &shape[i + 1];
        canvas.raster.addShape(shape, red.get(), 0, nullptr);
        canvas.raster.paint();
        EXPECT_EQ(canvas.pixel(2, 0), c.overlap);
    }
}

// A fill entering above every fill on the stack, or the top fill coming
// off, hands on which fill hides the rest: a top opaque fill's removal makes
// the next opaque one down the hider, past translucent fills. Each pixel is
// checked against the same fills stacked alone on one pixel; a hider left
// stale after its removal keeps later crossings from ending their spans.
TEST(RasterShapes, TheTopFillComingOffHandsTheHidingDown)
{
    struct Span {
        uint32_t argb;
        int32_t from, to;
    };
    constexpr uint32_t kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u, kYellow = 0xFFFFFF00u, kBlue = 0x800000FFu,
                       kGrey = 0x80808080u;
    const struct {
        const char* name;
        std::vector<Span> shapes; // in display order, the last on top
    } cases[] = {
        { "opaque over translucent over opaque", { { kGreen, 0, 8 }, { kBlue, 1, 7 }, { kRed, 2, 4 } } },
        { "translucent over opaque over opaque", { { kGreen, 0, 8 }, { kRed, 1, 3 }, { kBlue, 2, 6 } } },
        { "three opaque, nested", { { kGreen, 0, 8 }, { kRed, 2, 6 }, { kYellow, 3, 5 } } },
        { "opaque ends where the next begins", { { kRed, 1, 3 }, { kYellow, 3, 5 }, { kBlue, 4, 7 } } },
        { "translucent only", { { kGrey, 0, 5 }, { kBlue, 2, 7 }, { kGrey, 3, 4 } } },
        { "lower opaque inside a top one", { { kYellow, 3, 6 }, { kGreen, 1, 7 }, { kRed, 2, 4 } } },
        { "lower opaque ends under a translucent top",
            { { kGreen, 0, 6 }, { kBlue, 1, 7 }, { kRed, 2, 4 } } },
        { "lower opaque begins under a translucent top",
            { { kYellow, 5, 8 }, { kBlue, 1, 7 }, { kRed, 2, 4 } } },
    };
    for (const int32_t scale : { 1, 4 }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", scale " << scale);
            // Paints the shapes over a white background: with pixel at -1 the
            // whole row, else on a canvas of one pixel the shapes that cover
            // that pixel, each across it.
            const auto paint = [&](int32_t pixel) {
                const int32_t width = pixel < 0 ? 8 : 1;
                Canvas canvas(width, 1, scale);
                canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
                std::vector<std::unique_ptr<RColor>> fills;
                std::vector<std::array<REdge, 2>> edges(c.shapes.size());
                for (size_t i = 0; i < c.shapes.size(); ++i) {
                    const Span& span = c.shapes[i];
                    if (pixel >= 0 && (span.from > pixel || span.to <= pixel))
                        continue;
                    const int32_t from = pixel < 0 ? span.from : 0, to = pixel < 0 ? span.to : 1;
                    fills.push_back(solidFill(span.argb));
                    RColor* fill = fills.back().get();
                    fill->buildCache(&canvas.raster);
                    edges[i] = { verticalEdge(from * scale, 0, scale, fill, 1),
                        verticalEdge(to * scale, 0, scale, fill, -1) };
                    edges[i][0].next = &edges[i][1];
                    canvas.raster.addShape(edges[i].data(), fill, 0, nullptr);
                }
                canvas.raster.paint();
                std::vector<uint32_t> out;
                for (int32_t x = 0; x < width; ++x)
                    out.push_back(canvas.pixel(x, 0));
                return out;
            };
            const std::vector<uint32_t> row = paint(-1);
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(row[size_t(x)], paint(x)[0]) << "pixel " << x;
        }
    }
}

// Shapes whose edges all lie on pixel boundaries cover whole pixels at any
// scale: the anti-aliased scales must give the aliased bytes exactly, also
// below rows where a slanted edge was anti-aliased, in both fill rules and
// through translucent and stacked fills.
TEST(RasterCoverage, PixelAlignedShapesPaintTheAliasedBytesAtEveryScale)
{
    constexpr int32_t kWidth = 48, kHeight = 40;
    struct Rect {
        int32_t x0, y0, x1, y1;
        uint32_t argb;
        uint8_t rule;
    };
    std::vector<Rect> rects;
    uint32_t seed = 7;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < 40; ++i) {
        const int32_t x0 = int32_t(next(kWidth - 1)), y0 = int32_t(next(kHeight - 1));
        const int32_t x1 = x0 + 1 + int32_t(next(uint32_t(kWidth - x0))),
                      y1 = y0 + 1 + int32_t(next(uint32_t(kHeight - y0)));
        const uint32_t alpha = i % 3 == 0 ? 0x80 : 0xFF;
        const uint32_t rgb = (next(256) << 16 | next(256) << 8 | next(256));
        // Premultiplied solids: colour at most alpha.
        const uint32_t r = ((rgb >> 16) & 0xFF) * alpha / 255, g = ((rgb >> 8) & 0xFF) * alpha / 255,
                       b = (rgb & 0xFF) * alpha / 255;
        rects.push_back({ x0, y0, std::min(x1, kWidth), std::min(y1, kHeight),
            alpha << 24 | r << 16 | g << 8 | b, uint8_t(1 + i % 2) });
    }
    auto paintAt = [&](int32_t scale, bool slanted) {
        auto canvas = std::make_unique<Canvas>(kWidth, kHeight, scale);
        canvas->raster.setDither(false);
        std::vector<std::unique_ptr<RColor>> fills;
        std::vector<EdgeBuilder> edges(rects.size() + 1);
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            fills.push_back(solidFill(r.argb, uint16_t(i + 1)));
            fills.back()->buildCache(&canvas->raster);
            const int32_t n = scale;
            edges[i].polygon({ { r.x0 * n, r.y0 * n }, { r.x1 * n, r.y0 * n }, { r.x1 * n, r.y1 * n },
                                 { r.x0 * n, r.y1 * n } },
                fills.back().get(), r.rule);
            canvas->raster.addShape(edges[i].list(), fills.back().get(), 0, nullptr);
        }
        if (slanted) {
            fills.push_back(solidFill(0xFF204060u, uint16_t(rects.size() + 1)));
            fills.back()->buildCache(&canvas->raster);
            const int32_t n = scale;
            edges.back().polygon(
                { { 3 * n, 0 }, { 20 * n + 1, 0 }, { 9 * n, 10 * n } }, fills.back().get(), 2);
            canvas->raster.addShape(edges.back().list(), fills.back().get(), 0, nullptr);
        }
        canvas->raster.paint();
        return canvas->bytes();
    };
    const size_t rowBytes = size_t(kWidth) * 4;
    for (bool slanted : { false, true }) {
        const std::vector<uint8_t> aliased = paintAt(1, slanted);
        for (int32_t scale : { 2, 4, 8 }) {
            SCOPED_TRACE(
                testing::Message() << "scale " << scale << (slanted ? ", below a slanted edge" : ""));
            const std::vector<uint8_t> smooth = paintAt(scale, slanted);
            const size_t from = slanted ? 10 * rowBytes : 0;
            ASSERT_EQ(smooth.size(), aliased.size());
            EXPECT_TRUE(std::equal(smooth.begin() + long(from), smooth.end(), aliased.begin() + long(from)));
        }
    }
}

// Spans whose visible fills are solids down to an opaque one are summed
// sample by sample instead of recorded as runs, and pixels that mix both
// take each sample from its own side; the bytes must be the runs'. A
// gradient of one stop paints its colour as a solid would but is never
// summed, so each scene is painted with every opaque fill such a gradient
// (all runs), none, and every other one: overlapping opaque and translucent
// polygons and curves in both rules, some reaching past the frame, every
// other one inside a clip, over the background or nothing, in one pass or
// over a kept destination, at every scale, also where the visible stack
// overflows its depth, and with that clip inside another one.
TEST(RasterCoverage, SummedSpansEqualTheRunsResolve)
{
    constexpr int32_t kWidth = 37, kHeight = 23;
    struct Case {
        int32_t scale;
        int32_t shapes;
        bool background;
        bool twoPasses;
        bool nestedClip;
    };
    const Case cases[] = { { 2, 30, true, false, false }, { 4, 30, true, false, false },
        { 4, 60, true, false, false }, { 4, 30, false, false, false }, { 4, 30, true, true, false },
        { 4, 30, false, true, false }, { 8, 30, true, true, false }, { 16, 20, true, false, false },
        { 4, 30, true, false, true }, { 4, 30, false, true, true } };
    enum Opaque { kGradients, kSolids, kEveryOther };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "scale " << c.scale << ", " << c.shapes << " shapes" << (c.background ? ", background" : "")
            << (c.twoPasses ? ", two passes" : "") << (c.nestedClip ? ", nested clip" : ""));
        auto paint = [&](Opaque opaque) {
            Canvas canvas(kWidth, kHeight, c.scale);
            const int32_t n = c.scale;
            uint32_t seed = 19;
            auto next = [&seed](uint32_t range) {
                seed = seed * 1103515245u + 12345u;
                return int32_t((seed >> 8) % range);
            };
            RColor clip, outer;
            for (RColor* each : { &clip, &outer }) {
                each->setType(RColor::kClip);
                each->buildCache(&canvas.raster);
            }
            std::vector<std::unique_ptr<RColor>> fills;
            std::deque<EdgeBuilder> edges;
            auto addClip = [&] {
                if (c.nestedClip) {
                    EdgeBuilder& part = edges.emplace_back();
                    part.polygon({ { kWidth * n / 4, -8 * n }, { (kWidth + 8) * n, -8 * n },
                                     { (kWidth + 8) * n, (kHeight + 8) * n },
                                     { kWidth * n / 2 + 1, (kHeight + 8) * n } },
                        &outer, 1);
                    canvas.raster.addShape(part.list(), &outer, 0, nullptr);
                }
                EdgeBuilder& part = edges.emplace_back();
                part.polygon({ { -8 * n, -8 * n }, { kWidth * n * 2 / 3 + 1, -8 * n },
                                 { kWidth * n / 3 + 3, (kHeight + 8) * n }, { -8 * n, (kHeight + 8) * n } },
                    &clip, 1);
                canvas.raster.addShape(
                    part.list(), &clip, c.nestedClip ? reinterpret_cast<uintptr_t>(&outer) : 0, nullptr);
            };
            auto addShape = [&](int32_t i, std::vector<SPOINT> points, uint32_t argb, bool curved) {
                const bool gradient
                    = argb >> 24 == 0xFF && (opaque == kGradients || (opaque == kEveryOther && i % 4 < 2));
                if (gradient) {
                    fills.push_back(runsOnlyFill(argb, uint16_t(i + 1)));
                } else {
                    fills.push_back(solidFill(argb, uint16_t(i + 1)));
                }
                fills.back()->buildCache(&canvas.raster);
                EdgeBuilder& shape = edges.emplace_back();
                const uint8_t rule = uint8_t(1 + i % 2);
                for (size_t k = 0; k < points.size(); ++k) {
                    const SPOINT a = points[k], z = points[(k + 1) % points.size()];
                    const SPOINT control { next(uint32_t(kWidth * n)), (a.y + z.y) / 2 };
                    shape.add(Segment { a, control, z, !curved }, fills.back().get(), rule);
                }
                const uintptr_t chain = i % 2 == 1 ? reinterpret_cast<uintptr_t>(&clip) : 0;
                canvas.raster.addShape(shape.list(), fills.back().get(), chain, nullptr);
            };
            addClip();
            if (c.background)
                addShape(0, { { 0, 0 }, { kWidth * n, 0 }, { kWidth * n, kHeight * n }, { 0, kHeight * n } },
                    0xFF8090A0u, false);
            for (int32_t i = 1; i <= c.shapes; ++i) {
                if (c.twoPasses && i == c.shapes / 2) {
                    canvas.raster.flush();
                    addClip();
                }
                const uint32_t alpha = i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0x80 : 0x28;
                const uint32_t r = uint32_t(next(256)) * alpha / 255, g = uint32_t(next(256)) * alpha / 255,
                               b = uint32_t(next(256)) * alpha / 255;
                std::vector<SPOINT> points;
                for (int k = 0; k < 3 + i % 4; ++k)
                    points.push_back({ next(uint32_t((kWidth + 8) * n)) - 4 * n,
                        next(uint32_t((kHeight + 8) * n)) - 4 * n });
                addShape(i, points, alpha << 24 | r << 16 | g << 8 | b, i % 5 == 4);
            }
            canvas.raster.paint();
            return canvas.bytes();
        };
        const std::vector<uint8_t> runs = paint(kGradients);
        for (Opaque opaque : { kSolids, kEveryOther }) {
            SCOPED_TRACE(opaque == kSolids ? "solids" : "every other a gradient");
            const std::vector<uint8_t> summed = paint(opaque);
            ASSERT_EQ(summed.size(), runs.size());
            EXPECT_EQ(bytesDiffering(summed, runs), 0u);
        }
    }
}

// A sub-row whose edges all stay where they were paints what the one before
// it painted, and its sums are added again rather than its edges crossed.
// With every opaque fill a gradient of one stop, no span is summed and every
// sub-row is scanned, so both must give the same bytes: edges of slopes so
// small that they move one sub-pixel every few dozen sub-rows, edges that
// start and end inside a pixel row, a translucent solid over them, a fill
// that is never summed over a few sub-rows of one pixel row, a shallow
// curve, slopes across a clip's sides, and a fill left open beside an
// outline right of the clip, at every scale.
TEST(RasterCoverage, SubRowsThatRepeatPaintAsTheRunsResolve)
{
    constexpr int32_t kWidth = 40, kHeight = 24;
    for (const bool clipped : { false, true }) {
        for (const int32_t n : { 2, 4, 8, 16 }) {
            SCOPED_TRACE(testing::Message() << "scale " << n << (clipped ? ", clipped" : ""));
            auto paint = [&](bool gradients) {
                Canvas canvas(kWidth, kHeight, n);
                const SRECT clip { 3, 27, 2, 21 };
                canvas.raster.attach(&canvas.surface, clipped ? &clip : nullptr, n);
                canvas.raster.reset();
                std::vector<std::unique_ptr<RColor>> fills;
                std::deque<EdgeBuilder> edges;
                auto fillOf = [&](uint32_t argb, bool gradient) {
                    if (gradient) {
                        fills.push_back(runsOnlyFill(argb, uint16_t(fills.size() + 1)));
                    } else {
                        fills.push_back(solidFill(argb, uint16_t(fills.size() + 1)));
                    }
                    fills.back()->buildCache(&canvas.raster);
                    return fills.back().get();
                };
                auto add = [&](std::vector<Segment> outline, uint32_t argb, bool neverSummed = false) {
                    RColor* fill = fillOf(argb, neverSummed || (gradients && argb >> 24 == 0xFF));
                    EdgeBuilder& shape = edges.emplace_back();
                    for (const Segment& s : outline)
                        shape.add(s, fill, 2);
                    canvas.raster.addShape(shape.list(), fill, 0, nullptr);
                };
                auto quad = [](SPOINT a, SPOINT b, SPOINT c, SPOINT d) {
                    return std::vector<Segment> { { a, {}, b }, { b, {}, c }, { c, {}, d }, { d, {}, a } };
                };
                add(quad({ 0, 0 }, { kWidth * n, 0 }, { kWidth * n, kHeight * n }, { 0, kHeight * n }),
                    0xFF405060u);
                for (int32_t i = 0; i < 6; ++i) {
                    const int32_t x = (2 + 6 * i) * n + i, top = 2 * n + 3 * i + 1,
                                  bottom = 20 * n - 5 * i - 1;
                    add(quad(
                            { x, top }, { x + 4 * n + i, top }, { x + 4 * n, bottom }, { x + i + 1, bottom }),
                        0xFF000000u | uint32_t(0x203040 * (i + 1)));
                }
                add(quad({ 5 * n + 1, 7 * n + 2 }, { 30 * n + 3, 7 * n + 2 }, { 30 * n + 3, 9 * n + 1 },
                        { 5 * n + 1, 9 * n + 1 }),
                    0x80602010u);
                add(quad({ 3 * n, 12 * n + 1 }, { 22 * n + 1, 12 * n + 1 }, { 22 * n + 1, 12 * n + n - 1 },
                        { 3 * n, 12 * n + n - 1 }),
                    0xFF20A040u, true);
                add({ { { 33 * n, 3 * n }, { 35 * n + 3, 11 * n }, { 33 * n + 1, 19 * n }, false },
                        { { 33 * n + 1, 19 * n }, {}, { 36 * n, 19 * n } },
                        { { 36 * n, 19 * n }, {}, { 36 * n, 3 * n } },
                        { { 36 * n, 3 * n }, {}, { 33 * n, 3 * n } } },
                    0xFFC02020u);
                // Slopes across the clip's sides, stepping over them.
                for (const int32_t x : { 2 * n, 26 * n })
                    add(quad({ x, 2 * n + 1 }, { x + n, 2 * n + 1 }, { x + 3 * n, 21 * n - 1 },
                            { x + 2 * n, 21 * n - 1 }),
                        0xFF906030u);
                // A fill its one edge leaves open to the row's end, which an
                // outline beside the clip paints on the rows it spans only.
                add({ { { 2 * n, 4 * n + 1 }, {}, { 2 * n, 18 * n + 3 } } }, 0xFF8080F0u);
                add(quad({ 30 * n, 6 * n + 2 }, { 34 * n, 6 * n + 2 }, { 34 * n, 15 * n + 3 },
                        { 30 * n, 15 * n + 3 }),
                    0xFF30C0C0u);
                canvas.raster.paint();
                return canvas.bytes();
            };
            expectSumsPaintAsRuns(paint);
        }
    }
}

// A sub-row that recorded runs (a fill that is never summed lies under or
// over its spans) and whose edges all stay where they were appends the
// fills it recorded to the same runs again, inside its pixel row, rather
// than crossing its edges anew. Twelve steep slivers under an opaque cover
// expect more moves a sub-row than a scan keeps its spans for, so with
// them every sub-row is scanned; they paint nothing, and the bytes must be
// the same without them: a translucent never-summed picture over a
// background and under shapes that move on some sub-rows and not others, a
// curve, shapes starting inside a pixel row, one inside one pixel, one
// reaching far past the frame, a stack deeper than the raster keeps and a
// contour drawn twice (a hole by even-odd, not by non-zero), in both rules,
// at every scale, also across a chunk of pixels and cut by the clip's
// sides.
TEST(RasterCoverage, SubRowsThatRecordRunsRepeatAsTheirScansPaint)
{
    struct Case {
        int32_t scale;
        uint8_t rule;
        int32_t width;
    };
    const Case cases[] = { { 2, 2, 100 }, { 4, 1, 100 }, { 4, 2, 100 }, { 8, 1, 100 }, { 16, 2, 100 },
        { 4, 2, 320 }, { 4, 1, 320 }, { 16, 1, 320 } };
    constexpr int32_t kHeight = 22, kClipLeft = 4, kCover = 24;
    for (const Case& c : cases) {
        for (const bool cut : { false, true }) {
            SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", rule " << int(c.rule) << ", width "
                                            << c.width << (cut ? ", cut by the clip" : ""));
            const int32_t n = c.scale;
            auto paint = [&](bool slivers) {
                Canvas canvas(c.width, kHeight, n);
                const SRECT clip { kClipLeft, cut ? c.width - 30 : c.width, cut ? 3 : 0,
                    cut ? kHeight - 4 : kHeight };
                canvas.raster.attach(&canvas.surface, &clip, n);
                canvas.raster.reset();
                std::vector<std::unique_ptr<RColor>> fills;
                std::deque<EdgeBuilder> edges;
                auto add = [&](std::vector<SPOINT> points, uint32_t argb, bool neverSummed,
                               std::vector<SPOINT> again = {}) {
                    const uint16_t order = uint16_t(fills.size() + 1);
                    fills.push_back(neverSummed ? runsOnlyFill(argb, order) : solidFill(argb, order));
                    RColor* fill = fills.back().get();
                    fill->buildCache(&canvas.raster);
                    EdgeBuilder& shape = edges.emplace_back();
                    shape.polygon(points, fill, c.rule);
                    if (!again.empty())
                        shape.polygon(again, fill, c.rule);
                    canvas.raster.addShape(shape.list(), fill, 0, nullptr);
                };
                const auto rect = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
                    return std::vector<SPOINT> { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
                };
                const int32_t right = c.width * n, bottom = kHeight * n;
                add(rect(0, 0, right, bottom), 0xFF405060u, false);
                if (slivers) {
                    // Chevrons of slope 1, inside the clip and under the cover.
                    const int32_t half = bottom / 2, x = kClipLeft * n;
                    for (int32_t i = 0; i < 12; ++i)
                        add({ { x + i, 0 }, { x + i + 2, 0 }, { x + i + 2 + half, half },
                                { x + i + 2, bottom }, { x + i, bottom }, { x + i + half, half } },
                            0xFFE0C040u, false);
                }
                add(rect(0, 0, kCover * n, bottom), 0xFF204030u, false);
                // The picture, its top and bottom inside pixel rows.
                add(rect(20 * n + 1, 2 * n + 1, right - n + 3, 19 * n + 2), 0x80A06020u, true);
                add(rect(30 * n + 2, 5 * n + 3, 50 * n + 1, 9 * n + 1), 0x60204080u, false);
                add(rect(52 * n + 1, 4 * n + 2, 58 * n + 3, 17 * n + 1), 0xFF30C0C0u, false);
                // Sides that move a sub-pixel every few sub-rows.
                add({ { 35 * n, 3 * n + 1 }, { 60 * n, 3 * n + 1 }, { 60 * n + 5, 18 * n },
                        { 35 * n + 3, 18 * n } },
                    0xC0802040u, false);
                // A curve, which moves on nearly every sub-row.
                fills.push_back(solidFill(0xFF2080E0u, uint16_t(fills.size() + 1)));
                fills.back()->buildCache(&canvas.raster);
                EdgeBuilder& curve = edges.emplace_back();
                curve.add({ { 70 * n, 4 * n }, { 80 * n, 10 * n }, { 70 * n, 16 * n }, false },
                    fills.back().get(), c.rule);
                curve.add({ { 70 * n, 16 * n }, {}, { 70 * n, 4 * n } }, fills.back().get(), c.rule);
                canvas.raster.addShape(curve.list(), fills.back().get(), 0, nullptr);
                add(rect(62 * n + 2, 11 * n + 3, 68 * n, 13 * n + 1), 0x90F0F0F0u, true);
                add(rect(40 * n + 1, 12 * n + 1, 40 * n + 2, 12 * n + 2), 0xFFE02020u, true);
                add(rect(-(1 << 22), 14 * n + 1, 1 << 22, 15 * n + 3), 0x50108010u, true);
                for (int32_t i = 0; i < 26; ++i)
                    add(rect(44 * n + i, 6 * n + 1, 48 * n + 2 * i, 10 * n + 3),
                        0x10000000u | uint32_t(0x090503 * i), i % 2 == 0);
                add(rect(84 * n + 1, 3 * n + 2, 92 * n, 18 * n + 1), 0xFF8040C0u, true,
                    rect(86 * n, 6 * n + 3, 96 * n + 1, 12 * n));
                canvas.raster.paint();
                return canvas.bytes();
            };
            const std::vector<uint8_t> scanned = paint(true);
            const std::vector<uint8_t> repeated = paint(false);
            ASSERT_EQ(repeated.size(), scanned.size());
            EXPECT_EQ(bytesDiffering(repeated, scanned), 0u);
        }
    }
}

// A sub-row whose edges kept their order while some moved crosses the fills
// in the same sequence as the one before, so its spans keep their colours:
// they are moved with the edges and only the samples an edge passed over are
// summed again. Painted with every opaque fill a gradient of one stop
// nothing is summed, and the bytes must be the same: wedges whose sides move
// on different sub-rows over the background or nothing, translucent and
// touching ones of one colour, one hidden under an opaque fill, steep
// slivers whose edges step past the other's old x, sides that meet and part,
// edges crossing each other and the clip's sides, at every scale.
TEST(RasterCoverage, SubRowsWhoseEdgesMoveInOrderPaintAsTheRunsResolve)
{
    constexpr int32_t kWidth = 48, kHeight = 28;
    for (const bool background : { true, false }) {
        for (const bool clipped : { false, true }) {
            for (const int32_t n : { 2, 4, 8, 16 }) {
                SCOPED_TRACE(testing::Message()
                    << "scale " << n << (clipped ? ", clipped" : "") << (background ? ", background" : ""));
                auto paint = [&](bool gradients) {
                    const SRECT clip { 5, 41, 1, 26 };
                    SumsScene scene(kWidth, kHeight, n, clipped ? &clip : nullptr, gradients);
                    Canvas& canvas = scene.canvas;
                    auto add = [&](std::vector<Segment> outline, uint32_t argb) {
                        scene.add(argb, [&](EdgeBuilder& shape, RColor* fill) {
                            for (const Segment& segment : outline)
                                shape.add(segment, fill, 2);
                        });
                    };
                    const auto polygon = [](std::vector<SPOINT> points) {
                        std::vector<Segment> outline;
                        for (size_t k = 0; k < points.size(); ++k)
                            outline.push_back({ points[k], {}, points[(k + 1) % points.size()] });
                        return outline;
                    };
                    const int32_t bottom = kHeight * n;
                    if (background)
                        add(polygon({ { 0, 0 }, { kWidth * n, 0 }, { kWidth * n, bottom }, { 0, bottom } }),
                            0xFF405060u);
                    // Wedges whose sides drift a few sub-pixels over the frame,
                    // each at its own rate; every third translucent, the last
                    // two touching and of one colour.
                    for (int32_t i = 0; i < 6; ++i) {
                        const int32_t x = (1 + 7 * i) * n + i;
                        const uint32_t argb = i >= 4 ? 0xFF30A050u
                            : i % 3 == 2             ? 0x80602010u
                                                     : 0xFF000000u | uint32_t(0x283848 * (i + 1));
                        const int32_t right = i == 4 ? x + 7 * n + 1 : x + 5 * n + 2 * i;
                        add(polygon({ { x, 1 }, { right, 1 }, { right + 3 + i, bottom - 2 },
                                { x + 5 - i, bottom - 2 } }),
                            argb);
                    }
                    // Hidden under the first wedge, its sides moving there.
                    add(polygon(
                            { { n + 3, 4 }, { 3 * n, 4 }, { 3 * n + 2, bottom - 5 }, { n + 1, bottom - 5 } }),
                        0xFF9090F0u);
                    // Steep slivers two sub-pixels wide, three across a sub-row.
                    for (const int32_t x : { 2 * n, 20 * n + 1 })
                        add(polygon({ { x, 2 * n }, { x + 2, 2 * n }, { x + 2 + 3 * 8 * n, 10 * n },
                                { x + 3 * 8 * n, 10 * n } }),
                            0xFFE0C040u);
                    // Sides that meet at a point inside the frame and part.
                    add(polygon({ { 10 * n, 12 * n }, { 14 * n + 3, 18 * n + 1 }, { 10 * n + 1, 24 * n },
                            { 6 * n, 18 * n } }),
                        0xFFC02020u);
                    add(polygon({ { 30 * n, 12 * n + 1 }, { 30 * n + 5, 12 * n + 1 },
                            { 30 * n + 1, 20 * n + 3 } }),
                        0x70F0F0F0u);
                    // Thin strokes crossing each other and the clip's sides.
                    add(polygon({ { 3 * n, 14 * n }, { 3 * n + 3, 14 * n }, { 44 * n + 3, 20 * n },
                            { 44 * n, 20 * n } }),
                        0xFF8040C0u);
                    add(polygon({ { 44 * n, 14 * n }, { 44 * n + 3, 14 * n }, { 3 * n + 3, 21 * n },
                            { 3 * n, 21 * n } }),
                        0xFF40C080u);
                    // Curves that touch and run on one x for some sub-rows,
                    // moving together there, before they part again.
                    add({ { { 12 * n, 3 * n }, {}, { 20 * n, 3 * n } },
                            { { 20 * n, 3 * n }, { 28 * n, 13 * n }, { 20 * n, 23 * n }, false },
                            { { 20 * n, 23 * n }, {}, { 12 * n, 23 * n } },
                            { { 12 * n, 23 * n }, {}, { 12 * n, 3 * n } } },
                        0xFF2080E0u);
                    add({ { { 36 * n, 3 * n }, {}, { 28 * n, 3 * n } },
                            { { 28 * n, 3 * n }, { 20 * n, 13 * n }, { 28 * n, 23 * n }, false },
                            { { 28 * n, 23 * n }, {}, { 36 * n, 23 * n } },
                            { { 36 * n, 23 * n }, {}, { 36 * n, 3 * n } } },
                        0xFFE08020u);
                    canvas.raster.paint();
                    return canvas.bytes();
                };
                expectSumsPaintAsRuns(paint);
            }
        }
    }
}

// Sub-rows keep their spans for a repeat only while few of the active edges
// are expected to move, so a paint switches between scans that keep them
// and scans that keep nothing where a band of steep edges starts and ends,
// inside a pixel row too. Shapes of shallow slopes run through the band
// over a background and one lower shape (its crossings under them go
// through the out-of-line push), a translucent solid over them; painted
// with every opaque fill a one-stop gradient nothing is summed or repeated,
// and the bytes must be the same, with a band of few edges (spans kept
// throughout) or many, at every scale, clipped or not.
TEST(RasterCoverage, SubRowsKeptOnlyOutsideSteepEdgesPaintAsTheRunsResolve)
{
    constexpr int32_t kWidth = 44, kHeight = 30;
    for (const int32_t slivers : { 3, 12 }) {
        for (const bool clipped : { false, true }) {
            for (const int32_t n : { 2, 4, 8, 16 }) {
                SCOPED_TRACE(testing::Message()
                    << slivers << " steep slivers, scale " << n << (clipped ? ", clipped" : ""));
                auto paint = [&](bool gradients) {
                    const SRECT clip { 3, 39, 2, 27 };
                    SumsScene scene(kWidth, kHeight, n, clipped ? &clip : nullptr, gradients);
                    Canvas& canvas = scene.canvas;
                    auto add = [&](std::vector<SPOINT> points, uint32_t argb) {
                        scene.add(
                            argb, [&](EdgeBuilder& shape, RColor* fill) { shape.polygon(points, fill, 2); });
                    };
                    const int32_t bottom = kHeight * n;
                    add({ { 0, 0 }, { kWidth * n, 0 }, { kWidth * n, bottom }, { 0, bottom } }, 0xFF405060u);
                    add({ { 4 * n + 1, 3 * n }, { 40 * n, 3 * n }, { 40 * n, 25 * n + 2 },
                            { 4 * n + 1, 25 * n + 2 } },
                        0xFF806040u);
                    // Shallow sides, drifting a sub-pixel or two over the frame.
                    for (int32_t i = 0; i < 3; ++i) {
                        const int32_t x = (2 + 13 * i) * n + i;
                        add({ { x, 1 }, { x + 6 * n, 1 }, { x + 6 * n + 2, bottom - 1 },
                                { x + 1 + i, bottom - 1 } },
                            0xFF000000u | uint32_t(0x304858 * (i + 1)));
                    }
                    // The band, starting and ending a sub-row into a pixel
                    // row, where the sub-rows before it may still be due.
                    for (int32_t i = 0; i < slivers; ++i) {
                        const int32_t x = (1 + 3 * i) * n + i;
                        add({ { x, 10 * n + 1 }, { x + 2, 10 * n + 1 }, { x + 2 + 8 * n, 18 * n + 1 },
                                { x + 8 * n, 18 * n + 1 } },
                            0xFFE0C040u);
                    }
                    add({ { 6 * n, 5 * n + 3 }, { 34 * n, 5 * n + 3 }, { 34 * n, 24 * n },
                            { 6 * n, 24 * n } },
                        0x80602010u);
                    canvas.raster.paint();
                    return canvas.bytes();
                };
                expectSumsPaintAsRuns(paint);
            }
        }
    }
}

// Squares turned inside a rectangle mask, as a hole's swirl turns: every
// side moves on every sub-row, so the moves a repeat follows come from the
// sub-row scanned before it, where they start at a vertex, meet the mask's
// sides and its rim, and pass a smaller square turned with the larger. The
// mask's clip fill and the masked fills outside it cross too. Painted with
// every opaque fill a one-stop gradient nothing is summed or repeated, so
// the bytes must be the same, at each angle and scale, clipped or not.
TEST(RasterCoverage, TurnedSquaresInARectangleMaskPaintAsTheRunsResolve)
{
    constexpr int32_t kWidth = 40, kHeight = 34;
    for (const double degrees : { 3.0, 17.0, 45.0, 71.0, 88.5 }) {
        for (const int32_t n : { 2, 4, 8 }) {
            for (const bool clipped : { false, true }) {
                SCOPED_TRACE(
                    testing::Message() << degrees << " degrees, scale " << n << (clipped ? ", clipped" : ""));
                auto paint = [&](bool gradients) {
                    Canvas canvas(kWidth, kHeight, n);
                    const SRECT clip { 7, 33, 3, 29 };
                    canvas.raster.attach(&canvas.surface, clipped ? &clip : nullptr, n);
                    canvas.raster.reset();
                    RColor mask;
                    mask.setType(RColor::kClip);
                    mask.layerOrder = 5; // above the hole's outline, below what it masks
                    mask.buildCache(&canvas.raster);
                    std::vector<std::unique_ptr<RColor>> fills;
                    std::deque<EdgeBuilder> edges;
                    auto add = [&](std::vector<SPOINT> points, uint32_t argb, uintptr_t chain) {
                        if (gradients && argb >> 24 == 0xFF) {
                            fills.push_back(runsOnlyFill(argb, uint16_t(2 * fills.size() + 2)));
                        } else {
                            fills.push_back(solidFill(argb, uint16_t(2 * fills.size() + 2)));
                        }
                        fills.back()->buildCache(&canvas.raster);
                        EdgeBuilder& shape = edges.emplace_back();
                        shape.polygon(points, fills.back().get(), 2);
                        canvas.raster.addShape(shape.list(), fills.back().get(), chain, nullptr);
                    };
                    const auto box = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
                        return std::vector<SPOINT> { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
                    };
                    const int32_t cx = 20 * n + 1, cy = 17 * n + 2;
                    add(box(0, 0, kWidth * n, kHeight * n), 0xFF405060u, 0);
                    // The hole's outline, then the mask: a rectangle and the
                    // rim around it a sub-pixel wider, one clip fill.
                    add(box(cx - 13 * n, cy - 13 * n, cx + 13 * n, cy + 13 * n), 0xFF202020u, 0);
                    EdgeBuilder& rectangle = edges.emplace_back();
                    rectangle.polygon(box(cx - 11 * n, cy - 11 * n, cx + 11 * n, cy + 11 * n), &mask, 2);
                    canvas.raster.addShape(rectangle.list(), &mask, 0, nullptr);
                    EdgeBuilder& rim = edges.emplace_back();
                    rim.polygon(
                        box(cx - 11 * n - 1, cy - 11 * n - 1, cx + 11 * n + 1, cy + 11 * n + 1), &mask, 2);
                    canvas.raster.addShape(rim.list(), &mask, 0, nullptr);
                    const uintptr_t masked = reinterpret_cast<uintptr_t>(&mask);
                    // A square turned about the mask's middle, a smaller one
                    // off its middle turned with it, and a translucent one.
                    const double turn = degrees * 3.14159265358979 / 180;
                    const auto turned = [&](double x0, double y0, double side) {
                        std::vector<SPOINT> points;
                        for (const auto& [u, v] : { std::pair { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }) {
                            const double x = x0 + u * side, y = y0 + v * side;
                            points.push_back(
                                { cx + int32_t(std::lround(x * std::cos(turn) - y * std::sin(turn))),
                                    cy + int32_t(std::lround(x * std::sin(turn) + y * std::cos(turn))) });
                        }
                        return points;
                    };
                    add(turned(-14.0 * n, -14.0 * n, 28.0 * n), 0xFF6040A0u, masked);
                    add(turned(2.0 * n, -9.0 * n, 7.0 * n), 0xFFE0C040u, masked);
                    add(turned(-9.0 * n, 1.0 * n, 9.0 * n), 0x8030A050u, masked);
                    canvas.raster.paint();
                    return canvas.bytes();
                };
                expectSumsPaintAsRuns(paint);
            }
        }
    }
}

// A frame painted whole carries from row to row what one row's scan leaves:
// the edges in order as they stepped, and each fill's place on the colour
// stack where the next row's push starts. Painted one pixel row at a time
// (a paint of its own for each) nothing carries over, so both must give the
// same bytes: rectangles on whole pixels (the aligned rows), over a
// background or nothing, with fills of one layer sharing a shape, with a
// translucent stack deeper than a run records, inside a clip, and thin
// slanted strokes crossing each other everywhere, at every scale. A solid
// over solids down to an opaque one is written as one colour along its span;
// with every opaque fill a gradient of one stop (its colour, never merged)
// each span is composited pixel by pixel, and the bytes must be the same.
TEST(RasterCoverage, AFramePaintsAsItsRowsPaintedOneByOne)
{
    constexpr int32_t kWidth = 61, kHeight = 29;
    struct Case {
        const char* name;
        int32_t scale;
        int32_t rectangles, strokes;
        bool background, sharedLayers, deepStack, clipped;
        bool arrivalOrder = false;
    } cases[] = {
        { "rectangles, scale 4", 4, 60, 0, true, false, false, false },
        { "rectangles over nothing, scale 2", 2, 60, 0, false, false, false, false },
        { "rectangles, scale 1", 1, 60, 0, true, false, false, false },
        { "fills of one layer in a shape", 4, 40, 0, true, true, false, false },
        { "a deep translucent stack", 4, 40, 0, false, false, true, false },
        { "rectangles in a clip", 4, 50, 0, true, false, false, true },
        { "crossing strokes, scale 4", 4, 0, 60, true, false, false, false },
        { "crossing strokes, scale 1", 1, 0, 60, true, false, false, false },
        { "strokes over rectangles in a clip", 4, 30, 40, false, true, false, true },
        // Fills of one layer lie in the order they arrive: on row 0 the
        // second goes above the first with nothing lower on the stack, on
        // row 1 over a fill of a lower layer, where a third arrives above the
        // first before the second does, and the second must go above the
        // third, not where the row before put it.
        { "fills of one layer in order of arrival, scale 4", 4, 0, 0, false, false, false, false, true },
        { "fills of one layer in order of arrival, scale 1", 1, 0, 0, false, false, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = c.scale;
        struct Piece {
            std::vector<SPOINT> points;
            size_t fill;
            uint8_t rule;
        };
        std::vector<uint32_t> colours;
        std::vector<std::vector<Piece>> shapes;
        uint32_t seed = 23;
        auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return int32_t((seed >> 8) % range);
        };
        auto colour = [&](uint32_t alpha) {
            const uint32_t r = uint32_t(next(256)) * alpha / 255, g = uint32_t(next(256)) * alpha / 255,
                           b = uint32_t(next(256)) * alpha / 255;
            colours.push_back(alpha << 24 | r << 16 | g << 8 | b);
            return colours.size() - 1;
        };
        for (int32_t i = 0; i < c.rectangles; ++i) {
            std::vector<Piece>& shape = shapes.emplace_back();
            for (int32_t part = 0; part < (c.sharedLayers && i % 3 == 0 ? 3 : 1); ++part) {
                const int32_t x0 = next(kWidth + 6) - 3, y0 = next(kHeight + 6) - 3;
                const int32_t x1 = x0 + 1 + next(24), y1 = y0 + 1 + next(12);
                const uint32_t alpha = c.deepStack ? 0x30 : (i + part) % 3 == 0 ? 0x80 : 0xFF;
                shape.push_back(
                    { { { x0 * n, y0 * n }, { x1 * n, y0 * n }, { x1 * n, y1 * n }, { x0 * n, y1 * n } },
                        colour(alpha), uint8_t(1 + i % 2) });
            }
        }
        if (c.arrivalOrder) {
            auto box = [n](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
                return std::vector<SPOINT> { { x0 * n, y0 * n }, { x1 * n, y0 * n }, { x1 * n, y1 * n },
                    { x0 * n, y1 * n } };
            };
            colours = { 0xFF202020u, 0xFF0000C0u, 0x80800000u, 0x80008000u };
            shapes.push_back({ { box(0, 1, 10, 3), 0, 1 } });
            shapes.push_back(
                { { box(0, 0, 10, 3), 1, 1 }, { box(2, 0, 8, 3), 2, 1 }, { box(1, 1, 10, 3), 3, 1 } });
        }
        for (int32_t i = 0; i < c.strokes; ++i) {
            // A line one sub-pixel wide and a pixel across, from edge to edge.
            const SPOINT a { next(uint32_t(kWidth * n)), -n },
                b { next(uint32_t(kWidth * n)), (kHeight + 1) * n };
            const int32_t w = 1 + next(uint32_t(n));
            shapes.push_back({ { { a, { a.x + w, a.y }, { b.x + w, b.y }, b }, colour(i % 2 ? 0xFF : 0x90),
                uint8_t(2) } });
        }
        auto paint = [&](Cut cut, bool standIns) {
            Canvas canvas(kWidth, kHeight, n);
            canvas.raster.setDither(false);
            RColor clip;
            clip.setType(RColor::kClip);
            std::vector<std::unique_ptr<RColor>> fills;
            for (size_t i = 0; i < colours.size(); ++i) {
                if (standIns && colours[i] >> 24 == 0xFF) {
                    fills.push_back(runsOnlyFill(colours[i], uint16_t(i + 1)));
                } else {
                    fills.push_back(solidFill(colours[i], uint16_t(i + 1)));
                }
            }
            for (int32_t part = 0; part < partsOf(cut, kWidth, kHeight); ++part) {
                const SRECT one = partOf(cut, part, kWidth, kHeight);
                canvas.raster.attach(&canvas.surface, cut != Cut::kWhole ? &one : nullptr, n);
                canvas.raster.reset();
                if (c.background)
                    canvas.raster.setBackground(0x405060, false, nullptr, 0);
                std::deque<EdgeBuilder> edges;
                if (c.clipped) {
                    clip.freeCache();
                    clip.buildCache(&canvas.raster);
                    EdgeBuilder& part = edges.emplace_back();
                    part.polygon({ { 5 * n, -n }, { (kWidth - 9) * n, -n },
                                     { (kWidth - 20) * n, (kHeight + 1) * n }, { 2 * n, (kHeight + 1) * n } },
                        &clip, 1);
                    canvas.raster.addShape(part.list(), &clip, 0, nullptr);
                }
                for (size_t k = 0; k < shapes.size(); ++k) {
                    EdgeBuilder& shape = edges.emplace_back();
                    RColor* first = fills[shapes[k].front().fill].get();
                    RColor* last = first;
                    for (const Piece& piece : shapes[k]) {
                        RColor* fill = fills[piece.fill].get();
                        fill->freeCache();
                        fill->buildCache(&canvas.raster);
                        if (fill != first) {
                            // The shape's other fills, of the first one's layer.
                            fill->layerOrder = first->layerOrder & 0xffff;
                            last->next = fill;
                            last = fill;
                        }
                        shape.polygon(piece.points, fill, piece.rule);
                    }
                    last->next = nullptr;
                    const uintptr_t chain = c.clipped && k % 2 ? reinterpret_cast<uintptr_t>(&clip) : 0;
                    canvas.raster.addShape(shape.list(), first, chain, nullptr);
                }
                canvas.raster.paint();
            }
            for (auto& fill : fills)
                fill->next = nullptr;
            return canvas.bytes();
        };
        const std::vector<uint8_t> whole = paint(Cut::kWhole, false);
        for (Cut cut : { Cut::kRows, Cut::kColumns })
            for (bool standIns : { false, true }) {
                SCOPED_TRACE(cut == Cut::kRows ? "row by row" : "in narrow columns");
                SCOPED_TRACE(standIns ? "opaque gradients" : "solids");
                const std::vector<uint8_t> parts = paint(cut, standIns);
                ASSERT_EQ(whole.size(), parts.size());
                EXPECT_EQ(bytesDiffering(whole, parts), 0u);
            }
    }
}

// Outlines that close on themselves are left out of a clip they lie left
// of; any other edges beside it still count for the fills they leave inside. A
// frame painted in five-pixel columns (and rows) must equal the whole paint:
// closed outlines of both rules, with holes and curves, beside and across
// the columns; and runs that only look closed (a side missing, two edges of
// one direction that close in y but wind twice, a loop whose fill changes on
// the way, a loop of two-fill edges), whose fills leak to the row's end.
TEST(RasterCoverage, OutlinesBesideAClipPaintAsInTheWholeFrame)
{
    constexpr int32_t kWidth = 41, kHeight = 23;
    struct Run {
        std::vector<Segment> segments; // in pixels
        size_t fill;
        uint8_t rule;
        int32_t otherFill = -1; // rule 0: the second fill of every edge
    };
    const auto box = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return std::vector<Segment> { { { x0, y0 }, {}, { x1, y0 } }, { { x1, y0 }, {}, { x1, y1 } },
            { { x1, y1 }, {}, { x0, y1 } }, { { x0, y1 }, {}, { x0, y0 } } };
    };
    const auto reversed = [](std::vector<Segment> outline) {
        std::reverse(outline.begin(), outline.end());
        for (Segment& s : outline)
            std::swap(s.a, s.b);
        return outline;
    };
    const auto joined = [](std::vector<Segment> a, const std::vector<Segment>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A glyph-like outline: a curved bowl and a stem, then a slanted stroke.
    const std::vector<Segment> glyph = { { { 3, 2 }, { 9, 2 }, { 9, 8 }, false }, { { 9, 8 }, {}, { 7, 19 } },
        { { 7, 19 }, {}, { 5, 19 } }, { { 5, 19 }, {}, { 6, 9 } }, { { 6, 9 }, { 6, 4 }, { 3, 5 }, false },
        { { 3, 5 }, {}, { 3, 2 } } };
    struct Case {
        const char* name;
        std::vector<Run> runs;
    } cases[] = {
        { "closed outlines of both rules",
            { { glyph, 0, 1 }, { joined(box(12, 3, 20, 18), reversed(box(14, 6, 18, 12))), 1, 2 },
                { joined(box(22, 1, 31, 21), box(24, 4, 28, 9)), 2, 1 }, { box(33, 6, 39, 15), 3, 2 },
                { { { { 25, 10 }, {}, { 38, 20 } }, { { 38, 20 }, {}, { 36, 21 } },
                      { { 36, 21 }, {}, { 25, 10 } } },
                    2, 2 } } },
        { "a side missing",
            { { { { { 3, 4 }, {}, { 8, 4 } }, { { 8, 4 }, {}, { 8, 17 } }, { { 8, 17 }, {}, { 3, 17 } } }, 0,
                  1 },
                { box(20, 2, 24, 20), 1, 1 } } },
        { "two edges of one direction",
            { { { { { 4, 3 }, {}, { 4, 18 } }, { { 9, 3 }, {}, { 9, 18 } } }, 0, 2 },
                { box(20, 5, 26, 9), 1, 2 } } },
        { "a loop whose fill changes",
            { { { { { 3, 3 }, {}, { 3, 19 } }, { { 9, 3 }, {}, { 9, 19 } } }, 0, 1 },
                { { { { 9, 19 }, {}, { 9, 3 } } }, 1, 1 }, { box(30, 2, 36, 12), 2, 1 } } },
        { "two-fill edges", { { box(4, 3, 12, 18), 0, 0, 1 }, { box(26, 6, 33, 20), 2, 0, 3 } } },
    };
    const uint32_t colours[] = { 0xFFC02020u, 0x802060C0u, 0xFF20A040u, 0xC0808000u };
    for (const Case& c : cases) {
        for (int32_t n : { 4, 1 }) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(n);
            auto paint = [&](Cut cut) {
                Canvas canvas(kWidth, kHeight, n);
                canvas.raster.setDither(false);
                // A fill each run, of the colour it names.
                std::vector<std::unique_ptr<RColor>> fills, others;
                for (const Run& run : c.runs) {
                    fills.push_back(solidFill(colours[run.fill], uint16_t(fills.size() + 1)));
                    others.push_back(
                        run.otherFill >= 0 ? solidFill(colours[size_t(run.otherFill)], 0) : nullptr);
                }
                for (int32_t part = 0; part < partsOf(cut, kWidth, kHeight); ++part) {
                    const SRECT one = partOf(cut, part, kWidth, kHeight);
                    canvas.raster.attach(&canvas.surface, cut != Cut::kWhole ? &one : nullptr, n);
                    canvas.raster.reset();
                    canvas.raster.setBackground(0x405060, false, nullptr, 0);
                    std::deque<EdgeBuilder> edges;
                    for (size_t r = 0; r < c.runs.size(); ++r) {
                        const Run& run = c.runs[r];
                        RColor* fill = fills[r].get();
                        RColor* other = others[r].get();
                        for (RColor* f : { fill, other })
                            if (f) {
                                f->next = nullptr;
                                f->freeCache();
                                f->buildCache(&canvas.raster);
                            }
                        EdgeBuilder& shape = edges.emplace_back();
                        for (Segment s : run.segments) {
                            for (SPOINT* p : { &s.a, &s.b, &s.c }) {
                                p->x *= n;
                                p->y *= n;
                            }
                            shape.add(s, fill, run.rule);
                        }
                        REdge* list = shape.list();
                        if (other) {
                            fill->next = other;
                            for (REdge* e = list; e; e = e->next) {
                                e->fill2 = other;
                                e->rule = 0;
                            }
                        }
                        canvas.raster.addShape(list, fill, 0, nullptr);
                    }
                    canvas.raster.paint();
                }
                for (auto& fill : fills)
                    fill->next = nullptr;
                return canvas.bytes();
            };
            const std::vector<uint8_t> whole = paint(Cut::kWhole);
            for (Cut cut : { Cut::kRows, Cut::kColumns }) {
                const std::vector<uint8_t> parts = paint(cut);
                ASSERT_EQ(whole.size(), parts.size());
                EXPECT_EQ(bytesDiffering(whole, parts), 0u)
                    << (cut == Cut::kRows ? "row by row" : "in columns");
            }
        }
    }
}

// A node's edges count as in the paint when any of them is filed: the first
// may belong to an outline left out beside the clip while the rest are
// filed, and a list found filed must not be filed by another raster.
TEST(RasterShapes, AListIsFiledWhenAnyOfItsEdgesIs)
{
    const auto box = [](int32_t x0, int32_t x1) {
        return std::vector<SPOINT> { { x0, 2 }, { x1, 2 }, { x1, 8 }, { x0, 8 } };
    };
    struct Case {
        const char* name;
        std::vector<std::vector<SPOINT>> outlines;
        bool filed;
    } cases[] = {
        { "left of the clip, then in it", { box(1, 4), box(12, 16) }, true },
        { "only left of the clip", { box(1, 4), box(2, 6) }, false },
        { "in the clip", { box(12, 16) }, true },
        { "right of the clip, then in it", { box(30, 36), box(12, 16) }, true },
        { "only right of the clip", { box(30, 36) }, false },
        { "left and right of the clip", { box(1, 4), box(30, 36) }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 10, 1);
        const SRECT clip { 10, 20, 0, 10 };
        canvas.raster.attach(&canvas.surface, &clip, 1);
        canvas.raster.reset();
        auto fill = solidFill(0xFF808080u);
        fill->buildCache(&canvas.raster);
        EdgeBuilder edges;
        for (const std::vector<SPOINT>& outline : c.outlines)
            edges.polygon(outline, fill.get(), 1);
        REdge* list = edges.list();
        canvas.raster.addShape(list, fill.get(), 0, nullptr);
        EXPECT_EQ(canvas.raster.containsEdge(list), c.filed);
    }
}

// Curves step on from row to row, one step or two a sub-row where they are
// steep and many where they run flat; a curve that starts above the rows
// painted takes all its steps down to them at once. Painted one pixel row
// at a time, every curve of a frame takes that other path, so the two must
// give the same bytes. And a shape that never overlaps itself covers the
// same samples under the non-zero rule as under even-odd, whose crossings
// leave the winding count alone: a curved clip and the fills it gates (read
// while the clip is left), blobs that start and end flat, rings with their
// inner contour reversed and curves taller than one set of steps, in 16.16
// and float stepping, at every scale.
TEST(RasterCoverage, CurvedShapesPaintAsTheirRowsAndTheirOtherRuleDo)
{
    constexpr int32_t kWidth = 67, kHeight = 53;
    struct Case {
        const char* name;
        int32_t scale;
        int32_t contentVersion;
        bool clipped;
    } cases[] = {
        { "scale 4, float", 4, 40, false },
        { "scale 4, 16.16", 4, 8, false },
        { "scale 4, float, in a curved clip", 4, 40, true },
        { "scale 4, 16.16, in a curved clip", 4, 8, true },
        { "scale 2, float", 2, 40, false },
        { "scale 2, 16.16, in a curved clip", 2, 8, true },
        { "scale 1, float", 1, 40, false },
        { "scale 1, 16.16, in a curved clip", 1, 8, true },
    };
    // A closed outline of quadratics through anchors around (cx, cy), in
    // pixels times 16; reversed, it winds the other way.
    auto blob = [](int32_t cx, int32_t cy, int32_t rx, int32_t ry, bool reversed) {
        const SPOINT t { cx, cy - ry }, r { cx + rx, cy }, b { cx, cy + ry }, l { cx - rx, cy };
        std::vector<Segment> out
            = { { t, { cx + rx, cy - ry }, r, false }, { r, { cx + rx, cy + ry }, b, false },
                  { b, { cx - rx, cy + ry }, l, false }, { l, { cx - rx, cy - ry }, t, false } };
        if (reversed) {
            std::reverse(out.begin(), out.end());
            for (Segment& s : out)
                std::swap(s.a, s.b);
        }
        return out;
    };
    struct Shape {
        std::vector<Segment> outline;
        uint32_t argb;
    };
    std::vector<Shape> shapes;
    uint32_t seed = 41;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % range);
    };
    for (int32_t i = 0; i < 36; ++i) {
        const int32_t cx = next(kWidth * 16), cy = next(kHeight * 16);
        const int32_t rx = 24 + next(200), ry = 16 + next(180);
        const uint32_t alpha = i % 3 == 0 ? 0x90 : 0xFF;
        const uint32_t argb = alpha << 24 | uint32_t(next(256)) * alpha / 255 << 16
            | uint32_t(next(256)) * alpha / 255 << 8 | uint32_t(next(256)) * alpha / 255;
        Shape shape { blob(cx, cy, rx, ry, false), argb };
        if (i % 4 == 1 && rx > 60 && ry > 60) {
            const std::vector<Segment> hole = blob(cx, cy, rx - 40, ry - 40, true);
            shape.outline.insert(shape.outline.end(), hole.begin(), hole.end());
        }
        shapes.push_back(shape);
    }
    // Taller than 256 sub-rows at scale 4: split when filed.
    shapes.push_back({ blob(30 * 16, 26 * 16, 9 * 16, 40 * 16, false), 0xC0306090u });
    const std::vector<Segment> clipOutline = blob(34 * 16, 27 * 16, 30 * 16, 25 * 16, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = c.scale;
        auto scaled = [n](Segment s) {
            for (SPOINT* p : { &s.a, &s.b, &s.c })
                *p = SPOINT { p->x * n / 16, p->y * n / 16 };
            return s;
        };
        auto paint = [&](Cut cut, uint8_t rule) {
            Canvas canvas(kWidth, kHeight, n);
            canvas.raster.setDither(false);
            canvas.raster.setContentVersionWithoutPlayer(c.contentVersion);
            RColor clip;
            clip.setType(RColor::kClip);
            std::vector<std::unique_ptr<RColor>> fills;
            for (size_t i = 0; i < shapes.size(); ++i)
                fills.push_back(solidFill(shapes[i].argb, uint16_t(i + 1)));
            for (int32_t part = 0; part < partsOf(cut, kWidth, kHeight); ++part) {
                const SRECT one = partOf(cut, part, kWidth, kHeight);
                canvas.raster.attach(&canvas.surface, cut != Cut::kWhole ? &one : nullptr, n);
                canvas.raster.reset();
                canvas.raster.setBackground(0x405060, false, nullptr, 0);
                std::deque<EdgeBuilder> edges;
                if (c.clipped) {
                    clip.freeCache();
                    clip.buildCache(&canvas.raster);
                    EdgeBuilder& part = edges.emplace_back();
                    for (const Segment& s : clipOutline)
                        part.add(scaled(s), &clip, rule);
                    canvas.raster.addShape(part.list(), &clip, 0, nullptr);
                }
                for (size_t k = 0; k < shapes.size(); ++k) {
                    RColor* fill = fills[k].get();
                    fill->freeCache();
                    fill->buildCache(&canvas.raster);
                    EdgeBuilder& shape = edges.emplace_back();
                    for (const Segment& s : shapes[k].outline)
                        shape.add(scaled(s), fill, rule);
                    const uintptr_t chain = c.clipped && k % 2 ? reinterpret_cast<uintptr_t>(&clip) : 0;
                    canvas.raster.addShape(shape.list(), fill, chain, nullptr);
                }
                canvas.raster.paint();
            }
            return canvas.bytes();
        };
        const std::vector<uint8_t> whole = paint(Cut::kWhole, 2);
        size_t background = 0;
        for (size_t i = 0; i < whole.size(); i += 4)
            background += whole[i] == 0x60 && whole[i + 1] == 0x50 && whole[i + 2] == 0x40 ? 1 : 0;
        EXPECT_LT(background, whole.size() / 8) << "the shapes cover most of the frame";
        const struct {
            const char* name;
            Cut cut;
            uint8_t rule;
        } others[] = { { "row by row", Cut::kRows, 2 }, { "in narrow columns", Cut::kColumns, 2 },
            { "even-odd", Cut::kWhole, 1 }, { "even-odd, row by row", Cut::kRows, 1 },
            { "even-odd, in narrow columns", Cut::kColumns, 1 } };
        for (const auto& other : others) {
            SCOPED_TRACE(other.name);
            const std::vector<uint8_t> bytes = paint(other.cut, other.rule);
            ASSERT_EQ(whole.size(), bytes.size());
            EXPECT_EQ(bytesDiffering(whole, bytes), 0u);
        }
    }
}

// Shapes moved by whole pixels paint the same pixels moved: a scroll window
// keeps pixels painted rows or columns away from where a fresh paint puts
// them. Float stepping starts every edge at 0 and adds its origin after
// rounding; absolute floats lost different bits at different heights.
TEST(RasterCoverage, ShapesMovedByWholePixelsPaintTheSamePixelsMoved)
{
    constexpr int32_t kSide = 48, kCanvasWidth = 180, kCanvasHeight = 360;
    struct Case {
        const char* name;
        int32_t scale;
        int32_t contentVersion;
    } cases[] = {
        { "scale 4, float", 4, 40 },
        { "scale 1, float", 1, 40 },
        { "scale 4, 16.16", 4, 8 },
    };
    // Rounds of odd sizes and slanted triangles, in pixels times 16.
    std::vector<Segment> outline;
    uint32_t seed = 7;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % range);
    };
    for (int32_t i = 0; i < 24; ++i) {
        const int32_t cx = next(kSide * 16), cy = next(kSide * 16), r = 12 + next(120);
        const SPOINT t { cx, cy - r }, rt { cx + r, cy }, b { cx, cy + r }, l { cx - r, cy };
        outline.insert(outline.end(),
            { { t, { cx + r, cy - r }, rt, false }, { rt, { cx + r, cy + r }, b, false },
                { b, { cx - r, cy + r }, l, false }, { l, { cx - r, cy - r }, t, false } });
        if (i % 4 == 0) {
            const SPOINT p { cx + next(97), cy - next(113) }, q { cx - next(131), cy + next(89) };
            outline.insert(
                outline.end(), { { SPOINT { cx, cy }, {}, p }, { p, {}, q }, { q, {}, SPOINT { cx, cy } } });
        }
    }
    // Far enough from the canvas's sides that nothing is cut.
    const SPOINT places[] = { { 20, 20 }, { 20, 291 }, { 129, 20 }, { 117, 203 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto paint = [&](SPOINT at) {
            Canvas canvas(kCanvasWidth, kCanvasHeight, c.scale);
            canvas.raster.setDither(false);
            canvas.raster.setContentVersionWithoutPlayer(c.contentVersion);
            canvas.raster.attach(&canvas.surface, nullptr, c.scale);
            canvas.raster.reset();
            canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
            std::unique_ptr<RColor> fill = solidFill(0xFF000000u, 1);
            fill->buildCache(&canvas.raster);
            EdgeBuilder edges;
            for (Segment s : outline) {
                for (SPOINT* p : { &s.a, &s.b, &s.c })
                    *p = SPOINT { (p->x + at.x * 16) * c.scale / 16, (p->y + at.y * 16) * c.scale / 16 };
                edges.add(s, fill.get(), 2);
            }
            canvas.raster.addShape(edges.list(), fill.get(), 0, nullptr);
            canvas.raster.paint();
            std::vector<uint32_t> square;
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x)
                    square.push_back(canvas.pixel(at.x + x, at.y + y));
            return square;
        };
        const std::vector<uint32_t> first = paint(places[0]);
        const auto paper = std::count(first.begin(), first.end(), 0xFFFFFFFFu);
        EXPECT_GT(paper, 300);
        EXPECT_LT(paper, kSide * kSide - 300) << "ink and paper both";
        for (const SPOINT& at : places) {
            SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
            const std::vector<uint32_t> moved = paint(at);
            size_t differing = 0;
            for (size_t i = 0; i < moved.size(); ++i)
                differing += moved[i] != first[i];
            EXPECT_EQ(differing, 0u);
        }
    }
}

// A clipped fill shows only while every clip fill of its chain (the nearest
// first) is inside; a chain that loops back on itself still ends.
TEST(RasterShapes, AClipChainGatesWhileEveryClipOnItIsInside)
{
    const struct {
        int32_t depth;
        uint8_t inside; // bit i: clip fill i of the chain is inside
        bool loops;
        bool shows;
    } cases[] = {
        { 0, 0, false, true },
        { 1, 1, false, true },
        { 1, 0, false, false },
        { 2, 3, false, true },
        { 2, 2, false, false },
        { 2, 1, false, false },
        { 3, 7, false, true },
        { 3, 3, false, false },
        { 3, 5, false, false },
        { 2, 3, true, true },
        { 2, 1, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "depth " << c.depth << ", inside " << int(c.inside) << (c.loops ? ", looping" : ""));
        RColor clips[3], fill;
        for (int32_t i = 0; i < c.depth; ++i) {
            clips[i].setType(RColor::kClip);
            clips[i].insideCount = (c.inside >> i) & 1;
            clips[i].clipLink = i + 1 < c.depth ? reinterpret_cast<uintptr_t>(&clips[i + 1])
                : c.loops                       ? reinterpret_cast<uintptr_t>(&clips[0])
                                                : 0;
        }
        fill.clipLink = c.depth > 0 ? reinterpret_cast<uintptr_t>(&clips[0]) : 0;
        EXPECT_EQ(fill.clipChainInside(), c.shows);
    }
}

TEST(RasterShapes, AnEmptyClipFilesAndPaintsNothing)
{
    Canvas canvas(8, 8, 2);
    const SRECT empty { 4, 4, 2, 2 };
    canvas.raster.attach(&canvas.surface, &empty, 2);
    canvas.raster.reset();
    auto black = solidFill(0xFF000000u);
    black->buildCache(&canvas.raster);
    EdgeBuilder edges;
    edges.polygon({ { 0, 0 }, { 16, 0 }, { 16, 16 }, { 0, 16 } }, black.get(), 1);
    canvas.raster.addShape(edges.list(), black.get(), 0, nullptr);
    EXPECT_FALSE(canvas.raster.hasEdges());
    canvas.raster.paint();
    for (uint8_t byte : canvas.bytes())
        EXPECT_EQ(byte, 0);
}

TEST(RasterCoverage, ARunInThreeOfFourSubRowsIsBlendedOverTheDestination)
{
    Canvas canvas(4, 2, 4);
    canvas.surface.fillRect(SurfaceRect { 0, 4, 0, 2 }, 0xFFFFFFFFu);
    canvas.raster.setKeepDestination(true);
    auto black = solidFill(0xFF000000u);
    black->buildCache(&canvas.raster);
    // Pixel columns 1 and 2 fully, sub-rows 1 to 3 of pixel row 0.
    REdge edges[2] = { verticalEdge(4, 1, 4, black.get(), 1), verticalEdge(12, 1, 4, black.get(), -1) };
    edges[0].next = &edges[1];
    canvas.raster.addShape(edges, black.get(), 0, nullptr);
    canvas.raster.paint();
    // 75 % black over white: each sample over the white, then averaged,
    // 255 / 4 (as when the white is painted in the same pass).
    EXPECT_EQ(canvas.pixel(1, 0), 0xFF3F3F3Fu);
    EXPECT_EQ(canvas.pixel(2, 0), 0xFF3F3F3Fu);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(1, 1), 0xFFFFFFFFu);
}

// A shape painted over what an earlier pass left in the surface gives the
// pixels it gives when what lies below is filed in the same pass: the edges'
// samples are each composited over the destination before they are
// averaged, as they are over a fill below.
TEST(RasterCoverage, APaintOverTheKeptDestinationEqualsOnePass)
{
    struct Case {
        const char* name;
        int32_t scale;
        bool linear;
        uint32_t argb;
    };
    const Case cases[] = {
        { "opaque, scale 2", 2, false, 0xFF202020u },
        { "opaque, scale 4", 4, false, 0xFF000000u },
        { "translucent, scale 4", 4, false, 0x80FF2000u },
        { "faint, scale 16", 16, false, 0x3300FF40u },
        { "translucent, scale 16 in linear light", 16, true, 0x9A102030u },
    };
    constexpr uint32_t kBelow = 0xFFF6EC;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> painted[2];
        for (int kept = 0; kept < 2; ++kept) {
            Canvas canvas(12, 10, c.scale);
            canvas.raster.setLinearLight(c.linear);
            if (kept) {
                canvas.surface.fillRect(SurfaceRect { 0, 12, 0, 10 }, 0xFF000000u | kBelow);
                canvas.raster.setKeepDestination(true);
            } else {
                canvas.raster.setBackground(kBelow, false, nullptr, 0);
            }
            auto fill = solidFill(c.argb);
            fill->buildCache(&canvas.raster);
            // Slanted and straight edges off the pixel grid, rows partly
            // covered at the top and bottom.
            const int32_t n = c.scale;
            EdgeBuilder edges;
            edges.polygon({ { n + n / 2, n / 2 + 1 }, { 9 * n + 1, n + n / 2 }, { 10 * n + n / 2, 8 * n + 1 },
                              { 2 * n + 1, 9 * n - n / 2 } },
                fill.get(), 1);
            canvas.raster.addShape(edges.list(), fill.get(), 0, nullptr);
            canvas.raster.paint();
            painted[kept] = canvas.bytes();
        }
        EXPECT_EQ(painted[0], painted[1]);
    }
}

TEST(RasterCoverage, PartialColumnsWeighTheirSubColumns)
{
    // Columns 1 and 2 of four in one pixel, every sub-row: half coverage.
    Canvas canvas(2, 1, 4);
    canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
    auto black = solidFill(0xFF000000u);
    black->buildCache(&canvas.raster);
    REdge edges[2] = { verticalEdge(1, 0, 4, black.get(), 1), verticalEdge(3, 0, 4, black.get(), -1) };
    edges[0].next = &edges[1];
    canvas.raster.addShape(edges, black.get(), 0, nullptr);
    canvas.raster.paint();
    EXPECT_EQ(canvas.pixel(0, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(canvas.pixel(1, 0), 0xFFFFFFFFu);
}

// A pixel cut into a run per sub-column, each a fill of its own (gradients
// of one stop, never summed), takes every one of its samples from the runs:
// at the finest scale its sums reach 256 samples of 255 a channel, which
// must come out white, alone, beside a kept destination and in linear light.
TEST(RasterCoverage, APixelOfARunPerSubColumnSumsEverySample)
{
    struct Case {
        int32_t scale;
        bool linear;
        bool kept;
    };
    const Case cases[] = { { 2, false, false }, { 4, false, true }, { 8, true, false }, { 16, false, false },
        { 16, false, true }, { 16, true, false }, { 16, true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.linear ? ", linear light" : "")
                                        << (c.kept ? ", over the kept destination" : ""));
        Canvas canvas(3, 1, c.scale);
        canvas.raster.setLinearLight(c.linear);
        if (c.kept) {
            canvas.surface.fillRect(SurfaceRect { 0, 3, 0, 1 }, 0xFF102030u);
            canvas.raster.setKeepDestination(true);
        } else {
            canvas.raster.setBackground(0x102030, false, nullptr, 0);
        }
        std::vector<std::unique_ptr<RColor>> fills;
        std::vector<std::array<REdge, 2>> edges(size_t(c.scale));
        for (int32_t k = 0; k < c.scale; ++k) {
            GradientRampKey stop;
            stop.count = 1;
            stop.ratios[0] = 0;
            stop.colours[0] = 0xFFFFFFFFu;
            fills.push_back(std::make_unique<RColor>());
            RColor* fill = fills.back().get();
            fill->setGradient(nullptr, true, 0, 0, MATRIX::identity(), stop);
            fill->layerOrder = uint16_t(k + 1);
            fill->buildCache(&canvas.raster);
            const int32_t x = c.scale + k;
            edges[size_t(k)]
                = { verticalEdge(x, 0, c.scale, fill, 1), verticalEdge(x + 1, 0, c.scale, fill, -1) };
            edges[size_t(k)][0].next = &edges[size_t(k)][1];
            canvas.raster.addShape(edges[size_t(k)].data(), fill, 0, nullptr);
        }
        canvas.raster.paint();
        EXPECT_EQ(canvas.pixel(0, 0), 0xFF102030u);
        EXPECT_EQ(canvas.pixel(1, 0), 0xFFFFFFFFu);
        EXPECT_EQ(canvas.pixel(2, 0), 0xFF102030u);
    }
}

// A run painted whole over pixels holds none of the summed samples, and the
// pixel where it ends inside may hold some: a white solid over part of its
// sub-rows beside the run, over a summed background. Drawn again with every
// fill a one-stop gradient (nothing summed), the bytes must be the same, with
// the run alone or under a translucent solid (composited as a stack).
TEST(RasterCoverage, APixelAfterARunPaintedWholeKeepsItsSummedSamples)
{
    struct Case {
        int32_t scale;
        int32_t endInPixel; // sub-columns of the run's last pixel it covers
        bool underTranslucent;
    };
    const Case cases[] = { { 2, 1, false }, { 2, 1, true }, { 4, 1, false }, { 4, 3, true }, { 16, 8, false },
        { 16, 15, true }, { 16, 0, true } };
    constexpr int32_t kWidth = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "scale " << c.scale << ", run ends " << c.endInPixel << " sub-columns in"
            << (c.underTranslucent ? ", under a translucent solid" : ""));
        const int32_t n = c.scale;
        auto paint = [&](bool summed) {
            Canvas canvas(kWidth, 1, n);
            auto fill = [summed](uint32_t argb, uint16_t order) {
                return summed ? solidFill(argb, order) : runsOnlyFill(argb, order);
            };
            std::vector<std::unique_ptr<RColor>> fills;
            std::vector<std::array<REdge, 2>> edges;
            edges.reserve(4);
            auto add = [&](std::unique_ptr<RColor> made, int32_t x0, int32_t x1, int32_t y1) {
                fills.push_back(std::move(made));
                RColor* f = fills.back().get();
                f->buildCache(&canvas.raster);
                edges.push_back({ verticalEdge(x0, 0, y1, f, 1), verticalEdge(x1, 0, y1, f, -1) });
                edges.back()[0].next = &edges.back()[1];
                canvas.raster.addShape(edges.back().data(), f, 0, nullptr);
            };
            const int32_t runEnd = 5 * n + c.endInPixel;
            add(fill(0xFF000000u, 1), 0, kWidth * n, n);
            add(runsOnlyFill(0xFF2040C0u, 2), 2 * n, runEnd, n);
            if (c.underTranslucent)
                add(solidFill(0x80602000u, 3), 2 * n, runEnd, n);
            add(fill(0xFFFFFFFFu, 4), runEnd, 6 * n + n / 2, n / 2);
            canvas.raster.paint();
            return canvas.bytes();
        };
        EXPECT_EQ(bytesDiffering(paint(true), paint(false)), 0u);
    }
}

TEST(RasterCoverage, LinearLightChangesOnlyTheFineScales)
{
    for (int32_t scale : { 2, 4, 8, 16 }) {
        uint32_t results[2];
        for (int linear = 0; linear < 2; ++linear) {
            Canvas canvas(2, 1, scale);
            canvas.raster.setLinearLight(linear != 0);
            canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
            auto black = solidFill(0xFF000000u);
            black->buildCache(&canvas.raster);
            REdge edges[2] = { verticalEdge(0, 0, scale, black.get(), 1),
                verticalEdge(scale / 2, 0, scale, black.get(), -1) };
            edges[0].next = &edges[1];
            canvas.raster.addShape(edges, black.get(), 0, nullptr);
            canvas.raster.paint();
            results[linear] = canvas.pixel(0, 0);
        }
        if (scale < 8)
            EXPECT_EQ(results[0], results[1]) << scale;
        else
            EXPECT_NE(results[0], results[1]) << scale;
        // Half black over white is mid-grey in either light.
        EXPECT_EQ(results[0], 0xFF7F7F7Fu) << scale;
    }
}

// Half a pixel covered across its sub-rows or across its sub-columns is
// the same average: in linear light too, where the sub-row spans' sums
// must be taken back to colour as the edge pixels' are.
TEST(RasterCoverage, HalfCoverageIsAlikeAcrossOrDownInLinearLight)
{
    for (int32_t scale : { 8, 16 }) {
        uint32_t results[2];
        for (int down = 0; down < 2; ++down) {
            Canvas canvas(4, 2, scale);
            canvas.raster.setLinearLight(true);
            canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
            auto black = solidFill(0xFF000000u);
            black->buildCache(&canvas.raster);
            // Pixel (1, 0): its left half, or its top half over whole
            // columns 1 to 2.
            REdge edges[2] = { verticalEdge(scale, 0, down ? scale / 2 : scale, black.get(), 1),
                verticalEdge(
                    down ? 3 * scale : scale + scale / 2, 0, down ? scale / 2 : scale, black.get(), -1) };
            edges[0].next = &edges[1];
            canvas.raster.addShape(edges, black.get(), 0, nullptr);
            canvas.raster.paint();
            results[down] = canvas.pixel(1, 0);
        }
        EXPECT_EQ(results[0], results[1]) << scale;
        EXPECT_NE(results[0], 0xFF7F7F7Fu) << scale;
    }
}

TEST(RasterCoverage, AFullyTransparentPixelClearsTheDestinationUnlessKept)
{
    for (bool keep : { false, true }) {
        Canvas canvas(3, 1, 2);
        canvas.surface.fillRect(SurfaceRect { 0, 3, 0, 1 }, 0xFF123456u);
        canvas.raster.setKeepDestination(keep);
        auto clear = solidFill(0x00000000u);
        auto black = solidFill(0xFF000000u);
        clear->next = black.get();
        clear->buildCache(&canvas.raster);
        // The transparent fill covers half of pixel 1, so the pixel is
        // averaged (alpha sum 0) rather than painted whole; the shape is
        // taken for the black fill in its list.
        REdge edges[2] = { verticalEdge(2, 0, 2, clear.get(), 1), verticalEdge(3, 0, 2, clear.get(), -1) };
        edges[0].next = &edges[1];
        ASSERT_TRUE(canvas.raster.addShape(edges, clear.get(), 0, nullptr));
        canvas.raster.paint();
        EXPECT_EQ(canvas.pixel(1, 0), keep ? 0xFF123456u : 0u) << keep;
        EXPECT_EQ(canvas.pixel(0, 0), 0xFF123456u) << keep;
    }
}

// The quadratic from (0, 0) through control (cx, h / 2) to (0, h): x at y.
double curveX(double cx, double h, double y)
{
    const double t = y / h;
    return 2 * t * (1 - t) * cx;
}

TEST(RasterCurves, CurvesTallerThanTheStepTablesAreSplitAndFollowTheirPath)
{
    // 1000 sub-rows, far past the 256 the reciprocal tables serve.
    for (int32_t scale : { 1, 2 }) {
        const int32_t h = 1000;
        Canvas canvas(320, h / scale, scale);
        canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
        auto black = solidFill(0xFF000000u);
        black->buildCache(&canvas.raster);
        EdgeBuilder edges;
        edges.add(Segment { { 0, 0 }, { 400 * scale, h / 2 }, { 0, h }, false }, black.get(), 1);
        edges.add(Segment { { 300 * scale, 0 }, {}, { 300 * scale, h }, true }, black.get(), 1);
        ASSERT_TRUE(canvas.raster.addShape(edges.list(), black.get(), 0, nullptr));
        canvas.raster.paint();
        for (int32_t y = 0; y < h / scale; y += 7) {
            const double expected = curveX(400, h / scale, y + 0.5);
            int32_t first = 0;
            while (first < 320 && canvas.pixel(first, y) == 0xFFFFFFFFu)
                ++first;
            EXPECT_NEAR(first, expected, 1.5) << "row " << y << " at scale " << scale;
        }
    }
}

TEST(RasterCurves, ACurveTwoBillionRowsTallIsSplitOnlyWithinTheClip)
{
    Canvas canvas(16, 16, 1);
    canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
    auto black = solidFill(0xFF000000u);
    black->buildCache(&canvas.raster);
    EdgeBuilder edges;
    const int32_t far = 1000000000;
    edges.add(Segment { { 2, -far }, { 2, 0 }, { 2, far }, false }, black.get(), 1);
    edges.add(Segment { { 10, -far }, {}, { 10, far }, true }, black.get(), 1);
    ASSERT_TRUE(canvas.raster.addShape(edges.list(), black.get(), 0, nullptr));
    canvas.raster.paint();
    for (int32_t y = 0; y < 16; ++y) {
        EXPECT_EQ(canvas.pixel(1, y), 0xFFFFFFFFu) << y;
        EXPECT_EQ(canvas.pixel(5, y), 0xFF000000u) << y;
        EXPECT_EQ(canvas.pixel(10, y), 0xFFFFFFFFu) << y;
    }
}

TEST(RasterScaling, RectsPointsAndMatricesScaleByShifts)
{
    Canvas canvas(8, 8, 4);
    SRECT r { 1, 3, -2, 5 };
    canvas.raster.scaleRect(&r);
    EXPECT_EQ(r, (SRECT { 4, 12, -8, 20 }));
    canvas.raster.unscaleRect(&r);
    EXPECT_EQ(r, (SRECT { 1, 3, -2, 5 }));
    SRECT empty;
    canvas.raster.scaleRect(&empty);
    EXPECT_TRUE(empty.isEmpty());
    SPOINT p { -7, 9 };
    canvas.raster.unscalePoint(&p);
    EXPECT_EQ(p.x, -2); // arithmetic shift
    EXPECT_EQ(p.y, 2);
    MATRIX m;
    m.setTranslate(400, -80, nullptr);
    canvas.raster.unscaleMatrixInPlace(&m);
    EXPECT_EQ(m.a, 0x4000);
    EXPECT_EQ(m.d, 0x4000);
    EXPECT_EQ(m.tx, 100);
    EXPECT_EQ(m.ty, -20);
}

TEST(RasterTables, ReciprocalsAndTheWidening)
{
    initRasterTables();
    const RasterTables& t = rasterTables();
    EXPECT_EQ(t.reciprocal255[128], 510u);
    EXPECT_EQ(t.reciprocal24[512], 32768u);
    EXPECT_EQ(t.reciprocal24[0], 0u);
    EXPECT_FLOAT_EQ(t.reciprocalFloat[4], 0.25f);
    EXPECT_EQ(kExpand5[12], 95);
    EXPECT_EQ(kExpand5[28], 223);
    EXPECT_EQ(kExpand5[31], 255);
}

TEST(RasterSpans, The555WriterDithersAndSaturates)
{
    Canvas canvas(4, 4, 1, kSurface16Opaque);
    canvas.raster.setRow(0);
    const IPixel white = makePixel(255, 255, 255, 255);
    const IPixel span[4] = { white, white, white, white };
    canvas.raster.writeSpan()(&canvas.raster, 0, 4, span, true);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(canvas.pixel16(x, 0), 0x7fff);
    const IPixel grey[4] = { makePixel(8, 8, 8, 255), makePixel(8, 8, 8, 255), makePixel(8, 8, 8, 255),
        makePixel(8, 8, 8, 255) };
    canvas.raster.writeSpan()(&canvas.raster, 0, 4, grey, true);
    // Dither row 0 is 7, 0, 5, 1: (8 + d) >> 3 is 1 for each.
    EXPECT_EQ(canvas.pixel16(0, 0), 0x0421);
    canvas.raster.setDither(false);
    const IPixel seven[1] = { makePixel(7, 7, 7, 255) };
    canvas.raster.writeSpan()(&canvas.raster, 0, 1, seven, true);
    EXPECT_EQ(canvas.pixel16(0, 0), 0);
}

} // namespace

namespace {

TEST(RasterEntryTable, AFrameThroughTheEntryPaintsAndPreparesFills)
{
    const RasterEntry& entry = softwareRasterEntry();
    MemoryPixelSurface surface(nullptr, nullptr, 4, 4, kSurface32Premultiplied);
    ASSERT_TRUE(surface.lock(nullptr));
    ScanlineRasterizer* raster = entry.create(nullptr, nullptr);
    entry.attach(raster, &surface, nullptr, 2);
    entry.reset(raster);
    entry.setBackground(raster, 0x000000, false, nullptr, 0);
    auto white = solidFill(0xFFFFFFFFu);
    EdgeBuilder edges;
    edges.polygon({ { 2, 2 }, { 6, 2 }, { 6, 6 }, { 2, 6 } }, white.get(), 1);
    EXPECT_TRUE(entry.addShape(raster, edges.list(), white.get(), 0, nullptr));
    EXPECT_TRUE(white->isBuilt());
    entry.paint(raster);
    entry.releaseBackground(raster);
    entry.destroy(raster);
    const uint32_t* row = reinterpret_cast<const uint32_t*>(surface.getPixels() + 2 * surface.getRowBytes());
    EXPECT_EQ(row[0], 0xFF000000u);
    EXPECT_EQ(row[1], 0xFFFFFFFFu);
    EXPECT_EQ(row[2], 0xFFFFFFFFu);
    surface.unlock();
}

} // namespace

TEST(RasterEntryTable, ARenderTargetKeepsARasterAtItsScale)
{
    installSoftwareRaster();
    auto* target = new RenderTarget(nullptr, nullptr);
    target->retain();
    ASSERT_NE(target->raster(), nullptr);
    EXPECT_EQ(target->raster()->scale(), target->rasterScale());
    target->setRasterScale(4);
    EXPECT_EQ(target->raster()->scale(), 4);
    target->setRasterScale(3);
    EXPECT_EQ(target->raster()->scale(), 4) << "a scale the raster cannot take keeps the last";
    target->release();
    RenderTarget::setRasterHooks(nullptr);
}
