// render/software/raster/LineStroker.cpp: stroke outlines from centre
// lines; thin strokes by unit offsets, wide ones by offset curves.
#include "render/software/raster/LineStroker.h"

#include "player/display/DisplayList.h"
#include "render/software/raster/RColor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The non-zero rule: overlapping pieces of one stroke stay filled.
constexpr uint8_t kNonZero = 2;
// 16.16 degrees.
constexpr int32_t kDegree = 0x10000;
constexpr int32_t kFullTurn = 360 * kDegree;
constexpr int32_t kHalfTurn = 180 * kDegree;
// Curves are split for wide strokes only this deep.
constexpr int32_t kMaxThickSplit = 4;
// Tangent pieces of curves for miters: the last and first 1/16.
constexpr int32_t kEndTangentAt = 61440;
constexpr int32_t kStartTangentAt = 4096;

int32_t clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

SPOINT plus(SPOINT p, SPOINT v)
{
    return SPOINT { clamp32(int64_t(p.x) + v.x), clamp32(int64_t(p.y) + v.y) };
}

SPOINT minus(SPOINT p, SPOINT v)
{
    return SPOINT { clamp32(int64_t(p.x) - v.x), clamp32(int64_t(p.y) - v.y) };
}

SPOINT middle(SPOINT a, SPOINT b)
{
    return SPOINT { int32_t((int64_t(a.x) + b.x) >> 1), int32_t((int64_t(a.y) + b.y) >> 1) };
}

bool same(SPOINT a, SPOINT b)
{
    return a.x == b.x && a.y == b.y;
}

int32_t sign(int64_t v)
{
    return v < 0 ? -1 : 1;
}

SCURVE lineCurve(SPOINT a, SPOINT b)
{
    SCURVE c;
    c.setLine(a, b);
    return c;
}

int32_t nearest(float v)
{
    if (!(v == v))
        return 0;
    return clamp32(int64_t(std::clamp(std::nearbyint(v), -2147483648.0f, 2147483520.0f)));
}

// The pixel-count divisor of hinted widths at each scale: 7 and 15 at
// scales 8 and 16, so that widths of whole pixels there alternate edges and
// centres as they do at the small scales.
int32_t hintDivisor(int32_t s)
{
    switch (s) {
    case 2:
        return 2;
    case 4:
        return 4;
    case 8:
        return 7;
    case 16:
        return 15;
    default:
        return std::max(s, 1);
    }
}

// The chord of a segment's end (atEnd) or start piece: the tangent line a
// miter extends.
void tangentLine(const SCURVE& c, bool atEnd, SPOINTF* from, SPOINTF* to)
{
    SCURVE piece = c;
    if (!c.isLine) {
        SCURVE first, second;
        c.splitAt(atEnd ? kEndTangentAt : kStartTangentAt, &first, &second);
        piece = atEnd ? second : first;
    }
    *from = SPOINTF { float(piece.anchor1.x), float(piece.anchor1.y) };
    *to = SPOINTF { float(piece.anchor2.x), float(piece.anchor2.y) };
}

} // namespace

LineStroker::LineStroker(
    CorePlayer* owner, DisplayList* list, REdge** chain, uint16_t flags, int16_t limit, int32_t scale)
{
    init(owner, list, chain);
    styleFlags = flags;
    miterLimit = limit;
    rasterScale = std::max(scale, 1);
}

void LineStroker::beginLine(int32_t lineWidth, RColor* fill)
{
    // 1. At least one pixel's worth of raster units.
    haveSegment = false;
    width = std::max(lineWidth, rasterScale);
    thick = width > 3;
    fill0 = fill;
    fill1 = nullptr;
    fillMode = kNonZero;
    // Passed through: only the fill and the width are kept.
    m_passThrough = passesThrough(fill);
    if (m_passThrough) {
        m_forward = false;
        layer = 0;
        return;
    }
    lastPosition = SPOINT { kNoPosition, kNoPosition };
    m_forward = isExtractingGraphics(displayList, player);
    layer = m_forward ? uint16_t(std::min(width, 0xFFFF)) : 0;
    if (m_forward)
        return;
    // 2. Hinted widths are whole pixels.
    if (hinted()) {
        const int32_t whole = width & -rasterScale;
        if (whole != 0)
            width = whole;
    }
}

