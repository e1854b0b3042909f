// bench/gpu/ShapeFrameBench.cpp
//
// A 960 x 640 frame of 1,000 shapes (curved blobs and small polygons, a third
// of them translucent) drawn by the GPU renderer on the system's driver
// (llvmpipe on CI), beside cairo's image surface filling the same paths
// ("ratio": GPU time / cairo time) and the software raster painting them at
// its anti-alias scale 4 ("software": GPU time / raster time). "rebuilt"
// builds every shape anew each frame (a frame in which every node changed);
// "cached" draws the shapes kept from the frame before (a frame in which
// nothing changed). Each GPU frame ends with glFinish, so the driver's work
// is timed too. "drawCalls" counts the GL draw calls of one frame.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchSmoke.h"
#include "player/display/SObject.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/draw/ShapeDrawing.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <chrono>
#include <deque>
#include <memory>
#include <random>
#include <vector>

// Named, so that a unity batch keeps these apart from the other benchmarks'.
namespace shapeframe {
namespace {

constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 640;
constexpr int32_t kRasterScale = 4;

struct Point {
    int32_t x, y;
};

// A closed outline in pixels; a segment with a control is a quadratic.
struct Segment {
    Point a, c, b;
    bool line;
};

struct Path {
    std::vector<Segment> segments;
    uint32_t argb;
};

std::vector<Path> framePaths(size_t count)
{
    std::vector<Path> paths;
    std::mt19937 random(11);
    for (size_t i = 0; i < count; ++i) {
        Path p;
        p.argb = (i % 3 ? 0xFF000000u : 0x80000000u) | (random() & 0xFFFFFF);
        const int32_t cx = 30 + int32_t(random() % (kWidth - 60)),
                      cy = 30 + int32_t(random() % (kHeight - 60));
        if (i % 2) {
            const int32_t rx = 8 + int32_t(random() % 24), ry = 8 + int32_t(random() % 24);
            const Point l { cx - rx, cy }, t { cx, cy - ry }, r { cx + rx, cy }, b { cx, cy + ry };
            p.segments = { { l, { cx - rx, cy - ry }, t, false }, { t, { cx + rx, cy - ry }, r, false },
                { r, { cx + rx, cy + ry }, b, false }, { b, { cx - rx, cy + ry }, l, false } };
        } else {
            std::vector<Point> corners;
            for (int k = 0; k < 4; ++k)
                corners.push_back(
                    Point { cx - 20 + int32_t(random() % 40), cy - 20 + int32_t(random() % 40) });
            for (int k = 0; k < 4; ++k)
                p.segments.push_back(Segment { corners[size_t(k)], {}, corners[size_t((k + 1) % 4)], true });
        }
        paths.push_back(p);
    }
    return paths;
}

// Pixels as the renderer's device units (anti-alias factor 1), nonzero.
std::unique_ptr<GPUShape> buildShape(GPUShapeBuilder& builder, const Path& path)
{
    builder.begin(1, 0);
    builder.setFill0(1, false);
    builder.moveTo(path.segments.front().a.x, path.segments.front().a.y);
    for (const Segment& s : path.segments) {
        if (s.line)
            builder.lineTo(s.b.x, s.b.y);
        else
            builder.curveTo(s.c.x, s.c.y, s.b.x, s.b.y);
    }
    std::unique_ptr<GPUShape> shape = builder.end();
    auto fill = std::make_unique<GPUSolidFill>();
    fill->setColour(path.argb);
    shape->setFillObject(1, std::move(fill));
    return shape;
}

struct GpuScene {
    GpuScene()
    {
        installGPUShapeDrawing();
        target = std::make_unique<rendertest::PixelTarget>(kWidth, kHeight);
        context.target = target.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ready = context.driverPresent && target->complete && renderer->initialize();
    }
    ~GpuScene()
    {
        shapes.clear();
        renderer.reset();
        target.reset();
    }
    void frame()
    {
        const SRECT all { 0, kWidth, 0, kHeight };
        renderer->beginFrame(nullptr, &all, 1, 0xFFFFFFFF);
        const TransformState state;
        for (auto& shape : shapes)
            shape->drawDefault(renderer.get(), state, nullptr);
        renderer->endFrame(nullptr);
        gl().glFinish();
    }

