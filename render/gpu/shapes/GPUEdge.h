// render/gpu/shapes/GPUEdge.h
//
// GPUEdge: one edge of a GPU shape, a straight segment or a quadratic curve
// in the shape's integer units (twips). The builder stores edges oriented
// (left end first) and monotone in x and y; the sweep, the flattener and
// the strokes evaluate them with the exact integer arithmetic below, whose
// rounding (truncating halves, 16.16 parameters) decides where trapezoid
// corners and crossing points land.
//
// Arithmetic: every 32-bit difference that may wrap is taken in unsigned
// 32 bits (the narrow split) or in 64 bits; every product is a 64-bit
// product that wraps rather than overflows (mul64), so absurd coordinates
// give absurd but defined results.
#pragma once

#include "render/gpu/shapes/ShapePoint.h"

#include <cstdint>

// Wrapping 64-bit product: defined for every operand, equal to the exact
// product whenever that fits.
inline int64_t mul64(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) * uint64_t(b));
}

inline int64_t add64(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) + uint64_t(b));
}

inline int64_t sub64(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) - uint64_t(b));
}

struct GPUEdge {
    // Flag bits.
    static constexpr uint16_t kStraight = 0x01;
    static constexpr uint16_t kStroked = 0x02;
    static constexpr uint16_t kReversed = 0x04; // stored first point = path-order end
    static constexpr uint16_t kOpenStart = 0x08; // cap at the path-order start
    static constexpr uint16_t kOpenEnd = 0x10; // cap at the path-order end
    static constexpr uint16_t kNegative = 0x20; // winding -1; set together with kReversed

    int32_t x0, y0;
    int32_t x1, y1;
    int32_t cx, cy; // a straight edge keeps its first end point here
    uint16_t flags;
    uint16_t pointCount; // flattened points of one side
    uint32_t firstPoint;

    bool straight() const { return flags & kStraight; }

    // Left end first (top first when vertical); toggles kReversed and
    // kNegative when it swaps.
    void orient();
    bool isStraight() const;

    // Splits at the 16.16 parameter t (0 < t < 65536): this becomes the
    // first part, second the rest. wide takes the x differences in 64 bits.
    void splitAt(int64_t t, GPUEdge& second, bool wide);
    // Splits at the x (y) extremum when it lies inside the curve; otherwise
    // pulls the control coordinate onto an end and returns false.
    bool splitAtXExtremum(GPUEdge& second, bool wide);
    bool splitAtYExtremum(GPUEdge& second, bool wide);

    int32_t yAt(int32_t x) const;
    float yAtFloat(int32_t x) const;
    void yAndTangentAt(int32_t x, int32_t& y, int32_t& dx, int32_t& dy) const;
    ShapePoint pointAt(float t) const;
    // B(1/16) - B(0) in integers: the start direction the sweep orders by.
    void startDirection(int32_t& dx, int32_t& dy) const;
};

static_assert(sizeof(GPUEdge) == 32);

// (px, py) on the segment strictly between the end points.
bool pointOnSegment(const GPUEdge& edge, int32_t px, int32_t py);
