// render/gpu/shapes/StrokeGeometry.h: what the stroke mesh and the
// per-draw stroke pieces share: cap directions and join vectors, from the
// edges' and joins' integer points.
#pragma once

#include "render/gpu/shapes/GPUEdge.h"
#include "render/gpu/shapes/ShapePoint.h"

#include <cmath>
#include <cstdint>

namespace strokegeometry {

inline ShapePoint point(int32_t x, int32_t y)
{
    return ShapePoint { float(x), float(y) };
}

// A cap at an edge's path-order start or end: the point and the direction
// n = perpendicular of the way into the edge (towards its control point,
// or its other end when straight). (-n.y, n.x) points away from the edge.
struct Cap {
    ShapePoint at;
    ShapePoint n;
};

inline Cap capAt(const GPUEdge& e, bool start)
{
    // The path-order start is the stored second point of a reversed edge.
    const bool second = start == bool(e.flags & GPUEdge::kReversed);
    const int64_t px = second ? e.x1 : e.x0, py = second ? e.y1 : e.y0;
    int64_t qx = e.cx, qy = e.cy;
    if (e.straight()) {
        qx = second ? e.x0 : e.x1;
        qy = second ? e.y0 : e.y1;
    }
    return Cap { ShapePoint { float(px), float(py) }, ShapePoint { float(py - qy), float(qx - px) } };
}

// The outer normals of a join's incoming (r) and outgoing (s) segments and
// their cross product c (before the swap that puts both outside).
struct JoinVectors {
    ShapePoint at;
    ShapePoint r, s;
    float c;
    ShapePoint outgoing; // s as the path gives it
};

inline JoinVectors joinAt(const int32_t* j)
{
    JoinVectors v;
    v.at = point(j[2], j[3]);
    v.r = ShapePoint { float(int64_t(j[1]) - j[3]), float(int64_t(j[2]) - j[0]) };
    v.s = ShapePoint { float(int64_t(j[3]) - j[5]), float(int64_t(j[4]) - j[2]) };
    v.outgoing = v.s;
    v.c = v.r.x * v.s.y - v.r.y * v.s.x;
    if (v.c > 0) {
        const ShapePoint r = v.r;
        v.r = ShapePoint { -v.s.x, -v.s.y };
        v.s = ShapePoint { -r.x, -r.y };
    }
    return v;
}

constexpr float kStraightJoin = 0.0001f;

inline float length(ShapePoint v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// v scaled to length l; a zero vector stays zero.
inline ShapePoint withLength(ShapePoint v, float l)
{
    const float n = length(v);
    if (n == 0)
        return v;
    return ShapePoint { v.x * (l / n), v.y * (l / n) };
}

} // namespace strokegeometry
