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
#include "bench/RasterFrameScene.h"
#include "bench/gpu/RendererFrame.h"
#include "player/display/SObject.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/draw/ShapeDrawing.h"

#include <chrono>
#include <memory>
#include <random>
#include <vector>

// Named, so that a unity batch keeps these apart from the other benchmarks'.
namespace shapeframe {
namespace {

constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 640;
constexpr int32_t kRasterScale = 4;

std::vector<vhbench::Shape> frameShapes(size_t count)
{
    std::vector<vhbench::Shape> paths;
    std::mt19937 random(11);
    for (size_t i = 0; i < count; ++i) {
        vhbench::Shape p;
        p.argb = (i % 3 ? 0xFF000000u : 0x80000000u) | (random() & 0xFFFFFF);
        const int32_t cx = 30 + int32_t(random() % (kWidth - 60)),
                      cy = 30 + int32_t(random() % (kHeight - 60));
        if (i % 2) {
            const int32_t rx = 8 + int32_t(random() % 24), ry = 8 + int32_t(random() % 24);
            const vhbench::Point l { cx - rx, cy }, t { cx, cy - ry }, r { cx + rx, cy }, b { cx, cy + ry };
            p.segments = { { l, { cx - rx, cy - ry }, t, false }, { t, { cx + rx, cy - ry }, r, false },
                { r, { cx + rx, cy + ry }, b, false }, { b, { cx - rx, cy + ry }, l, false } };
        } else {
            std::vector<vhbench::Point> corners;
            for (int k = 0; k < 4; ++k)
                corners.push_back(
                    vhbench::Point { cx - 20 + int32_t(random() % 40), cy - 20 + int32_t(random() % 40) });
            for (int k = 0; k < 4; ++k)
                p.segments.push_back(
                    vhbench::Segment { corners[size_t(k)], {}, corners[size_t((k + 1) % 4)], true });
        }
        paths.push_back(p);
    }
    return paths;
}

// Pixels as the renderer's device units (anti-alias factor 1), nonzero.
std::unique_ptr<GPUShape> buildShape(GPUShapeBuilder& builder, const vhbench::Shape& path)
{
    builder.begin(1, 0);
    builder.setFill0(1, false);
    builder.moveTo(path.segments.front().a.x, path.segments.front().a.y);
    for (const vhbench::Segment& s : path.segments) {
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

struct GpuScene : vhbench::RendererFrame {
    GpuScene()
        : RendererFrame(kWidth, kHeight)
    {
        installGPUShapeDrawing();
    }
    // The shapes go before the renderer they were drawn by.
    ~GpuScene() { shapes.clear(); }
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

    std::vector<std::unique_ptr<GPUShape>> shapes;
};

using Clock = std::chrono::steady_clock;
using vhbench::secondsOf;

void BM_ShapeFrame(benchmark::State& state, bool rebuilt)
{
    const std::vector<vhbench::Shape> paths = frameShapes(size_t(vhbench::smokeOr(1000, 50)));
    GpuScene gpu;
    if (!gpu.ready) {
        state.SkipWithError("no headless GL ES 2 context on this host");
        return;
    }
    GPUShapeBuilder builder;
    auto rebuild = [&] {
        gpu.shapes.clear();
        for (const vhbench::Shape& path : paths)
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
    const double cairoSeconds = secondsOf(frames, [&] { vhbench::paintCairo(cr, paths, true); });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    MemoryPixelSurface pixels(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
    pixels.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    vhbench::RasterScene scene;
    vhbench::buildScene(paths, kRasterScale, &scene);
    const double softwareSeconds
        = secondsOf(frames, [&] { vhbench::paintRaster(raster, pixels, scene, kRasterScale); });
    pixels.unlock();

    state.SetItemsProcessed(frames * int64_t(paths.size()));
    state.counters["ratio"] = cairoSeconds > 0 ? gpuSeconds / cairoSeconds : 0;
    state.counters["software"] = softwareSeconds > 0 ? gpuSeconds / softwareSeconds : 0;
}

BENCHMARK_CAPTURE(BM_ShapeFrame, rebuilt, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShapeFrame, cached, false)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace shapeframe