int32_t LineStroker::snapHinted(int32_t v) const
{
    const int32_t s = rasterScale;
    const int32_t h = s / 2;
    // An odd number of pixels centres the line on a pixel, an even number
    // puts its sides on pixel edges.
    if ((width / hintDivisor(s)) & 1)
        return int32_t((uint32_t(v) & uint32_t(-s)) | uint32_t(h));
    return int32_t(uint32_t(int64_t(v) + h) & uint32_t(-s));
}

SCURVE LineStroker::snappedSegment(const SCURVE& given)
{
    SCURVE c = given;
    const int32_t s = rasterScale;
    if (hinted()) {
        m_snapped = true;
        for (SPOINT* p : { &c.anchor1, &c.control, &c.anchor2 }) {
            p->x = snapHinted(p->x);
            p->y = snapHinted(p->y);
        }
        if (c.isLine)
            c.setLine(c.anchor1, c.anchor2);
        return c;
    }
    // Long axis-parallel lines of a few widths at scales 2 and 4 land on
    // pixel centres or edges so that they do not smear over two pixels.
    if (!c.isLine || (s != 2 && s != 4))
        return c;
    const int64_t minLength = 3 * int64_t(s);
    bool centre = width == s || width == 3 * s;
    bool edge = width == 2 * s;
    if (!centre && !edge)
        return c;
    m_snapped = true;
    const int32_t h = s / 2;
    auto snap = [&](int32_t v) {
        return centre ? int32_t((uint32_t(v) & uint32_t(-s)) | uint32_t(h))
                      : int32_t(uint32_t(int64_t(v) + h) & uint32_t(-s));
    };
    if (c.anchor1.x == c.anchor2.x && std::llabs(int64_t(c.anchor2.y) - c.anchor1.y) > minLength) {
        c.anchor1.x = c.anchor2.x = snap(c.anchor1.x);
        c.setLine(c.anchor1, c.anchor2);
    } else if (c.anchor1.y == c.anchor2.y && std::llabs(int64_t(c.anchor2.x) - c.anchor1.x) > minLength) {
        c.anchor1.y = c.anchor2.y = snap(c.anchor1.y);
        c.setLine(c.anchor1, c.anchor2);
    }
    return c;
}

bool LineStroker::passesThrough(const RColor* fill) const
{
    if (!displayList)
        return false;
    const bool* flags = displayList->strokePassThrough;
    return flags[0] || (flags[1] && styleFlags == 0 && fill && fill->kind == RColor::kSolid);
}

void LineStroker::addSegment(const SCURVE& c)
{
    if (m_forward || m_passThrough) {
        emit(c);
        return;
    }
    // 1. A segment without extent draws nothing itself; its point is kept
    // so that a path of only such segments ends in a dot.
    if (same(c.anchor1, c.control) && same(c.control, c.anchor2)) {
        lastPosition = c.anchor2;
        return;
    }
    // 2. Thin strokes.
    if (!thick && (!hinted() || rasterScale == 1)) {
        if (c.isLine)
            strokeThinLine(c);
        else
            strokeThinCurve(c);
        lastPosition = c.anchor2;
        return;
    }
    // 3. Wide (or hinted) strokes, snapped where the scale asks for it.
    strokeThickSegment(rasterScale == 1 ? c : snappedSegment(c));
    lastPosition = c.anchor2;
}

void LineStroker::emit(const SCURVE& c)
{
    addCurve(ShapeCurve { c.anchor1, c.control, c.anchor2, c.isLine != 0 });
}

void LineStroker::emitLine(SPOINT from, SPOINT to)
{
    if (!same(from, to))
        addCurve(ShapeCurve::line(from, to));
}

