// bench/software/RasterBench.cpp
//
// The software raster painting whole frames at 1024 x 768 beside cairo's
// image surface doing the same: 10,000 small polygons, 200 large shapes of
// quadratic curves, and 2,000 rectangles on whole pixels. Scale 1 is compared with cairo without
// anti-aliasing, scale 4 with its default anti-aliasing; the raster runs on one thread and in bands on the
// job threads. Each benchmark times ours as its loop, then cairo over as many frames outside it; "ratio" is
// our time / cairo's.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchSmoke.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

struct Point {
    int32_t x, y;
};

// A closed outline in pixels; a segment with a control is a quadratic.
struct Segment {
    Point a, c, b;
    bool line;
};

struct Shape {
    std::vector<Segment> segments;
    uint32_t argb;
};

std::vector<Shape> smallPolygons(size_t count)
{
    std::vector<Shape> shapes;
    std::mt19937 random(5);
    for (size_t i = 0; i < count; ++i) {
        const int32_t x = int32_t(random() % (kWidth - 20)), y = int32_t(random() % (kHeight - 20));
        Shape s;
        const int sides = 3 + int(random() % 3);
        std::vector<Point> p;
        for (int k = 0; k < sides; ++k)
            p.push_back(Point { x + int32_t(random() % 20), y + int32_t(random() % 20) });
        for (int k = 0; k < sides; ++k)
            s.segments.push_back(Segment { p[k], {}, p[(k + 1) % sides], true });
        s.argb = (i % 2 ? 0xFF000000u : 0x80000000u) | (random() & 0xFFFFFF);
        shapes.push_back(s);
    }
    return shapes;
}

std::vector<Shape> largeCurvedShapes(size_t count)
{
    std::vector<Shape> shapes;
    std::mt19937 random(7);
    for (size_t i = 0; i < count; ++i) {
        const int32_t cx = int32_t(random() % kWidth), cy = int32_t(random() % kHeight);
        const int32_t rx = 60 + int32_t(random() % 200), ry = 60 + int32_t(random() % 200);
        const Point left { cx - rx, cy }, top { cx, cy - ry }, right { cx + rx, cy }, bottom { cx, cy + ry };
        Shape s;
        s.segments = { { left, { cx - rx, cy - ry }, top, false },
            { top, { cx + rx, cy - ry }, right, false }, { right, { cx + rx, cy + ry }, bottom, false },
            { bottom, { cx - rx, cy + ry }, left, false } };
        s.argb = (i % 2 ? 0xFF000000u : 0xA0000000u) | (random() & 0xFFFFFF);
        shapes.push_back(s);
    }
    return shapes;
}

// Rectangles on whole pixels (panels, bars and buttons): the rows between
// their tops and bottoms paint once per pixel row at any scale.
std::vector<Shape> alignedRectangles(size_t count)
{
    std::vector<Shape> shapes;
    std::mt19937 random(9);
    for (size_t i = 0; i < count; ++i) {
        const int32_t x0 = int32_t(random() % (kWidth - 40)), y0 = int32_t(random() % (kHeight - 40));
        const int32_t x1 = x0 + 8 + int32_t(random() % 200), y1 = y0 + 8 + int32_t(random() % 120);
        const Point a { x0, y0 }, b { std::min(x1, kWidth), y0 },
            c { std::min(x1, kWidth), std::min(y1, kHeight) }, d { x0, std::min(y1, kHeight) };
        Shape s;
        s.segments = { { a, {}, b, true }, { b, {}, c, true }, { c, {}, d, true }, { d, {}, a, true } };
        s.argb = (i % 3 ? 0xFF000000u : 0x80000000u) | (random() & 0xFFFFFF);
        shapes.push_back(s);
    }
    return shapes;
}

// One frame of shapes as the raster's edges and fills, for one scale.
struct RasterScene {
    std::deque<REdge> edges;
    std::vector<std::unique_ptr<RColor>> fills;
    std::vector<REdge*> heads;
};

