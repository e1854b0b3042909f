// bench/gpu/ShapeFlattenBench.cpp: building a shape of 100,000 curved
// edges and flattening them, beside cairo building the same paths (each
// quadratic raised to the equal cubic) and copying them flat. A shape's
// vertices must fit 16-bit indices, so the curves go into shapes of 2,000
// (and cairo's paths are cut the same way). Both work in
// the same units at the same tolerance: cairo's is a distance, the
// shape's the square of it. The counters report how many points each
// made, since the two flatness tests differ.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <vector>

namespace {

constexpr double kTolerance = 2.0;
constexpr int32_t kSegmentsPerRow = 500;
constexpr size_t kCurvesPerShape = 2000;

struct Quad {
    int32_t x0, y0, cx, cy, x1, y1;
};

// Rows of monotone quadratics with varied bends: each control sits at a
// corner of its segment's box, so no edge needs a split and each curve is
// one edge.
std::vector<Quad> makeCurves(int64_t count)
{
    std::vector<Quad> curves;
    curves.reserve(size_t(count));
    uint32_t seed = 12345;
    int32_t x = 0, y = 0, row = 0;
    for (int64_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int32_t dx = 100 + int32_t(seed >> 24);
        const int32_t dy = int32_t((seed >> 8) & 0x3FF) - 512;
        const int32_t x1 = x + dx, y1 = row * 4000 + 2000 + dy;
        curves.push_back(Quad { x, y, x1, y, x1, y1 });
        x = x1, y = y1;
        if ((i + 1) % kSegmentsPerRow == 0) {
            ++row;
            x = 0, y = row * 4000 + 2000;
        }
    }
    return curves;
}

void BM_FlattenCurvedEdges(benchmark::State& state)
{
    const std::vector<Quad> curves = makeCurves(vhbench::smokeOr(100000, 1000));
    GPUShapeBuilder builder;
    uint64_t shapePoints = 0;
    bool allFlattened = true;
    auto native = [&] {
        shapePoints = 0;
        for (size_t first = 0; first < curves.size(); first += kCurvesPerShape) {
            builder.begin(1, 0);
            builder.setFill0(1, false);
            for (size_t i = first; i < curves.size() && i < first + kCurvesPerShape; ++i) {
                const Quad& q = curves[i];
                if (i == first || i % kSegmentsPerRow == 0)
                    builder.moveTo(q.x0, q.y0);
                builder.curveTo(q.cx, q.cy, q.x1, q.y1);
            }
            std::unique_ptr<GPUShape> shape = builder.end();
            allFlattened &= shape->flatten(float(kTolerance * kTolerance));
            shapePoints += shape->points().count();
            benchmark::DoNotOptimize(shape->points().items());
        }
    };

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_tolerance(cr, kTolerance);
    uint64_t peerPoints = 0;
    auto peer = [&] {
        peerPoints = 0;
        for (size_t first = 0; first < curves.size(); first += kCurvesPerShape) {
            cairo_new_path(cr);
            for (size_t i = first; i < curves.size() && i < first + kCurvesPerShape; ++i) {
                const Quad& q = curves[i];
                if (i == first || i % kSegmentsPerRow == 0)
                    cairo_move_to(cr, q.x0, q.y0);
                const double c1x = q.x0 + 2.0 / 3.0 * (q.cx - q.x0), c1y = q.y0 + 2.0 / 3.0 * (q.cy - q.y0);
                const double c2x = q.x1 + 2.0 / 3.0 * (q.cx - q.x1), c2y = q.y1 + 2.0 / 3.0 * (q.cy - q.y1);
                cairo_curve_to(cr, c1x, c1y, c2x, c2y, q.x1, q.y1);
            }
            cairo_path_t* path = cairo_copy_path_flat(cr);
            peerPoints += uint64_t(path->num_data);
            cairo_path_destroy(path);
        }
    };

    vhbench::compareWithPeer(state, int64_t(curves.size()), native, peer);
    if (!allFlattened)
        state.SkipWithError("a shape did not fit 16-bit vertex indices");
    // Each flat path element is a header and a point: num_data / 2 points.
    state.counters["points"] = double(shapePoints);
    state.counters["peerPoints"] = double(peerPoints / 2);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_FlattenCurvedEdges)->Unit(benchmark::kMillisecond);

} // namespace
