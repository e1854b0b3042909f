// text/fonts/TrueTypeOutline.cpp
#include "text/fonts/TrueTypeOutline.h"

namespace fontengine {

namespace {

// Turns fitted glyph points into drawn contours: 26.6 positions become Fixed pixels, contour edges
// are shifted to change the stem weight, the rest of the transform and the origin are applied, and
// the result goes to a sink as moves, lines and quadratic curves. The stages rewrite the zone's
// current arrays in place, so their order counts: conversion, darkening, transform, placement,
// emission. Darkening treats a contour as a chain of edges and keeps the offsets of the two edges
// before the present one, because a point shared by two edges must end up with one agreed move.
constexpr int32_t kSevenTenths = 45875;
constexpr int32_t kMinusSevenTenths = -45874;

int64_t absolute(int64_t v)
{
    return v < 0 ? -v : v;
}

// Goes through unsigned arithmetic so that extreme coordinates wrap instead of causing signed
// overflow, which C++ leaves undefined.
int32_t add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

int32_t sub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}

// Zero has no sign here, so an edge without an offset is never opposed to its neighbour.
bool oppositeSigns(int32_t a, int32_t b)
{
    return (a > 0 && b < 0) || (a < 0 && b > 0);
}

// The 64-bit sum cannot overflow; halving cuts toward zero, so -3 and 0 give -1.
int32_t midpoint(int32_t a, int32_t b)
{
    return int32_t((int64_t(a) + b) / 2);
}

} // namespace

int32_t ttComputeDarkening(int32_t ppem, int32_t stemWidth)
{
    if (ppem <= 0)
        return 0;
    // The stem in thousandths of a pixel: 75 thousandths of an em at 10 ppem give 750. That falls
    // in the second range, 350 / 10 - 0.1 * 75 = 27.5. The ranges meet at their limits (300 / ppem
    // at 500, 250 / ppem at 1000), so the weight does not jump between sizes; a change to one
    // constant has to be matched in its neighbours.
    const int32_t s = fixMul(stemWidth, ppem);
    auto over = [ppem](int32_t n) { return fixDiv(n * kFixedOne, ppem); };
    if (s < 500 * kFixedOne)
        return over(300);
    if (s < 1000 * kFixedOne)
        return fontClamp32(int64_t(over(350)) - fixMul(6554, stemWidth));
    if (s < 1667 * kFixedOne)
        return over(250);
    if (s < 2333 * kFixedOne)
        return fontClamp32(int64_t(over(875)) - fixMul(24576, stemWidth));
    return 0;
}

