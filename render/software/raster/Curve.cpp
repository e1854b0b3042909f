// render/software/raster/Curve.cpp
#include "render/software/raster/Curve.h"

#include "player/core/base/FixedPointTrig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int32_t clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// (a + b) >> 1 without overflow; the result always fits.
int32_t mid(int32_t a, int32_t b)
{
    return int32_t((int64_t(a) + int64_t(b)) >> 1);
}

SPOINT midPoint(SPOINT a, SPOINT b)
{
    return SPOINT { mid(a.x, b.x), mid(a.y, b.y) };
}

SPOINT difference(SPOINT p, SPOINT q)
{
    return SPOINT { clamp32(int64_t(p.x) - q.x), clamp32(int64_t(p.y) - q.y) };
}

// a + round(t * (b - a)) with t in 16.16.
int32_t lerp(int32_t a, int32_t b, int32_t t)
{
    return clamp32(int64_t(a) + ((int64_t(t) * (int64_t(b) - a) + 0x8000) >> 16));
}

SPOINT lerpPoint(SPOINT a, SPOINT b, int32_t t)
{
    return SPOINT { lerp(a.x, b.x, t), lerp(a.y, b.y, t) };
}

// Rounded 16.16 quotient of a signed numerator by a positive denominator.
int32_t signedQuotient(int64_t n, int64_t d)
{
    return n < 0 ? -roundedFixedQuotient(-n, d) : roundedFixedQuotient(n, d);
}

// The axis range [lo, hi] of anchors a0, a2 widened by the curve's
// extremum when it lies on the segment.
void tightAxis(int32_t a0, int32_t c, int32_t a2, int32_t* lo, int32_t* hi)
{
    *lo = std::min(a0, a2);
    *hi = std::max(a0, a2);
    const int64_t d = int64_t(a0) - c;
    const int64_t k = int64_t(a0) - 2 * int64_t(c) + a2;
    const bool onSegment = ((d >= 0 && k > 0) || (d <= 0 && k < 0)) && std::abs(k) >= std::abs(d);
    if (!onSegment)
        return;
    const int64_t t = d == 0 ? 0 : signedQuotient(std::abs(d), std::abs(k));
    const int64_t t2 = int64_t((uint64_t(t * t) * 65536 + 0x80000000ull) >> 32);
    const int64_t kt2 = (k * t2 + 0x8000) >> 16;
    const int64_t td2 = ((t * d + 0x8000) >> 15) & ~int64_t(1);
    const int64_t extreme = int64_t(a0) + kt2 - td2;
    *lo = clamp32(std::min<int64_t>(*lo, extreme));
    *hi = clamp32(std::max<int64_t>(*hi, extreme));
}

} // namespace

void SCURVE::set(SPOINT a, SPOINT c, SPOINT b)
{
    anchor1 = a;
    control = c;
    anchor2 = b;
    isLine = 0;
}

void SCURVE::setFromFloatPoints(SPOINTF a, SPOINTF c, SPOINTF b)
{
    set(SPOINT { int32_t(lrintf(a.x)), int32_t(lrintf(a.y)) },
        SPOINT { int32_t(lrintf(c.x)), int32_t(lrintf(c.y)) },
        SPOINT { int32_t(lrintf(b.x)), int32_t(lrintf(b.y)) });
}

void SCURVE::setLine(SPOINT a, SPOINT b)
{
    anchor1 = a;
    anchor2 = b;
    control = midPoint(a, b);
    isLine = 1;
}

void SCURVE::setLineFromFloatPoints(SPOINTF a, SPOINTF c)
{
    anchor1 = SPOINT { int32_t(lrintf(a.x)), int32_t(lrintf(a.y)) };
    anchor2 = SPOINT { int32_t(lrintf(c.x)), int32_t(lrintf(c.y)) };
    control = SPOINT { int32_t(lrintf((a.x + c.x) * 0.5f)), int32_t(lrintf((a.y + c.y) * 0.5f)) };
    isLine = 1;
}

SRECT SCURVE::getBounds() const
{
    SRECT r;
    r.xmin = std::min(anchor1.x, anchor2.x);
    r.xmax = std::max(anchor1.x, anchor2.x);
    r.ymin = std::min(anchor1.y, anchor2.y);
    r.ymax = std::max(anchor1.y, anchor2.y);
    if (!isLine) {
        r.xmin = std::min(r.xmin, control.x);
        r.xmax = std::max(r.xmax, control.x);
        r.ymin = std::min(r.ymin, control.y);
        r.ymax = std::max(r.ymax, control.y);
    }
    return r;
}

SRECT SCURVE::getTightBounds() const
{
    if (isLine)
        return getBounds();
    SRECT r;
    tightAxis(anchor1.x, control.x, anchor2.x, &r.xmin, &r.xmax);
    tightAxis(anchor1.y, control.y, anchor2.y, &r.ymin, &r.ymax);
    return r;
}

int32_t SCURVE::deviation() const
{
    if (isLine)
        return 0;
    return approxVectorLength(difference(midPoint(anchor1, anchor2), control));
}

bool SCURVE::needsSplit() const
{
    if (isLine)
        return false;
    const int64_t dev = approxPointDistance(control, midPoint(anchor1, anchor2));
    if (dev < 7)
        return false;
    return 2 * dev > approxPointDistance(anchor1, anchor2);
}

