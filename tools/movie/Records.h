// tools/movie/Records.h
//
// The bit-packed geometry and colour records of a movie (RECT, MATRIX,
// CXFORM) and plain colours. Every bit-packed record takes the fewest bits
// that hold all of its fields, a field count of 0 when they are all zero,
// and ends on a byte boundary.
#pragma once

#include "tools/movie/BitWriter.h"

#include <cstdint>

namespace qmvwriter {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// Twips.
struct Rect {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool operator==(const Rect&) const = default;
};

// a, b, c, d in 16.16 fixed point (0x10000 = 1.0); tx, ty in twips. The
// point (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct Matrix {
    int32_t a = 0x10000, b = 0, c = 0, d = 0x10000;
    int32_t tx = 0, ty = 0;
    bool operator==(const Matrix&) const = default;
};

// Multipliers in 8.8 fixed point (256 = 1.0) and addends, per channel.
struct ColorTransform {
    int32_t redMult = 256, greenMult = 256, blueMult = 256, alphaMult = 256;
    int32_t redAdd = 0, greenAdd = 0, blueAdd = 0, alphaAdd = 0;
    bool operator==(const ColorTransform&) const = default;
};

void writeRgb(BitWriter& out, Rgba color);
void writeRgba(BitWriter& out, Rgba color);
// A 5-bit field count and the four coordinates.
void writeRect(BitWriter& out, const Rect& rect);
// The scale part only when a or d is not 1.0, the rotate part only when b
// or c is not 0; the translation always (its count 0 when both are 0).
void writeMatrix(BitWriter& out, const Matrix& matrix);
// Multipliers only when one of the written channels is not 256, addends
// only when one is not 0. Without alpha the alpha fields must be the
// identity, since they cannot be written.
void writeColorTransform(BitWriter& out, const ColorTransform& cx, bool withAlpha);

} // namespace qmvwriter
