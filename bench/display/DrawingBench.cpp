// bench/display/DrawingBench.cpp
//
// The drawing buffer beside cairo: 10^6 appends (lineTo and curveTo in
// turn, then a clear) beside cairo building the same path with
// cairo_line_to and cairo_curve_to (quadratics raised to cubics); and one
// frame of a drawing of 10,000 segments (100 filled figures of 100 lines
// and curves) walked into edges and painted at raster scale 4 on a
// 960 x 640 surface, beside cairo filling the same figures with its fast
// anti-aliasing, 4 x 4 samples a pixel as ours at scale 4 (its default takes
// 15 sample rows with exact cover across, more work than ours). Ours runs as
// the loop, cairo over as many rounds after it; the counter "ratio" is our
// time / cairo's, "offShare" and "meanDiff" how far the two last frames
// differ (RasterFrameScene.h).
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/RasterFrameScene.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace drawingbench {
namespace {

constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 640;
constexpr int32_t kSegmentsPerFigure = 100;

// One segment in twips: a line to (x, y), or a curve through (cx, cy).
struct Segment {
    bool curve;
    int32_t cx, cy, x, y;
};

struct Figure {
    int32_t startX, startY;
    uint32_t color;
    std::vector<Segment> segments;
};

std::vector<Figure> figures(int32_t count)
{
    std::vector<Figure> out;
    for (int32_t f = 0; f < count; ++f) {
        Figure figure;
        const int32_t ox = (f % 10) * 1900 + 1000;
        const int32_t oy = (f / 10) * 1250 + 700;
        auto at = [&](int32_t i, double radius) {
            const double angle = 2 * M_PI * i / kSegmentsPerFigure;
            const double r = radius * (1 + 0.15 * std::sin(5 * angle));
            return std::pair<int32_t, int32_t> { ox + int32_t(std::lrint(r * std::cos(angle))),
                oy + int32_t(std::lrint(r * std::sin(angle))) };
        };
        const auto start = at(0, 600);
        figure.startX = start.first;
        figure.startY = start.second;
        figure.color = 0x203040u + uint32_t(f) * 0x010203u;
        for (int32_t i = 1; i <= kSegmentsPerFigure; ++i) {
            const auto end = at(i % kSegmentsPerFigure, 600);
            if (i % 2) {
                figure.segments.push_back({ false, 0, 0, end.first, end.second });
            } else {
                const auto control = at(i, 660);
                figure.segments.push_back({ true, control.first, control.second, end.first, end.second });
            }
        }
        out.push_back(std::move(figure));
    }
    return out;
}

void drawInto(SObject* node, VectorDrawing* drawing, const std::vector<Figure>& in)
{
    for (const Figure& f : in) {
        drawing->beginFill(node, f.color, false, 100);
        drawing->moveTo(node, f.startX, f.startY);
        for (const Segment& s : f.segments) {
            if (s.curve)
                drawing->curveTo(node, s.cx, s.cy, s.x, s.y);
            else
                drawing->lineTo(node, s.x, s.y);
        }
        drawing->endFill(node);
    }
}

void cairoFigures(cairo_t* cr, const std::vector<Figure>& in, bool fill)
{
    for (const Figure& f : in) {
        cairo_new_path(cr);
        double x = f.startX / 20.0, y = f.startY / 20.0;
        cairo_move_to(cr, x, y);
        for (const Segment& s : f.segments) {
            const double ex = s.x / 20.0, ey = s.y / 20.0;
            if (s.curve) {
                const double cx = s.cx / 20.0, cy = s.cy / 20.0;
                cairo_curve_to(cr, x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), ex + 2.0 / 3 * (cx - ex),
                    ey + 2.0 / 3 * (cy - ey), ex, ey);
            } else {
                cairo_line_to(cr, ex, ey);
            }
            x = ex;
            y = ey;
        }
        cairo_close_path(cr);
        if (fill) {
            cairo_set_source_rgb(
                cr, (f.color >> 16 & 0xFF) / 255.0, (f.color >> 8 & 0xFF) / 255.0, (f.color & 0xFF) / 255.0);
            cairo_fill(cr);
        }
    }
}

// The collector's entry frame, never left.
VHgc::EnterFrame* volatile g_frame = nullptr;

// One collector for every round (left to the process end, as the other
// display benchmarks leave theirs).
VHgc::GC* collector()
{
    static VHgc::GC* gc = [] {
        VHgc::GCHeap::create(VHgc::GCHeapSettings());
        // Held by a global so the leak checker sees it kept to the end.
        g_frame = new VHgc::EnterFrame();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        return new VHgc::GC(VHgc::GCHeap::instance(), settings);
    }();
    return gc;
}

// The drawn sprite and a raster over a 960 x 640 surface at scale 4.
struct Scene {
    Scene()
        : surface(nullptr, nullptr, kWidth, kHeight, kSurface32Opaque)
    {
        installSoftwareRaster();
        shapes = figures(int32_t(vhbench::smokeOr(100, 4)));
        node = SObject::create(collector(), nullptr);
        drawInto(node, node->ensureVectorDrawing(), shapes);
        surface.lock(nullptr);
        raster = softwareRasterEntry().create(nullptr, nullptr);
        softwareRasterEntry().attach(raster, &surface, nullptr, 4);
        // Twips to raster units: a fifth.
        walk.matrix.setScaleFixed(MATRIX::kOne / 5, MATRIX::kOne / 5);
        walk.version = 43;
    }
    ~Scene()
    {
        node->freeEdges();
        node->installVectorDrawing(nullptr);
        softwareRasterEntry().destroy(raster);
        surface.unlock();
    }
    void frame()
    {
        const RasterEntry& entry = softwareRasterEntry();
        node->freeEdges();
        node->vectorDrawing()->buildSoftwareEdges(node, walk);
        entry.reset(raster);
        entry.setBackground(raster, 0xF0E8D0, false, nullptr, 0);
        entry.addShape(raster, node->edges, node->colors, 0, nullptr);
        entry.paint(raster);
        entry.releaseBackground(raster);
    }

    MemoryPixelSurface surface;
    SObject* node = nullptr;
    ScanlineRasterizer* raster = nullptr;
    VectorDrawing::SoftwareWalk walk;
    std::vector<Figure> shapes;
};

void BM_DrawingAppends(benchmark::State& state)
{
    const int64_t appends = vhbench::smokeOr(1000000, 1000);
    VectorDrawing drawing;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(image);
    vhbench::compareWithPeer(
        state, appends,
        [&] {
            drawing.clear(nullptr);
            drawing.moveTo(nullptr, 0, 0);
            for (int64_t i = 0; i < appends; i += 2) {
                const int32_t x = int32_t(i & 0xFFFF);
                drawing.lineTo(nullptr, x, x >> 1);
                drawing.curveTo(nullptr, x + 10, x, x + 20, x >> 2);
            }
            benchmark::DoNotOptimize(drawing.commandCount());
        },
        [&] {
            cairo_new_path(cr);
            cairo_move_to(cr, 0, 0);
            double px = 0, py = 0;
            for (int64_t i = 0; i < appends; i += 2) {
                const double x = double(i & 0xFFFF) / 20;
                cairo_line_to(cr, x, x / 2);
                const double cx = x + 0.5, cy = x, ex = x + 1, ey = x / 4;
                px = x;
                py = x / 2;
                cairo_curve_to(cr, px + 2.0 / 3 * (cx - px), py + 2.0 / 3 * (cy - py),
                    ex + 2.0 / 3 * (cx - ex), ey + 2.0 / 3 * (cy - ey), ex, ey);
            }
            benchmark::DoNotOptimize(cairo_has_current_point(cr));
        });
    cairo_destroy(cr);
    cairo_surface_destroy(image);
}
BENCHMARK(BM_DrawingAppends)->Unit(benchmark::kMillisecond);

void BM_DrawingSoftwareFrame(benchmark::State& state)
{
    Scene s;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(image);
    cairo_set_antialias(cr, vhbench::cairoSamplingFor(4));
    const int64_t segments = int64_t(s.shapes.size()) * kSegmentsPerFigure;
    vhbench::compareWithPeer(
        state, segments, [&] { s.frame(); },
        [&] {
            cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xE8 / 255.0, 0xD0 / 255.0);
            cairo_paint(cr);
            cairoFigures(cr, s.shapes, true);
            cairo_surface_flush(image);
        });
    vhbench::reportAgreement(state,
        vhbench::compareFrames(s.surface.getPixels(), s.surface.getRowBytes(),
            cairo_image_surface_get_data(image), cairo_image_surface_get_stride(image), kWidth, kHeight),
        true);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
}
BENCHMARK(BM_DrawingSoftwareFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace drawingbench
