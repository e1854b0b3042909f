// bench/software/RasterBench.cpp
//
// The software raster painting whole frames at 1024 x 768 beside cairo's
// image surface doing the same: 10,000 small polygons, 200 large shapes of
// quadratic curves, and 2,000 rectangles on whole pixels. Each scale is
// compared with the cairo sampling that matches it (RasterFrameScene.h):
// scale 1, one sample a pixel, with cairo without anti-aliasing; scale 4,
// 4 x 4 samples, with its fast anti-aliasing, also 4 x 4 (its default takes
// 15 sample rows with exact cover across, more work than ours). The raster
// runs on one thread and in bands on the job threads. Each benchmark takes
// turns between ours, timed as its loop, and cairo; "ratio" is our time /
// cairo's, "offShare" and "meanDiff" how far the two frames differ.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchSmoke.h"
#include "bench/RasterFrameScene.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

std::vector<vhbench::Shape> smallPolygons(size_t count)
{
    std::vector<vhbench::Shape> shapes;
    std::mt19937 random(5);
    for (size_t i = 0; i < count; ++i) {
        const int32_t x = int32_t(random() % (kWidth - 20)), y = int32_t(random() % (kHeight - 20));
        vhbench::Shape s;
        const int sides = 3 + int(random() % 3);
        std::vector<vhbench::Point> p;
        for (int k = 0; k < sides; ++k)
            p.push_back(vhbench::Point { x + int32_t(random() % 20), y + int32_t(random() % 20) });
        for (int k = 0; k < sides; ++k)
            s.segments.push_back(vhbench::Segment { p[k], {}, p[(k + 1) % sides], true });
        s.argb = (i % 2 ? 0xFF000000u : 0x80000000u) | (random() & 0xFFFFFF);
        shapes.push_back(s);
    }
    return shapes;
}

std::vector<vhbench::Shape> largeCurvedShapes(size_t count)
{
    std::vector<vhbench::Shape> shapes;
    std::mt19937 random(7);
    for (size_t i = 0; i < count; ++i) {
        const int32_t cx = int32_t(random() % kWidth), cy = int32_t(random() % kHeight);
        const int32_t rx = 60 + int32_t(random() % 200), ry = 60 + int32_t(random() % 200);
        const vhbench::Point left { cx - rx, cy }, top { cx, cy - ry }, right { cx + rx, cy },
            bottom { cx, cy + ry };
        vhbench::Shape s;
        s.segments = { { left, { cx - rx, cy - ry }, top, false },
            { top, { cx + rx, cy - ry }, right, false }, { right, { cx + rx, cy + ry }, bottom, false },
            { bottom, { cx - rx, cy + ry }, left, false } };
        s.argb = (i % 2 ? 0xFF000000u : 0xA0000000u) | (random() & 0xFFFFFF);
        shapes.push_back(s);
    }
    return shapes;
}

// Rectangles on whole pixels (panels, bars and buttons): the rows between
// their tops and bottoms paint once per pixel row at any scale. Every edge
// covers a pixel's samples all or none, so any sampling gives the same
// coverage, and the same pixels on both sides.
std::vector<vhbench::Shape> alignedRectangles(size_t count)
{
    std::vector<vhbench::Shape> shapes;
    std::mt19937 random(9);
    for (size_t i = 0; i < count; ++i) {
        const int32_t x0 = int32_t(random() % (kWidth - 40)), y0 = int32_t(random() % (kHeight - 40));
        const int32_t x1 = x0 + 8 + int32_t(random() % 200), y1 = y0 + 8 + int32_t(random() % 120);
        const vhbench::Point a { x0, y0 }, b { std::min(x1, kWidth), y0 },
            c { std::min(x1, kWidth), std::min(y1, kHeight) }, d { x0, std::min(y1, kHeight) };
        vhbench::Shape s;
        s.segments = { { a, {}, b, true }, { b, {}, c, true }, { c, {}, d, true }, { d, {}, a, true } };
        s.argb = (i % 3 ? 0xFF000000u : 0x80000000u) | (random() & 0xFFFFFF);
        shapes.push_back(s);
    }
    return shapes;
}

void compareFrames(
    benchmark::State& state, const std::vector<vhbench::Shape>& shapes, int32_t scale, bool banded)
{
    static CTGlobals globals;
    std::unique_ptr<BackgroundThreadManager> threads;
    if (banded)
        threads = std::make_unique<BackgroundThreadManager>(&globals);
    ScanlineRasterizer raster(nullptr, nullptr, threads.get());
    vhbench::paintBesideCairo(state, raster, shapes, kWidth, kHeight, scale, 1);
}

const std::vector<vhbench::Shape>& polygons()
{
    static const std::vector<vhbench::Shape> shapes = smallPolygons(size_t(vhbench::smokeOr(10000, 200)));
    return shapes;
}

const std::vector<vhbench::Shape>& curves()
{
    static const std::vector<vhbench::Shape> shapes = largeCurvedShapes(size_t(vhbench::smokeOr(200, 10)));
    return shapes;
}

const std::vector<vhbench::Shape>& rectangles()
{
    static const std::vector<vhbench::Shape> shapes = alignedRectangles(size_t(vhbench::smokeOr(2000, 50)));
    return shapes;
}

// Scale 1 and 4, each on one thread and banded.
void frameArgs(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({ "scale", "banded" })
        ->Args({ 1, 0 })
        ->Args({ 1, 1 })
        ->Args({ 4, 0 })
        ->Args({ 4, 1 })
        ->Unit(benchmark::kMillisecond);
}

void BM_SmallPolygons(benchmark::State& state)
{
    compareFrames(state, polygons(), int32_t(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_SmallPolygons)->Apply(frameArgs);

void BM_LargeCurvedShapes(benchmark::State& state)
{
    compareFrames(state, curves(), int32_t(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_LargeCurvedShapes)->Apply(frameArgs);

void BM_AlignedRectangles(benchmark::State& state)
{
    compareFrames(state, rectangles(), int32_t(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_AlignedRectangles)->Apply(frameArgs);

} // namespace
