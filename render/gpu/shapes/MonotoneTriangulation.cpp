// render/gpu/shapes/MonotoneTriangulation.cpp: GPUFillTessellator::
// triangulate. Each chain of linked trapezoids bounds a polygon monotone in
// x: its lower side (chain 0) follows the flattened points of its B edges,
// its upper side (chain 1) those of its A edges, both from the chain's
// exact left corners to its exact right corners. The polygon is cut into
// triangles with a stack of pending vertices, walking both sides in x.
//
// Invariants:
//  1. Every index emitted is a vertex of the shape: chains are made only of
//     corner vertices and flattened points that exist, and a trapezoid or
//     edge whose vertices are missing (not flattened) is skipped.
//  2. The stack is sized len0 + len1 before a chain is walked and every
//     vertex is pushed at most once, so no push can pass its end.
#include "render/gpu/shapes/GPUFillTessellator.h"
#include "render/gpu/shapes/GPUShape.h"

#include <cstdint>

namespace {

constexpr uint64_t kChainRoom = 1000;

class ChainTriangulator {
public:
    ChainTriangulator(const GeometryArray<ShapePoint>& points, GeometryArray<uint16_t>& out)
        : m_points(points)
        , m_out(out)
    {
    }

    bool run(const GeometryArray<int32_t>& lower, const GeometryArray<int32_t>& upper);

private:
    // A stack entry: (position in its chain << 1) | chain number.
    int chainOf(uint64_t entry) const { return int(entry & 1); }
    uint64_t positionOf(uint64_t entry) const { return entry >> 1; }
    int32_t vertexOf(uint64_t entry) const { return (*m_chain[chainOf(entry)])[positionOf(entry)]; }
    const ShapePoint& pointOf(uint64_t entry) const { return m_points[uint64_t(vertexOf(entry))]; }
    bool adjacent(uint64_t a, uint64_t b) const;
    // The entry of the next vertex in x order; false when both are spent.
    bool next(uint64_t& entry);
    void emit(uint64_t a, uint64_t b, uint64_t c);

    const GeometryArray<ShapePoint>& m_points;
    GeometryArray<uint16_t>& m_out;
    const GeometryArray<int32_t>* m_chain[2] {};
    uint64_t m_position[2] {};
    GeometryArray<uint64_t> m_stack;
};

bool ChainTriangulator::adjacent(uint64_t a, uint64_t b) const
{
    const int ca = chainOf(a), cb = chainOf(b);
    const uint64_t pa = positionOf(a), pb = positionOf(b);
    if (ca == cb)
        return pa + 1 == pb || pb + 1 == pa;
    if (pa == 0 && pb == 0)
        return true;
    return pa + 1 == m_chain[ca]->count() && pb + 1 == m_chain[cb]->count();
}

bool ChainTriangulator::next(uint64_t& entry)
{
    const bool left0 = m_position[0] < m_chain[0]->count();
    const bool left1 = m_position[1] < m_chain[1]->count();
    if (!left0 && !left1)
        return false;
    int chain;
    if (left0 && left1) {
        const float x0 = m_points[uint64_t((*m_chain[0])[m_position[0]])].x;
        const float x1 = m_points[uint64_t((*m_chain[1])[m_position[1]])].x;
        if (x0 < x1)
            chain = 0;
        else if (x1 < x0)
            chain = 1;
        else
            chain = m_stack.count() >= 2 ? chainOf(m_stack[m_stack.count() - 1]) : 1;
    } else {
        chain = left0 ? 0 : 1;
    }
    entry = m_position[chain] << 1 | uint64_t(chain);
    // Two first entries at one x: the one of the chosen chain goes on top,
    // so that the chosen vertex sees its own side there.
    if (m_stack.count() == 2) {
        uint64_t* s = m_stack.items();
        if (positionOf(s[1]) == 0 && chainOf(s[0]) == chain && pointOf(s[0]).x == pointOf(s[1]).x) {
            const uint64_t t = s[0];
            s[0] = s[1];
            s[1] = t;
        }
    }
    return true;
}

void ChainTriangulator::emit(uint64_t a, uint64_t b, uint64_t c)
{
    for (uint64_t e : { a, b, c })
        m_out.push(uint16_t(vertexOf(e)));
}

bool ChainTriangulator::run(const GeometryArray<int32_t>& lower, const GeometryArray<int32_t>& upper)
{
    m_chain[0] = &lower;
    m_chain[1] = &upper;
    m_position[0] = m_position[1] = 0;
    const uint64_t total = lower.count() + upper.count();
    if (lower.isEmpty() || upper.isEmpty() || total < 3)
        return true;
    if (!m_out.ensureRoom(3 * total) || !m_stack.resetTo(total))
        return false;
    uint64_t v = 0;
    for (int i = 0; i < 2; ++i) {
        next(v);
        m_stack.push(v);
        ++m_position[chainOf(v)];
    }
    while (next(v)) {
        const uint64_t size = m_stack.count();
        uint64_t* s = m_stack.items();
        const bool toBottom = adjacent(v, s[0]);
        const bool toTop = adjacent(v, s[size - 1]);
        if (toBottom && toTop) {
            // The last vertex closes the fan over what is left.
            for (uint64_t i = 0; i + 1 < size; ++i)
                emit(v, s[i], s[i + 1]);
            return true;
        }
        if (toBottom) {
            // The other side: every pending vertex is visible from v.
            for (uint64_t i = 0; i + 1 < size; ++i)
                emit(v, s[i], s[i + 1]);
            const uint64_t top = s[size - 1];
            m_stack.removeAll();
            m_stack.push(top);
            m_stack.push(v);
        } else if (toTop) {
            // The same side: cut off the pending vertices while the turn
            // is convex (a NaN comparison is not).
            const ShapePoint& pv = pointOf(v);
            while (m_stack.count() >= 2) {
                const uint64_t t = m_stack[m_stack.count() - 1];
                const uint64_t h = m_stack[m_stack.count() - 2];
                const ShapePoint& pt = pointOf(t);
                const ShapePoint& ph = pointOf(h);
                if (chainOf(v) == 0) {
                    if (!((ph.x - pv.x) * (pt.y - pv.y) <= (pt.x - pv.x) * (ph.y - pv.y)))
                        break;
                    emit(h, v, t);
                } else {
                    if (!((pv.x - ph.x) * (pt.y - ph.y) <= (pt.x - ph.x) * (pv.y - ph.y)))
                        break;
                    emit(v, h, t);
                }
                m_stack.removeLast();
            }
            m_stack.push(v);
        } else {
            // Not a consistent monotone chain: stop here rather than
            // repeat the step.
            return true;
        }
        ++m_position[chainOf(v)];
    }
    return true;
}

class FillTriangulation {
public:
    FillTriangulation(GPUShape& shape, GeometryArray<FillTrapezoid>& trapezoids, GeometryArray<uint16_t>& out)
        : m_edges(shape.edges())
        , m_points(shape.points())
        , m_trapezoids(trapezoids)
        , m_out(out)
        , m_triangulator(shape.points(), out)
    {
    }

