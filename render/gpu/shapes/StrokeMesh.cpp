// render/gpu/shapes/StrokeMesh.cpp: GPUStrokeBuilder::buildIndices, the
// part of a stroke that depends only on the flattening: hairline pairs, or
// body triangles between the two sides of every stroked edge, round caps,
// and the bevel and round parts of the joins. Centre-line vertices carry a
// normal; the stroke program moves each by its normal to the stroke's
// edge, so a vertex with a zero normal stays on the centre line.
//
// Invariant: every vertex appended keeps the shape's points and normals
// parallel and their count at most 65,535, and a triangle is emitted only
// after its vertices exist, so every index is below the vertex count.
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GPUStrokeBuilder.h"
#include "render/gpu/shapes/GPUStyles.h"
#include "render/gpu/shapes/StrokeGeometry.h"

#include <cstdint>

namespace {

using namespace strokegeometry;

// Round fans halve their arc per level; past this depth a fan would not
// fit the vertex limit anyway, and an infinite width or a zero tolerance
// must not recurse without end.
constexpr int kMaxFanDepth = 12;
constexpr float kSharpJoin = -0.01f;

// How often h is quartered before its square drops to the tolerance.
int fanDepth(float h, float tolerance)
{
    int d = 0;
    while (h * h > tolerance && d < kMaxFanDepth) {
        h *= 0.25f;
        ++d;
    }
    return d;
}

class StrokeMesh {
public:
    StrokeMesh(GPUShape& shape, GeometryArray<uint16_t>& triangles)
        : m_points(shape.points())
        , m_normals(shape.normals())
        , m_triangles(triangles)
    {
    }

    bool roundCap(ShapePoint at, ShapePoint n, float h, float tolerance);
    bool joins(const GeometryArray<int32_t>& joins, int style, float h, float tolerance);

private:
    bool vertex(ShapePoint at, ShapePoint normal, uint16_t& index);
    bool triangle(uint16_t a, uint16_t b, uint16_t c);
    bool fan(uint16_t a, uint16_t b, ShapePoint at, ShapePoint na, ShapePoint nb, int depth);