void ttComputeDarkeningValues(TTDarkening* d, int32_t ppem, int32_t unitsPerEm, int32_t stemEstimate,
    int32_t boldWidth, int32_t boldStroke, int32_t darkeningFlag)
{
    const int32_t upem = unitsPerEm ? unitsPerEm : 1000;
    // Both the curve and the one-pixel minimum divide by ppem, so sizes below 4 are reckoned as 4
    // to keep the amounts bounded.
    const int32_t clampedPpem = ppem > 4 * kFixedOne ? ppem : 4 * kFixedOne;
    const int32_t f = fixDiv(1000 * kFixedOne, fontClamp32(int64_t(upem) * kFixedOne));
    int32_t bx = fontClamp32(int64_t(boldWidth) << 16);
    int32_t curve = 0;
    if (bx > 0) {
        // A synthetic bold widens by at least one pixel: 2048 units per em at 16 ppem make that
        // 128 font units.
        const int32_t onePixel = fixDiv(fontClamp32(int64_t(upem) * kFixedOne), clampedPpem);
        bx = bx > onePixel ? bx : onePixel;
    } else if (darkeningFlag) {
        curve = ttComputeDarkening(clampedPpem, stemEstimate);
    }
    // Halved because ttEdgeOffset moves both sides of a stem by X. The y amounts are halved as
    // well, but there one side moves by twice the amount and the other stays.
    int32_t darkenX = int32_t((int64_t(curve) + fixMul(bx, f)) / 2);
    const int32_t yBold = int32_t(int64_t(fixMul(fontClamp32(int64_t(boldStroke) << 16), f)) / 2);
    const int32_t yCurve
        = boldStroke == 0 && darkeningFlag ? ttComputeDarkening(clampedPpem, 110 * kFixedOne) / 2 : yBold;
    d->active = darkenX != 0;
    // The mono threshold reads the unclamped ppem.
    const int64_t stemPixels = fixMul(fontClamp32(int64_t(stemEstimate) + darkenX), ppem) / 1000;
    // Half of 255 per pixel of stem, rounded: half a pixel gives 63.75 and so 64, a pixel or more
    // gives 128.
    const int64_t threshold = (255 * stemPixels / 2 + 0x8000) >> 16;
    d->monoThreshold = int32_t(threshold > 128 ? 128 : threshold < 0 ? 0 : threshold);
    // From thousandths of an em to pixels: 15 at 20 ppem become 0.3, stored as -0.3, which moves
    // upward edges left and downward ones right. The saved copies keep this state, because
    // drawGlyph negates the working values for its second pass.
    darkenX = -(fixMul(darkenX, ppem) / 1000);
    d->savedX = d->darkenX = darkenX;
    d->savedYBold = d->darkenYBold = fixMul(yBold, ppem) / 1000;
    d->savedYCurve = d->darkenYCurve = fixMul(yCurve, ppem) / 1000;
    d->lastFlag = darkeningFlag;
}

void ttEdgeOffset(int32_t X, int32_t Y, int32_t yTruncate, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
    TTEdge* edge, int64_t* area)
{
    edge->xOffset = edge->yOffset = 0;
    edge->steep = 0;
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    // Summed before the early return, so edges that get no offset still count toward the area.
    if (area)
        *area = int64_t(uint64_t(*area) + uint64_t(windingAccumulate(x0, y0, x1, y1) >> 16));
    if ((dx == 0 && dy == 0) || (X == 0 && Y == 0))
        return;
    const int64_t adx = absolute(dx), ady = absolute(dy);
    const int32_t absY = Y < 0 ? -Y : Y;
    // For Y = 0.25 an edge running right rises by 0.5 and one running left stays; Y = -0.25 swaps
    // the two. The offset is never negative.
    if (adx > 2 * ady) {
        // Mostly horizontal: only the edges whose direction says "top of a
        // stem" move, by the full stroke.
        edge->yOffset = dx >= 0 ? fontClamp32(int64_t(Y) + absY) : fontClamp32(int64_t(absY) - Y);
    } else if (dy >= 0) {
        // With dx = 1, a dy of 1 gives about 0.7 X, 3 gives the full X, and 10 the full X with
        // steep set, which lets the edge override the move of the one before it.
        if (dy <= 2 * adx) {
            edge->xOffset = fixMul(kSevenTenths, X);
        } else {
            edge->xOffset = X;
            edge->steep = dy > 8 * adx;
        }
    } else {
        if (ady <= 2 * adx) {
            edge->xOffset = fixMul(kMinusSevenTenths, X);
        } else {
            edge->xOffset = fontClamp32(-int64_t(X));
            edge->steep = ady > 8 * adx;
        }
    }
    if (yTruncate)
        edge->yOffset = edge->yOffset / kFixedOne * kFixedOne;
}

