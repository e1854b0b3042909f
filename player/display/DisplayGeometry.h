// player/display/DisplayGeometry.h
//
// The display list's geometry records: a rectangle and a point in twips (a
// twip is 1/20 pixel) and an affine matrix whose scale and skew are 16.16
// fixed point and whose translation is in twips:
//
//   x' = (a x + c y) / 65536 + tx
//   y' = (b x + d y) / 65536 + ty
//
// Arithmetic runs in 64 bits and saturates at the int32 limits, so a huge
// scale never wraps a coordinate.
#pragma once

#include <cstdint>

struct SPOINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct SRECT {
    // The left edge of the empty rectangle.
    static constexpr int32_t kEmpty = 0x7FFFFFF;

    int32_t xmin = kEmpty;
    int32_t xmax = kEmpty;
    int32_t ymin = kEmpty;
    int32_t ymax = kEmpty;

    bool isEmpty() const { return xmin == kEmpty; }
};

struct MATRIX {
    static constexpr int32_t kOne = 65536;

    int32_t a = kOne;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = kOne;
    int32_t tx = 0;
    int32_t ty = 0;

    static MATRIX identity() { return MATRIX {}; }
    bool operator==(const MATRIX&) const = default;

    SPOINT transform(SPOINT p) const;
    // This matrix applied after first: the point goes through first, then this.
    MATRIX after(const MATRIX& first) const;
    // False (and out untouched) when the determinant is zero.
    bool invert(MATRIX* out) const;
    SRECT transformRect(const SRECT& r) const;
};

// The length of the vector (dx, dy), rounded and saturating; ranks focus
// candidates by distance.
int32_t vectorLength(int32_t dx, int32_t dy);
// Clamps a 64-bit value to the int32 range.
int32_t saturateInt32(int64_t value);
// A double as int32: truncated toward zero, saturating, NaN giving 0.
int32_t saturateDoubleToInt32(double value);