void buildScene(const std::vector<Shape>& shapes, int32_t scale, RasterScene* scene)
{
    for (const Shape& shape : shapes) {
        auto fill = std::make_unique<RColor>();
        fill->setSolid(nullptr, (shape.argb >> 16) & 0xff, (shape.argb >> 8) & 0xff, shape.argb & 0xff,
            shape.argb >> 24);
        REdge* head = nullptr;
        REdge* last = nullptr;
        for (const Segment& s : shape.segments) {
            if (s.a.y == s.b.y)
                continue;
            REdge& e = scene->edges.emplace_back();
            const bool down = s.a.y < s.b.y;
            const Point top = down ? s.a : s.b, bottom = down ? s.b : s.a;
            e.x0 = top.x * scale;
            e.y0 = top.y * scale;
            e.x1 = bottom.x * scale;
            e.y1 = bottom.y * scale;
            e.cx = s.line ? (e.x0 + e.x1) / 2 : s.c.x * scale;
            e.cy = s.line ? (e.y0 + e.y1) / 2 : s.c.y * scale;
            e.isLine = s.line;
            e.fill1 = fill.get();
            e.setRuleAndDirection(down ? 0x0102 : 0xFF02);
            if (last)
                last->next = &e;
            else
                head = &e;
            last = &e;
        }
        scene->heads.push_back(head);
        scene->fills.push_back(std::move(fill));
    }
}

void paintRaster(ScanlineRasterizer& raster, MemoryPixelSurface& surface, RasterScene& scene, int32_t scale)
{
    raster.attach(&surface, nullptr, scale);
    raster.reset();
    raster.setBackground(0xFFFFFF, false, nullptr, 0);
    for (size_t i = 0; i < scene.fills.size(); ++i) {
        scene.fills[i]->freeCache();
        scene.fills[i]->buildCache(&raster);
        raster.addShape(scene.heads[i], scene.fills[i].get(), 0, nullptr);
    }
    raster.paint();
}

void paintCairo(cairo_t* cr, const std::vector<Shape>& shapes, bool antialias)
{
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Shape& shape : shapes) {
        cairo_move_to(cr, shape.segments.front().a.x, shape.segments.front().a.y);
        for (const Segment& s : shape.segments) {
            if (s.line)
                cairo_line_to(cr, s.b.x, s.b.y);
            else
                cairo_curve_to(cr, s.a.x + 2.0 / 3 * (s.c.x - s.a.x), s.a.y + 2.0 / 3 * (s.c.y - s.a.y),
                    s.b.x + 2.0 / 3 * (s.c.x - s.b.x), s.b.y + 2.0 / 3 * (s.c.y - s.b.y), s.b.x, s.b.y);
        }
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, ((shape.argb >> 16) & 0xff) / 255.0, ((shape.argb >> 8) & 0xff) / 255.0,
            (shape.argb & 0xff) / 255.0, (shape.argb >> 24) / 255.0);
        cairo_fill(cr);
    }
}

using Clock = std::chrono::steady_clock;

void compareFrames(benchmark::State& state, const std::vector<Shape>& shapes, int32_t scale, bool banded)
{
    static CTGlobals globals;
    std::unique_ptr<BackgroundThreadManager> threads;
    if (banded)
        threads = std::make_unique<BackgroundThreadManager>(&globals);
    MemoryPixelSurface surface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, threads.get());
    RasterScene scene;
    buildScene(shapes, scale, &scene);

    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        paintRaster(raster, surface, scene, scale);
        benchmark::DoNotOptimize(surface.getPixels());
        ++frames;
    }
    const double ourSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    const auto peerStart = Clock::now();
    for (int64_t f = 0; f < frames; ++f) {
        paintCairo(cr, shapes, scale > 1);
        cairo_surface_flush(target);
    }
    const double peerSeconds = std::chrono::duration<double>(Clock::now() - peerStart).count();
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    surface.unlock();
    state.SetItemsProcessed(frames * int64_t(shapes.size()));
    state.counters["ratio"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
}

const std::vector<Shape>& polygons()
{
    static const std::vector<Shape> shapes = smallPolygons(size_t(vhbench::smokeOr(10000, 200)));
    return shapes;
}

const std::vector<Shape>& curves()
{
    static const std::vector<Shape> shapes = largeCurvedShapes(size_t(vhbench::smokeOr(200, 10)));
    return shapes;
}

const std::vector<Shape>& rectangles()
{
    static const std::vector<Shape> shapes = alignedRectangles(size_t(vhbench::smokeOr(2000, 50)));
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