    rendertest::TestDisplayContext context;
    std::unique_ptr<rendertest::PixelTarget> target;
    std::unique_ptr<GPURenderer2D> renderer;
    std::vector<std::unique_ptr<GPUShape>> shapes;
    bool ready = false;
};

struct RasterScene {
    std::deque<REdge> edges;
    std::vector<std::unique_ptr<RColor>> fills;
    std::vector<REdge*> heads;
};

void buildRasterScene(const std::vector<Path>& paths, RasterScene* scene)
{
    for (const Path& path : paths) {
        auto fill = std::make_unique<RColor>();
        fill->setSolid(
            nullptr, (path.argb >> 16) & 0xff, (path.argb >> 8) & 0xff, path.argb & 0xff, path.argb >> 24);
        REdge* head = nullptr;
        REdge* last = nullptr;
        for (const Segment& s : path.segments) {
            if (s.a.y == s.b.y)
                continue;
            REdge& e = scene->edges.emplace_back();
            const bool down = s.a.y < s.b.y;
            const Point top = down ? s.a : s.b, bottom = down ? s.b : s.a;
            e.x0 = top.x * kRasterScale;
            e.y0 = top.y * kRasterScale;
            e.x1 = bottom.x * kRasterScale;
            e.y1 = bottom.y * kRasterScale;
            e.cx = s.line ? (e.x0 + e.x1) / 2 : s.c.x * kRasterScale;
            e.cy = s.line ? (e.y0 + e.y1) / 2 : s.c.y * kRasterScale;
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

void paintRaster(ScanlineRasterizer& raster, MemoryPixelSurface& surface, RasterScene& scene)
{
    raster.attach(&surface, nullptr, kRasterScale);
    raster.reset();
    raster.setBackground(0xFFFFFF, false, nullptr, 0);
    for (size_t i = 0; i < scene.fills.size(); ++i) {
        scene.fills[i]->freeCache();
        scene.fills[i]->buildCache(&raster);
        raster.addShape(scene.heads[i], scene.fills[i].get(), 0, nullptr);
    }
    raster.paint();
}

void paintCairo(cairo_t* cr, const std::vector<Path>& paths)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Path& path : paths) {
        cairo_move_to(cr, path.segments.front().a.x, path.segments.front().a.y);
        for (const Segment& s : path.segments) {
            if (s.line)
                cairo_line_to(cr, s.b.x, s.b.y);
            else
                cairo_curve_to(cr, s.a.x + 2.0 / 3 * (s.c.x - s.a.x), s.a.y + 2.0 / 3 * (s.c.y - s.a.y),
                    s.b.x + 2.0 / 3 * (s.c.x - s.b.x), s.b.y + 2.0 / 3 * (s.c.y - s.b.y), s.b.x, s.b.y);
        }
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, ((path.argb >> 16) & 0xff) / 255.0, ((path.argb >> 8) & 0xff) / 255.0,
            (path.argb & 0xff) / 255.0, (path.argb >> 24) / 255.0);
        cairo_fill(cr);
    }
}

using Clock = std::chrono::steady_clock;

template <class Body> double secondsOf(int64_t rounds, Body&& body)
{
    const auto start = Clock::now();
    for (int64_t r = 0; r < rounds; ++r)
        body();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ShapeFrame(benchmark::State& state, bool rebuilt)
{
    const std::vector<Path> paths = framePaths(size_t(vhbench::smokeOr(1000, 50)));
    GpuScene gpu;
    if (!gpu.ready) {
        state.SkipWithError("no headless GL ES 2 context on this host");
        return;
    }
    GPUShapeBuilder builder;
    auto rebuild = [&] {
        gpu.shapes.clear();
        for (const Path& path : paths)
            gpu.shapes.push_back(buildShape(builder, path));
    };
    rebuild();
    {
        rendertest::GLCallLog log;
        gpu.frame();
        state.counters["drawCalls"] = log.count(GLCall::glDrawArrays) + log.count(GLCall::glDrawElements);
    }

    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (rebuilt)
            rebuild();
        gpu.frame();
        ++frames;
    }
    const double gpuSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const double cairoSeconds = secondsOf(frames, [&] { paintCairo(cr, paths); });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    MemoryPixelSurface pixels(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
    pixels.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    RasterScene scene;
    buildRasterScene(paths, &scene);
    const double softwareSeconds = secondsOf(frames, [&] { paintRaster(raster, pixels, scene); });
    pixels.unlock();

    state.SetItemsProcessed(frames * int64_t(paths.size()));
    state.counters["ratio"] = cairoSeconds > 0 ? gpuSeconds / cairoSeconds : 0;
    state.counters["software"] = softwareSeconds > 0 ? gpuSeconds / softwareSeconds : 0;
}

BENCHMARK_CAPTURE(BM_ShapeFrame, rebuilt, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShapeFrame, cached, false)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace shapeframe