namespace {

// Steps 2 and 3 of an edge's offsets: the moves of its start point B (and
// of C), by the signs of this and the previous edge's offsets.
void applyStartRules(int32_t* x, int32_t* y, TTEdge* e)
{
    const int32_t B = e->start, C = e->before, A = e->end;
    // B has already moved by previousY as the end of the edge before. An opposite offset replaces
    // that move, a missing one is filled in, and one of the same sign is kept, so that the point
    // does not move twice.
    if (B >= 0) {
        if (oppositeSigns(e->yOffset, e->previousY))
            y[B] = add(y[B], sub(e->yOffset, e->previousY));
        else if (e->previousY == 0)
            y[B] = add(y[B], e->yOffset);
    }
    if (oppositeSigns(e->xOffset, e->previousX)) {
        // Where two sloping edges pull B opposite ways, the conflict is spread over three points.
        // With previousX = 0.3 and xOffset = -0.3, B loses its 0.3, A ends 0.15 to the left, and C
        // gives up half of earlierX.
        if (!e->steep && !e->previousSteep && B >= 0) {
            x[B] = sub(x[B], e->previousX);
            e->previousX = 0;
        }
        if (!e->steep) {
            const int32_t half = e->xOffset / 2;
            e->xOffset -= half;
            if (A >= 0)
                x[A] = sub(x[A], half);
        }
        if (C >= 0 && !e->previousSteep && !e->earlierSteep)
            x[C] = sub(x[C], e->earlierX / 2);
    } else if (e->previousX == 0 && B >= 0) {
        x[B] = add(x[B], e->xOffset);
    }
}

} // namespace

void ttApplyEdgeOffset(int32_t* x, int32_t* y, TTEdge* e)
{
    const int32_t A = e->end, B = e->start;
    if (A >= 0) {
        x[A] = add(x[A], e->xOffset);
        y[A] = add(y[A], e->yOffset);
    }
    // A steep edge wins over the one before it: B's x takes this offset in place of the earlier
    // one. Recording it as previousX makes the signs agree, so applyStartRules then leaves B's x
    // alone.
    if (e->steep && e->previousX != 0 && B >= 0) {
        x[B] = add(x[B], sub(e->xOffset, e->previousX));
        e->previousX = e->xOffset;
    }
    applyStartRules(x, y, e);
}

namespace {

// Walks one contour's edges in outline order, implied midpoints included,
// offsetting each and keeping the two edges before it on record.
struct ContourWalk {
    TTZone* zone;
    int32_t X, Y, yTruncate;
    int64_t* area;
    int32_t current; // index of the point the next edge starts at, -1 implied
    int32_t previous; // the point before it
    int32_t cx, cy; // its position
    TTEdge edge;

    void to(int32_t endIndex, int32_t ex, int32_t ey, bool applyEnd)
    {
        ttEdgeOffset(X, Y, yTruncate, cx, cy, ex, ey, &edge, area);
        edge.end = applyEnd ? endIndex : -1;
        edge.start = current;
        edge.before = previous;
        ttApplyEdgeOffset(zone->x, zone->y, &edge);
        // Comes after the edge is applied, since that may halve xOffset or rewrite previousX and
        // the next edge has to see the results.
        shift();
        previous = current;
        current = endIndex;
        cx = endIndex >= 0 ? zone->x[endIndex] : ex;
        cy = endIndex >= 0 ? zone->y[endIndex] : ey;
    }

    void shift()
    {
        edge.earlierX = edge.previousX;
        edge.earlierY = edge.previousY;
        edge.earlierSteep = edge.previousSteep;
        edge.previousX = edge.xOffset;
        edge.previousY = edge.yOffset;
        edge.previousSteep = edge.steep;
    }

