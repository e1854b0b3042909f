// bench/RasterFrameScene.h: frames of filled outlines as the benchmarks
// paint them with the software raster and with cairo, the peer: outlines in
// pixels, their raster edges and fills at a sub-pixel scale, and the two
// painters over a white background.
#pragma once

#include <benchmark/benchmark.h>

#include <cairo.h>

#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vhbench {

struct Point {
    int32_t x, y;
};

// A closed outline in pixels (or in units of a pixel, see buildScene); a
// segment with a control is a quadratic. A shape of several contours marks
// the first segment of each after the first.
struct Segment {
    Point a, c, b;
    bool line;
    bool startsContour = false;
};

struct Shape {
    std::vector<Segment> segments;
    uint32_t argb;
};

// One frame of shapes as the raster's edges and fills, for one scale.
struct RasterScene {
    std::deque<REdge> edges;
    std::vector<std::unique_ptr<RColor>> fills;
    std::vector<REdge*> heads;
};

// Coordinates are in 1/unit of a pixel; the raster's edges are at scale
// sub-pixels a pixel.
inline void buildScene(const std::vector<Shape>& shapes, int32_t scale, RasterScene* scene, int32_t unit = 1)
{
    auto sub = [scale, unit](int32_t v) { return v * scale / unit; };
    for (const Shape& shape : shapes) {
        auto fill = std::make_unique<RColor>();
        fill->setSolid(nullptr, (shape.argb >> 16) & 0xff, (shape.argb >> 8) & 0xff, shape.argb & 0xff,
            shape.argb >> 24);
        REdge* head = nullptr;
        REdge* last = nullptr;
        for (const Segment& s : shape.segments) {
            if (sub(s.a.y) == sub(s.b.y))
                continue;
            REdge& e = scene->edges.emplace_back();
            const bool down = s.a.y < s.b.y;
            const Point top = down ? s.a : s.b, bottom = down ? s.b : s.a;
            e.x0 = sub(top.x);
            e.y0 = sub(top.y);
            e.x1 = sub(bottom.x);
            e.y1 = sub(bottom.y);
            e.cx = s.line ? (e.x0 + e.x1) / 2 : sub(s.c.x);
            e.cy = s.line ? (e.y0 + e.y1) / 2 : sub(s.c.y);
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

inline void paintRaster(
    ScanlineRasterizer& raster, MemoryPixelSurface& surface, RasterScene& scene, int32_t scale)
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

// The same frame through cairo (non-zero winding), coordinates in 1/unit of
// a pixel as buildScene takes them.
inline void paintCairo(cairo_t* cr, const std::vector<Shape>& shapes, bool antialias, int32_t unit = 1)
{
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const double u = 1.0 / unit;
    for (const Shape& shape : shapes) {
        for (const Segment& s : shape.segments) {
            if (&s == &shape.segments.front() || s.startsContour) {
                if (&s != &shape.segments.front())
                    cairo_close_path(cr);
                cairo_move_to(cr, s.a.x * u, s.a.y * u);
            }
            if (s.line)
                cairo_line_to(cr, s.b.x * u, s.b.y * u);
            else
                cairo_curve_to(cr, (s.a.x + 2.0 / 3 * (s.c.x - s.a.x)) * u,
                    (s.a.y + 2.0 / 3 * (s.c.y - s.a.y)) * u, (s.b.x + 2.0 / 3 * (s.c.x - s.b.x)) * u,
                    (s.b.y + 2.0 / 3 * (s.c.y - s.b.y)) * u, s.b.x * u, s.b.y * u);
        }
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, ((shape.argb >> 16) & 0xff) / 255.0, ((shape.argb >> 8) & 0xff) / 255.0,
            (shape.argb & 0xff) / 255.0, (shape.argb >> 24) / 255.0);
        cairo_fill(cr);
    }
}

// The benchmark's loop: the frame painted by raster (at scale, coordinates
// in 1/unit of a pixel) onto a width x height surface, then by cairo over as
// many frames outside it; "ratio" is our time / cairo's.
inline void paintBesideCairo(benchmark::State& state, ScanlineRasterizer& raster,
    const std::vector<Shape>& shapes, int32_t width, int32_t height, int32_t scale, int32_t unit,
    bool antialias)
{
    using Clock = std::chrono::steady_clock;
    MemoryPixelSurface surface(nullptr, nullptr, width, height, kSurface32Premultiplied);
    surface.lock(nullptr);
    RasterScene scene;
    buildScene(shapes, scale, &scene, unit);

    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        paintRaster(raster, surface, scene, scale);
        benchmark::DoNotOptimize(surface.getPixels());
        ++frames;
    }
    const double ourSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(target);
    const auto peerStart = Clock::now();
    for (int64_t f = 0; f < frames; ++f) {
        paintCairo(cr, shapes, antialias, unit);
        cairo_surface_flush(target);
    }
    const double peerSeconds = std::chrono::duration<double>(Clock::now() - peerStart).count();
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    surface.unlock();
    state.SetItemsProcessed(frames * int64_t(shapes.size()));
    state.counters["ratio"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
}

} // namespace vhbench
