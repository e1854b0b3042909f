// render/gpu/shapes/GPUEdge.cpp
#include "render/gpu/shapes/GPUEdge.h"

#include <algorithm>
#include <utility>

namespace {

// The subdivision search halves the parameter range each round; a curve
// monotone in x meets every integer x well within this many rounds. Other
// curves (control outside the end points' x range) may circle forever, so
// the search stops here and answers with its last midpoint.
constexpr int kMaxSearchRounds = 64;

// A 16.16 lerp's difference term: 64-bit, or the 32-bit wrapping
// subtraction of the narrow split.
int64_t splitDifference(int32_t a, int32_t b, bool wide)
{
    if (wide)
        return int64_t(b) - int64_t(a);
    return int64_t(int32_t(uint32_t(b) - uint32_t(a)));
}

struct AxisSplit {
    int32_t split;
    int32_t firstControl;
    int32_t secondControl;
};

AxisSplit splitAxis(int32_t a, int32_t c, int32_t b, int64_t t, bool wide)
{
    const int64_t p = add64(mul64(a, 65536), mul64(splitDifference(a, c, wide), t));
    const int64_t q = add64(mul64(c, 65536), mul64(splitDifference(c, b, wide), t));
    const int64_t split = add64(mul64(p, 65536), mul64(sub64(q, p), t)) >> 32;
    return AxisSplit { int32_t(split), int32_t(p >> 16), int32_t(q >> 16) };
}

void setStraightBit(GPUEdge& edge)
{
    edge.flags = uint16_t((edge.flags & ~GPUEdge::kStraight) | (edge.isStraight() ? GPUEdge::kStraight : 0));
}

// The last sub-curve of a search: its midpoint lies at the x asked for
// (or the search ran out of rounds).
struct SearchResult {
    int64_t y;
    int64_t chordX;
    int64_t chordY;
};

SearchResult searchCurve(const GPUEdge& e, int64_t x)
{
    int64_t a0x = e.x0, a0y = e.y0, cx = e.cx, cy = e.cy, a1x = e.x1, a1y = e.y1;
    for (int round = 0;; ++round) {
        const int64_t s0x = a0x + cx, s0y = a0y + cy;
        const int64_t s1x = a1x + cx, s1y = a1y + cy;
        const int64_t mx = (s0x + s1x) / 4;
        const int64_t my = (s0y + s1y) / 4;
        if (mx == x || round == kMaxSearchRounds)
            return SearchResult { my, a1x - a0x, a1y - a0y };
        if (mx > x) {
            a1x = mx, a1y = my;
            cx = s0x / 2, cy = s0y / 2;
        } else {
            a0x = mx, a0y = my;
            cx = s1x / 2, cy = s1y / 2;
        }
    }
}

// The same search with y carried in single precision.
float searchCurveFloat(const GPUEdge& e, int64_t x)
{
    int64_t a0x = e.x0, cx = e.cx, a1x = e.x1;
    float a0y = float(e.y0), cy = float(e.cy), a1y = float(e.y1);
    for (int round = 0;; ++round) {
        const int64_t s0x = a0x + cx, s1x = a1x + cx;
        const float s0y = a0y + cy, s1y = a1y + cy;
        const int64_t mx = (s0x + s1x) / 4;
        const float my = (s0y + s1y) * 0.25f;
        if (mx == x || round == kMaxSearchRounds)
            return my;
        if (mx > x) {
            a1x = mx, a1y = my;
            cx = s0x / 2, cy = s0y * 0.5f;
        } else {
            a0x = mx, a0y = my;
            cx = s1x / 2, cy = s1y * 0.5f;
        }
    }
}

int32_t diff32(int32_t a, int32_t b)
{
    return int32_t(uint32_t(b) - uint32_t(a));
}

} // namespace

