// bench/RasterFrameScene.h: frames of filled outlines as the benchmarks
// paint them with the software raster and with cairo, the peer: outlines in
// pixels, their raster edges and fills at a sub-pixel scale, the two
// painters over a white background, the cairo sampling that matches a raster
// scale, and how far two painted frames differ.
#pragma once

#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The cairo anti-aliasing that samples a pixel as the raster does at a
// scale. Scale 1 takes one sample at the pixel's centre: cairo without
// anti-aliasing. Scale 4 takes 4 x 4 samples: cairo's fast mode, also a 4 x 4
// grid (17 coverage levels). Cairo's default takes 15 sample rows a pixel with
// exact cover across (134 levels), several times the work of either. No
// cairo mode samples 2 x 2, 8 x 8 or 16 x 16: at scale 2 the fast mode is
// the nearest (finer than ours), at 8 and 16 the default (15 rows against
// 8 or 16), and a bench at those scales compares unequal work.
inline cairo_antialias_t cairoSamplingFor(int32_t scale)
{
    if (scale <= 1)
        return CAIRO_ANTIALIAS_NONE;
    return scale <= 4 ? CAIRO_ANTIALIAS_FAST : CAIRO_ANTIALIAS_DEFAULT;
}

// The same frame through cairo (non-zero winding) at the given sampling,
// coordinates in 1/unit of a pixel as buildScene takes them.
inline void paintCairo(
    cairo_t* cr, const std::vector<Shape>& shapes, cairo_antialias_t sampling, int32_t unit = 1)
{
    cairo_set_antialias(cr, sampling);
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

// With cairo's default sampling or none, as the GPU frame bench compares.
inline void paintCairo(cairo_t* cr, const std::vector<Shape>& shapes, bool antialias, int32_t unit = 1)
{
    paintCairo(cr, shapes, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE, unit);
}

// How far two 32-bit frames of width x height differ: of the pixels that
// differ (by more than 2 in a channel), the share whose largest channel
// difference exceeds a quarter of the range, more than a sample row of 4 x 4
// sampling across the strongest edge; and the mean channel difference over
// the frame. Two 4 x 4 grids at different offsets disagree on edge pixels
// by a sample or a row of samples and few pixels by more: 0.01-1.6 % of
// those that differ in the software benches, 2.5-13 % in the display ones,
// whose raster rounds each vertex to a quarter pixel where cairo keeps the
// twips; cairo without anti-aliasing against our 4 x 4 gives 14-38 %. So the
// bound below (20 %) catches a frame gone wrong, not every change of
// sampling; a wrong colour or shape shows in the mean too.
struct FrameAgreement {
    double offShare = 0;
    double meanDifference = 0;
};

inline FrameAgreement compareFrames(const uint8_t* ours, int32_t ourStride, const uint8_t* theirs,
    int32_t theirStride, int32_t width, int32_t height)
{
    int64_t off = 0, differing = 0, total = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* a = ours + int64_t(y) * ourStride;
        const uint8_t* b = theirs + int64_t(y) * theirStride;
        for (int32_t x = 0; x < width * 4; x += 4) {
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(int(a[x + c]) - int(b[x + c]));
                worst = std::max(worst, d);
                total += d;
            }
            differing += worst > 2 ? 1 : 0;
            off += worst > 64 ? 1 : 0;
        }
    }
    const double pixels = double(width) * height;
    return { differing ? double(off) / double(differing) : 0, double(total) / (pixels * 4) };
}

// The counters "offShare" and "meanDiff" from the frames, and an error (the
// smoke run fails) when they say the two sides did not paint the same frame.
// Without anti-aliasing an edge pixel is all or nothing, so most pixels that
// differ differ wholly and only the mean is bounded.
inline void reportAgreement(benchmark::State& state, const FrameAgreement& agreement, bool antialiased)
{
    constexpr double kMaxOffShare = 0.2;
    constexpr double kMaxMeanDifference = 4;
    state.counters["offShare"] = agreement.offShare;
    state.counters["meanDiff"] = agreement.meanDifference;
    if ((antialiased && agreement.offShare > kMaxOffShare) || agreement.meanDifference > kMaxMeanDifference) {
        state.SkipWithError("the raster's frame and cairo's differ beyond their sampling");
        // An error alone leaves the program's status 0, which the smoke test reads.
        if (benchSmoke()) {
            std::fprintf(stderr, "the raster's frame and cairo's differ: offShare %g, meanDiff %g\n",
                agreement.offShare, agreement.meanDifference);
            std::exit(EXIT_FAILURE);
        }
    }
}

// The benchmark's loop: the frame painted by raster (at scale, coordinates
// in 1/unit of a pixel) onto a width x height surface, taking turns with
// cairo painting it at the matching sampling (cairoSamplingFor) onto its
// own, as compareWithPeer runs them, so that the shared machine's load
// falls on both alike; "ratio" is our time / cairo's, "offShare" and
// "meanDiff" how far the last frames differ.
inline void paintBesideCairo(benchmark::State& state, ScanlineRasterizer& raster,
    const std::vector<Shape>& shapes, int32_t width, int32_t height, int32_t scale, int32_t unit)
{
    MemoryPixelSurface surface(nullptr, nullptr, width, height, kSurface32Premultiplied);
    surface.lock(nullptr);
    RasterScene scene;
    buildScene(shapes, scale, &scene, unit);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(target);
    const cairo_antialias_t sampling = cairoSamplingFor(scale);

    compareWithPeer(
        state, int64_t(shapes.size()),
        [&] {
            paintRaster(raster, surface, scene, scale);
            benchmark::DoNotOptimize(surface.getPixels());
        },
        [&] {
            paintCairo(cr, shapes, sampling, unit);
            cairo_surface_flush(target);
        });

    // At one sample a pixel both sample the pixel's centre: cairo's timed
    // frame is the one compared.
    reportAgreement(state,
        compareFrames(surface.getPixels(), surface.getRowBytes(), cairo_image_surface_get_data(target),
            cairo_image_surface_get_stride(target), width, height),
        scale > 1);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    surface.unlock();
}

} // namespace vhbench