    // The edge to point k, through the implied midpoint when both k and
    // the point before it are off the curve.
    void toPoint(int32_t k)
    {
        // An implied point has index -1 and so never counts as off the curve; no second midpoint
        // follows it.
        const bool fromOff = current >= 0 && !zone->onCurve[current];
        if (fromOff && !zone->onCurve[k])
            to(-1, midpoint(cx, zone->x[k]), midpoint(cy, zone->y[k]), false);
        to(k, zone->x[k], zone->y[k], true);
    }
};

void darkenContour(
    TTZone* zone, uint32_t first, uint32_t last, int32_t X, int32_t Y, int32_t yTruncate, int64_t* area)
{
    int32_t* x = zone->x;
    int32_t* y = zone->y;
    ContourWalk walk = { zone, X, Y, yTruncate, area, -1, -1, 0, 0, {} };
    // The start point: the first point on the curve, else the last, else
    // the implied midpoint of the two (which never moves). When the last
    // point starts, it also takes the start-point role of the closing edge.
    int32_t start = -1;
    uint32_t k = first;
    uint32_t end = last;
    if (zone->onCurve[first]) {
        start = int32_t(first);
        k = first + 1;
    } else if (zone->onCurve[last]) {
        start = int32_t(last);
        end = last - 1;
    }
    const int32_t sx = start >= 0 ? x[start] : midpoint(x[first], x[last]);
    const int32_t sy = start >= 0 ? y[start] : midpoint(y[first], y[last]);
    walk.current = start;
    walk.cx = sx;
    walk.cy = sy;
    for (; k <= end; ++k)
        walk.toPoint(int32_t(k));
    // The closing edge back to the start; an implied start is never moved.
    if (start < 0) {
        walk.to(-1, sx, sy, false);
        return;
    }
    TTEdge& e = walk.edge;
    ttEdgeOffset(X, Y, yTruncate, walk.cx, walk.cy, x[start], y[start], &e, area);
    // How far the walk has already moved the start point. It is read before the closing edge's
    // rules, which can move the same point again in a contour of two points.
    const int32_t driftX = sub(x[start], sx), driftY = sub(y[start], sy);
    e.end = -1;
    e.start = walk.current;
    e.before = walk.previous;
    // A steep closing edge leaves the start at exactly sx + xOffset. It has no y offset, so y
    // needs nothing more.
    if (e.steep && walk.current >= 0) {
        x[walk.current] = add(x[walk.current], sub(e.xOffset, e.previousX));
        x[start] = add(x[start], sub(e.xOffset, driftX));
        return;
    }
    // Has to run before the start is moved, because it may halve e.xOffset. The start then takes
    // that offset if it has not moved, keeps its drift if the signs agree, and gives back half of
    // it if they are opposed.
    applyStartRules(x, y, &e);
    if (driftX == 0)
        x[start] = add(x[start], e.xOffset);
    else if (oppositeSigns(driftX, e.xOffset))
        x[start] = sub(x[start], driftX / 2);
    if (driftY == 0)
        y[start] = add(y[start], e.yOffset);
    else if (oppositeSigns(driftY, e.yOffset))
        y[start] = add(y[start], sub(e.yOffset, driftY));
}

} // namespace

void ttConvertToFixed(TTZone* zone)
{
    const uint32_t n = zone->pointCount + kPhantomPoints;
    for (uint32_t i = 0; i < n; ++i) {
        // The factor adds ten fraction bits: 64 in 26.6, one pixel, becomes 65536. Positions
        // beyond about 32768 pixels saturate.
        zone->x[i] = fontClamp32(int64_t(zone->x[i]) * 1024);
        zone->y[i] = fontClamp32(int64_t(zone->y[i]) * 1024);
    }
}

void ttDarkenOutline(TTZone* zone, int32_t X, int32_t Y, int32_t yTruncate, int64_t* area)
{
    if (X == 0 && Y == 0)
        return;
    for (uint32_t c = 0; c < zone->contourCount; ++c) {
        // The phantom points belong to no contour, so darkening leaves the advance unchanged.
        const uint32_t first = zone->contourStarts[c], last = zone->contourEnds[c];
        if (last > first)
            darkenContour(zone, first, last, X, Y, yTruncate, area);
    }
}

void ttTransformOutline(
    TTZone* zone, const FixedMatrix* m, int32_t rxx, int32_t rxy, int32_t ryx, int32_t ryy)
{
    const uint32_t n = zone->pointCount + kPhantomPoints;
    const bool identity = rxx == kFixedOne && ryy == kFixedOne && rxy == 0 && ryx == 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t px = zone->x[i], py = zone->y[i];
        if (m) {
            // The new x waits in tx because the line for y still needs the old px.
            const int32_t tx = fontClamp32(int64_t(fixMul(m->a, px)) + fixMul(m->c, py));
            py = fontClamp32(int64_t(fixMul(m->b, px)) + fixMul(m->d, py));
            px = tx;
        }
        if (!identity) {
            const int32_t tx = fontClamp32(int64_t(fixMul(rxx, px)) + fixMul(rxy, py));
            py = fontClamp32(int64_t(fixMul(ryx, px)) + fixMul(ryy, py));
            px = tx;
        }
        zone->x[i] = px;
        zone->y[i] = py;
    }
}

