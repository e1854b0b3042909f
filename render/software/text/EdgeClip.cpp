// render/software/text/EdgeClip.cpp
#include "render/software/text/EdgeClip.h"

#include "player/display/RasterRecordHooks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

struct Point {
    double x, y;
};

// A line or quadratic edge as one parametric curve (a line has its control
// point half-way).
struct Curve {
    Point p0, c, p1;
    Point at(double t) const
    {
        const double u = 1 - t;
        return { u * u * p0.x + 2 * t * u * c.x + t * t * p1.x,
            u * u * p0.y + 2 * t * u * c.y + t * t * p1.y };
    }
    // The control point of the part from t0 to t1.
    Point controlOf(double t0, double t1) const
    {
        // The new control point is the start point plus half the part's length in t times the
        // derivative there. The derivative's factor 2 cancels the half, so neither appears.
        const Point from = at(t0);
        const double u = 1 - t0, d = t1 - t0;
        return { from.x + d * (u * (c.x - p0.x) + t0 * (p1.x - c.x)),
            from.y + d * (u * (c.y - p0.y) + t0 * (p1.y - c.y)) };
    }
};

// The parameters in (0, 1) where one coordinate of the curve (p0, c, p1)
// equals v.
void crossings(double p0, double c, double p1, double v, std::vector<double>* out)
{
    const double a = p0 - 2 * c + p1, b = 2 * (c - p0), k = p0 - v;
    const auto take = [out](double t) {
        if (t > 0 && t < 1)
            out->push_back(t);
    };
    // A line's half-way control point makes a zero, and the quadratic formula would divide by it.
    // If b is near zero too, the coordinate is constant and there is no single crossing.
    if (std::abs(a) < 1e-9) {
        if (std::abs(b) > 1e-9)
            take(-k / b);
        return;
    }
    const double disc = b * b - 4 * a * k;
    if (disc < 0)
        return;
    const double root = std::sqrt(disc);
    take((-b - root) / (2 * a));
    take((-b + root) / (2 * a));
}

int32_t toInt(double v)
{
    return int32_t(std::clamp(std::lround(v), long(INT32_MIN), long(INT32_MAX)));
}

// Links an edge for fields in front of *head; upper end first, flipping
// the direction when the ends are swapped. Horizontal edges add nothing.
void emit(REdge** head, EdgeFields fields, Point from, Point control, Point to, bool line)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    int32_t y1 = toInt(from.y), y2 = toInt(to.y);
    // The comparison uses rounded values, so a short piece from 10.2 to 10.4 counts as horizontal
    // and is dropped.
    if (y1 == y2)
        return;
    if (y1 > y2) {
        std::swap(from, to);
        std::swap(y1, y2);
        fields.direction = fields.direction == 1 ? 255 : 1;
    }
    fields.x1 = toInt(from.x);
    fields.y1 = y1;
    fields.x2 = toInt(to.x);
    fields.y2 = y2;
    fields.isLine = line ? 1 : 0;
    fields.cx = line ? (fields.x1 + fields.x2) / 2 : toInt(control.x);
    fields.cy = line ? (fields.y1 + fields.y2) / 2 : toInt(control.y);
    *head = hooks->newEdge(fields, *head);
}

void clipOne(REdge** head, const EdgeFields& fields, const SRECT& clip)
{
    Curve curve { { double(fields.x1), double(fields.y1) }, { double(fields.cx), double(fields.cy) },
        { double(fields.x2), double(fields.y2) } };
    if (fields.isLine)
        curve.c = { (curve.p0.x + curve.p1.x) / 2, (curve.p0.y + curve.p1.y) / 2 };
    const double left = clip.xmin, right = clip.xmax, top = clip.ymin, bottom = clip.ymax;
    std::vector<double> cuts { 0.0, 1.0 };
    for (double v : { left, right })
        crossings(curve.p0.x, curve.c.x, curve.p1.x, v, &cuts);
    for (double v : { top, bottom })
        crossings(curve.p0.y, curve.c.y, curve.p1.y, v, &cuts);
    // Crossings arrive grouped by boundary, so they must be sorted before neighbours can bound a
    // piece. Duplicates, as at a corner, give empty pieces that the loop skips.
    std::sort(cuts.begin(), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double t0 = cuts[i], t1 = cuts[i + 1];
        if (t1 - t0 < 1e-12)
            continue;
        // No boundary is crossed between two neighbouring cuts, so the midpoint decides for the
        // whole piece.
        const Point mid = curve.at((t0 + t1) / 2);
        if (mid.y < top || mid.y > bottom)
            continue;
        Point from = curve.at(t0), to = curve.at(t1);
        from.y = std::clamp(from.y, top, bottom);
        to.y = std::clamp(to.y, top, bottom);
        // A piece beside the clip becomes a vertical line on that side, so its rows still count
        // towards the fill. With left at 0, a line from (-50, 0) to (50, 100) is cut at t = 0.5
        // and gives (0, 0) to (0, 50), then (0, 50) to (50, 100).
        if (mid.x < left || mid.x > right) {
            const double side = mid.x < left ? left : right;
            emit(head, fields, { side, from.y }, {}, { side, to.y }, true);
            continue;
        }
        Point control = curve.controlOf(t0, t1);
        from.x = std::clamp(from.x, left, right);
        to.x = std::clamp(to.x, left, right);
        control.x = std::clamp(control.x, left, right);
        control.y = std::clamp(control.y, top, bottom);
        emit(head, fields, from, control, to, fields.isLine != 0);
    }
}

} // namespace

// Replaces the edges in front of stop with clipped ones and leaves stop and everything behind it
// alone. The caller passes the head from before the new edges were added as stop.
void clipNewEdges(REdge** head, REdge* stop, const SRECT& clip)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || !head || *head == stop)
        return;
    // Read the new edges and cut them off the chain.
    std::vector<EdgeFields> taken;
    REdge* last = nullptr;
    for (REdge* at = *head; at && at != stop;) {
        EdgeFields fields;
        REdge* next = nullptr;
        hooks->readEdge(at, &fields, &next);
        taken.push_back(fields);
        last = at;
        at = next;
    }
    if (!last)
        return;
    REdge* first = *head;
    // The chain is ended at the last new edge before it is freed, so that freeing from the first
    // cannot run on into stop. The fields were copied earlier and remain usable.
    hooks->linkEdge(last, nullptr);
    hooks->freeEdges(first);
    *head = stop;
    // With an empty clip the new edges are simply gone and the chain is back to stop.
    if (clip.isEmpty())
        return;
    for (const EdgeFields& fields : taken)
        clipOne(head, fields, clip);
}