void GPUEdge::orient()
{
    if (x1 < x0 || (x1 == x0 && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        flags ^= kReversed | kNegative;
    }
}

bool pointOnSegment(const GPUEdge& e, int32_t px, int32_t py)
{
    const int64_t lhs = mul64(int64_t(e.y1) - e.y0, int64_t(px) - e.x0);
    const int64_t rhs = mul64(int64_t(e.x1) - e.x0, int64_t(py) - e.y0);
    if (lhs != rhs)
        return false;
    if ((px == e.x0 && py == e.y0) || (px == e.x1 && py == e.y1))
        return false;
    return px >= std::min(e.x0, e.x1) && px <= std::max(e.x0, e.x1) && py >= std::min(e.y0, e.y1)
        && py <= std::max(e.y0, e.y1);
}

bool GPUEdge::isStraight() const
{
    const int64_t midX = (int64_t(x0) + x1) / 2;
    const int64_t midY = (int64_t(y0) + y1) / 2;
    if (cx == midX && cy == midY)
        return true;
    if ((cx == x0 && cy == y0) || (cx == x1 && cy == y1))
        return true;
    return pointOnSegment(*this, cx, cy);
}

void GPUEdge::splitAt(int64_t t, GPUEdge& second, bool wide)
{
    // The y differences always fit: only the x ones follow the narrow mode.
    const AxisSplit sx = splitAxis(x0, cx, x1, t, wide);
    const AxisSplit sy = splitAxis(y0, cy, y1, t, true);
    second = *this;
    second.x0 = sx.split, second.y0 = sy.split;
    second.cx = sx.secondControl, second.cy = sy.secondControl;
    x1 = sx.split, y1 = sy.split;
    cx = sx.firstControl, cy = sy.firstControl;

    // The part holding the path-order start keeps its cap mark, the other
    // the end's.
    const bool startInFirst = !(flags & kReversed);
    GPUEdge& startPart = startInFirst ? *this : second;
    GPUEdge& endPart = startInFirst ? second : *this;
    startPart.flags &= uint16_t(~kOpenEnd);
    endPart.flags &= uint16_t(~kOpenStart);
    setStraightBit(*this);
    setStraightBit(second);
}

bool GPUEdge::splitAtXExtremum(GPUEdge& second, bool wide)
{
    const int64_t d = 2 * int64_t(cx) - x1 - x0;
    if (d == 0) {
        flags |= kStraight;
        cx = x0;
        return false;
    }
    const int64_t t = (int64_t(cx) - x0) * 65536 / d;
    if (t < 1 || t > 65535) {
        flags |= kStraight;
        cx = t == 0 ? x0 : x1;
        return false;
    }
    splitAt(t, second, wide);
    // The control x is the split x exactly, so both parts are monotone in x.
    cx = x1;
    second.cx = second.x0;
    if (y1 == cy)
        flags |= kStraight;
    if (second.y0 == second.cy)
        second.flags |= kStraight;
    return true;
}

bool GPUEdge::splitAtYExtremum(GPUEdge& second, bool wide)
{
    const int64_t d = 2 * int64_t(cy) - y1 - y0;
    if (d == 0) {
        cy = y0;
        return false;
    }
    const int64_t t = (int64_t(cy) - y0) * 65536 / d;
    if (t < 1 || t > 65535) {
        cy = t == 0 ? y0 : y1;
        return false;
    }
    splitAt(t, second, wide);
    return true;
}

int32_t GPUEdge::yAt(int32_t x) const
{
    if (x <= x0)
        return y0;
    if (x >= x1)
        return y1;
    if (straight()) {
        // The product is 64-bit for every edge of a real shape (twips); only
        // ends more than 2^31 apart on both axes need the wider one, which
        // keeps the answer between the ends instead of wrapping.
        const __int128 rise = __int128(int64_t(y1) - y0) * (int64_t(x) - x0);
        return int32_t(y0 + int64_t(rise / (int64_t(x1) - x0)));
    }
    return int32_t(searchCurve(*this, x).y);
}

float GPUEdge::yAtFloat(int32_t x) const
{
    if (x <= x0)
        return float(y0);
    if (x >= x1)
        return float(y1);
    if (straight())
        return float(y0) + float(int64_t(x) - x0) * float(int64_t(y1) - y0) / float(int64_t(x1) - x0);
    return searchCurveFloat(*this, x);
}

void GPUEdge::yAndTangentAt(int32_t x, int32_t& y, int32_t& dx, int32_t& dy) const
{
    if (x <= x0) {
        y = y0;
        dx = straight() ? diff32(x0, x1) : diff32(x0, cx);
        dy = straight() ? diff32(y0, y1) : diff32(y0, cy);
        return;
    }
    if (x >= x1) {
        y = y1;
        dx = straight() ? diff32(x0, x1) : diff32(cx, x1);
        dy = straight() ? diff32(y0, y1) : diff32(cy, y1);
        return;
    }
    if (straight()) {
        y = yAt(x);
        dx = diff32(x0, x1);
        dy = diff32(y0, y1);
        return;
    }
    const SearchResult found = searchCurve(*this, x);
    y = int32_t(found.y);
    dx = int32_t(found.chordX);
    dy = int32_t(found.chordY);
}

ShapePoint GPUEdge::pointAt(float t) const
{
    const float u = 1.0f - t;
    const float a = u * u, b = 2.0f * t * u, c = t * t;
    return ShapePoint { a * float(x0) + b * float(cx) + c * float(x1),
        a * float(y0) + b * float(cy) + c * float(y1) };
}

void GPUEdge::startDirection(int32_t& dx, int32_t& dy) const
{
    dx = int32_t((int64_t(x1) + 30 * int64_t(cx) - 31 * int64_t(x0)) >> 8);
    dy = int32_t((int64_t(y1) + 30 * int64_t(cy) - 31 * int64_t(y0)) >> 8);
}
