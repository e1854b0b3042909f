// text/fonts/FixedPoint.h
//
// The integer arithmetic of the scaler and the TrueType machinery, beside
// the Fixed helpers of FontEngine.h (defined with them in FixedPoint.cpp):
//   Fixed    16.16, 1.0 = 0x10000
//   Fract    2.30, 1.0 = 0x40000000, range [-2, 2): FontMatrix values, unit
//            vectors
//   F26Dot6  26.6: TrueType pixel coordinates
//   F2Dot14  2.14 (16-bit, or in a 32-bit carrier): TrueType vectors and
//            component scales
// Every operation is a pure function. An exact result that does not fit in
// 32 bits saturates to 0x7FFFFFFF or 0x80000000 by its sign unless stated.
// Rounding half away from zero adds half the divisor to the magnitude and
// applies the sign afterwards; ties toward plus infinity add half the
// divisor for positive results and half the divisor less one unit for
// negative ones.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstddef>

namespace fontengine {

inline constexpr int32_t kFixedOne = 0x10000;

// v saturated to the signed 32-bit range.
inline int32_t fontClamp32(int64_t v)
{
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFFLL - 1 ? int32_t(0x80000000) : int32_t(v);
}

// (a * f + 2^29) >> 30: a value times a Fract.
int32_t fractMul(int32_t a, int32_t f);
// fractDiv(a, b) = (a << 30) / b, rounded to nearest, ties toward plus
// infinity.
int32_t fractDiv(int32_t a, int32_t b);
// The square root of a Fract in [0, 2), rounded; 0x80000000 for a negative
// input.
int32_t fractSqrt(int32_t f);

// A CFF FontMatrix (Fract a, b, c, d, tx, ty) and a Fixed 2x2 matrix.
struct FractMatrix {
    int32_t a, b, c, d, tx, ty;
};
struct FixedMatrix {
    int32_t a, b, c, d;
};
// fm times s in the row-vector convention, each product by fractMul; the
// result is Fixed.
FractMatrix matrixConcatFract(const FractMatrix& fm, const FixedMatrix& s);

// An operand of a CFF DICT or charstring: its value and type.
enum CffNumberType : int32_t {
    CffNumberFixed = 0,
    CffNumberFract = 1,
    CffNumberInteger = 2,
};
struct CffNumber {
    int32_t value;
    CffNumberType type;
};
// The operand of a CFF real: mantissa times 10^exponent (exponent 0 or
// negative), negated when negative is set. Integer when Fixed would
// overflow, Fract when below 2.0 with bits below 1/65536, Fixed otherwise.
CffNumber cffRealToNumber(uint32_t mantissa, int32_t exponent, bool negative);

// n rounded down or up to a multiple of 3, also for negative n.
int32_t floorToMultipleOf3(int32_t n);
int32_t ceilToMultipleOf3(int32_t n);

// The exact 64-bit product of two 32-bit values, as two words.
struct WideProduct {
    int32_t high;
    uint32_t low;
};
WideProduct wideMul(int32_t a, int32_t b);
// 64-bit n over 32-bit d, rounded to nearest, ties toward plus infinity.
int32_t wideDiv(int64_t n, int32_t d);
// The rounded square root of a non-negative 64-bit value.
int32_t wideSqrt(int64_t n);
// a * b / c from the exact product, rounded half away from zero; c = 0
// saturates when |a * b| is at least 2^32, else gives 0.
int32_t longMulDiv(int32_t a, int32_t b, int32_t c);

// F2Dot14 and F26Dot6.
int32_t mul2Dot14(int32_t a, int32_t b);
int16_t mulShort2Dot14(int16_t a, int16_t b);
int32_t f26Dot6Mul(int32_t a, int32_t b);
int32_t f26Dot6Div(int32_t a, int32_t b);
int16_t f2Dot14Div(int32_t a, int32_t b);

// k when n = 2^k, -1 for 0, a negative n or a non-power.
int32_t log2OfPowerOfTwo(int32_t n);
// The number of low zero bits of n (32 for 0).
int32_t countTrailingZeros(uint32_t n);
// max(|a|, |b|), saturating |0x80000000|.
int32_t maxAbs(int32_t a, int32_t b);

// The 3x3 transform of the TrueType path, in row order: a, b, c, d Fixed,
// the perspective terms p and q, and w.
struct TransformMatrix {
    int32_t a, b, p;
    int32_t c, d, q;
    int32_t tx, ty, w;
};
bool matrixIsUniformScale(const TransformMatrix& m);
bool matrixIsIdentity2x2(const TransformMatrix& m);
bool matrixIsPositiveScale(const TransformMatrix& m);
bool matrixIsUnitWithFlips(const TransformMatrix& m);
// b or c nonzero, unless a = d = 0 (a quarter-turn swap is no rotation).
bool matrixHasRotation(const TransformMatrix& m);
// For either row, |a| and |b| differ by less than 34 units (near 45
// degrees).
bool matrixNearDiagonal(const TransformMatrix& m);
// 0 no rotation, 1 and 3 the quarter turns, 2 a half turn, 4 anything else.
int32_t matrixOrientation(const TransformMatrix& m);
// Replaces the rows (a, b, p) and (c, d, q) of m by their product with
// the 2x2 matrix m2, each term by fixMul.
void matrixMultiply2x3(const FixedMatrix& m2, TransformMatrix& m);
// Folds the perspective terms into the 2x2 part and drops the translation.
void matrixRemovePerspective(TransformMatrix& m);
// Scales n Fixed points in place by the 2x2 part of m divided by (sx, sy)
// and multiplied by (dx, dy); all points become 0 when sx or sy is 0.
void scalePointsByMatrix(int32_t n, int32_t* x, int32_t* y, const TransformMatrix& m, int32_t sx, int32_t sy,
    int32_t dx, int32_t dy);
// Multiplies the x column by size * xRes / 72 and the y column by
// size * yRes / 72 (size Fixed, resolutions in dots per inch).
void matrixScaleForPointSize(int32_t size, int32_t xRes, int32_t yRes, TransformMatrix& m);
// The bytes a scaler's key record takes (its allocation).
size_t ttKeyMemorySize();

} // namespace fontengine
