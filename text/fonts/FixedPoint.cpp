// text/fonts/FixedPoint.cpp
//
// Every intermediate is 64-bit or unsigned, so no operation relies on
// signed overflow; results are clamped to 32 bits only at the end.
#include "text/fonts/FixedPoint.h"

namespace fontengine {

namespace {

// These limits bound nearly every result below. The low one is built from an unsigned literal
// because 0x80000000 does not fit in a signed 32-bit int.
constexpr int32_t kMax = 0x7FFFFFFF;
constexpr int32_t kMin = int32_t(0x80000000u);

int32_t saturate(bool negative)
{
    return negative ? kMin : kMax;
}

int32_t clamp(int64_t v)
{
    return v > kMax ? kMax : v < kMin ? kMin : int32_t(v);
}

// Subtracting in unsigned arithmetic makes the most negative 64-bit value give 2^63, where a
// signed negation would overflow.
uint64_t magnitude(int64_t v)
{
    return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
}

// magnitude / divisor rounded to nearest with ties toward plus infinity,
// then signed: a negative result adds half of the divisor less one, so that
// a tie rounds its magnitude down.
int32_t roundedQuotient(uint64_t dividend, uint64_t divisor, bool negative)
{
    // With divisor 2, a dividend of 3 gets half = 1 and q = 2 when positive, but half = 0 and q =
    // 1 when negative: 1.5 becomes 2 and -1.5 becomes -1. The divisor must not be zero; the
    // callers answer that case first.
    const uint64_t half = (divisor - (negative ? 1 : 0)) >> 1;
    const uint64_t q = (dividend + half) / divisor;
    // An exact -2^31 also takes this branch and still comes out right, because the saturated
    // negative value is that same number.
    if (q >= (uint64_t(1) << 31))
        return saturate(negative);
    return negative ? int32_t(-int64_t(q)) : int32_t(q);
}

// The product shifted right by bits, ties toward plus infinity; products
// beyond bound saturate by their sign.
int32_t shiftedProduct(int64_t product, int bits, int64_t bound)
{
    if (product > bound)
        return kMax;
    if (product < -bound)
        return kMin;
    // At the bound the rounded value reaches 2^31, one past the range.
    return clamp((product + (int64_t(1) << (bits - 1))) >> bits);
}

// Computes a / b with the given number of fraction bits. Even |a| = 2^31 shifted by 30 is only
// 2^61, so the dividend fits for each format used here. fixDiv(0x10000, 0x30000) divides 2^32 by
// 0x30000 and gives 0x5555. A zero divisor saturates by the sign of a, and 0 / 0 gives the
// maximum.
int32_t divide(int32_t a, int32_t b, int bits)
{
    if (b == 0)
        return saturate(a < 0);
    const bool negative = (a < 0) != (b < 0) && a != 0;
    return roundedQuotient(magnitude(a) << bits, magnitude(b), negative);
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c)
{
    // The product is exact, at most 2^62 in magnitude, so the only rounding happens in the final
    // division.
    const int64_t product = int64_t(a) * int64_t(b);
    if (c == 0)
        return saturate(product < 0);
    const bool negative = (product < 0) != (c < 0) && product != 0;
    return roundedQuotient(magnitude(product), magnitude(c), negative);
}

// The square root of v, bit by bit from the most significant result bit,
// rounded to nearest by comparing the remainder with the root.
uint64_t roundedSqrt(uint64_t v)
{
    uint64_t root = 0;
    uint64_t remainder = v;
    uint64_t bit = uint64_t(1) << 62;
    // Skips the powers of four above v. For v = 0 the bit runs out to 0, the next loop does not
    // start and the root is 0.
    while (bit > v)
        bit >>= 2;
    while (bit) {
        // For v = 10, bit 4 leaves remainder 6 and root 4, then bit 1 subtracts 5 and leaves
        // remainder 1 and root 3. Once bit reaches 0, v equals root squared plus remainder.
        if (remainder >= root + bit) {
            remainder -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    // (root + 1/2)^2 is root^2 + root + 1/4, so a remainder above root means the true root lies
    // past the midpoint; an integer v can never be a tie. For v = 7 the root is 2 with remainder
    // 3, which gives 3.
    return remainder > root ? root + 1 : root;
}

int32_t sum(int32_t a, int32_t b)
{
    return clamp(int64_t(a) + int64_t(b));
}

int32_t absolute(int32_t v)
{
    // The minimum has no positive counterpart in 32 bits, and negating it would overflow.
    return v == kMin ? kMax : v < 0 ? -v : v;
}

} // namespace

int32_t fixDiv(int32_t a, int32_t b)
{
    return divide(a, b, 16);
}

int32_t fixMulDiv(int32_t a, int32_t b, int32_t c)
{
    return mulDiv(a, b, c);
}

int32_t fix11Mul(int32_t a, int32_t b)
{
    // The bound is 2^42 - 1, because a product of 2^42 shifted by 11 is already 2^31. With it,
    // 3072 gives 2 and -3072 gives -1, the ties 1.5 and -1.5 both rounding upward.
    return shiftedProduct(int64_t(a) * int64_t(b), 11, 0x3FFFFFFFFFF);
}

int32_t fix11Div(int32_t a, int32_t b)
{
    return divide(a, b, 11);
}

// A product over a quotient keeps the operands' format, so the eleven-bit
// form computes as the Fixed one does.
int32_t fix11MulDiv(int32_t a, int32_t b, int32_t c)
{
    return mulDiv(a, b, c);
}

int32_t fractMul(int32_t a, int32_t f)
{
    const int64_t product = int64_t(a) * int64_t(f);
    const int64_t bound = int64_t(1) << 61;
    if (product >= bound)
        return kMax;
    // The limits differ by one so that -2^61, which is exactly the minimum after the shift, counts
    // as saturated too.
    if (product < -(bound - 1))
        return kMin;
    return clamp((product + (int64_t(1) << 29)) >> 30);
}

int32_t fractDiv(int32_t a, int32_t b)
{
    return divide(a, b, 30);
}

int32_t fractSqrt(int32_t f)
{
    if (f < 0)
        return kMin;
    // The extra 30 bits keep the result a Fract, as a root halves the number of fraction bits:
    // 0x10000000 (0.25) becomes 2^58, whose root is 0x20000000 (0.5).
    return int32_t(roundedSqrt(uint64_t(f) << 30));
}

FractMatrix matrixConcatFract(const FractMatrix& fm, const FixedMatrix& s)
{
    FractMatrix r;
    r.a = sum(fractMul(s.a, fm.a), fractMul(s.c, fm.b));
    r.b = sum(fractMul(s.b, fm.a), fractMul(s.d, fm.b));
    r.c = sum(fractMul(s.a, fm.c), fractMul(s.c, fm.d));
    r.d = sum(fractMul(s.b, fm.c), fractMul(s.d, fm.d));
    // The translation passes through the 2x2 part alone, since s has no translation of its own to
    // add.
    r.tx = sum(fractMul(s.a, fm.tx), fractMul(s.c, fm.ty));
    r.ty = sum(fractMul(s.b, fm.tx), fractMul(s.d, fm.ty));
    return r;
}

CffNumber cffRealToNumber(uint32_t mantissa, int32_t exponent, bool negative)
{
    // A mantissa below 2^31 times 10^-19 is about 2.1e-10 at most, less than half of the smallest
    // Fract step, so it rounds to zero in either format.
    if (exponent < -18)
        return { 0, CffNumberFixed };
    if (exponent > 0)
        exponent = 0;
    // The mantissa as a 32.32 value (it holds at most 31 bits), divided
    // down by the power of ten.
    uint64_t v = uint64_t(mantissa) << 32;
    // Dividing in steps of 10^5 leaves an exponent from -5 to 0 and a small final power.
    // Truncating at each step gives the same quotient as one truncating division by the whole
    // power.
    while (exponent < -5) {
        v /= 100000;
        exponent += 5;
    }
    uint64_t power = 1;
    for (int32_t i = exponent; i < 0; ++i)
        power *= 10;
    v /= power;
    auto signedValue = [&](uint64_t m) { return negative ? int32_t(-int64_t(m)) : int32_t(m); };
    // Rounding to Fixed, (v + 0x8000) >> 16, passes the 32-bit range from
    // these magnitudes on: the value then stands as an integer.
    const uint64_t fixedLimit = negative ? (uint64_t(32768) << 32) - (uint64_t(1) << 16) + 1
                                         : (uint64_t(32768) << 32) - (uint64_t(1) << 15);
    // This test must come first, as the Fixed conversion at the end relies on v being below the
    // limit. A mantissa of 40000 with exponent 0 lands here and returns the integer 40000.
    if (v >= fixedLimit) {
        const uint64_t integer = (v + (uint64_t(1) << 31)) >> 32;
        return { integer > uint64_t(kMax) ? saturate(negative) : signedValue(integer), CffNumberInteger };
    }
    // Fract is chosen only where it keeps bits that Fixed would lose. 0.001 has nonzero low bits
    // and becomes the Fract 1073742, while 0.5 has none and stays Fixed 0x8000.
    if (v < (uint64_t(2) << 32) && (v & 0xFFFF) != 0) {
        const uint64_t fract = (v + 2) >> 2;
        // Just below 2.0 the rounding reaches 2^31, past Fract's range.
        return { fract > uint64_t(kMax) ? saturate(negative) : signedValue(fract), CffNumberFract };
    }
    return { signedValue((v + 0x8000) >> 16), CffNumberFixed };
}

int32_t floorToMultipleOf3(int32_t n)
{
    int64_t q = n / 3;
    // Division truncates toward zero, so a negative remainder means the quotient is one too high:
    // -4 gives -1, corrected to -2, hence -6. Near the minimum the multiple can leave the 32-bit
    // range and is clamped.
    if (n % 3 < 0)
        q -= 1;
    return clamp(q * 3);
}

int32_t ceilToMultipleOf3(int32_t n)
{
    int64_t q = n / 3;
    if (n % 3 > 0)
        q += 1;
    return clamp(q * 3);
}

WideProduct wideMul(int32_t a, int32_t b)
{
    // The sign lives in the high word only: -1 times 1 gives high -1 and low 0xFFFFFFFF.
    const uint64_t product = uint64_t(int64_t(a) * int64_t(b));
    return { int32_t(uint32_t(product >> 32)), uint32_t(product) };
}

int32_t wideDiv(int64_t n, int32_t d)
{
    if (d == 0)
        return saturate(n < 0);
    const bool negative = (n < 0) != (d < 0) && n != 0;
    // No 32-bit divisor exceeds 2^31 in magnitude, so from 2^62 on the quotient cannot fit;
    // stopping here also keeps the rounding addition from overflowing.
    if (magnitude(n) >= (uint64_t(1) << 62))
        return saturate(negative);
    return roundedQuotient(magnitude(n), magnitude(d), negative);
}

int32_t wideSqrt(int64_t n)
{
    if (n < 0)
        return kMin;
    const uint64_t root = roundedSqrt(uint64_t(n));
    return root > uint64_t(kMax) ? kMax : int32_t(root);
}

int32_t longMulDiv(int32_t a, int32_t b, int32_t c)
{
    const int64_t product = int64_t(a) * int64_t(b);
    const bool negative = (product < 0) != (c < 0) && product != 0;
    if (c == 0)
        return magnitude(product) >= (uint64_t(1) << 32) ? saturate(product < 0) : 0;
    const uint64_t divisor = magnitude(c);
    // Half the divisor is added whatever the sign, unlike in roundedQuotient: -3 * 1 / 2 gives -2
    // here and -1 through fixMulDiv. The two are not interchangeable.
    const uint64_t q = (magnitude(product) + divisor / 2) / divisor;
    if (q > uint64_t(kMax))
        return saturate(negative);
    return negative ? int32_t(-int64_t(q)) : int32_t(q);
}

int32_t mul2Dot14(int32_t a, int32_t b)
{
    return clamp((int64_t(a) * int64_t(b) + 8192) >> 14);
}

int16_t mulShort2Dot14(int16_t a, int16_t b)
{
    return int16_t((int32_t(a) * int32_t(b) + 8192) >> 14);
}

int32_t f26Dot6Mul(int32_t a, int32_t b)
{
    // 46340 is the largest value whose square fits in 32 bits, with room for the added 32.
    // Negative ties round upward on this path and away from zero on the wide one, so moving the
    // limits changes results.
    if (a >= -46340 && a <= 46340 && b >= -46340 && b <= 46340)
        return (a * b + 32) >> 6;
    const bool negative = (a < 0) != (b < 0);
    const uint64_t m = (magnitude(a) * magnitude(b) + 32) >> 6;
    if (m > uint64_t(kMax))
        return saturate(negative);
    return negative ? int32_t(-int64_t(m)) : int32_t(m);
}

int32_t f26Dot6Div(int32_t a, int32_t b)
{
    const bool negative = (a < 0) != (b < 0);
    // A zero b always meets this test, so the division below never sees it. The quotient there
    // truncates toward zero: 1 over 3 gives 64 / 3 = 21.
    if ((magnitude(a) >> 26) >= magnitude(b))
        return saturate(negative);
    // Below that test a quotient can still pass 31 bits (|a| from 2^25
    // times |b| on): it saturates too, instead of wrapping.
    return clamp(int64_t(a) * 64 / int64_t(b));
}

int16_t f2Dot14Div(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    return int16_t(uint16_t(uint64_t(int64_t(a) * 16384 / int64_t(b))));
}

int32_t log2OfPowerOfTwo(int32_t n)
{
    // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 12 & 11 is
    // 8.
    if (n <= 0 || (n & (n - 1)) != 0)
        return -1;
    return __builtin_ctz(uint32_t(n));
}

int32_t countTrailingZeros(uint32_t n)
{
    // The builtin is undefined for 0, so that input is answered separately.
    return n ? __builtin_ctz(n) : 32;
}

int32_t maxAbs(int32_t a, int32_t b)
{
    const int32_t x = absolute(a);
    const int32_t y = absolute(b);
    return x > y ? x : y;
}

bool matrixIsUniformScale(const TransformMatrix& m)
{
    // A scale of zero passes as uniform; a negative one does not.
    return m.a == m.d && m.b == 0 && m.c == 0 && m.a >= 0;
}

bool matrixIsIdentity2x2(const TransformMatrix& m)
{
    return m.a == 0x10000 && m.d == 0x10000 && m.b == 0 && m.c == 0;
}

bool matrixIsPositiveScale(const TransformMatrix& m)
{
    return m.b == 0 && m.c == 0 && m.a >= 0 && m.d >= 0;
}

bool matrixIsUnitWithFlips(const TransformMatrix& m)
{
    return m.b == 0 && m.c == 0 && absolute(m.a) == 0x10000 && absolute(m.d) == 0x10000;
}

bool matrixHasRotation(const TransformMatrix& m)
{
    return (m.b != 0 || m.c != 0) && !(m.a == 0 && m.d == 0);
}

bool matrixNearDiagonal(const TransformMatrix& m)
{
    // Signs are ignored, and a row of two zeros passes as well.
    auto near = [](int32_t x, int32_t y) { return magnitude(int64_t(absolute(x)) - absolute(y)) < 34; };
    return near(m.a, m.b) || near(m.c, m.d);
}

int32_t matrixOrientation(const TransformMatrix& m)
{
    if (m.a > 0 && m.d > 0 && m.b == 0 && m.c == 0)
        return 0;
    if (m.a < 0 && m.d < 0)
        return 2;
    // Quarter turns need off-diagonal terms of opposite sign. With equal signs the matrix also
    // mirrors and falls through to 4.
    if (m.a == 0 && m.d == 0 && m.c > 0 && m.b < 0)
        return 3;
    if (m.a == 0 && m.d == 0 && m.c < 0 && m.b > 0)
        return 1;
    return 4;
}

void matrixMultiply2x3(const FixedMatrix& m2, TransformMatrix& m)
{
    // Both rows are copied first because each output row depends on both inputs. The translation
    // row and w stay as they are.
    const int32_t row1[3] = { m.a, m.b, m.p };
    const int32_t row2[3] = { m.c, m.d, m.q };
    int32_t out1[3];
    int32_t out2[3];
    for (int i = 0; i < 3; ++i) {
        out1[i] = sum(fixMul(m2.a, row1[i]), fixMul(m2.b, row2[i]));
        out2[i] = sum(fixMul(m2.c, row1[i]), fixMul(m2.d, row2[i]));
    }
    m.a = out1[0];
    m.b = out1[1];
    m.p = out1[2];
    m.c = out2[0];
    m.d = out2[1];
    m.q = out2[2];
}

void matrixRemovePerspective(TransformMatrix& m)
{
    // Both blocks read tx, ty and w, so the translation may be cleared and w rescaled only after
    // them.
    if (m.p != 0) {
        m.a = clamp(int64_t(m.a) - longMulDiv(m.p, m.tx, m.w));
        m.b = clamp(int64_t(m.b) - longMulDiv(m.p, m.ty, m.w));
    }
    if (m.q != 0) {
        m.c = clamp(int64_t(m.c) - longMulDiv(m.q, m.tx, m.w));
        m.d = clamp(int64_t(m.d) - longMulDiv(m.q, m.ty, m.w));
    }
    m.tx = 0;
    m.ty = 0;
    m.w = int32_t((int64_t(m.w) + 2) >> 14);
}

void scalePointsByMatrix(int32_t n, int32_t* x, int32_t* y, const TransformMatrix& m, int32_t sx, int32_t sy,
    int32_t dx, int32_t dy)
{
    if (sx == 0 || sy == 0) {
        for (int32_t i = 0; i < n; ++i) {
            x[i] = 0;
            y[i] = 0;
        }
        return;
    }
    // Dividing by 1.0 returns the value unchanged, so the shortcut only saves work.
    auto scaled = [](int32_t v, int32_t s) { return s == 0x10000 ? v : fixDiv(v, s); };
    const int32_t a = scaled(m.a, sx);
    const int32_t b = scaled(m.b, sx);
    const int32_t c = scaled(m.c, sy);
    const int32_t d = scaled(m.d, sy);
    for (int32_t i = 0; i < n; ++i) {
        // Both coordinates are saved because x[i] is overwritten before y[i] is computed from the
        // old pair.
        const int32_t px = x[i];
        const int32_t py = y[i];
        x[i] = fixMul(sum(fixMul(a, px), fixMul(c, py)), dx);
        y[i] = fixMul(sum(fixMul(b, px), fixMul(d, py)), dy);
    }
}

void matrixScaleForPointSize(int32_t size, int32_t xRes, int32_t yRes, TransformMatrix& m)
{
    // A size of 12.0 at 96 dots per inch gives 0xC0000 * 96 / 72 = 0x100000, a scale of 16.0.
    const int32_t xScale = longMulDiv(size, xRes, 72);
    const int32_t yScale = longMulDiv(size, yRes, 72);
    m.a = fixMul(m.a, xScale);
    m.c = fixMul(m.c, xScale);
    m.tx = fixMul(m.tx, xScale);
    m.b = fixMul(m.b, yScale);
    m.d = fixMul(m.d, yScale);
    m.ty = fixMul(m.ty, yScale);
}

} // namespace fontengine