// --- Thin strokes ----------------------------------------------------------

// The offsets of both sides in the minor axis of the run from..to.
void LineStroker::thinOffsets(SPOINT from, SPOINT to, SPOINT* left, SPOINT* right) const
{
    const bool horizontal = std::llabs(int64_t(from.x) - to.x) >= std::llabs(int64_t(to.y) - from.y);
    const int32_t g = horizontal ? sign(int64_t(from.x) - to.x) : sign(int64_t(to.y) - from.y);
    int32_t l = 0;
    int32_t r = 0;
    if (width >= 3) {
        l = g;
        r = -2 * g;
    } else if (width == 2) {
        l = g;
        r = -g;
    } else {
        // One unit: the line and the unit on its positive side.
        l = g > 0 ? 1 : 0;
        r = g > 0 ? 0 : 1;
    }
    *left = horizontal ? SPOINT { 0, l } : SPOINT { l, 0 };
    *right = horizontal ? SPOINT { 0, r } : SPOINT { r, 0 };
}

void LineStroker::connectThin(SPOINT leftStart, SPOINT start, SPOINT rightStart)
{
    if (haveSegment) {
        emitLine(leftStart, lastLeft);
        emitLine(lastRight, rightStart);
        return;
    }
    firstLeft = leftStart;
    firstPoint = start;
    firstRight = rightStart;
    haveSegment = true;
}

void LineStroker::strokeThinLine(const SCURVE& c)
{
    strokeThinPiece(c);
}

void LineStroker::strokeThinPiece(const SCURVE& c)
{
    SPOINT l, r;
    thinOffsets(c.anchor1, c.anchor2, &l, &r);
    SCURVE left { plus(c.anchor1, l), plus(c.control, l), plus(c.anchor2, l), c.isLine };
    SCURVE right { plus(c.anchor1, r), plus(c.control, r), plus(c.anchor2, r), c.isLine };
    SCURVE reversed;
    left.reversedInto(&reversed);
    emit(reversed);
    emit(right);
    connectThin(left.anchor1, c.anchor1, right.anchor1);
    lastLeft = left.anchor2;
    lastPoint = c.anchor2;
    lastRight = right.anchor2;
}

void LineStroker::strokeThinCurve(const SCURVE& c)
{
    if (c.deviation() > 2 && recursion < kMaxSplitDepth) {
        SCURVE first, second;
        c.splitHalf(&first, &second);
        auto horizontal = [](const SCURVE& h) {
            return std::llabs(int64_t(h.anchor1.x) - h.anchor2.x)
                >= std::llabs(int64_t(h.anchor2.y) - h.anchor1.y);
        };
        auto monotone
            = [](int32_t a, int32_t m, int32_t b) { return std::min(a, b) <= m && m <= std::max(a, b); };
        const bool turns = horizontal(first) != horizontal(second);
        const bool bends = !monotone(c.anchor1.x, c.control.x, c.anchor2.x)
            || !monotone(c.anchor1.y, c.control.y, c.anchor2.y);
        if (turns || bends) {
            ++recursion;
            strokeThinCurve(first);
            strokeThinCurve(second);
            --recursion;
            return;
        }
    }
    strokeThinPiece(c);
}

// --- Wide strokes ----------------------------------------------------------

// Whether the offset curves of c, half the stroke width out, would stray
// from the exact offset by more than a quarter pixel. An offset quadratic
// strays by about 3 percent of the width times (1 - cos) of the curve's
// bend, so wide strokes of gentle curves need halving that the flatness
// test alone does not ask for (a 90-degree bend is 3 pixels off at a width
// of 100 pixels).
bool LineStroker::offsetsStray(const SCURVE& c) const
{
    if (c.isLine)
        return false;
    const double ax = double(c.control.x) - c.anchor1.x, ay = double(c.control.y) - c.anchor1.y;
    const double bx = double(c.anchor2.x) - c.control.x, by = double(c.anchor2.y) - c.control.y;
    const double lengths = std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
    if (lengths == 0)
        return false;
    const double bend = 1 - (ax * bx + ay * by) / lengths;
    return 0.03 * width * bend > 0.25 * rasterScale;
}

