// bench/gpu/ShapeTessellateBench.cpp: the fill sweep and monotone
// triangulation of GPU shapes beside the GLU tessellator, on the same
// flattened outlines under the same winding rule. Each shape is a set of
// star-shaped outlines (curves cut into 8 chords beforehand, so both sides
// see the same polygons), a few of them self-crossing; the shape's work is
// building it (which sweeps), making its vertices (the flattener has only
// straight edges to copy) and triangulating. GLU is asked for triangles
// only (an edge-flag callback), and its new vertices at crossings come
// from a pool. Counters: triangles made by each, and "ratio" (time of the
// shape code / time of GLU).
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

using Polygon = std::vector<std::pair<int32_t, int32_t>>;
using Outlines = std::vector<Polygon>;

constexpr int kOutlinesPerShape = 20;

// Star-shaped outlines with curved sides, cut into chords; one in five
// takes its points in a shuffled order and crosses itself.
std::vector<Outlines> makeShapes(int64_t shapes)
{
    std::vector<Outlines> out;
    uint32_t seed = 20261219;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int64_t s = 0; s < shapes; ++s) {
        Outlines outlines;
        for (int o = 0; o < kOutlinesPerShape; ++o) {
            const double cx = 2000 + double(next() % 30000), cy = 2000 + double(next() % 30000);
            const int corners = 5 + int(next() % 10);
            std::vector<std::pair<double, double>> anchors;
            for (int i = 0; i < 2 * corners; ++i) {
                const double a = 2 * M_PI * i / (2 * corners);
                const double r = 400 + double(next() % 1600);
                anchors.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
            }
            if (o % 5 == 4)
                for (size_t i = 0; i + 2 < anchors.size(); i += 3)
                    std::swap(anchors[i], anchors[i + 2]);
            // Even anchors are on the outline, odd ones are controls.
            Polygon polygon;
            for (size_t i = 0; i < anchors.size(); i += 2) {
                const auto [x0, y0] = anchors[i];
                const auto [qx, qy] = anchors[i + 1];
                const auto [x1, y1] = anchors[(i + 2) % anchors.size()];
                for (int k = 0; k < 8; ++k) {
                    const double t = k / 8.0, u = 1 - t;
                    polygon.emplace_back(int32_t(std::lround(u * u * x0 + 2 * t * u * qx + t * t * x1)),
                        int32_t(std::lround(u * u * y0 + 2 * t * u * qy + t * t * y1)));
                }
            }
            outlines.push_back(std::move(polygon));
        }
        out.push_back(std::move(outlines));
    }
    return out;
}

struct GluCounts {
    std::deque<GLdouble> pool; // vertices GLU made at crossings
    uint64_t vertices = 0;
    bool failed = false;
};

void GLAPIENTRY onBegin(GLenum, void*)
{
}
void GLAPIENTRY onEdgeFlag(GLboolean, void*)
{
}
void GLAPIENTRY onVertex(void*, void* data)
{
    ++static_cast<GluCounts*>(data)->vertices;
}
void GLAPIENTRY onEnd(void*)
{
}
void GLAPIENTRY onCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    GluCounts* counts = static_cast<GluCounts*>(data);
    for (int i = 0; i < 3; ++i)
        counts->pool.push_back(coords[i]);
    *out = &counts->pool[counts->pool.size() - 3];
}
void GLAPIENTRY onError(GLenum, void* data)
{
    static_cast<GluCounts*>(data)->failed = true;
}

void BM_TessellateFills(benchmark::State& state)
{
    const bool evenOdd = state.range(0) != 0;
    const std::vector<Outlines> shapes = makeShapes(vhbench::smokeOr(200, 4));
    int64_t polygonPoints = 0;
    for (const Outlines& shape : shapes)
        for (const Polygon& p : shape)
            polygonPoints += int64_t(p.size());

    GPUShapeBuilder builder;
    uint64_t triangles = 0;
    bool allDone = true;
    auto native = [&] {
        triangles = 0;
        for (const Outlines& outlines : shapes) {
            builder.begin(1, 0);
            builder.setFill0(1, evenOdd);
            for (const Polygon& polygon : outlines) {
                builder.moveTo(polygon[0].first, polygon[0].second);
                for (size_t i = 1; i <= polygon.size(); ++i)
                    builder.lineTo(polygon[i % polygon.size()].first, polygon[i % polygon.size()].second);
            }
            std::unique_ptr<GPUShape> shape = builder.end();
            allDone &= shape->flatten(1.0f);
            GPUFillTessellator* fill = shape->fillTessellators()[0];
            allDone &= fill->triangulate();
            triangles += fill->triangleIndices().count() / 3;
            benchmark::DoNotOptimize(fill->triangleIndices().items());
        }
    };

    GLUtesselator* tess = gluNewTess();
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(onBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(onEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(onEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(onError));
    std::vector<std::vector<GLdouble>> coords;
    for (const Outlines& outlines : shapes) {
        for (const Polygon& polygon : outlines) {
            std::vector<GLdouble> c;
            for (const auto& [x, y] : polygon)
                c.insert(c.end(), { GLdouble(x), GLdouble(y), 0.0 });
            coords.push_back(std::move(c));
        }
    }
    GluCounts counts;
    auto peer = [&] {
        counts.vertices = 0;
        size_t contour = 0;
        for (size_t s = 0; s < shapes.size(); ++s) {
            counts.pool.clear();
            gluTessBeginPolygon(tess, &counts);
            for (size_t o = 0; o < shapes[s].size(); ++o, ++contour) {
                std::vector<GLdouble>& c = coords[contour];
                gluTessBeginContour(tess);
                for (size_t i = 0; i < c.size(); i += 3)
                    gluTessVertex(tess, &c[i], &c[i]);
                gluTessEndContour(tess);
            }
            gluTessEndPolygon(tess);
        }
    };

    vhbench::compareWithPeer(state, polygonPoints, native, peer);
    gluDeleteTess(tess);
    if (!allDone)
        state.SkipWithError("a shape did not sweep, flatten or triangulate");
    if (counts.failed)
        state.SkipWithError("GLU reported an error");
    state.counters["triangles"] = double(triangles);
    state.counters["peerTriangles"] = double(counts.vertices / 3);
    state.counters["triangleRatio"] = counts.vertices ? double(triangles) / double(counts.vertices / 3) : 0;
}

BENCHMARK(BM_TessellateFills)->ArgName("evenOdd")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
