// bench/software/TextLinesBench.cpp
//
// Lines of text as outlines (slanted strokes, bowls of quadratics with
// counters: 24 lines of 40 glyphs, some 8 x 12 pixels each) painted at
// scale 4 over a white 1024 x 768 frame, the same every frame, on one
// thread, beside cairo doing the same work:
//   BM_TextLines/outlines: the glyph fills unmarked, so the raster steps
//     every outline each frame; cairo fills the same paths each frame.
//   BM_TextLines/masks: the fills marked as glyph outlines, so the raster
//     paints each line from its kept coverage mask; cairo paints each
//     line's colour through its A8 mask, rendered once before the loop.
// Each benchmark times ours as its loop, then cairo over as many frames
// outside it; "ratio" is our time / cairo's.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchSmoke.h"
#include "bench/RasterFrameScene.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kScale = 4;

// Outlines in quarter pixels (the raster's sub-pixels at scale 4), each
// contour closed; a line is one shape.
std::vector<vhbench::Shape> textLines()
{
    const int32_t lines = int32_t(vhbench::smokeOr(24, 2)), glyphs = int32_t(vhbench::smokeOr(40, 4));
    std::vector<vhbench::Shape> out;
    for (int32_t l = 0; l < lines; ++l) {
        vhbench::Shape line;
        line.argb = l % 3 ? 0xFF202020u : 0xFF2040A0u;
        const int32_t y = (20 + l * 30) * kScale + l % 4;
        for (int32_t g = 0; g < glyphs; ++g) {
            const int32_t x = (16 + g * 24) * kScale + (g * 7 + l) % 4;
            auto at = [&](int32_t dx, int32_t dy) { return vhbench::Point { x + dx, y + dy }; };
            // A slanted stroke.
            const vhbench::Point s[4] = { at(0, 0), at(7, 0), at(14, 48), at(6, 48) };
            for (int k = 0; k < 4; ++k)
                line.segments.push_back({ s[k], {}, s[(k + 1) % 4], true });
            // A bowl and its counter, wound the other way.
            const int32_t cx = 30, cy = 32, r = 14 + g % 3;
            const vhbench::Point left = at(cx - r, cy), top = at(cx, cy - r), right = at(cx + r, cy),
                                 bottom = at(cx, cy + r);
            line.segments.push_back({ left, at(cx - r, cy - r), top, false });
            line.segments.push_back({ top, at(cx + r, cy - r), right, false });
            line.segments.push_back({ right, at(cx + r, cy + r), bottom, false });
            line.segments.push_back({ bottom, at(cx - r, cy + r), left, false });
            const vhbench::Point c[4]
                = { at(cx - 6, cy - 6), at(cx - 6, cy + 6), at(cx + 6, cy + 6), at(cx + 6, cy - 6) };
            for (int k = 0; k < 4; ++k)
                line.segments.push_back({ c[k], {}, c[(k + 1) % 4], true });
        }
        out.push_back(line);
    }
    return out;
}

// The line's path in pixels: a new contour wherever a segment does not
// start where the last one ended.
void addPath(cairo_t* cr, const vhbench::Shape& line)
{
    const double q = 1.0 / kScale;
    vhbench::Point end { INT32_MIN, INT32_MIN };
    for (const vhbench::Segment& s : line.segments) {
        if (s.a.x != end.x || s.a.y != end.y)
            cairo_move_to(cr, s.a.x * q, s.a.y * q);
        if (s.line)
            cairo_line_to(cr, s.b.x * q, s.b.y * q);
        else
            cairo_curve_to(cr, (s.a.x + 2.0 / 3 * (s.c.x - s.a.x)) * q,
                (s.a.y + 2.0 / 3 * (s.c.y - s.a.y)) * q, (s.b.x + 2.0 / 3 * (s.c.x - s.b.x)) * q,
                (s.b.y + 2.0 / 3 * (s.c.y - s.b.y)) * q, s.b.x * q, s.b.y * q);
        end = s.b;
    }
}

void setColour(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0,
        (argb & 0xff) / 255.0, (argb >> 24) / 255.0);
}

using Clock = std::chrono::steady_clock;

void BM_TextLines(benchmark::State& state)
{
    const bool masks = state.range(0) != 0;
    const std::vector<vhbench::Shape> lines = textLines();
    MemoryPixelSurface surface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    vhbench::RasterScene scene;
    // The points are sub-pixels already.
    vhbench::buildScene(lines, 1, &scene);
    for (auto& fill : scene.fills) {
        if (masks)
            fill->flags |= RColor::kGlyphOutlines;
    }
    vhbench::paintRaster(raster, surface, scene, kScale); // the masks are made here
    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        vhbench::paintRaster(raster, surface, scene, kScale);
        benchmark::DoNotOptimize(surface.getPixels());
        ++frames;
    }
    const double ourSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    // Each line's mask covers the line's pixels only, as the raster's does.
    struct LineMask {
        cairo_surface_t* surface;
        int32_t x, y;
    };
    std::vector<LineMask> lineMasks;
    if (masks) {
        for (const vhbench::Shape& line : lines) {
            int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
            for (const vhbench::Segment& s : line.segments) {
                const vhbench::Point points[3] = { s.a, s.b, s.line ? s.a : s.c };
                for (const vhbench::Point& p : points) {
                    x0 = std::min(x0, p.x / kScale);
                    y0 = std::min(y0, p.y / kScale);
                    x1 = std::max(x1, p.x / kScale + 1);
                    y1 = std::max(y1, p.y / kScale + 1);
                }
            }
            cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
            cairo_t* mc = cairo_create(mask);
            cairo_translate(mc, -x0, -y0);
            addPath(mc, line);
            cairo_fill(mc);
            cairo_destroy(mc);
            lineMasks.push_back({ mask, x0, y0 });
        }
    }
    const auto peerStart = Clock::now();
    for (int64_t f = 0; f < frames; ++f) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (size_t i = 0; i < lines.size(); ++i) {
            setColour(cr, lines[i].argb);
            if (masks) {
                cairo_mask_surface(cr, lineMasks[i].surface, lineMasks[i].x, lineMasks[i].y);
            } else {
                addPath(cr, lines[i]);
                cairo_fill(cr);
            }
        }
        cairo_surface_flush(target);
    }
    const double peerSeconds = std::chrono::duration<double>(Clock::now() - peerStart).count();
    for (const LineMask& mask : lineMasks)
        cairo_surface_destroy(mask.surface);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    surface.unlock();
    state.counters["ratio"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
}
BENCHMARK(BM_TextLines)->ArgName("masks")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
