// render/gpu/shapes/GPUShapeVertices.cpp: building a shape's vertex array.
//
// Layout: first the exact corner vertices of every fill's trapezoid chains
// (fills in list order), then every edge's flattened points in edge order;
// a stroked edge's points appear twice, side +N first, then side -N.
#include "render/gpu/shapes/CurveFlattening.h"
#include "render/gpu/shapes/GPUShape.h"

#include <cstring>

namespace {

// Room made before each edge: a stroked curve's two sides at most.
constexpr uint64_t kEdgeRoom = 2 * kMaxEdgePoints;

bool pushCorner(GeometryArray<ShapePoint>& points, int32_t x, const GPUEdge& lower, const GPUEdge& upper)
{
    return points.push(ShapePoint { float(x), lower.yAtFloat(x) })
        && points.push(ShapePoint { float(x), upper.yAtFloat(x) });
}

} // namespace

// A chain's head gets its two left corners, its tail its two right ones;
// a single-trapezoid chain owns four consecutive vertices.
void GPUShape::addCornerVertices(GPUFillTessellator& fill, bool& ok)
{
    for (FillTrapezoid& trapezoid : fill.trapezoids()) {
        trapezoid.firstVertex = FillTrapezoid::kNone;
        if (trapezoid.edgeA >= m_edges.count() || trapezoid.edgeB >= m_edges.count()) {
            ok = false;
            return;
        }
        const GPUEdge& upper = m_edges[trapezoid.edgeA];
        const GPUEdge& lower = m_edges[trapezoid.edgeB];
        if (trapezoid.prev == FillTrapezoid::kNone) {
            trapezoid.firstVertex = uint16_t(m_points.count());
            ok = ok && pushCorner(m_points, trapezoid.xLeftA, lower, upper);
        }
        if (trapezoid.next == FillTrapezoid::kNone) {
            if (trapezoid.firstVertex == FillTrapezoid::kNone)
                trapezoid.firstVertex = uint16_t(m_points.count());
            ok = ok && pushCorner(m_points, trapezoid.xRightA, lower, upper);
        }
        if (!ok)
            return;
    }
}

bool GPUShape::flatten(float tolerance)
{
    if (m_edges.isEmpty())
        return true;
    m_points.clear();
    m_normals.clear();

    for (GPUFillTessellator* fill : m_fillTessellators) {
        bool ok = true;
        addCornerVertices(*fill, ok);
        if (!ok || m_points.count() >= kMaxVertices)
            return false;
    }

    const bool withNormals = hasLineStyles();
    if (withNormals) {
        // Corner vertices get (meaningless) zero normals, so the arrays stay
        // parallel.
        if (!m_normals.reserve(m_points.count()))
            return false;
        if (m_points.count())
            std::memset(static_cast<void*>(m_normals.items()), 0, m_points.count() * sizeof(ShapePoint));
        m_normals.commit(m_points.count());
    }

    for (GPUEdge& edge : m_edges) {
        if (m_points.count() > kMaxVertices - 1)
            return false;
        if (!m_points.ensureRoom(kEdgeRoom) || (withNormals && !m_normals.ensureRoom(kEdgeRoom)))
            return false;
        edge.firstPoint = uint32_t(m_points.count());
        ShapePoint* points = m_points.tail();
        uint32_t written;
        if (!withNormals) {
            written = flattenEdge(edge, tolerance, points);
            edge.pointCount = uint16_t(written);
        } else if (edge.flags & GPUEdge::kStroked) {
            ShapePoint* normals = m_normals.tail();
            const uint32_t k = flattenEdgeWithNormals(edge, tolerance, points, normals);
            for (uint32_t i = 0; i < k; ++i) {
                points[k + i] = points[i];
                normals[k + i] = ShapePoint { -normals[i].x, -normals[i].y };
            }
            edge.pointCount = uint16_t(k);
            written = 2 * k;
        } else {
            written = flattenEdge(edge, tolerance, points);
            std::memset(static_cast<void*>(m_normals.tail()), 0, written * sizeof(ShapePoint));
            edge.pointCount = uint16_t(written);
        }
        m_points.commit(written);
        if (withNormals)
            m_normals.commit(written);
        // The checks above run before each edge only; an edge that carries
        // the count past what 16-bit indices address fails the shape too.
        if (m_points.count() > kMaxVertices)
            return false;
    }
    return true;
}
