// text/fonts/tests/FixedPointTest.cpp
#include "text/fonts/FixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace fontengine {
namespace {

constexpr int32_t kMax = 0x7FFFFFFF;
// These are the two values that out-of-range results are clamped to. The lowest one also answers
// for the square root of a negative number.
constexpr int32_t kMin = int32_t(0x80000000u);

struct Case {
    const char* name;
    int32_t got;
    int32_t expected;
};

TEST(FixedPoint, RoundingAndSaturation)
{
    // Values are raw integers whose scale depends on the function: 1.0 is 0x40000000 for the Fract
    // functions, 0x10000 for the Fixed ones, 64 in 26.6 and 16384 in 2.14. Ties differ too: -3/2
    // gives -2 from longMulDiv but -1 from wideDiv. Default metrics scale from 2048 units, so 1481
    // at 1000 is 1481 * 1000 / 2048 = 723.1, giving 723.
    const Case cases[] = {
        { "fractSqrt(1.0)", fractSqrt(0x40000000), 0x40000000 },
        { "fractSqrt(0.25)", fractSqrt(0x10000000), 0x20000000 },
        { "fractSqrt(0.5)", fractSqrt(0x20000000), 0x2D413CCD },
        { "fractSqrt of a negative", fractSqrt(-1), kMin },
        { "fractMul(1000.0, FontMatrix 0.001)", fractMul(1000 << 16, 1073742), 0x10000 },
        { "fractMul at 2^61 saturates", fractMul(0x40000000, int32_t(0x80000000u) + 0), kMin },
        { "fractDiv(1.0, -2.0) is -0.5", fractDiv(0x40000000, int32_t(0x80000000u)), -0x20000000 },
        { "fractDiv by 0", fractDiv(-5, 0), kMin },
        { "floorToMultipleOf3(-1)", floorToMultipleOf3(-1), -3 },
        { "ceilToMultipleOf3(-1)", ceilToMultipleOf3(-1), 0 },
        { "floorToMultipleOf3(7)", floorToMultipleOf3(7), 6 },
        { "ceilToMultipleOf3(7)", ceilToMultipleOf3(7), 9 },
        { "floorToMultipleOf3 at the bottom saturates", floorToMultipleOf3(kMin), kMin },
        { "longMulDiv(0x7FFFFFFF, 2, 1) saturates", longMulDiv(0x7FFFFFFF, 2, 1), kMax },
        { "longMulDiv rounds half away from zero", longMulDiv(-3, 1, 2), -2 },
        { "longMulDiv by 0, small product", longMulDiv(1000, 1000, 0), 0 },
        { "longMulDiv by 0, product of 2^32", longMulDiv(-65536, 65536, 0), kMin },
        { "f26Dot6Mul(1.0, 1.0)", f26Dot6Mul(64, 64), 64 },
        { "f26Dot6Mul(50000, 50000), 64-bit path", f26Dot6Mul(50000, 50000), 39062500 },
        { "f26Dot6Mul 64-bit path, negative", f26Dot6Mul(-50000, 50000), -39062500 },
        { "f26Dot6Div(1.0, 2.0)", f26Dot6Div(64, 128), 32 },
        { "f26Dot6Div by 0", f26Dot6Div(-64, 0), kMin },
        { "f26Dot6Div past 31 bits below the test", f26Dot6Div(0x3000000, 1), kMax },
        { "f2Dot14Div(1.0, 2.0)", f2Dot14Div(16384, 32768), 8192 },
        { "f2Dot14Div by 0", f2Dot14Div(16384, 0), 0 },
        { "mul2Dot14(1.0, 0.5)", mul2Dot14(16384, 8192), 8192 },
        { "mulShort2Dot14(-1.0, 0.5)", mulShort2Dot14(-16384, 8192), -8192 },
        { "wideDiv ties toward plus infinity", wideDiv(-3, 2), -1 },
        { "wideDiv ties toward plus infinity, positive", wideDiv(3, 2), 2 },
        { "wideDiv of 2^62 saturates", wideDiv(int64_t(1) << 62, 1 << 30), kMax },
        { "wideDiv by 0", wideDiv(-1, 0), kMin },
        { "wideSqrt(2^62)", wideSqrt(int64_t(1) << 62), kMax },
        { "wideSqrt(10^18)", wideSqrt(1000000000000000000), 1000000000 },
        { "wideSqrt rounds", wideSqrt(8), 3 },
        { "wideSqrt of a negative", wideSqrt(-4), kMin },
        { "log2OfPowerOfTwo(1024)", log2OfPowerOfTwo(1024), 10 },
        { "log2OfPowerOfTwo(0)", log2OfPowerOfTwo(0), -1 },
        { "log2OfPowerOfTwo(12)", log2OfPowerOfTwo(12), -1 },
        { "countTrailingZeros(0x50)", countTrailingZeros(0x50), 4 },
        { "maxAbs", maxAbs(-7, 5), 7 },
        { "maxAbs of the lowest", maxAbs(kMin, 0), kMax },
        { "fixMul rounds ties up", fixMul(-3, 0x8000), -1 },
        { "fixMul saturates", fixMul(kMax, kMax), kMax },
        { "fixMul at its bound stays in range", fixMul(0x7FFFFFFF, 0x10000), kMax },
        { "fixDiv(1, 3)", fixDiv(0x10000, 0x30000), 0x5555 },
        { "fixDiv tie of a negative quotient", fixDiv(-1, 0x20000), 0 },
        { "fixDiv by 0", fixDiv(0, 0), kMax },
        { "fixMulDiv by 0 takes the product's sign", fixMulDiv(-2, 3, 0), kMin },
        { "fix11Mul(1.0, 1.0)", fix11Mul(2048, 2048), 2048 },
        { "default metric 1481 at 1000", fontDefaultMetric(1000, 1481), 723 },
        { "default metric -558 at 1000", fontDefaultMetric(1000, -558), -272 },
        { "default metric 410 at 1000", fontDefaultMetric(1000, 410), 200 },
    };
    // The functions already ran while the table was being built, so the name is what tells a
    // failing row apart.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(FixedPoint, CffRealsChooseTheirOperandType)
{
    // The number is mantissa * 10^exponent with its sign held apart, which is why the mantissa is
    // unsigned. For 0.001 the Fract value is 0.001 * 2^30 = 1073741.8, rounded to 1073742. For
    // -32767.5 the Fixed value is -32767.5 * 65536 = -0x7FFF8000, just inside the range.
    struct RealCase {
        const char* name;
        uint32_t mantissa;
        int32_t exponent;
        bool negative;
        int32_t value;
        CffNumberType type;
    } const cases[] = {
        { "0.001 needs Fract", 1, -3, false, 1073742, CffNumberFract },
        { "1.5 is exact in Fixed", 15, -1, false, 0x18000, CffNumberFixed },
        { "-0.25 is exact in Fixed", 25, -2, true, -0x4000, CffNumberFixed },
        { "40000 overflows Fixed", 40000, 0, false, 40000, CffNumberInteger },
        { "-32768 is past Fixed rounding too", 32768, 0, true, -32768, CffNumberInteger },
        { "-32767.5 stays Fixed", 327675, -1, true, -0x7FFF8000, CffNumberFixed },
        { "exponent below -18", 123, -19, false, 0, CffNumberFixed },
        { "long exponents divide in steps", 123456789, -12, false, 132561, CffNumberFract },
    };
    for (const RealCase& c : cases) {
        const CffNumber n = cffRealToNumber(c.mantissa, c.exponent, c.negative);
        // The type has to be checked with the value, since the same integer stands for different
        // numbers as Integer, Fixed or Fract.
        EXPECT_EQ(n.type, c.type) << c.name;
        EXPECT_EQ(n.value, c.value) << c.name;
    }
}

TEST(FixedPoint, ProductsAgreeWithExactArithmetic)
{
    // A sweep of operands where the double result is exact enough to be
    // the reference for round-to-nearest.
    for (int32_t a = -300000; a <= 300000; a += 7919) {
        for (int32_t b = -70000; b <= 70000; b += 3571) {
            // Adding 0.5 and taking the floor rounds ties toward plus infinity, the rule fixMul
            // follows. Products stay below 2^53, so the double holds them exactly, and no result
            // in this sweep is large enough to saturate.
            EXPECT_EQ(fixMul(a, b), int32_t(std::floor(double(a) * b / 65536.0 + 0.5))) << a << " " << b;
            const WideProduct p = wideMul(a, b);
            // The high half carries the sign and the low half holds plain bits, so joining them
            // with a bitwise or gives back the 64-bit product.
            EXPECT_EQ((int64_t(p.high) << 32) | p.low, int64_t(a) * b);
            // The division needs a divisor other than 0. These steps pass from -2151 to 1420
            // without landing on it, but other bounds might.
            if (b != 0) {
                EXPECT_EQ(fixDiv(a, b), int32_t(std::floor(double(a) * 65536.0 / b + 0.5))) << a << " " << b;
            }
        }
    }
}

TEST(FixedPoint, MatrixTests)
{
    // The nine values are three rows of three. The 2x2 part is the first two entries of the first
    // two rows, with 0x10000 as 1.0.
    const TransformMatrix identity = { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x4000 };
    const TransformMatrix flipped = { -0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x4000 };
    const TransformMatrix quarter = { 0, -0x10000, 0, 0x10000, 0, 0, 0, 0, 0x4000 };
    // All four entries are close to 0.5 in size, which is a turn of about 45 degrees. That is what
    // matrixNearDiagonal looks for, so the identity fails it.
    const TransformMatrix diagonal = { 0x8000, 0x8010, 0, -0x8010, 0x8000, 0, 0, 0, 0x4000 };
    EXPECT_TRUE(matrixIsIdentity2x2(identity));
    EXPECT_TRUE(matrixIsUniformScale(identity));
    // A negative scale on one axis is neither uniform nor positive, yet it passes as a unit matrix
    // with flips.
    EXPECT_FALSE(matrixIsUniformScale(flipped));
    EXPECT_TRUE(matrixIsUnitWithFlips(flipped));
    EXPECT_FALSE(matrixIsPositiveScale(flipped));
    EXPECT_FALSE(matrixHasRotation(quarter)) << "a quarter-turn swap counts as no rotation";
    EXPECT_TRUE(matrixHasRotation(diagonal));
    EXPECT_TRUE(matrixNearDiagonal(diagonal));
    EXPECT_FALSE(matrixNearDiagonal(identity));
    // The answers 0 to 3 stand for the upright matrix and the quarter turns. The 45-degree matrix
    // fits none of them and gives 4.
    EXPECT_EQ(matrixOrientation(identity), 0);
    EXPECT_EQ(matrixOrientation({ -0x10000, 0, 0, 0, -0x10000, 0, 0, 0, 0x4000 }), 2);
    EXPECT_EQ(matrixOrientation(quarter), 3);
    EXPECT_EQ(matrixOrientation({ 0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x4000 }), 1);
    EXPECT_EQ(matrixOrientation(diagonal), 4);

    TransformMatrix m = identity;
    matrixMultiply2x3({ 0x20000, 0, 0, 0x8000 }, m);
    EXPECT_EQ(m.a, 0x20000);
    EXPECT_EQ(m.d, 0x8000);
    // Each axis is scaled by points * dpi / 72. For x that is 2.0 * 12 * 144 / 72 = 48, and for y
    // 0.5 * 12 * 72 / 72 = 6. The matrix is changed in place, so the step builds on the
    // multiplication above.
    matrixScaleForPointSize(12 << 16, 144, 72, m);
    EXPECT_EQ(m.a, 48 << 16) << "2.0 times 12 points at 144 dpi";
    EXPECT_EQ(m.d, 6 << 16);

    TransformMatrix perspective = { 0x10000, 0, 0x100, 0, 0x10000, 0, 0x20000, 0x10000, 0x40000 };
    matrixRemovePerspective(perspective);
    // The perspective term 0x100 is folded into the row in proportion to the last row: 0x100 *
    // 0x20000 / 0x40000 = 0x80 comes off a, and 0x100 * 0x10000 / 0x40000 = 0x40 comes off b.
    EXPECT_EQ(perspective.a, 0x10000 - 0x80);
    EXPECT_EQ(perspective.b, -0x40);
    EXPECT_EQ(perspective.tx, 0);
    EXPECT_EQ(perspective.w, 0x10);

    int32_t xs[] = { 0x10000, 0x20000 };
    int32_t ys[] = { 0x10000, 0 };
    // Points are changed in place. x is doubled by the matrix and then halved by the scale ratio,
    // so 1.0 stays 1.0. y is kept by the matrix and tripled by its ratio, so 1.0 becomes 3.0.
    scalePointsByMatrix(
        2, xs, ys, { 0x20000, 0, 0, 0, 0x10000, 0, 0, 0, 0x4000 }, 0x20000, 0x10000, 0x10000, 0x30000);
    EXPECT_EQ(xs[0], 0x10000);
    EXPECT_EQ(ys[0], 0x30000);
    EXPECT_EQ(xs[1], 0x20000);
    // A zero as the first scale argument makes x come out as 0 instead of dividing by it.
    scalePointsByMatrix(2, xs, ys, identity, 0, 0x10000, 0x10000, 0x10000);
    EXPECT_EQ(xs[1], 0);

    const FractMatrix fm = { 1073742, 0, 0, 1073742, 0, 0 };
    // A font matrix of 0.001 in Fract times a size of 1000 in Fixed gives 1.0 in Fixed, so the
    // product keeps the scale of the second operand.
    const FractMatrix scaled = matrixConcatFract(fm, { 1000 << 16, 0, 0, 1000 << 16 });
    EXPECT_EQ(scaled.a, 0x10000);
    EXPECT_EQ(scaled.d, 0x10000);
}

} // namespace
} // namespace fontengine
