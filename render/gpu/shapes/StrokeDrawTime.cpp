// render/gpu/shapes/StrokeDrawTime.cpp: the stroke pieces that depend on
// the draw's matrix, made again on every draw: square caps, which reach
// half the width in pixels beyond the end whatever the scale, and miter
// tips, whose length limit is measured in pixels too.
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GPUStrokeBuilder.h"
#include "render/gpu/shapes/GPUStyles.h"
#include "render/gpu/shapes/StrokeGeometry.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace strokegeometry;

ShapePoint add(ShapePoint a, ShapePoint b)
{
    return ShapePoint { a.x + b.x, a.y + b.y };
}

ShapePoint times(ShapePoint a, float f)
{
    return ShapePoint { a.x * f, a.y * f };
}

// Appends vertices and triangles to one StrokeDrawGeometry. room must succeed before the pushes of
// a cap or tip, because vertex and triangle check nothing themselves.
class DrawPieces {
public:
    explicit DrawPieces(StrokeDrawGeometry& out)
        : m_out(out)
    {
    }

    // Room for n more vertices under the 16-bit limit; the index of the
    // first.
    bool room(uint64_t n, uint16_t& first)
    {
        // The sum is taken in 64 bits, before the count is narrowed to the 16-bit index. Points
        // and normals must have equal counts, since one index addresses both.
        if (m_out.points.count() + n > GPUShape::kMaxVertices
            || m_out.normals.count() != m_out.points.count())
            return false;
        first = uint16_t(m_out.points.count());
        // Six indices are two triangles, the most that one cap or miter tip emits after a single
        // call.
        return m_out.points.ensureRoom(n) && m_out.normals.ensureRoom(n) && m_out.indices.ensureRoom(6);
    }
    void vertex(ShapePoint at, ShapePoint normal)
    {
        m_out.points.push(at);
        m_out.normals.push(normal);
    }
    void triangle(uint64_t a, uint64_t b, uint64_t c)
    {
        m_out.indices.push(uint16_t(a));
        m_out.indices.push(uint16_t(b));
        m_out.indices.push(uint16_t(c));
    }

private:
    StrokeDrawGeometry& m_out;
};

} // namespace

