// render/gpu/shapes/FillSweep.cpp: GPUFillTessellator::sweep, the plane
// sweep from left to right that cuts a fill into vertical-sided trapezoids.
//
// Invariants:
//  1. The active list holds the edges crossing the sweep line, in
//     increasing y at the current x (crossings and the per-slab reorder
//     keep it so).
//  2. Every crossing event pushed lies strictly right of the event being
//     handled, so x never goes back and the sweep moves on.
//  3. Trapezoid indices fit the 16-bit links (0xFFFF = none): a fill that
//     would need more than 65,535 trapezoids fails and keeps none.
//  4. Every push goes through GeometryArray, which grows: the heap's
//     8 events per edge is a first size, never a bound that is written past.
#include "render/gpu/shapes/EdgeIntersection.h"
#include "render/gpu/shapes/GPUFillTessellator.h"
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/SweepEvent.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr uint64_t kHeapEventsPerEdge = 8;
constexpr uint64_t kActiveRoom = 256;
constexpr uint64_t kMaxTrapezoids = 65535;
// Events handled before a fill is given up. Crossing events repeat while
// an edge pair keeps meeting new neighbours, and a hostile outline could
// make that grow without producing anything drawable; no real shape comes
// near this.
constexpr uint64_t kMaxEvents = uint64_t(1) << 24;
constexpr int kCacheSlots = 16;