    GeometryArray<ShapePoint>& m_points;
    GeometryArray<ShapePoint>& m_normals;
    GeometryArray<uint16_t>& m_triangles;
};

bool StrokeMesh::vertex(ShapePoint at, ShapePoint normal, uint16_t& index)
{
    if (m_points.count() >= GPUShape::kMaxVertices || m_normals.count() != m_points.count())
        return false;
    index = uint16_t(m_points.count());
    return m_points.push(at) && m_normals.push(normal);
}

bool StrokeMesh::triangle(uint16_t a, uint16_t b, uint16_t c)
{
    return m_triangles.ensureRoom(3) && m_triangles.push(a) && m_triangles.push(b) && m_triangles.push(c);
}

// The arc between normals na and nb around at, halved depth times.
bool StrokeMesh::fan(uint16_t a, uint16_t b, ShapePoint at, ShapePoint na, ShapePoint nb, int depth)
{
    if (depth == 0)
        return true;
    const ShapePoint m { (na.x + nb.x) * 0.5f, (na.y + nb.y) * 0.5f };
    uint16_t mid;
    if (!vertex(at, m, mid) || !triangle(a, b, mid))
        return false;
    return fan(a, mid, at, na, m, depth - 1) && fan(b, mid, at, nb, m, depth - 1);
}

// Half a disc beyond at: the triangle of both sides and the tip, then a
// fan on each side of it.
bool StrokeMesh::roundCap(ShapePoint at, ShapePoint n, float h, float tolerance)
{
    if (n.x == 0 && n.y == 0)
        return true;
    const ShapePoint minus { -n.x, -n.y };
    const ShapePoint away { -n.y, n.x };
    uint16_t v0, v1, v2;
    if (!vertex(at, n, v0) || !vertex(at, minus, v1) || !vertex(at, away, v2) || !triangle(v0, v1, v2))
        return false;
    const int depth = fanDepth(h, tolerance);
    if (depth == 0)
        return true;
    return fan(v0, v2, at, n, away, depth) && fan(v1, v2, at, minus, away, depth);
}

bool StrokeMesh::joins(const GeometryArray<int32_t>& joins, int style, float h, float tolerance)
{
    for (uint64_t j = 0; j + GPUStrokeBuilder::kJoinValues <= joins.count();
         j += GPUStrokeBuilder::kJoinValues) {
        JoinVectors v = joinAt(joins.items() + j);
        const float dot = v.r.x * v.s.x + v.r.y * v.s.y;
        if (std::fabs(v.c) < kStraightJoin && dot < 0) {
            // The path turns back on itself: a round join is a round cap.
            if (style == GPULineStyle::kRoundJoin && !roundCap(v.at, v.outgoing, h, tolerance))
                return false;
            continue;
        }
        uint16_t centre, rv, sv;
        if (!vertex(v.at, ShapePoint { 0, 0 }, centre) || !vertex(v.at, v.r, rv) || !vertex(v.at, v.s, sv)
            || !triangle(centre, rv, sv))
            return false;
        if (style != GPULineStyle::kRoundJoin || !(tolerance <= h * h))
            continue;
        const ShapePoint r = withLength(v.r, 1), s = withLength(v.s, 1);
        const float cosine = r.x * s.x + r.y * s.y;
        if (cosine < kSharpJoin) {
            // More than a right angle: split the arc at its middle first.
            const ShapePoint midNormal { (r.y - s.y) * 0.5f, (s.x - r.x) * 0.5f };
            const int depth = fanDepth(h, tolerance);
            uint16_t mid;
            if (!vertex(v.at, midNormal, mid) || !triangle(rv, sv, mid)
                || !fan(rv, mid, v.at, r, midNormal, depth) || !fan(sv, mid, v.at, s, midNormal, depth))
                return false;
        } else if (!fan(rv, sv, v.at, r, s, fanDepth((1 - cosine) * h, tolerance))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool GPUStrokeBuilder::buildIndices(const GPULineStyle& line, bool rebuild, bool thin, float tolerance)
{
    if (rebuild) {
        m_hairlineIndices.removeAll();
        m_triangleIndices.removeAll();
    }
    GeometryArray<uint16_t>& list = thin ? m_hairlineIndices : m_triangleIndices;
    if (m_edgeIndices.isEmpty() || !list.isEmpty())
        return true;
    GeometryArray<GPUEdge>& edges = m_shape->edges();
    const uint64_t vertexCount = m_shape->points().count();
    const float h = line.width() * 0.5f;
    StrokeMesh mesh(*m_shape, m_triangleIndices);
    for (uint16_t index : m_edgeIndices) {
        if (index >= edges.count())
            continue;
        const GPUEdge& edge = edges[index];
        const uint32_t k = edge.pointCount;
        const uint64_t p = edge.firstPoint;
        // Both sides must have been flattened (2k vertices from p).
        if (k < 2 || !(edge.flags & GPUEdge::kStroked) || p + 2 * uint64_t(k) > vertexCount)
            continue;
        if (thin) {
            if (!list.ensureRoom(2 * (k - 1)))
                return false;
            for (uint32_t j = 0; j + 1 < k; ++j) {
                list.push(uint16_t(p + j));
                list.push(uint16_t(p + j + 1));
            }
            continue;
        }
        if (!list.ensureRoom(6 * (k - 1)))
            return false;
        for (uint32_t j = 0; j + 1 < k; ++j) {
            const uint64_t q = p + j;
            for (uint64_t v : { q, q + 1, q + k, q + 1, q + 1 + k, q + k })
                list.push(uint16_t(v));
        }
        if ((edge.flags & GPUEdge::kOpenStart) && line.startCap() == GPULineStyle::kRoundCap) {
            const Cap cap = capAt(edge, true);
            if (!mesh.roundCap(cap.at, cap.n, h, tolerance))
                return false;
        }
        if ((edge.flags & GPUEdge::kOpenEnd) && line.endCap() == GPULineStyle::kRoundCap) {
            const Cap cap = capAt(edge, false);
            if (!mesh.roundCap(cap.at, cap.n, h, tolerance))
                return false;
        }
    }
    if (thin)
        return true;
    return mesh.joins(m_joins, line.join(), h, tolerance);
}
