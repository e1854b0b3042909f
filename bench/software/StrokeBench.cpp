// bench/software/StrokeBench.cpp
//
// Strokes: 1,000 polylines of six points across a 1024 x 768 frame,
// stroked 1, 3 and 10 pixels wide with round joins and caps, beside cairo
// stroking the same paths in the same colour on an image surface. Ours
// builds the outlines with the line stroker and paints them with the raster
// at scale 4, 4 x 4 samples a pixel; cairo samples as finely only with its
// fast anti-aliasing (its default takes 15 sample rows a pixel and exact
// cover across, a multiple of the work), so it strokes with that. Both
// sides stroke and paint every round. "ratio" is our time / cairo's.
// Checked like for like: a stroke of the peer's alone shows 17 levels of
// cover, as 4 x 4 samples give. It strokes each polyline as a path of its
// own, its quickest way, and lays each over the ones before, where ours
// paints one shape, their union: stroked as one path, the same union, the
// peer takes some 1.7 times as long (273 against 161 ms at width 1).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/display/RasterRecordHooks.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/LineStroker.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <random>
#include <vector>

namespace {

constexpr int32_t kStrokeFrameWidth = 1024;
constexpr int32_t kStrokeFrameHeight = 768;
constexpr int32_t kStrokeScale = 4;

using Polyline = std::vector<SPOINT>;

std::vector<Polyline> polylines()
{
    const size_t count = size_t(vhbench::smokeOr(1000, 20));
    std::mt19937 random(11);
    std::vector<Polyline> out;
    for (size_t i = 0; i < count; ++i) {
        Polyline p;
        for (int k = 0; k < 6; ++k)
            p.push_back(
                SPOINT { int32_t(random() % kStrokeFrameWidth), int32_t(random() % kStrokeFrameHeight) });
        out.push_back(p);
    }
    return out;
}

void strokeOurs(benchmark::State& state, int32_t width)
{
    installSoftwareRaster();
    const std::vector<Polyline> paths = polylines();
    MemoryPixelSurface surface(
        nullptr, nullptr, kStrokeFrameWidth, kStrokeFrameHeight, kSurface32Premultiplied);
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    raster.setContentVersionWithoutPlayer(40);
    RColor fill;
    fill.setSolid(nullptr, 0x20, 0x40, 0x80, 0xFF);
    cairo_surface_t* peer
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStrokeFrameWidth, kStrokeFrameHeight);
    cairo_t* cr = cairo_create(peer);
    auto ours = [&] {
        REdge* chain = nullptr;
        LineStroker stroker(nullptr, nullptr, &chain, 0, 3 * 256, kStrokeScale);
        stroker.contentLevel = 40;
        for (const Polyline& p : paths) {
            stroker.beginLine(width * kStrokeScale, &fill);
            for (size_t k = 0; k + 1 < p.size(); ++k) {
                SCURVE c;
                c.setLine(SPOINT { p[k].x * kStrokeScale, p[k].y * kStrokeScale },
                    SPOINT { p[k + 1].x * kStrokeScale, p[k + 1].y * kStrokeScale });
                stroker.addSegment(c);
            }
            stroker.endPath();
        }
        raster.attach(&surface, nullptr, kStrokeScale);
        raster.reset();
        raster.setBackground(0xFFFFFF, false, nullptr, 0);
        fill.freeCache();
        fill.buildCache(&raster);
        raster.addShape(chain, &fill, 0, nullptr);
        raster.paint();
        rasterRecordHooks()->freeEdges(chain);
    };
    auto cairo = [&] {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        cairo_set_line_width(cr, width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_source_rgb(cr, 0x20 / 255.0, 0x40 / 255.0, 0x80 / 255.0);
        for (const Polyline& p : paths) {
            cairo_move_to(cr, p[0].x, p[0].y);
            for (size_t k = 1; k < p.size(); ++k)
                cairo_line_to(cr, p[k].x, p[k].y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(peer);
    };
    vhbench::compareWithPeer(state, int64_t(paths.size()), ours, cairo);
    cairo_destroy(cr);
    cairo_surface_destroy(peer);
    surface.unlock();
}

void BM_StrokePolylines(benchmark::State& state)
{
    strokeOurs(state, int32_t(state.range(0)));
}

BENCHMARK(BM_StrokePolylines)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