    bool run();

private:
    bool chainFrom(uint64_t head);
    const GPUEdge* edgeOf(uint32_t index) const;
    bool pointsAfter(GeometryArray<int32_t>& chain, const GPUEdge& edge, int32_t a, int32_t b);
    void trim(GeometryArray<int32_t>& chain, int32_t a, int32_t b);
    void fixUp(const GPUEdge& edge, int32_t right, int32_t corner, bool upper);

    GeometryArray<GPUEdge>& m_edges;
    GeometryArray<ShapePoint>& m_points;
    GeometryArray<FillTrapezoid>& m_trapezoids;
    GeometryArray<uint16_t>& m_out;
    ChainTriangulator m_triangulator;
    GeometryArray<int32_t> m_chain[2]; // 0 lower side (B edges), 1 upper (A)
};

// An edge whose flattened points all exist, or null.
const GPUEdge* FillTriangulation::edgeOf(uint32_t index) const
{
    if (index >= m_edges.count())
        return nullptr;
    const GPUEdge& edge = m_edges[index];
    if (uint64_t(edge.firstPoint) + edge.pointCount > m_points.count())
        return nullptr;
    return &edge;
}

bool FillTriangulation::pointsAfter(GeometryArray<int32_t>& chain, const GPUEdge& edge, int32_t a, int32_t b)
{
    const float fa = float(a), fb = float(b);
    uint32_t i = 0;
    for (; i < edge.pointCount; ++i) {
        const ShapePoint& p = m_points[edge.firstPoint + i];
        if (p.x > fa || (p.x == fa && p.y > fb))
            break;
    }
    if (!chain.ensureRoom(edge.pointCount - i))
        return false;
    for (; i < edge.pointCount; ++i)
        chain.push(int32_t(edge.firstPoint + i));
    return true;
}

void FillTriangulation::trim(GeometryArray<int32_t>& chain, int32_t a, int32_t b)
{
    const float fa = float(a), fb = float(b);
    while (!chain.isEmpty()) {
        const ShapePoint& p = m_points[uint64_t(chain[chain.count() - 1])];
        if (!(p.x > fa || (p.x == fa && p.y >= fb)))
            break;
        chain.removeLast();
    }
}

// Where the flattened edge runs on past the chain's exact right corner,
// the segment that crosses that x leaves a sliver between itself and the
// corner; one triangle covers it when it lies outside the chain.
void FillTriangulation::fixUp(const GPUEdge& edge, int32_t right, int32_t corner, bool upper)
{
    if (edge.x1 <= right || edge.pointCount < 2)
        return;
    const float fx = float(right);
    uint32_t last = 0;
    while (last < edge.pointCount && m_points[edge.firstPoint + last].x <= fx)
        ++last;
    // No point at or before x, or none after it: no segment crosses x.
    if (last == 0 || last == edge.pointCount)
        return;
    const uint32_t u = edge.firstPoint + last - 1;
    const ShapePoint& pu = m_points[u];
    const ShapePoint& pn = m_points[u + 1];
    const ShapePoint& pv = m_points[uint64_t(corner)];
    const float ax = pu.x - pv.x, ay = pu.y - pv.y;
    const float bx = pn.x - pv.x, by = pn.y - pv.y;
    const float cross = ax * by - bx * ay;
    if (upper ? cross > 0 : cross <= 0) {
        m_out.push(uint16_t(u));
        m_out.push(uint16_t(corner));
        m_out.push(uint16_t(u + 1));
    }
}

struct Side {
    uint32_t edgeIndex, previousIndex;
    const GPUEdge*& edge;
    GeometryArray<int32_t>& chain;
    int32_t x, y; // the chain head's left corner on this side
};

bool FillTriangulation::chainFrom(uint64_t headIndex)
{
    const FillTrapezoid& head = m_trapezoids[headIndex];
    const GPUEdge* lowerEdge = edgeOf(head.edgeB);
    const GPUEdge* upperEdge = edgeOf(head.edgeA);
    if (head.firstVertex == FillTrapezoid::kNone || uint64_t(head.firstVertex) + 1 >= m_points.count()
        || !lowerEdge || !upperEdge)
        return true;
    GeometryArray<int32_t>& lower = m_chain[0];
    GeometryArray<int32_t>& upper = m_chain[1];
    lower.removeAll();
    upper.removeAll();
    if (!lower.push(head.firstVertex) || !upper.push(head.firstVertex + 1))
        return false;
    if (!pointsAfter(lower, *lowerEdge, head.xLeftB, head.yLeftB)
        || !pointsAfter(upper, *upperEdge, head.xLeftA, head.yLeftA))
        return false;

    // Follow the links; each goes to a later slab, and the walk is bounded
    // by the trapezoid count in any case.
    uint64_t lastIndex = headIndex;
    for (uint64_t steps = 0; steps < m_trapezoids.count(); ++steps) {
        const FillTrapezoid& previous = m_trapezoids[lastIndex];
        if (previous.next == FillTrapezoid::kNone || previous.next >= m_trapezoids.count())
            break;
        const FillTrapezoid& n = m_trapezoids[previous.next];
        // A side whose edge changes takes the new edge's points.
        const Side sides[2] = { { n.edgeB, previous.edgeB, lowerEdge, lower, head.xLeftB, head.yLeftB },
            { n.edgeA, previous.edgeA, upperEdge, upper, head.xLeftA, head.yLeftA } };
        for (const Side& side : sides) {
            if (side.edgeIndex == side.previousIndex)
                continue;
            side.edge = edgeOf(side.edgeIndex);
            if (!side.edge)
                return true;
            if (!pointsAfter(side.chain, *side.edge, side.x, side.y))
                return false;
        }
        lastIndex = previous.next;
    }

    const FillTrapezoid& last = m_trapezoids[lastIndex];
    const uint64_t corners = lastIndex == headIndex ? uint64_t(head.firstVertex) + 2 : last.firstVertex;
    if (last.firstVertex == FillTrapezoid::kNone || corners + 1 >= m_points.count())
        return true;
    trim(lower, last.xRightB, last.yRightB);
    trim(upper, last.xRightA, last.yRightA);
    if (!lower.push(int32_t(corners)) || !upper.push(int32_t(corners + 1)))
        return false;
    if (!m_triangulator.run(lower, upper))
        return false;
    fixUp(*upperEdge, last.xRightA, upper[upper.count() - 1], true);
    fixUp(*lowerEdge, last.xRightB, lower[lower.count() - 1], false);
    return true;
}

bool FillTriangulation::run()
{
    if (!m_chain[0].reserve(kChainRoom) || !m_chain[1].reserve(kChainRoom))
        return false;
    for (uint64_t i = 0; i < m_trapezoids.count(); ++i)
        if (m_trapezoids[i].prev == FillTrapezoid::kNone && !chainFrom(i))
            return false;
    return true;
}

} // namespace

bool GPUFillTessellator::triangulate()
{
    if (m_trapezoids.isEmpty())
        return true;
    m_triangleIndices.removeAll();
    // Vertices from a failed flatten may lie past what 16-bit indices
    // address; such a shape is not drawn.
    if (m_shape->points().count() > GPUShape::kMaxVertices)
        return false;
    if (!m_triangleIndices.ensureRoom(2 * m_trapezoids.count()))
        return false;
    FillTriangulation triangulation(*m_shape, m_trapezoids, m_triangleIndices);
    return triangulation.run();
}