void LineStroker::strokeThickSegment(const SCURVE& c)
{
    // 1. Curves too bent for one offset curve are halved.
    if ((c.needsSplit() || offsetsStray(c)) && recursion <= kMaxThickSplit) {
        SCURVE first, second;
        c.splitHalf(&first, &second);
        ++recursion;
        strokeThickSegment(first);
        strokeThickSegment(second);
        --recursion;
        return;
    }
    // 2. Normals at both ends, half the width long.
    const SPOINT start = c.anchor1;
    const SPOINT end = c.anchor2;
    const SPOINT chordNormal { clamp32(int64_t(end.y) - start.y), clamp32(int64_t(start.x) - end.x) };
    SPOINT n = same(c.control, start)
        ? chordNormal
        : SPOINT { clamp32(int64_t(c.control.y) - start.y), clamp32(int64_t(start.x) - c.control.x) };
    SPOINT m = n;
    if (!c.isLine)
        m = same(c.control, end)
            ? chordNormal
            : SPOINT { clamp32(int64_t(end.y) - c.control.y), clamp32(int64_t(c.control.x) - end.x) };
    setVectorLength(&n, width / 2);
    setVectorLength(&m, width / 2);
    // 3. The four corners.
    const SPOINT l0 = plus(start, n), r0 = minus(start, n), l1 = plus(end, m), r1 = minus(end, m);
    // 4. Both sides: the left one against the path direction.
    const SCURVE left = c.isLine ? lineCurve(l0, l1) : c.moveAnchors(l0, l1);
    const SCURVE right = c.isLine ? lineCurve(r0, r1) : c.moveAnchors(r0, r1);
    SCURVE reversed;
    left.reversedInto(&reversed);
    emit(reversed);
    emit(right);
    // 5. The join to the segment before, or 6. the stroke's first point.
    if (haveSegment) {
        join(start, l0, r0, left, right);
    } else {
        firstLeft = l0;
        firstPoint = start;
        firstRight = r0;
        firstLeftSegment = left;
        firstRightSegment = right;
        haveSegment = true;
    }
    lastLeft = l1;
    lastPoint = end;
    lastRight = r1;
    lastLeftSegment = left;
    lastRightSegment = right;
}

// Joins the sides of the last segment to those starting at left and right
// around start.
void LineStroker::join(
    SPOINT start, SPOINT left, SPOINT right, const SCURVE& leftSegment, const SCURVE& rightSegment)
{
    const uint16_t style = styleFlags & kJoinMask;
    const bool continuous = same(start, lastPoint);
    if (style == kJoinMask)
        return;
    if (style == kJoinBevel && continuous) {
        emitLine(left, lastLeft);
        emitLine(lastRight, right);
        return;
    }
    if (style == kJoinMiter && continuous) {
        m_placedByPosition = true;
        miterJoin(lastLeftSegment, leftSegment, lastPoint, Side::kLeft);
        miterJoin(lastRightSegment, rightSegment, lastPoint, Side::kRight);
        return;
    }
    roundJoin(left, lastLeft, lastPoint);
    roundJoin(lastRight, right, lastPoint);
}

