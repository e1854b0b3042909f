// Monotone chain triangulation: the triangles of simple chains, curved
// sides and chains split at a crossing, and, for random polygons and
// quadratic outlines, that the triangles cover exactly the filled area.
#include "render/gpu/shapes/tests/FillMaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>

namespace {

using namespace fillmaking;

struct Triangle {
    uint16_t a, b, c;
};

// Flattens the shape and triangulates its fills.
std::vector<Triangle> triangulated(GPUShape& shape, float tolerance = 1.0f)
{
    std::vector<Triangle> triangles;
    EXPECT_TRUE(shape.flatten(tolerance));
    for (GPUFillTessellator* fill : shape.fillTessellators()) {
        EXPECT_TRUE(fill->triangulate());
        const GeometryArray<uint16_t>& t = fill->triangleIndices();
        EXPECT_EQ(t.count() % 3, 0u);
        for (uint64_t i = 0; i + 2 < t.count(); i += 3)
            triangles.push_back(Triangle { t[i], t[i + 1], t[i + 2] });
    }
    return triangles;
}

TEST(TriangulationTest, ARectangleIsTwoTrianglesOverItsCorners)
{
    for (const bool clockwise : { true, false }) {
        auto shape = fillShape({ rectangle(0, 0, 100, 50, clockwise) }, false);
        const std::vector<Triangle> triangles = triangulated(*shape);
        ASSERT_EQ(triangles.size(), 2u);
        std::set<uint16_t> used;
        for (const Triangle& t : triangles)
            used.insert({ t.a, t.b, t.c });
        // The one-trapezoid chain's four corners come first in the vertices.
        EXPECT_EQ(used, (std::set<uint16_t> { 0, 1, 2, 3 }));
    }
}

TEST(TriangulationTest, ACurvedSideGivesOneTrianglePerChainVertexLessTwo)
{
    // Upper side: a curve from (0, 600) to (2000, 0) with control
    // (2000, 600), monotone; lower side a line; vertical ends make no slab.
    for (const float tolerance : { 1.0f, 100.0f, 10000.0f }) {
        SCOPED_TRACE(tolerance);
        auto shape = fillShape(
            { { { 0, 600 }, { 2000, 600, true }, { 2000, 0 }, { 2000, 1000 }, { 0, 1000 } } }, true);
        const std::vector<Triangle> triangles = triangulated(*shape, tolerance);
        const GPUEdge* curve = nullptr;
        for (const GPUEdge& e : shape->edges())
            if (!e.straight())
                curve = &e;
        ASSERT_NE(curve, nullptr);
        // Chain 1: left corner, the curve's k - 2 inner points, right
        // corner (k); chain 0: the two lower corners. k + 2 - 2 triangles,
        // and no fix-up, since the curve ends at the chain's end.
        const uint32_t k = curve->pointCount;
        EXPECT_GT(k, 2u);
        EXPECT_EQ(triangles.size(), k);
    }
}

double cross(const ShapePoint& o, const ShapePoint& a, const ShapePoint& b)
{
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

TEST(TriangulationTest, ChainsMeetingAtACrossingAreTriangulatedApart)
{
    // A figure eight whose falling side is a curve: the sweep splits the
    // fill at the crossing into a left and a right chain. The flattened
    // curve runs on past the left chain's exact right corner, so the left
    // chain gets a fix-up triangle over the sliver there: one that uses
    // the corner and a flattened point right of the crossing.
    auto shape
        = fillShape({ { { 0, 0 }, { 1400, 0, true }, { 2000, 2000 }, { 2000, 0 }, { 0, 2000 } } }, false);
    const std::vector<Triangle> triangles = triangulated(*shape, 16.0f);
    const GeometryArray<FillTrapezoid>& trapezoids = shape->fillTessellators()[0]->trapezoids();
    int32_t crossingX = -1;
    for (const FillTrapezoid& t : trapezoids)
        if (t.next == FillTrapezoid::kNone && t.xRightA < 2000)
            crossingX = t.xRightA;
    ASSERT_GT(crossingX, 0);
    int heads = 0;
    for (const FillTrapezoid& t : trapezoids)
        heads += t.prev == FillTrapezoid::kNone;
    EXPECT_EQ(heads, 2);
    const GeometryArray<ShapePoint>& p = shape->points();
    bool fixUp = false;
    for (const Triangle& t : triangles) {
        float maxX = std::max({ p[t.a].x, p[t.b].x, p[t.c].x });
        float minX = std::min({ p[t.a].x, p[t.b].x, p[t.c].x });
        // A triangle reaching over the crossing's x with a vertex at it.
        const bool atCrossing
            = p[t.a].x == float(crossingX) || p[t.b].x == float(crossingX) || p[t.c].x == float(crossingX);
        if (atCrossing && minX < float(crossingX) && maxX > float(crossingX))
            fixUp = true;
    }
    EXPECT_TRUE(fixUp);
}

// An outline's reference: curves cut into many uniform steps, independent
// of the flattener.
std::vector<std::pair<double, double>> referencePolygon(const Outline& outline)
{
    std::vector<std::pair<double, double>> out;
    const size_t n = outline.size();
    out.emplace_back(outline[0].x, outline[0].y);
    for (size_t i = 1; i <= n; ++i) {
        const OutlinePoint& p = outline[i % n];
        if (!p.control) {
            out.emplace_back(p.x, p.y);
            continue;
        }
        const OutlinePoint& s = outline[i - 1];
        const OutlinePoint& e = outline[(i + 1) % n];
        for (int k = 1; k <= 64; ++k) {
            const double t = k / 64.0, u = 1 - t;
            out.emplace_back(
                u * u * s.x + 2 * t * u * p.x + t * t * e.x, u * u * s.y + 2 * t * u * p.y + t * t * e.y);
        }
        ++i;
    }
    return out;
}

int winding(const std::vector<std::vector<std::pair<double, double>>>& polygons, double x, double y)
{
    int w = 0;
    for (const auto& poly : polygons) {
        for (size_t i = 0; i + 1 < poly.size(); ++i) {
            const auto [ax, ay] = poly[i];
            const auto [bx, by] = poly[i + 1];
            const double side = (bx - ax) * (y - ay) - (x - ax) * (by - ay);
            if (ay <= y && by > y && side > 0)
                ++w;
            else if (by <= y && ay > y && side < 0)
                --w;
        }
    }
    return w;
}

// Where the point lies in the triangle: 1 strictly inside (by a margin),
// 0 on its border, -1 outside; degenerate triangles contain nothing.
int locate(const ShapePoint& a, const ShapePoint& b, const ShapePoint& c, double x, double y)
{
    const ShapePoint q { float(x), float(y) };
    const double area = cross(a, b, c);
    if (std::fabs(area) < 1e-6)
        return -1;
    const double sign = area > 0 ? 1 : -1;
    double nearest = 1e300;
    const ShapePoint* v[3] = { &a, &b, &c };
    for (int i = 0; i < 3; ++i) {
        const ShapePoint& p0 = *v[i];
        const ShapePoint& p1 = *v[(i + 1) % 3];
        const double len = std::hypot(double(p1.x) - p0.x, double(p1.y) - p0.y);
        nearest = std::min(nearest, sign * cross(p0, p1, q) / len);
    }
    constexpr double kMargin = 1e-3;
    return nearest > kMargin ? 1 : nearest > -kMargin ? 0 : -1;
}

enum class Kind { kStarPolygon, kCrossingPolygon, kNested, kStarCurves, kCrossingCurves };

std::vector<Outline> randomOutlines(Kind kind, std::mt19937& rng)
{
    std::uniform_int_distribution<int32_t> coord(0, 4000);
    auto star = [&](int n, double cx, double cy, double rMin, double rMax, bool curves) {
        std::vector<double> angles(size_t(n), 0);
        std::uniform_real_distribution<double> angle(0, 2 * M_PI), radius(rMin, rMax);
        for (double& a : angles)
            a = angle(rng);
        std::sort(angles.begin(), angles.end());
        Outline out;
        for (int i = 0; i < n; ++i) {
            const double r = radius(rng);
            out.push_back({ int32_t(std::lround(cx + r * std::cos(angles[size_t(i)]))),
                int32_t(std::lround(cy + r * std::sin(angles[size_t(i)]))) });
            if (curves) {
                const double mid
                    = (angles[size_t(i)] + angles[size_t((i + 1) % n)] + (i + 1 == n ? 2 * M_PI : 0)) / 2;
                const double rc = radius(rng);
                out.push_back({ int32_t(std::lround(cx + rc * std::cos(mid))),
                    int32_t(std::lround(cy + rc * std::sin(mid))), true });
            }
        }
        return out;
    };
    auto scattered = [&](int n, bool curves) {
        Outline out;
        for (int i = 0; i < n; ++i) {
            out.push_back({ coord(rng), coord(rng) });
            if (curves)
                out.push_back({ coord(rng), coord(rng), true });
        }
        return out;
    };
    std::uniform_int_distribution<int> count(5, 14);
    switch (kind) {
    case Kind::kStarPolygon:
        return { star(count(rng), 2000, 2000, 400, 1900, false) };
    case Kind::kCrossingPolygon:
        return { scattered(count(rng), false) };
    case Kind::kNested: {
        Outline outer = star(count(rng), 2000, 2000, 1500, 1900, false);
        Outline inner = star(count(rng), 2000, 2000, 300, 1000, rng() & 1);
        if (rng() & 1)
            std::reverse(inner.begin() + 1, inner.end());
        Outline side = star(count(rng), 800, 3000, 100, 900, false);
        return { outer, inner, side };
    }
    case Kind::kStarCurves:
        return { star(count(rng), 2000, 2000, 400, 1900, true) };
    case Kind::kCrossingCurves:
        return { scattered(count(rng), true) };
    }
    return {};
}

TEST(TriangulationTest, TrianglesCoverExactlyTheFilledArea)
{
    constexpr int kGrid = 160;
    constexpr double kCell = 4000.0 / kGrid;
    const char* names[] = { "star polygon", "crossing polygon", "nested", "star curves", "crossing curves" };
    std::mt19937 rng(20261219);
    for (int kind = 0; kind < 5; ++kind) {
        for (int round = 0; round < 12; ++round) {
            const bool evenOdd = round & 1;
            const std::vector<Outline> outlines = randomOutlines(Kind(kind), rng);
            SCOPED_TRACE(std::string(names[kind]) + " round " + std::to_string(round)
                + (evenOdd ? " even-odd" : " nonzero"));
            auto shape = fillShape(outlines, evenOdd);
            const std::vector<Triangle> triangles = triangulated(*shape, 1.0f);
            const GeometryArray<ShapePoint>& p = shape->points();
            for (const Triangle& t : triangles)
                ASSERT_TRUE(t.a < p.count() && t.b < p.count() && t.c < p.count());

            std::vector<std::vector<std::pair<double, double>>> reference;
            for (const Outline& o : outlines)
                reference.push_back(referencePolygon(o));
            double triangleArea = 0;
            for (const Triangle& t : triangles)
                triangleArea += std::fabs(cross(p[t.a], p[t.b], p[t.c])) / 2;
            // Per sample: triangles holding it strictly, and whether any
            // holds it at all; each triangle visits only its own box.
            std::vector<int> strictly(kGrid * kGrid, 0);
            std::vector<bool> covered(kGrid * kGrid, false);
            auto sampleX = [&](int gx) { return (gx + 0.37) * kCell; };
            auto sampleY = [&](int gy) { return (gy + 0.61) * kCell; };
            for (const Triangle& t : triangles) {
                const float minX = std::min({ p[t.a].x, p[t.b].x, p[t.c].x });
                const float maxX = std::max({ p[t.a].x, p[t.b].x, p[t.c].x });
                const float minY = std::min({ p[t.a].y, p[t.b].y, p[t.c].y });
                const float maxY = std::max({ p[t.a].y, p[t.b].y, p[t.c].y });
                const int gx0 = std::max(0, int(std::floor(minX / kCell - 1)));
                const int gx1 = std::min(kGrid - 1, int(std::ceil(maxX / kCell)));
                const int gy0 = std::max(0, int(std::floor(minY / kCell - 1)));
                const int gy1 = std::min(kGrid - 1, int(std::ceil(maxY / kCell)));
                for (int gy = gy0; gy <= gy1; ++gy) {
                    for (int gx = gx0; gx <= gx1; ++gx) {
                        const int where = locate(p[t.a], p[t.b], p[t.c], sampleX(gx), sampleY(gy));
                        strictly[size_t(gy * kGrid + gx)] += where == 1;
                        if (where >= 0)
                            covered[size_t(gy * kGrid + gx)] = true;
                    }
                }
            }
            int filled = 0, mismatched = 0, overlapping = 0;
            for (int gy = 0; gy < kGrid; ++gy) {
                for (int gx = 0; gx < kGrid; ++gx) {
                    const int w = winding(reference, sampleX(gx), sampleY(gy));
                    const bool inside = evenOdd ? (w & 1) : w != 0;
                    filled += inside;
                    mismatched += inside != covered[size_t(gy * kGrid + gx)];
                    overlapping += strictly[size_t(gy * kGrid + gx)] > 1;
                }
            }
            const double referenceArea = filled * kCell * kCell;
            // Slabs end at integer x while edges cross anywhere, so where a
            // crossing falls inside a slab the next trapezoid starts with
            // its sides swapped by up to a unit or two: a sliver that the
            // neighbouring triangles also cover. Nothing else may overlap.
            EXPECT_LE(overlapping, kGrid * kGrid / 2000);
            EXPECT_LE(mismatched, kGrid * kGrid / 200) << "of " << filled << " filled";
            EXPECT_NEAR(triangleArea, referenceArea, 0.02 * referenceArea + 0.002 * 4000.0 * 4000.0);
        }
    }
}

TEST(TriangulationTest, UnflattenedOrEmptyFillsEmitNothing)
{
    auto shape = fillShape({ rectangle(0, 0, 100, 50, true) }, false);
    GPUFillTessellator* fill = shape->fillTessellators()[0];
    // No vertices yet: every chain is skipped rather than read past them.
    EXPECT_TRUE(fill->triangulate());
    EXPECT_TRUE(fill->triangleIndices().isEmpty());
    GPUShape empty;
    GPUFillTessellator none(&empty, 1, false);
    EXPECT_TRUE(none.triangulate());
    EXPECT_TRUE(none.triangleIndices().isEmpty());
}

} // namespace