// (int) of a float coordinate, saturating where the float lies outside
// int32 (a NaN gives 0), since the cast itself would be undefined there.
int32_t truncate(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

struct CrossingCacheSlot {
    const GPUEdge* first;
    const GPUEdge* second;
    EdgeCrossings crossings;
};

class FillSweep {
public:
    FillSweep(GeometryArray<GPUEdge>& edges, const GeometryArray<uint16_t>& edgeIndices, bool evenOdd,
        GeometryArray<FillTrapezoid>& out)
        : m_edges(edges)
        , m_edgeIndices(edgeIndices)
        , m_evenOdd(evenOdd)
        , m_out(out)
    {
    }

    bool run();

private:
    bool pushEdgeEvents();
    bool push(const SweepEvent& e);
    SweepEvent pop();
    bool processSlab(float x);
    bool handle(const SweepEvent& e);
    bool insert(const SweepEvent& e, uint64_t& at);
    bool reorder();
    bool testPair(uint64_t a, uint64_t b);
    bool emitTrapezoids(int32_t left, int32_t right);
    void link(uint64_t curStart);
    bool find(const GPUEdge* edge, uint64_t& at) const;
    uint32_t indexOf(const GPUEdge* edge) const { return uint32_t(edge - m_edges.items()); }

    GeometryArray<GPUEdge>& m_edges;
    const GeometryArray<uint16_t>& m_edgeIndices;
    bool m_evenOdd;
    GeometryArray<FillTrapezoid>& m_out;
    GeometryArray<SweepEvent> m_heap;
    GeometryArray<SweepActiveEdge> m_active;
    CrossingCacheSlot m_cache[kCacheSlots] {};
    float m_eventX = 0; // x of the event being handled
    uint64_t m_prevStart = 0, m_prevCount = 0; // previous slab's trapezoids
};

bool FillSweep::run()
{
    if (!m_heap.resetTo(kHeapEventsPerEdge * m_edgeIndices.count()) || !m_active.resetTo(kActiveRoom))
        return false;
    if (!pushEdgeEvents())
        return false;
    float prevX = m_heap[0].x;
    for (uint64_t handled = 0; !m_heap.isEmpty(); ++handled) {
        if (handled == kMaxEvents)
            return false;
        const SweepEvent e = pop();
        if (e.kind == SweepEvent::kCrossing) {
            // The same crossing queued again by later tests of the pair.
            while (!m_heap.isEmpty()) {
                const SweepEvent& top = m_heap[0];
                const bool samePair = (top.edgeA == e.edgeA && top.edgeB == e.edgeB)
                    || (top.edgeA == e.edgeB && top.edgeB == e.edgeA);
                if (top.kind != e.kind || !samePair || top.x != e.x || top.y != e.y || top.dx != e.dx
                    || top.dy != e.dy)
                    break;
                pop();
            }
        }
        m_eventX = e.x;
        if (truncate(e.x) != truncate(prevX)) {
            if (!processSlab(prevX))
                return false;
            prevX = e.x;
        }
        if (!handle(e))
            return false;
    }
    return true;
}

bool FillSweep::pushEdgeEvents()
{
    for (uint16_t index : m_edgeIndices) {
        if (index >= m_edges.count())
            continue;
        const GPUEdge& edge = m_edges[index];
        SweepEvent start { float(edge.x0), edge.y0, 0, 0, SweepEvent::kStart, &edge, nullptr };
        SweepEvent end { float(edge.x1), edge.y1, 0, 0, SweepEvent::kEnd, &edge, nullptr };
        if (edge.straight()) {
            start.dx = int32_t(uint32_t(edge.x1) - uint32_t(edge.x0));
            start.dy = int32_t(uint32_t(edge.y1) - uint32_t(edge.y0));
            end.dx = int32_t(uint32_t(edge.x0) - uint32_t(edge.x1));
            end.dy = int32_t(uint32_t(edge.y0) - uint32_t(edge.y1));
        } else {
            edge.startDirection(start.dx, start.dy);
            end.dx = int32_t(uint32_t(edge.x1) - uint32_t(edge.cx));
            end.dy = int32_t(uint32_t(edge.y1) - uint32_t(edge.cy));
        }
        if (!push(start) || !push(end))
            return false;
    }
    return !m_heap.isEmpty();
}

// Binary min-heap: equal events move up, so the later of two equal events
// may come out first; the order counts them as one anyway.
bool FillSweep::push(const SweepEvent& e)
{
    if (!m_heap.push(e))
        return false;
    SweepEvent* heap = m_heap.items();
    uint64_t i = m_heap.count() - 1;
    while (i > 0) {
        const uint64_t parent = (i - 1) / 2;
        if (sweepEventBefore(heap[parent], heap[i]))
            break;
        const SweepEvent t = heap[parent];
        heap[parent] = heap[i];
        heap[i] = t;
        i = parent;
    }
    return true;
}

SweepEvent FillSweep::pop()
{
    SweepEvent* heap = m_heap.items();
    const SweepEvent root = heap[0];
    const SweepEvent moved = heap[m_heap.count() - 1];
    m_heap.removeLast();
    const uint64_t count = m_heap.count();
    if (count == 0)
        return root;
    uint64_t i = 0;
    for (;;) {
        const uint64_t left = 2 * i + 1;
        if (left >= count)
            break;
        uint64_t child = left;
        if (left + 1 < count && sweepEventBefore(heap[left + 1], heap[left]))
            child = left + 1;
        if (sweepEventBefore(moved, heap[child]))
            break;
        heap[i] = heap[child];
        i = child;
    }
    heap[i] = moved;
    return root;
}

// The slab from prevX to the current event's x: move every active edge to
// the right boundary, restore the y order, cut the trapezoids.
bool FillSweep::processSlab(float prevX)
{
    const int32_t left = truncate(prevX);
    const int32_t right = truncate(m_eventX);
    const int32_t middle = truncate((prevX + m_eventX) * 0.5f);
    for (SweepActiveEdge& a : m_active) {
        a.yPrev = a.y;
        a.yMid = a.edge->yAt(middle);
        a.edge->yAndTangentAt(right, a.y, a.dx, a.dy);
    }
    if (!reorder())
        return false;
    return emitTrapezoids(left, right);
}

bool FillSweep::handle(const SweepEvent& e)
{
    uint64_t m = 0;
    switch (e.kind) {
    case SweepEvent::kStart:
        if (!insert(e, m))
            return false;
        if (m > 0 && !testPair(m - 1, m))
            return false;
        return m + 1 >= m_active.count() || testPair(m, m + 1);
    case SweepEvent::kEnd:
        if (!find(e.edgeA, m))
            return true;
        m_active.removeAt(m);
        return !(m > 0 && m < m_active.count()) || testPair(m - 1, m);
    default: {
        uint64_t o = 0;
        if (!find(e.edgeA, m) || !find(e.edgeB, o) || m >= o)
            return true;
        const SweepActiveEdge t = m_active[m];
        m_active[m] = m_active[o];
        m_active[o] = t;
        const uint64_t count = m_active.count();
        return (!(m + 1 < count && m + 1 != o) || testPair(m, m + 1))
            && (!(m > 0 && m - 1 != o) || testPair(m - 1, m))
            && (!(o + 1 != m && o + 1 < count) || testPair(o, o + 1)) && (!(o - 1 != m) || testPair(o - 1, o))
            && testPair(m, o);
    }
    }
}

bool FillSweep::find(const GPUEdge* edge, uint64_t& at) const
{
    for (uint64_t i = 0; i < m_active.count(); ++i) {
        if (m_active[i].edge == edge) {
            at = i;
            return true;
        }
    }
    return false;
}

bool FillSweep::insert(const SweepEvent& e, uint64_t& at)
{
    const SweepActiveEdge record { e.y, e.y, e.y, e.dx, e.dy, SweepEvent::kStart, e.edgeA };
    auto before = [&](const SweepActiveEdge& a) {
        return sweepBeforeAtX(
            a.y, a.dx, a.dy, a.kind, a.edge, record.y, record.dx, record.dy, record.kind, record.edge);
    };
    const uint64_t count = m_active.count();
    if (count == 0 || !before(m_active[0])) {
        at = 0;
    } else if (before(m_active[count - 1])) {
        at = count;
    } else {
        uint64_t lo = 0, hi = count - 1;
        while (lo + 1 < hi) {
            const uint64_t mid = (lo + hi) / 2;
            if (before(m_active[mid]))
                lo = mid;
            else
                hi = mid;
        }
        at = hi;
    }
    if (!m_active.push(record))
        return false;
    SweepActiveEdge* items = m_active.items();
    for (uint64_t i = m_active.count() - 1; i > at; --i)
        items[i] = items[i - 1];
    items[at] = record;
    return true;
}

// Adjacent swaps by the y at the slab's middle; each swap makes new
// neighbours, whose crossings are looked for.
bool FillSweep::reorder()
{
    SweepActiveEdge* a = m_active.items();
    uint64_t i = 0;
    while (i + 1 < m_active.count()) {
        if (a[i].yMid <= a[i + 1].yMid) {
            ++i;
            continue;
        }
        const SweepActiveEdge t = a[i];
        a[i] = a[i + 1];
        a[i + 1] = t;
        if (i > 0 && !testPair(i - 1, i))
            return false;
        if (i + 2 < m_active.count() && !testPair(i + 1, i + 2))
            return false;
        i = i > 0 ? i - 1 : i + 1;
    }
    return true;
}

// Queues the first crossing of the two records' edges right of the
// current event. Results are cached per edge pair, since a pair is tested
// every time it becomes adjacent again.
bool FillSweep::testPair(uint64_t a, uint64_t b)
{
    const GPUEdge* first = m_active[a].edge;
    const GPUEdge* second = m_active[b].edge;
    uint32_t h = (uint32_t(reinterpret_cast<uintptr_t>(first) >> 2)
                     + uint32_t(reinterpret_cast<uintptr_t>(second) >> 2))
        * 9u;
    h ^= h >> 11;
    CrossingCacheSlot& slot = m_cache[h & (kCacheSlots - 1)];
    if (!((slot.first == first && slot.second == second) || (slot.first == second && slot.second == first)))
        slot = CrossingCacheSlot { first, second, intersectEdges(*first, *second) };
    for (int32_t i = 0; i < slot.crossings.count; ++i) {
        const ShapePoint& p = slot.crossings.points[i];
        if (p.x > m_eventX)
            return push(SweepEvent { p.x, truncate(p.y), 0, -1, SweepEvent::kCrossing, first, second });
    }
    return true;
}

// One trapezoid per filled run of the active list: pairs under even-odd,
// runs of non-zero winding otherwise.
bool FillSweep::emitTrapezoids(int32_t left, int32_t right)
{
    const uint64_t curStart = m_out.count();
    const uint64_t count = m_active.count();
    auto emit = [&](const SweepActiveEdge& a, const SweepActiveEdge& b) {
        if (m_out.count() >= kMaxTrapezoids)
            return false;
        return m_out.push(
            FillTrapezoid { left, a.yPrev, right, a.y, right, b.y, left, b.yPrev, FillTrapezoid::kNone,
                FillTrapezoid::kNone, indexOf(b.edge), indexOf(a.edge), FillTrapezoid::kNone });
    };
    if (m_evenOdd) {
        for (uint64_t i = 0; i + 1 < count; i += 2)
            if (!emit(m_active[i], m_active[i + 1]))
                return false;
    } else {
        int64_t winding = 0;
        uint64_t runStart = 0;
        for (uint64_t i = 0; i < count; ++i) {
            const int64_t before = winding;
            winding += (m_active[i].edge->flags & GPUEdge::kNegative) ? -1 : 1;
            if (before == 0)
                runStart = i;
            else if (winding == 0 && !emit(m_active[runStart], m_active[i]))
                return false;
        }
    }
    link(curStart);
    m_prevStart = curStart;
    m_prevCount = m_out.count() - curStart;
    return true;
}

// A new trapezoid continues the first free one of the previous slab that
// ends where it starts, on edges that are the same or continue each other.
void FillSweep::link(uint64_t curStart)
{
    const uint64_t curCount = m_out.count() - curStart;
    if (curCount == 0 || m_prevCount == 0)
        return;
    auto continues = [&](uint32_t prevEdge, uint32_t edge) {
        if (prevEdge == edge)
            return true;
        const GPUEdge& p = m_edges[prevEdge];
        const GPUEdge& s = m_edges[edge];
        return s.x0 == p.x1 && s.y0 == p.y1;
    };
    for (uint64_t si = curStart; si < curStart + curCount; ++si) {
        FillTrapezoid& s = m_out[si];
        if (s.yLeftA == s.yLeftB)
            continue;
        for (uint64_t pi = m_prevStart; pi < m_prevStart + m_prevCount; ++pi) {
            FillTrapezoid& p = m_out[pi];
            if (p.next != FillTrapezoid::kNone || p.yRightA != s.yLeftA || p.yRightB != s.yLeftB
                || !continues(p.edgeA, s.edgeA) || !continues(p.edgeB, s.edgeB))
                continue;
            p.next = uint16_t(si);
            s.prev = uint16_t(pi);
            break;
        }
    }
}

} // namespace

bool GPUFillTessellator::sweep()
{
    m_trapezoids.clear();
    bool ok = false;
    if (!m_edgeIndices.isEmpty()) {
        FillSweep sweep(m_shape->edges(), m_edgeIndices, m_evenOdd, m_trapezoids);
        ok = sweep.run();
    }
    // A failed sweep keeps no half-made chains: the fill draws nothing.
    if (!ok)
        m_trapezoids.clear();
    m_edgeIndices.clear();
    return ok;
}
