// bench/gpu/MaskedRectsBench.cpp
//
// A 960 x 640 frame of 2,000 rectangles in 20 groups, each group under two
// nested rectangle masks, in the three render modes:
//  - GPU mode: the renderer on the system's driver (llvmpipe on CI) with
//    the masks in the stencil, ending with glFinish ("drawCalls" counts the
//    GL draw calls of one frame);
//  - direct mode: the software raster paints the frame into memory and the
//    whole frame goes up into a texture, as the direct back buffer does;
//  - software mode: the raster alone.
// Beside each, cairo's image surface filling the same rectangles under the
// same clips: "ratio" is the mode's time / cairo's time.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchSmoke.h"
#include "bench/RasterFrameScene.h"
#include "bench/gpu/RendererFrame.h"
#include "player/display/SObject.h"
#include "render/gpu/shapes/GPUFillStyles.h"

#include <GLES2/gl2ext.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

// Named, so that a unity batch keeps these apart from the other benchmarks'.
namespace maskedrects {
namespace {

constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 640;
// With 100 rectangles per group this makes the 2,000 of a full run.
constexpr int32_t kGroups = 20;

// The right and bottom edges are exclusive, so x1 - x0 is the width. The colour is not
// premultiplied, and the mask rectangles leave it at 0 because their colour is never read.
struct Rect {
    int32_t x0, y0, x1, y1;
    uint32_t argb;
};

struct Group {
    Rect outer, inner;
    std::vector<Rect> rects;
};

std::vector<Group> frameGroups(int32_t rectsPerGroup)
{
    // The fixed seed gives each mode, and cairo beside it, the same scene.
    std::mt19937 random(7);
    std::vector<Group> groups;
    for (int32_t g = 0; g < kGroups; ++g) {
        Group group;
        // The centre stays 100 pixels or more from each edge, which keeps both masks inside the
        // frame: cx is at most 859, so the inner mask ends at 959.
        const int32_t cx = 100 + int32_t(random() % (kWidth - 200)),
                      cy = 100 + int32_t(random() % (kHeight - 200));
        // Neither mask contains the other, so both really cut. Together they leave x from cx - 60
        // to cx + 60 and y from cy - 80 to cy + 60, an area of 120 x 140.
        group.outer = { cx - 100, cy - 80, cx + 60, cy + 90, 0 };
        group.inner = { cx - 60, cy - 100, cx + 100, cy + 60, 0 };
        for (int32_t i = 0; i < rectsPerGroup; ++i) {
            // Starts range from 110 before the centre to 89 after it, so some rectangles lie fully
            // inside the masks, some are cut and some vanish.
            const int32_t x = cx - 110 + int32_t(random() % 200), y = cy - 110 + int32_t(random() % 200);
            // Sides measure 8 to 37 pixels, and every third rectangle is half transparent, so
            // blending is measured too. The braces evaluate left to right, which keeps the order
            // of the draws fixed.
            group.rects.push_back({ x, y, x + 8 + int32_t(random() % 30), y + 8 + int32_t(random() % 30),
                uint32_t((i % 3 ? 0xFF000000u : 0x80000000u) | (random() & 0xFFFFFF)) });
        }
        groups.push_back(group);
    }
    return groups;
}

// The rectangles cut to both masks, as the raster's outlines.
std::vector<vhbench::Shape> clippedShapes(const std::vector<Group>& groups)
{
    std::vector<vhbench::Shape> shapes;
    for (const Group& g : groups)
        for (const Rect& r : g.rects) {
            // Rectangles cut by rectangles stay rectangles, so the larger start and the smaller
            // end suffice. With cx = 200 the masks begin at 100 and 140, and a rectangle from 130
            // to 160 becomes 140 to 160.
            const int32_t x0 = std::max({ r.x0, g.outer.x0, g.inner.x0 }),
                          x1 = std::min({ r.x1, g.outer.x1, g.inner.x1 });
            const int32_t y0 = std::max({ r.y0, g.outer.y0, g.inner.y0 }),
                          y1 = std::min({ r.y1, g.outer.y1, g.inner.y1 });
            // Nothing is left inside both masks, as for a rectangle from 90 to 120 in that
            // example, where the start 140 lies past the end.
            if (x0 >= x1 || y0 >= y1)
                continue;
            // The corners run clockwise from the top left, and each edge starts where the last one
            // ended, so the outline closes.
            const vhbench::Point a { x0, y0 }, b { x1, y0 }, c { x1, y1 }, d { x0, y1 };
            shapes.push_back(
                { { { a, {}, b, true }, { b, {}, c, true }, { c, {}, d, true }, { d, {}, a, true } },
                    r.argb });
        }
    return shapes;
}

struct GpuScene : vhbench::RendererFrame {
    GpuScene()
        : RendererFrame(kWidth, kHeight)
    {
    }
    // Sets up a solid fill for each rectangle anew, with the default transform and normal
    // blending; when the setup is refused, nothing is drawn.
    void fill(const Rect& r, uint32_t argb)
    {
        GPUSolidFill solid;
        solid.setColour(argb);
        const TransformState state;
        if (renderer->setupFill(state, nullptr, nullptr, 0, &solid, nullptr, kBlendNormal, nullptr))
            renderer->fillRect(float(r.x0), float(r.y0), float(r.x1), float(r.y1));
    }
    // Draws the scene with the masks nested: the outer one is opened and filled, the inner one
    // inside it, then the group's rectangles are drawn under both.
    void frame(const std::vector<Group>& groups)
    {
        const SRECT all { 0, kWidth, 0, kHeight };
        // Cleared to white, the same ground paintCairo starts from.
        renderer->beginFrame(nullptr, &all, 1, 0xFFFFFFFF);
        for (const Group& g : groups) {
            renderer->beginMask(all);
            fill(g.outer, 0xFFFFFFFF);
            renderer->endMaskContent();
            renderer->beginMask(all);
            fill(g.inner, 0xFFFFFFFF);
            renderer->endMaskContent();
            for (const Rect& r : g.rects)
                fill(r, r.argb);
            // One pop for each beginMask; a missing one would leave this group's mask over the
            // groups that follow.
            renderer->popMask();
            renderer->popMask();
        }
        renderer->endFrame(nullptr);
        // Waits for the driver, so a frame's time includes its drawing and not just the queuing of
        // commands.
        gl().glFinish();
    }
};

void paintCairo(cairo_t* cr, const std::vector<Group>& groups)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Group& g : groups) {
        // A cairo clip can only shrink, so each group's clips are set between a save and a
        // restore; otherwise the next group would be cut by them as well.
        cairo_save(cr);
        cairo_rectangle(cr, g.outer.x0, g.outer.y0, g.outer.x1 - g.outer.x0, g.outer.y1 - g.outer.y0);
        // Clipping also clears the path, so the inner rectangle starts a new one and the second
        // clip intersects with the first.
        cairo_clip(cr);
        cairo_rectangle(cr, g.inner.x0, g.inner.y0, g.inner.x1 - g.inner.x0, g.inner.y1 - g.inner.y0);
        cairo_clip(cr);
        for (const Rect& r : g.rects) {
            cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            // Cairo takes plain colours from 0 to 1 and premultiplies them itself: an alpha of
            // 0x80 becomes 128 / 255, about 0.5.
            cairo_set_source_rgba(cr, ((r.argb >> 16) & 0xff) / 255.0, ((r.argb >> 8) & 0xff) / 255.0,
                (r.argb & 0xff) / 255.0, (r.argb >> 24) / 255.0);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
}

using Clock = std::chrono::steady_clock;
using vhbench::secondsOf;

double cairoSeconds(const std::vector<Group>& groups, int64_t frames)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    // Only the painting is timed, not the creation of surface and context.
    const double seconds = secondsOf(frames, [&] { paintCairo(cr, groups); });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return seconds;
}

void BM_MaskedRectsGPU(benchmark::State& state)
{
    // A smoke run draws 5 rectangles per group, 100 in all.
    const std::vector<Group> groups = frameGroups(int32_t(vhbench::smokeOr(100, 5)));
    GpuScene gpu;
    if (!gpu.ready) {
        state.SkipWithError("no headless GL ES 2 context on this host");
        return;
    }
    {
        // The log covers a single untimed frame and ends with this block, so recording calls does
        // not slow the timed loop.
        rendertest::GLCallLog log;
        gpu.frame(groups);
        state.counters["drawCalls"] = log.count(GLCall::glDrawArrays) + log.count(GLCall::glDrawElements);
    }
    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        gpu.frame(groups);
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Cairo paints as many frames as the loop did, so the two totals divide directly into a ratio.
    const double cairo = cairoSeconds(groups, frames);
    state.counters["ratio"] = cairo > 0 ? seconds / cairo : 0;
}

// Software mode, and with direct set the upload of the frame into a
// texture after each paint.
void BM_MaskedRectsRaster(benchmark::State& state, bool direct)
{
    const std::vector<Group> groups = frameGroups(int32_t(vhbench::smokeOr(100, 5)));
    // The outlines are cut to the masks once, before the clock starts, whereas cairo sets its
    // clips in every frame.
    const std::vector<vhbench::Shape> shapes = clippedShapes(groups);
    vhbench::RasterScene scene;
    // The same 4 is passed to paintRaster below; change the two together.
    vhbench::buildScene(shapes, 4, &scene);
    MemoryPixelSurface pixels(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
    // The lock is held over all the frames, since the raster writes the pixels and the upload
    // reads them.
    pixels.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    rendertest::TestDisplayContext context;
    GLuint texture = 0;
    if (direct) {
        if (!context.driverPresent) {
            state.SkipWithError("no headless GL ES 2 context on this host");
            return;
        }
        gl().glGenTextures(1, &texture);
        gl().glBindTexture(GL_TEXTURE_2D, texture);
        // Storage is allocated once without data; the loop then only replaces its contents.
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        vhbench::paintRaster(raster, pixels, scene, 4);
        if (direct) {
            gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // GL reads rows of 960 * 4 = 3840 bytes back to back, so the surface's rows must have
            // exactly that length.
            gl().glTexSubImage2D(
                GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.getPixels());
            gl().glFinish();
        }
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The raster lets go of the pixels before they are unlocked.
    raster.attach(nullptr, nullptr, 0);
    pixels.unlock();
    // The name is nonzero only in direct mode; software mode made no texture.
    if (texture)
        gl().glDeleteTextures(1, &texture);
    const double cairo = cairoSeconds(groups, frames);
    state.counters["ratio"] = cairo > 0 ? seconds / cairo : 0;
}

BENCHMARK(BM_MaskedRectsGPU)->Unit(benchmark::kMillisecond);
// Both captures run the same function, and the flag alone decides whether the upload is part of
// the time.
BENCHMARK_CAPTURE(BM_MaskedRectsRaster, direct, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskedRectsRaster, software, false)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace maskedrects