void LineStroker::roundJoin(SPOINT p, SPOINT q, SPOINT centre)
{
    // 1. Ends this close need no arc.
    if (approxPointDistance(p, q) <= 4) {
        emitLine(p, q);
        return;
    }
    // 2. The arc runs from p's angle down to q's.
    const int64_t a = pointAngle(p, centre);
    const int64_t b = pointAngle(q, centre);
    const int64_t top = std::max(a, b) + (kFullTurn - 1);
    const int64_t c = top - (top - a) % kFullTurn;
    const int64_t sweep = c - b;
    // 3. More than one degree and at most half a turn: quadratic pieces of
    // at most 45 degrees.
    if (sweep < kDegree + 1 || sweep > kHalfTurn) {
        emitLine(p, q);
        return;
    }
    const int64_t k = std::max<int64_t>(1, (sweep + 44 * kDegree) / (45 * kDegree));
    const int64_t step = -sweep / k;
    const int64_t half = step >> 1;
    const int32_t radius = width > 1 ? roundedFixedQuotient(width / 2, fixedCosDeg(int32_t(half))) : 0;
    SPOINT from = p;
    SPOINT control;
    pointOnCircle(&control, radius, int32_t(c + half), centre);
    for (int64_t i = 0; i < k; ++i) {
        SPOINT to = q;
        SPOINT next;
        if (i + 1 < k) {
            pointOnCircle(&next, radius, int32_t(c + half + (i + 1) * step), centre);
            to = middle(control, next);
        }
        SCURVE piece;
        piece.set(from, control, to);
        emit(piece);
        from = to;
        control = next;
    }
}

void LineStroker::squareCap(SPOINT p, SPOINT q)
{
    const int32_t e = int32_t((int64_t(q.y) - p.y) / 2);
    const int32_t f = int32_t((int64_t(q.x) - p.x) / 2);
    const SPOINT p2 { clamp32(int64_t(p.x) - e), clamp32(int64_t(p.y) + f) };
    const SPOINT q2 { clamp32(int64_t(q.x) - e), clamp32(int64_t(q.y) + f) };
    emitLine(p, p2);
    emitLine(p2, q2);
    emitLine(q2, q);
}

void LineStroker::miterJoin(const SCURVE& previous, const SCURVE& current, SPOINT centre, Side side)
{
    // The left side travels against the path: its polyline is emitted from
    // the current start back to the previous end.
    auto polyline = [&](std::initializer_list<SPOINT> points) {
        const SPOINT* begin = points.begin();
        const size_t n = points.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            if (side == Side::kRight)
                emitLine(begin[i], begin[i + 1]);
            else
                emitLine(begin[n - 1 - i], begin[n - 2 - i]);
        }
    };
    const SPOINT prevEnd = previous.anchor2;
    const SPOINT curStart = current.anchor1;
    // 1. The tangent lines at the joint.
    SPOINTF p1, p2, q1, q2;
    tangentLine(previous, true, &p1, &p2);
    tangentLine(current, false, &q1, &q2);
    const float d1x = p2.x - p1.x, d1y = p2.y - p1.y;
    const float d2x = q2.x - q1.x, d2y = q2.y - q1.y;
    // 2. Their intersection, ahead of the previous end and behind the
    // current start; otherwise the sides meet at an inner corner.
    const float cross = d1x * d2y - d1y * d2x;
    if (cross == 0 || !std::isfinite(cross)) {
        polyline({ prevEnd, curStart });
        return;
    }
    const float ex = q1.x - p1.x, ey = q1.y - p1.y;
    const float s = (ex * d2y - ey * d2x) / cross;
    const float u = (ex * d1y - ey * d1x) / cross;
    if (!(s > 1) || !(u < 0)) {
        polyline({ prevEnd, curStart });
        return;
    }
    // 3. The miter's point and its length against the limit.
    const SPOINT tip { nearest(p1.x + s * d1x), nearest(p1.y + s * d1y) };
    const int64_t t = pointDistance(tip, centre);
    const int64_t limit = int64_t(miterLimit) * width / 256;
    if (2 * t <= limit) {
        // 4. Within the limit: the full point.
        polyline({ prevEnd, tip, curStart });
        return;
    }
    // 5. Cut at limit / 2 from the joint, across the joint-to-tip direction.
    const float fraction = 1.0f - float(limit) / float(2 * t);
    const float px = float(tip.x) + float(int64_t(centre.x) - tip.x) * fraction;
    const float py = float(tip.y) + float(int64_t(centre.y) - tip.y) * fraction;
    const float dx = float(int64_t(tip.x) - centre.x), dy = float(int64_t(tip.y) - centre.y);
    auto meet = [&](SPOINTF a, float vx, float vy) {
        const float along = vx * dx + vy * dy;
        if (along == 0)
            return tip;
        const float k = ((px - a.x) * dx + (py - a.y) * dy) / along;
        return SPOINT { nearest(a.x + k * vx), nearest(a.y + k * vy) };
    };
    polyline({ prevEnd, meet(p1, d1x, d1y), meet(q1, d2x, d2y), curStart });
}

