// render/gpu/shapes/CurveFlattening.cpp
#include "render/gpu/shapes/CurveFlattening.h"

#include "render/gpu/shapes/GPUEdge.h"

namespace {

// Depth of each half below the top level: 2^7 - 1 inner points at most.
constexpr int kHalfDepth = 6;

struct Vec {
    float x, y;
};

Vec mid(Vec a, Vec b)
{
    return Vec { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f };
}

// The halves of (s, c, e): l and r are the controls, m the point at 1/2.
struct Halves {
    Vec l, r, m;
};

Halves halve(Vec s, Vec c, Vec e)
{
    const Vec l = mid(s, c);
    const Vec r = mid(c, e);
    return Halves { l, r, mid(l, r) };
}

bool isFlat(Vec s, Vec e, Vec m, float tolerance)
{
    const Vec chord = mid(s, e);
    const float dx = chord.x - m.x, dy = chord.y - m.y;
    return dx * dx + dy * dy <= tolerance;
}

// Writes points, and normals when the writer keeps them.
struct PointWriter {
    ShapePoint* points;
    ShapePoint* normals; // null: no normals
    uint32_t count;

    void write(Vec p, float nx, float ny)
    {
        points[count] = ShapePoint { p.x, p.y };
        if (normals)
            normals[count] = ShapePoint { nx, ny };
        ++count;
    }
    // An inner midpoint: its normal is the perpendicular of R - L of the
    // sub-curve it came from.
    void writeInner(const Halves& h) { write(h.m, -(h.r.y - h.l.y), h.r.x - h.l.x); }
};

// The points strictly inside (s, c, e), in order.
void flattenInner(Vec s, Vec c, Vec e, int depth, float tolerance, PointWriter& out)
{
    for (;;) {
        const Halves h = halve(s, c, e);
        --depth;
        if (depth < 0 || isFlat(s, e, h.m, tolerance)) {
            out.writeInner(h);
            return;
        }
        flattenInner(s, h.l, h.m, depth, tolerance, out);
        out.writeInner(h);
        s = h.m;
        c = h.r;
    }
}

uint32_t flatten(const GPUEdge& edge, float tolerance, PointWriter out)
{
    const Vec s { float(edge.x0), float(edge.y0) };
    const Vec e { float(edge.x1), float(edge.y1) };
    if (edge.straight()) {
        const float nx = float(int64_t(edge.y0) - edge.y1), ny = float(int64_t(edge.x1) - edge.x0);
        out.write(s, nx, ny);
        out.write(e, nx, ny);
        return out.count;
    }
    const Vec c { float(edge.cx), float(edge.cy) };
    out.write(s, float(int64_t(edge.y0) - edge.cy), float(int64_t(edge.cx) - edge.x0));
    const float endNx = float(int64_t(edge.cy) - edge.y1), endNy = float(int64_t(edge.x1) - edge.cx);
    const Halves h = halve(s, c, e);
    if (!isFlat(s, e, h.m, tolerance)) {
        flattenInner(s, h.l, h.m, kHalfDepth, tolerance, out);
        flattenInner(h.m, h.r, e, kHalfDepth, tolerance, out);
    }
    out.write(e, endNx, endNy);
    return out.count;
}

} // namespace

uint32_t flattenEdge(const GPUEdge& edge, float tolerance, ShapePoint* out)
{
    return flatten(edge, tolerance, PointWriter { out, nullptr, 0 });
}

uint32_t flattenEdgeWithNormals(const GPUEdge& edge, float tolerance, ShapePoint* out, ShapePoint* normals)
{
    return flatten(edge, tolerance, PointWriter { out, normals, 0 });
}