void ttPlaceOrigin(TTZone* zone, int32_t tx, int32_t ty, int32_t roundX, int32_t roundY)
{
    const uint32_t n = zone->pointCount;
    // Index n is the first phantom point, the horizontal origin. The move is rounded rather than
    // the positions, so points on the grid stay there: a move of 2.6 becomes 3 and -0.3 becomes 0.
    int32_t dx = sub(tx, zone->x[n]);
    int32_t dy = sub(ty, zone->y[n]);
    if (roundX)
        dx = int32_t(uint32_t(int64_t(dx) + 0x8000) & 0xFFFF0000u);
    if (roundY)
        dy = int32_t(uint32_t(int64_t(dy) + 0x8000) & 0xFFFF0000u);
    if (dx == 0 && dy == 0)
        return;
    for (uint32_t i = 0; i < n + kPhantomPoints; ++i) {
        zone->x[i] = add(zone->x[i], dx);
        zone->y[i] = add(zone->y[i], dy);
    }
}

namespace {

// Carries the pen between calls, since a segment also holds its starting point.
struct Emitter {
    OutlineSink* sink;
    int32_t x, y;

    void send(OutlineCallback callback, int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        OutlineSegment s = {};
        s.kind = kind;
        s.x0 = x;
        s.y0 = y;
        s.x1 = x1;
        s.y1 = y1;
        s.x2 = x2;
        s.y2 = y2;
        callback(sink, &s);
        x = kind == OutlineQuad ? x2 : x1;
        y = kind == OutlineQuad ? y2 : y1;
    }
    void moveTo(int32_t px, int32_t py) { send(sink->moveTo, OutlineMove, px, py, 0, 0); }
    void lineTo(int32_t px, int32_t py) { send(sink->lineTo, OutlineLine, px, py, 0, 0); }
    void quadTo(int32_t cx, int32_t cy, int32_t px, int32_t py)
    {
        send(sink->quadTo, OutlineQuad, cx, cy, px, py);
    }
};

} // namespace

void ttEmitOutline(const TTZone* zone, OutlineSink* sink)
{
    const int32_t* x = zone->x;
    const int32_t* y = zone->y;
    const uint8_t* on = zone->onCurve;
    Emitter out = { sink, 0, 0 };
    for (uint32_t c = 0; c < zone->contourCount; ++c) {
        const uint32_t first = zone->contourStarts[c], last = zone->contourEnds[c];
        if (last <= first)
            continue;
        uint32_t k = first, end = last;
        if (on[first]) {
            out.moveTo(x[first], y[first]);
            k = first + 1;
        } else if (on[last]) {
            out.moveTo(x[last], y[last]);
            end = last - 1;
        } else {
            out.moveTo(midpoint(x[first], x[last]), midpoint(y[first], y[last]));
        }
        for (; k <= end; ++k) {
            if (on[k]) {
                out.lineTo(x[k], y[k]);
                continue;
            }
            // For on (0, 0), off (2, 4), off (6, 4), on (8, 0), the first curve ends at the
            // midpoint (4, 4) and the second at (8, 0), which is then skipped as already reached.
            const uint32_t next = k < last ? k + 1 : first;
            if (on[next]) {
                out.quadTo(x[k], y[k], x[next], y[next]);
                if (next != first)
                    ++k;
            } else {
                out.quadTo(x[k], y[k], midpoint(x[k], x[next]), midpoint(y[k], y[next]));
            }
        }
        // A last point off the curve needs no line: its curve has already ended at first, or at
        // the midpoint where the contour began.
        if (on[last] && on[first])
            out.lineTo(x[first], y[first]);
    }
}

} // namespace fontengine
