// text/fonts/CubicFlattening.h
//
// The one flattening of a cubic into lines, shared by the outline builder's
// line form and the coverage rasteriser, which takes the lines straight into
// its edges without a call through the sink for each.
#pragma once

#include "text/fonts/Outline.h"

#include <algorithm>
#include <cstdlib>

namespace fontengine {

namespace flattening {

// A cubic of 16-bit coordinates with 8 fraction bits, relative to the
// curve's minimum.
struct SmallCubic {
    int32_t x[4], y[4];
};

inline bool monotonic(const int32_t* v)
{
    return (v[0] <= v[1] && v[1] <= v[2] && v[2] <= v[3]) || (v[0] >= v[1] && v[1] >= v[2] && v[2] >= v[3]);
}

[[gnu::always_inline]] inline bool axisFlat(const int32_t* v)
{
    const int32_t span = std::abs(v[3] - v[0]);
    return monotonic(v) && std::abs(span - 3 * std::abs(v[1] - v[0])) <= 150
        && std::abs(2 * span - 3 * std::abs(v[2] - v[0])) <= 150;
}

// de Casteljau at t = 1/2, averages by arithmetic shift: on 16-bit
// coordinates in int32_t, on Fixed ones in int64_t.
template <class T> [[gnu::always_inline]] inline void halve(const T* v, T* left, T* right)
{
    const T m01 = (v[0] + v[1]) >> 1, m12 = (v[1] + v[2]) >> 1, m23 = (v[2] + v[3]) >> 1;
    const T m012 = (m01 + m12) >> 1, m123 = (m12 + m23) >> 1;
    const T mid = (m012 + m123) >> 1;
    left[0] = v[0];
    left[1] = m01;
    left[2] = m012;
    left[3] = mid;
    right[0] = mid;
    right[1] = m123;
    right[2] = m23;
    right[3] = v[3];
}

template <class Emit>
[[gnu::always_inline]] inline void flattenSmall(
    const OutlineSegment& cubic, int32_t minX, int32_t minY, Emit& emit)
{
    // Up to five levels: the first half is split on at once, the second
    // waits on a stack of pending halves.
    SmallCubic stack[5];
    int32_t level[5];
    int32_t top = 0;
    const int32_t xs[4] = { cubic.x0, cubic.x1, cubic.x2, cubic.x3 };
    const int32_t ys[4] = { cubic.y0, cubic.y1, cubic.y2, cubic.y3 };
    SmallCubic c;
    for (int32_t i = 0; i < 4; ++i) {
        c.x[i] = (xs[i] - minX) >> 8;
        c.y[i] = (ys[i] - minY) >> 8;
    }
    int32_t depth = 0;
    OutlineSegment line = {};
    line.kind = OutlineLine;
    line.x0 = cubic.x0;
    line.y0 = cubic.y0;
    while (true) {
        if (depth >= 5 || (axisFlat(c.x) && axisFlat(c.y))) {
            // The last piece ends exactly on the curve's end, so the
            // dropped fraction bits open no gap before the next segment.
            const bool last = top == 0;
            line.x1 = last ? cubic.x3 : minX + (c.x[3] << 8);
            line.y1 = last ? cubic.y3 : minY + (c.y[3] << 8);
            emit(line);
            line.x0 = line.x1;
            line.y0 = line.y1;
            if (last)
                return;
            c = stack[--top];
            depth = level[top];
            continue;
        }
        SmallCubic left;
        halve(c.x, left.x, stack[top].x);
        halve(c.y, left.y, stack[top].y);
        level[top++] = ++depth;
        c = left;
    }
}

} // namespace flattening

template <class Emit> bool flattenLargeCubic(const OutlineSegment& cubic, int32_t depth, Emit& emit);

// The lines of a cubic, each handed to emit as a line segment from the end
// of the one before; false when a curve is still not flat after 10 splits
// in Fixed. Every sink flattens through this one body, so all draw the same
// lines. Inlined, so the points reach it in registers: read back whole
// from a record just written field by field, they would wait for the
// writes to land.
template <class Emit>
[[gnu::always_inline]] inline bool flattenCubicWith(const OutlineSegment& cubic, int32_t depth, Emit& emit)
{
    using namespace flattening;
    if (depth > 10)
        return false;
    const int32_t minX = std::min(std::min(cubic.x0, cubic.x1), std::min(cubic.x2, cubic.x3));
    const int32_t maxX = std::max(std::max(cubic.x0, cubic.x1), std::max(cubic.x2, cubic.x3));
    const int32_t minY = std::min(std::min(cubic.y0, cubic.y1), std::min(cubic.y2, cubic.y3));
    const int32_t maxY = std::max(std::max(cubic.y0, cubic.y1), std::max(cubic.y2, cubic.y3));
    if (int64_t(maxX) - minX < 0x7F0000 && int64_t(maxY) - minY < 0x7F0000) [[likely]] {
        flattenSmall(cubic, minX, minY, emit);
        return true;
    }
    return flattenLargeCubic(cubic, depth, emit);
}

// A curve too large for 16-bit coordinates is halved in Fixed until its
// halves are small enough.
template <class Emit>
[[gnu::noinline]] bool flattenLargeCubic(const OutlineSegment& cubic, int32_t depth, Emit& emit)
{
    using namespace flattening;
    int64_t wx[4] = { cubic.x0, cubic.x1, cubic.x2, cubic.x3 },
            wy[4] = { cubic.y0, cubic.y1, cubic.y2, cubic.y3 };
    int64_t lx[4], ly[4], rx[4], ry[4];
    halve(wx, lx, rx);
    halve(wy, ly, ry);
    const OutlineSegment left = { cubic.x0, cubic.y0, int32_t(lx[1]), int32_t(ly[1]), int32_t(lx[2]),
        int32_t(ly[2]), int32_t(lx[3]), int32_t(ly[3]), OutlineCubic };
    const OutlineSegment right = { left.x3, left.y3, int32_t(rx[1]), int32_t(ry[1]), int32_t(rx[2]),
        int32_t(ry[2]), cubic.x3, cubic.y3, OutlineCubic };
    return flattenCubicWith(left, depth + 1, emit) && flattenCubicWith(right, depth + 1, emit);
}

} // namespace fontengine