// Appends to out and returns false as soon as room fails; pieces added before that stay in out.
// Lengths are set in pixels through matrix, then taken back to shape units through inverse,
// because the vertices are stored in shape units.
bool GPUStrokeBuilder::addDrawTimeGeometry(const GPULineStyle& line, const StrokeMatrix& matrix,
    const StrokeMatrix& inverse, StrokeDrawGeometry& out, float scale) const
{
    // Half the width in pixels, at least half a pixel: width 100 at scale 0.05 gives 2.5, while
    // width 10 gives 0.25 and is raised to 0.5.
    const float hp = std::max(line.width() * 0.5f * scale, 0.5f);
    const GeometryArray<GPUEdge>& edges = m_shape->edges();
    DrawPieces pieces(out);
    uint16_t u;

    if (line.startCap() == GPULineStyle::kSquareCap || line.endCap() == GPULineStyle::kSquareCap) {
        auto squareCap = [&](const Cap& cap) {
            // A zero normal means that the edge has no direction at this end. The cap is left out,
            // and true lets the remaining edges go on.
            if (cap.n.x == 0 && cap.n.y == 0)
                return true;
            const ShapePoint o = withLength(matrix.apply(ShapePoint { -cap.n.y, cap.n.x }), hp);
            const ShapePoint beyond = add(cap.at, inverse.apply(o));
            if (!pieces.room(4, u))
                return false;
            const ShapePoint minus { -cap.n.x, -cap.n.y };
            // The four vertices pair the end point and the point beyond it with both normals, so
            // the normals give the cap its width and beyond gives it its reach. The two triangles
            // share the diagonal u + 1, u + 2.
            pieces.vertex(cap.at, cap.n);
            pieces.vertex(cap.at, minus);
            pieces.vertex(beyond, cap.n);
            pieces.vertex(beyond, minus);
            pieces.triangle(u, u + 1, u + 2);
            pieces.triangle(u + 1, u + 2, u + 3);
            return true;
        };
        for (uint16_t index : m_edgeIndices) {
            if (index >= edges.count())
                continue;
            const GPUEdge& edge = edges[index];
            // Both ends are tested separately, so an edge open at both ends can get two caps, each
            // by its own style.
            if ((edge.flags & GPUEdge::kOpenStart) && line.startCap() == GPULineStyle::kSquareCap
                && !squareCap(capAt(edge, true)))
                return false;
            if ((edge.flags & GPUEdge::kOpenEnd) && line.endCap() == GPULineStyle::kSquareCap
                && !squareCap(capAt(edge, false)))
                return false;
        }
    }

    if (line.join() != GPULineStyle::kMiterJoin)
        return true;
    const float limit = line.miterLimit();
    // joinAt reads six integers from the record, so the loop stops when less than a whole record
    // is left.
    for (uint64_t j = 0; j + kJoinValues <= m_joins.count(); j += kJoinValues) {
        const JoinVectors v = joinAt(m_joins.items() + j);
        // The segments are parallel, going straight on or turning back, and have no miter tip.
        // Turning back would also make the two normals cancel, leaving dir zero and along a zero
        // divisor.
        if (std::fabs(v.c) < kStraightJoin)
            continue;
        if (!pieces.room(4, u))
            return false;
        pieces.vertex(v.at, v.r);
        pieces.vertex(v.at, v.s);
        // The two outer normals in pixels, each half the width long.
        const ShapePoint rd = withLength(inverse.applyTransposed(v.r), hp);
        // Normals go through the inverse transposed, not the matrix itself, so that they stay
        // perpendicular to their segments under skew or uneven scale.
        const ShapePoint sd = withLength(inverse.applyTransposed(v.s), hp);
        const ShapePoint dir = withLength(add(rd, sd), 1);
        // along is hp times the cosine of half the turn, so ratio is the tip's distance in half
        // widths. At a right angle with hp 2, along is 1.41, ratio 1.41, and the tip lies 2.83
        // pixels out.
        const float along = std::fabs(dir.x * sd.x + dir.y * sd.y);
        const float ratio = hp / along;
        if (ratio <= limit) {
            // The tip has a zero normal because its position is already final; only the two
            // corners are moved by theirs.
            pieces.vertex(add(v.at, inverse.apply(times(dir, ratio * hp))), ShapePoint { 0, 0 });
            pieces.triangle(u, u + 1, u + 2);
            continue;
        }
        // Cut at the limit: the tip becomes a flat end across dir.
        const float w = along / std::fabs(sd.x * dir.y - sd.y * dir.x) * (ratio - limit) * hp;
        // w is half the width of the tip where the limit cuts it. For the right angle above with
        // limit 1, it is 1 * (1.41 - 1) * 2, about 0.83 pixels.
        const ShapePoint across { -dir.y * w, dir.x * w };
        const ShapePoint reach = times(dir, hp * limit);
        const ShapePoint nearSide = inverse.apply(add(reach, across));
        const ShapePoint farSide = inverse.apply(add(reach, times(across, -1)));
        const ShapePoint centre = inverse.apply(reach);
        pieces.vertex(add(v.at, nearSide), ShapePoint { 0, 0 });
        pieces.vertex(add(v.at, farSide), ShapePoint { 0, 0 });
        pieces.triangle(u, u + 1, u + 2);
        // The second triangle needs the corner on farSide's side. joinAt leaves r and s with a
        // negative cross product, so a negative sign here means the side of s, vertex u + 1;
        // otherwise it is r, vertex u.
        const uint64_t x = centre.x * farSide.y - centre.y * farSide.x < 0 ? u + 1 : u;
        pieces.triangle(x, u + 2, u + 3);
    }
    return true;
}

// The box covers end points and control points without the line width, so it can be larger than
// the curves themselves. Without a usable edge it returns false and leaves the four outputs
// untouched.
bool GPUStrokeBuilder::bounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const
{
    const GeometryArray<GPUEdge>& edges = m_shape->edges();
    bool any = false;
    for (uint16_t index : m_edgeIndices) {
        if (index >= edges.count())
            continue;
        const GPUEdge& e = edges[index];
        // Each pointer reads an x and the integer after it, so GPUEdge must keep every y directly
        // behind its x.
        for (const int32_t* p : { &e.x0, &e.x1, &e.cx }) {
            const int32_t x = p[0], y = p[1];
            minX = any ? std::min(minX, x) : x;
            maxX = any ? std::max(maxX, x) : x;
            minY = any ? std::min(minY, y) : y;
            maxY = any ? std::max(maxY, y) : y;
            any = true;
        }
    }
    return any;
}