// --- Ends --------------------------------------------------------------------

// kind: 0 round, 1 none (a straight line), 2 square, 3 nothing; from p to
// q around centre.
void LineStroker::cap(uint16_t kind, SPOINT p, SPOINT q, SPOINT centre)
{
    switch (kind) {
    case 0:
        roundJoin(p, q, centre);
        break;
    case 1:
        emitLine(p, q);
        break;
    case 2:
        squareCap(p, q);
        break;
    default:
        break;
    }
}

void LineStroker::drawDot()
{
    const SPOINT at = lastPosition;
    SPOINT top { at.x, clamp32(int64_t(at.y) - width / 2) };
    SPOINT bottom { at.x, clamp32(int64_t(at.y) + width - width / 2) };
    if (hinted() && rasterScale > 1) {
        m_snapped = true;
        top = SPOINT { snapHinted(top.x), snapHinted(top.y) };
        bottom = SPOINT { snapHinted(bottom.x), snapHinted(bottom.y) };
    }
    const uint16_t startCap = (styleFlags & kStartCapMask) >> 6;
    const uint16_t endCap = (styleFlags & kEndCapMask) >> 8;
    if (thick || hinted()) {
        // The start cap draws the left half, the end cap the right half. A
        // half with no cap is closed by the straight line between the two
        // points so that the other half's outline stays closed; with both
        // halves capless there is nothing to draw.
        const bool startDrawn = startCap == 0 || startCap == 2;
        const bool endDrawn = endCap == 0 || endCap == 2;
        if (!startDrawn && !endDrawn)
            return;
        if (startDrawn)
            cap(startCap, top, bottom, at);
        else
            emitLine(top, bottom);
        if (endDrawn)
            cap(endCap, bottom, top, at);
        else
            emitLine(bottom, top);
        return;
    }
    if (endCap == 1)
        return;
    const int32_t half = width / 2;
    const SPOINT a { clamp32(int64_t(at.x) - half), top.y };
    const SPOINT b { clamp32(int64_t(at.x) + width - half), top.y };
    const SPOINT c { b.x, bottom.y };
    const SPOINT d { a.x, bottom.y };
    emitLine(a, d);
    emitLine(d, c);
    emitLine(c, b);
    emitLine(b, a);
}

void LineStroker::endPath()
{
    const uint16_t startCap = (styleFlags & kStartCapMask) >> 6;
    const uint16_t endCapKind = (styleFlags & kEndCapMask) >> 8;
    if (m_forward || m_passThrough)
        return;
    // 1. Nothing but points: a dot, or nothing without a position.
    if (!haveSegment) {
        if (lastPosition.x != kNoPosition || lastPosition.y != kNoPosition)
            drawDot();
        return;
    }
    // 2. A closed stroke joins its end to its start.
    if (!(styleFlags & kNoClose) && same(lastPoint, firstPoint)) {
        if (outlined())
            join(firstPoint, firstLeft, firstRight, firstLeftSegment, firstRightSegment);
        else {
            emitLine(firstLeft, lastLeft);
            emitLine(lastRight, firstRight);
        }
        return;
    }
    // 3. An open stroke gets its caps; thin ones are cut square.
    if (outlined()) {
        cap(endCapKind, lastRight, lastLeft, lastPoint);
        cap(startCap, firstLeft, firstRight, firstPoint);
        return;
    }
    emitLine(lastRight, lastLeft);
    emitLine(firstLeft, firstRight);
}
