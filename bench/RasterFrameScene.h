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

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vhbench {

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

// One frame of shapes as the raster's edges and fills, for one scale.
struct RasterScene {
    std::deque<REdge> edges;
    std::vector<std::unique_ptr<RColor>> fills;
    std::vector<REdge*> heads;
};

inline void buildScene(const std::vector<Shape>& shapes, int32_t scale, RasterScene* scene)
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

inline void paintCairo(cairo_t* cr, const std::vector<Shape>& shapes, bool antialias)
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

} // namespace vhbench