void SCURVE::splitHalf(SCURVE* first, SCURVE* second) const
{
    const SPOINT m01 = midPoint(anchor1, control);
    const SPOINT m12 = midPoint(control, anchor2);
    const SPOINT m = midPoint(m01, m12);
    const SCURVE whole = *this; // first or second may be this record
    *first = SCURVE { whole.anchor1, m01, m, whole.isLine };
    *second = SCURVE { m, m12, whole.anchor2, whole.isLine };
}

void SCURVE::splitAt(int32_t t, SCURVE* first, SCURVE* second) const
{
    const SPOINT p01 = lerpPoint(anchor1, control, t);
    const SPOINT p12 = lerpPoint(control, anchor2, t);
    const SPOINT m = lerpPoint(p01, p12, t);
    const SCURVE whole = *this;
    *first = SCURVE { whole.anchor1, p01, m, whole.isLine };
    *second = SCURVE { m, p12, whole.anchor2, whole.isLine };
}

void SCURVE::reversedInto(SCURVE* out) const
{
    *out = SCURVE { anchor2, control, anchor1, isLine };
}

void SCURVE::reverse()
{
    std::swap(anchor1, anchor2);
}

uint16_t SCURVE::rayCrossings(SPOINT p, int depth) const
{
    const SRECT b = getBounds();
    if (b.xmax < p.x || p.y < b.ymin || p.y >= b.ymax)
        return 0;
    if (p.x >= b.xmin && depth <= 11
        && vectorLength(clamp32(int64_t(b.xmax) - b.xmin), clamp32(int64_t(b.ymax) - b.ymin)) > 4) {
        SCURVE first, second;
        splitHalf(&first, &second);
        return uint16_t(first.rayCrossings(p, depth + 1) + second.rayCrossings(p, depth + 1));
    }
    if (anchor1.y == anchor2.y)
        return 0;
    return std::min(anchor1.y, anchor2.y) <= p.y && p.y < std::max(anchor1.y, anchor2.y) ? 1 : 0;
}

SCURVE SCURVE::moveAnchors(SPOINT newStart, SPOINT newEnd) const
{
    const int32_t old = pointDistance(anchor1, anchor2);
    int32_t r = 0x10000;
    if (old > 0) {
        const int32_t now = pointDistance(newStart, newEnd);
        r = now == 0 ? 0 : roundedFixedQuotient(now, old);
    }
    const SPOINT arm1 = difference(control, anchor1);
    const SPOINT arm2 = difference(control, anchor2);
    const bool fromStart = approxVectorLength(arm2) < approxVectorLength(arm1);
    const SPOINT base = fromStart ? newStart : newEnd;
    const SPOINT arm = fromStart ? arm1 : arm2;
    const SPOINT c { clamp32(int64_t(base.x) + ((int64_t(r) * arm.x + 0x8000) >> 16)),
        clamp32(int64_t(base.y) + ((int64_t(r) * arm.y + 0x8000) >> 16)) };
    return SCURVE { newStart, c, newEnd, 0 };
}

int32_t approxVectorLength(SPOINT v)
{
    const int64_t x = std::abs(int64_t(v.x));
    const int64_t y = std::abs(int64_t(v.y));
    return clamp32(x + y - (std::min(x, y) >> 1));
}

int32_t approxPointDistance(SPOINT p, SPOINT q)
{
    return approxVectorLength(difference(p, q));
}

int32_t pointDistance(SPOINT p, SPOINT q)
{
    const SPOINT d = difference(p, q);
    return vectorLength(d.x, d.y);
}

int32_t pointAngle(SPOINT p, SPOINT q)
{
    const SPOINT d = difference(p, q);
    return fixedAtan2Deg(d.y, d.x);
}

void pointOnCircle(SPOINT* out, int32_t radius, int32_t angle, SPOINT centre)
{
    out->x = clamp32(int64_t(centre.x) + ((int64_t(fixedCosDeg(angle)) * radius + 0x8000) >> 16));
    out->y = clamp32(int64_t(centre.y) + ((int64_t(fixedSinDeg(angle)) * radius + 0x8000) >> 16));
}

void setVectorLength(SPOINT* v, int32_t length)
{
    const float x = float(v->x);
    const float y = float(v->y);
    const float d = sqrtf(x * x + y * y);
    if (std::isinf(d) || std::isnan(d)) {
        const int32_t e = vectorLength(v->x, v->y);
        if (e <= 0)
            return;
        const int64_t f = length == 0 ? 0 : signedQuotient(length, e);
        v->x = clamp32((f * v->x + 0x8000) >> 16);
        v->y = clamp32((f * v->y + 0x8000) >> 16);
        return;
    }
    if (d > 0) {
        v->x = clamp32(lrintf(float(length) / d * x));
        v->y = clamp32(lrintf(float(length) / d * y));
    }
}

int32_t fixedSinDeg(int32_t angle)
{
    return sinFixed(angle, 16, 16);
}

int32_t fixedCosDeg(int32_t angle)
{
    return cosFixed(angle, 16, 16);
}

int32_t fixedAtan2Deg(int32_t y, int32_t x)
{
    return atan2Fixed(y, x, 16, 16);
}
