// player/display/TouchSearch.cpp
#include "player/display/TouchSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "player/display/RasterRecordHooks.h"

// The best distance starts at the larger radius, and offer wants a strictly smaller one, so a
// point exactly at the radius is not taken.
void TouchSearch::init(TouchSearch* s, SPOINT target, int32_t radiusX, int32_t radiusY, const SRECT& rect)
{
    s->point = target;
    s->radiusX = radiusX;
    s->radiusY = radiusY;
    s->rect = rect;
    s->best = nullptr;
    s->radius = std::max(radiusX, radiusY);
    s->bestDistance = s->radius;
}

// A best distance of 0 makes offer turn down each later candidate, which switches the search off.
void TouchSearch::clear(TouchSearch* s)
{
    s->radius = 0;
    s->bestDistance = 0;
    s->best = nullptr;
}

void TouchSearch::offer(TouchSearch* s, SObject* node, const TouchCandidate& candidate)
{
    const SPOINT p = candidate.nearest;
    if (s->bestDistance <= 0 || candidate.distance >= s->bestDistance)
        return;
    // The rectangle's edges count as inside. A candidate outside is dropped without lowering
    // bestDistance, so a farther one inside can still win.
    if (p.x < s->rect.xmin || p.x > s->rect.xmax || p.y < s->rect.ymin || p.y > s->rect.ymax)
        return;
    s->best = node;
    s->bestPoint = p;
    s->bestDistance = candidate.distance;
}

namespace {

// Adds in 64 bits and saturates, so a rectangle reaching the integer limits stays there instead of
// wrapping round.
SPOINT movedPoint(SPOINT p, int32_t dx, int32_t dy)
{
    return SPOINT { saturateInt32(int64_t(p.x) + dx), saturateInt32(int64_t(p.y) + dy) };
}

} // namespace

TouchSearch* MovedTouchSearch::begin(
    TouchSearch* nearest, SPOINT from, SPOINT to, const MATRIX& before, const MATRIX& after)
{
    // Reset first, so that after an early return end() finds no outer search and writes nothing.
    m_outer = nullptr;
    m_dx = to.x - from.x;
    m_dy = to.y - from.y;
    if (!nearest || (m_dx == 0 && m_dy == 0))
        return nearest;
    if (before.a != after.a || before.b != after.b || before.c != after.c || before.d != after.d
        || before.form != after.form)
        return nullptr;
    m_outer = nearest;
    // The copy keeps the best node and distance found so far, so candidates in the surface must
    // beat those too. A pure move leaves distances unchanged; the point, rectangle and best point
    // need shifting.
    m_moved = *nearest;
    m_moved.point = to;
    const SPOINT low = movedPoint(SPOINT { nearest->rect.xmin, nearest->rect.ymin }, m_dx, m_dy);
    const SPOINT high = movedPoint(SPOINT { nearest->rect.xmax, nearest->rect.ymax }, m_dx, m_dy);
    m_moved.rect = SRECT { low.x, high.x, low.y, high.y };
    m_moved.bestPoint = movedPoint(nearest->bestPoint, m_dx, m_dy);
    return &m_moved;
}

void MovedTouchSearch::end()
{
    // An unchanged best node means nothing nearer was taken, and the caller's search is left
    // alone.
    if (!m_outer || m_moved.best == m_outer->best)
        return;
    m_outer->best = m_moved.best;
    m_outer->bestDistance = m_moved.bestDistance;
    m_outer->bestPoint = movedPoint(m_moved.bestPoint, -m_dx, -m_dy);
}

void nodeScale(const MATRIX& m, int32_t* scaleX, int32_t* scaleY)
{
    auto length = [](double x, double y) {
        const double v = std::round(std::sqrt(x * x + y * y) * 65536.0);
        return int32_t(std::clamp(v, 0.0, double(std::numeric_limits<int32_t>::max())));
    };
    *scaleX = length(m.getA(), m.getB());
    *scaleY = length(m.getC(), m.getD());
}

bool withinTouchRadius(const MATRIX& inverse, int32_t radius, SPOINT local, const SRECT& bounds)
{
    if (bounds.isEmpty())
        return false;
    int32_t scaleX = 0, scaleY = 0;
    nodeScale(inverse, &scaleX, &scaleY);
    auto margin = [radius](int32_t scale, int64_t extent) {
        // The radius is scaled and rounded to whole local units, and half the extent is taken off,
        // so small bounds grow and large ones do not. With scale 131072 and radius 10 the reach is
        // 20: an extent of 16 gets a margin of 12, an extent of 50 gets 0.
        const int64_t reach = (int64_t(scale) * radius + 0x8000) >> 16;
        return std::max<int64_t>(0, reach - extent / 2);
    };
    const int64_t mx = margin(scaleX, int64_t(bounds.xmax) - bounds.xmin);
    const int64_t my = margin(scaleY, int64_t(bounds.ymax) - bounds.ymin);
    return local.x >= bounds.xmin - mx && local.x <= bounds.xmax + mx && local.y >= bounds.ymin - my
        && local.y <= bounds.ymax + my;
}

// Compares squared distances over both ends of each edge. Without the raster hooks, or with no
// usable end, it returns false and leaves out unwritten.
bool nearestEdgeEndpoint(const REdge* edges, SPOINT point, SPOINT* out)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return false;
    bool found = false;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const REdge* e = edges; e;) {
        EdgeFields f;
        REdge* next = nullptr;
        hooks->readEdge(e, &f, &next);
        for (SPOINT end : { SPOINT { f.x1, f.y1 }, SPOINT { f.x2, f.y2 } }) {
            const int64_t dx = int64_t(end.x) - point.x, dy = int64_t(end.y) - point.y;
            const int64_t d = dx * dx + dy * dy;
            if (d != 0 && d < best) {
                best = d;
                *out = end;
                found = true;
            }
        }
        e = next;
    }
    return found;
}

void offerCandidate(TouchCandidate* c, SPOINT at)
{
    // An offset as long as the best distance on one axis already rules the point out, before the
    // square root. With distance 10, the offset (8, 8) passes this test but fails on its length of
    // about 11.3.
    const double dx = std::abs(double(at.x) - c->point.x);
    const double dy = std::abs(double(at.y) - c->point.y);
    if (dx >= c->distance || dy >= c->distance)
        return;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < c->distance) {
        c->nearest = at;
        c->distance = length;
    }
}
