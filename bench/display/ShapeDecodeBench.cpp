// bench/display/ShapeDecodeBench.cpp
//
// A DefineShape3 of 100,000 edges (half straight, half quadratic, in 500
// closed outlines) decoded into a node's edges at raster scale 4, beside
// cairo building the same outlines (quadratics raised to cubics) and
// flattening them with cairo_copy_path_flat. Ours runs as the loop, cairo
// over as many rounds after it; the counter "ratio" is our time / cairo's.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "tools/movie/Tags.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

namespace {

using namespace qmvwriter;

// Generates wavy closed outlines once, as an encoded shape tag for our decoder and as pixel
// coordinates for cairo, then times decoding against path building plus flattening. The count must
// stay even for lines and curves to split equally, 100 of each per outline.
constexpr int32_t kEdgesPerOutline = 200;

struct Outlines {
    std::vector<uint8_t> tagBody;
    // The same records in pixels for cairo: per outline its start, then
    // per edge (control, anchor); a straight edge has no control.
    struct Edge {
        bool curve;
        double cx, cy, x, y;
    };
    // starts[o] and edges[o] describe the same outline, and buildCairoPath walks them together.
    std::vector<std::pair<double, double>> starts;
    std::vector<std::vector<Edge>> edges;
};

const Outlines& outlines()
{
    static const Outlines made = [] {
        Outlines out;
        const int32_t count = int32_t(vhbench::smokeOr(500, 5));
        Shape shape;
        FillStyle fill;
        fill.color = Rgba { 200, 40, 40, 255 };
        shape.styles.fills = { fill };
        for (int32_t o = 0; o < count; ++o) {
            // Outlines sit on a grid of 4000-twip cells, 25 to a row. Outline 499 falls in column
            // 24, row 19, centred on (98000, 78000).
            const int32_t cx = (o % 25) * 4000 + 2000;
            const int32_t cy = (o / 25) * 4000 + 2000;
            std::vector<std::pair<int32_t, int32_t>> points;
            for (int32_t i = 0; i < kEdgesPerOutline; ++i) {
                const double angle = 2 * M_PI * i / kEdgesPerOutline;
                // Seven waves around the circle; the radius stays between 1650 and 1950, so the
                // points keep inside the 2000 twips from centre to cell edge.
                const double radius = 1800 + 150 * std::sin(7 * angle);
                // Points are rounded to whole twips before any differences are taken, so the
                // relative records add up to zero and each outline closes exactly.
                points.emplace_back(cx + int32_t(std::lrint(radius * std::cos(angle))),
                    cy + int32_t(std::lrint(radius * std::sin(angle))));
            }
            ShapeRecord move = ShapeRecord::moveTo(points[0].first, points[0].second);
            move.fill0 = 1;
            shape.records.push_back(move);
            out.starts.emplace_back(points[0].first / 20.0, points[0].second / 20.0);
            out.edges.emplace_back();
            for (int32_t i = 0; i < kEdgesPerOutline; ++i) {
                const auto [x0, y0] = points[size_t(i)];
                // The last edge, 199, wraps to point 0.
                const auto [x1, y1] = points[size_t((i + 1) % kEdgesPerOutline)];
                if (i % 2 == 0) {
                    shape.records.push_back(ShapeRecord::lineBy(x1 - x0, y1 - y0));
                    out.edges.back().push_back({ false, 0, 0, x1 / 20.0, y1 / 20.0 });
                } else {
                    // The control point bulges out from the chord's middle.
                    const int32_t mx = (x0 + x1) / 2 + (x1 - x0 == 0 ? 40 : (y1 - y0) / 3);
                    const int32_t my = (y0 + y1) / 2 - (x1 - x0) / 3;
                    shape.records.push_back(ShapeRecord::curveBy(mx - x0, my - y0, x1 - mx, y1 - my));
                    out.edges.back().push_back({ true, mx / 20.0, my / 20.0, x1 / 20.0, y1 / 20.0 });
                }
            }
        }
        ShapeDefinition def;
        def.id = 1;
        def.version = 3;
        def.bounds = Rect { 0, 100000, 0, 100000 };
        def.shape = shape;
        TagStream stream;
        appendDefineShape(stream, def);
        const std::vector<uint8_t>& bytes = stream.bytes();
        // A tag header packs the length into its low six bits; 63 there means a four-byte length
        // follows, so the body starts at byte 6 instead of 2. The decoder is given the body alone.
        const size_t at = ((bytes[0] | bytes[1] << 8) & 63) == 63 ? 6 : 2;
        out.tagBody.assign(bytes.begin() + long(at), bytes.end());
        return out;
    }();
    return made;
}

void buildCairoPath(cairo_t* cr, const Outlines& in)
{
    // Copying a path leaves it in the context, so without this each round would add to the last
    // one's outlines.
    cairo_new_path(cr);
    for (size_t o = 0; o < in.starts.size(); ++o) {
        double px = in.starts[o].first;
        double py = in.starts[o].second;
        cairo_move_to(cr, px, py);
        for (const Outlines::Edge& e : in.edges[o]) {
            if (e.curve) {
                // The quadratic as the cubic with the same curve.
                cairo_curve_to(cr, px + 2.0 / 3 * (e.cx - px), py + 2.0 / 3 * (e.cy - py),
                    e.x + 2.0 / 3 * (e.cx - e.x), e.y + 2.0 / 3 * (e.cy - e.y), e.x, e.y);
            } else {
                cairo_line_to(cr, e.x, e.y);
            }
            // The next curve's first cubic control depends on where this edge ended.
            px = e.x;
            py = e.y;
        }
        cairo_close_path(cr);
    }
}

void BM_DecodeShape3Edges(benchmark::State& state)
{
    // The library may call this function several times while settling on an iteration count; the
    // static keeps one collector for all of them.
    static VHgc::CollectorHost* host = new VHgc::CollectorHost();
    installSoftwareRaster();
    const Outlines& in = outlines();
    CharacterDefinition character;
    SObject* node = SObject::create(host->gc(), &character);
    SharedDataBuffer* data
        = SharedDataBuffer::create(in.tagBody.data(), int32_t(in.tagBody.size()), false, nullptr);
    ShapeDrawRequest request;
    // The code for DefineShape3, which must agree with the version 3 the tag was written with,
    // since the header is stripped.
    request.tagCode = 32;
    request.data = data;
    request.movieVersion = 10;
    // Twips to sub-pixels at raster scale 4.
    request.matrix.setScaleFixed(MATRIX::kOne / 5, MATRIX::kOne / 5);

    // Nothing is drawn, so the surface only serves to create a context and its size has no bearing
    // on the path.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    // A quarter pixel is one sub-pixel at raster scale 4.
    cairo_set_tolerance(cr, 0.25);
    int64_t cairoPoints = 0;
    // Taken from the outlines actually built, as the smoke setting can cut them to 5, or 1,000
    // edges.
    const int64_t edges = int64_t(in.starts.size()) * kEdgesPerOutline;
    vhbench::compareWithPeer(
        state, edges,
        [&] {
            const bool ok = buildCharacterEdges(node, nullptr, request);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(node->edges);
            // Drops the edges before the next round builds them again; the cost counts as ours,
            // just as cairo's includes destroying its flat path.
            node->freeEdges();
        },
        [&] {
            buildCairoPath(cr, in);
            cairo_path_t* flat = cairo_copy_path_flat(cr);
            // Counts path data elements, headers as well as points, so one line segment adds two.
            cairoPoints = flat->num_data;
            benchmark::DoNotOptimize(flat->data);
            cairo_path_destroy(flat);
        });
    state.counters["cairo_path_data"] = double(cairoPoints);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    SharedDataBuffer::release(data);
}
BENCHMARK(BM_DecodeShape3Edges)->Unit(benchmark::kMillisecond);

} // namespace
