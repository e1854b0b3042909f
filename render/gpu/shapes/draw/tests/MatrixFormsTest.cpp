// The MATRIX in fixed and float forms and the float inverse.
#include "render/gpu/shapes/draw/MatrixForms.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds a matrix in float form: the four scale and skew words hold the bits of floats, while the
// translation stays in plain integers.
MATRIX floatMatrix(float a, float b, float c, float d, int32_t tx = 0, int32_t ty = 0)
{
    MATRIX m;
    // The form tells readers how to take the words. Read as 16.16 fixed, the bits of 1.0f
    // (0x3F800000) would mean 16256.
    m.form = MATRIX::kFloat;
    m.a = MATRIX::floatWord(a);
    m.b = MATRIX::floatWord(b);
    m.c = MATRIX::floatWord(c);
    m.d = MATRIX::floatWord(d);
    m.tx = tx;
    m.ty = ty;
    return m;
}

TEST(MatrixFormsTest, FloatMatricesBecomeFixedTruncatedAndSaturated)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int32_t expected;
    };
    // Fixed words are the value times 65536: 0.5 gives 32768 and -1.5 gives -98304. 40000 would
    // need 2,621,440,000, above INT32_MAX, so it saturates.
    const Case cases[] = {
        { 0.5f, 32768 },
        { -1.5f, -98304 },
        { 1.0f / 3.0f, 21845 }, // 21845.33 toward zero
        { -1.0f / 3.0f, -21845 },
        // A script's NaN or a scale past 32768 saturates instead of being undefined.
        { nan, 0 },
        { 40000.0f, INT32_MAX },
        { -40000.0f, INT32_MIN },
        { inf, INT32_MAX },
    };
    for (const Case& c : cases) {
        // The same value goes into all four words so that each one's conversion is checked; the
        // translation 7, -9 must come through unscaled.
        const FixedMatrix f = matrixToFixed(floatMatrix(c.value, c.value, c.value, c.value, 7, -9));
        EXPECT_EQ(f, (FixedMatrix { c.expected, c.expected, c.expected, c.expected, 7, -9 })) << c.value;
    }
    MATRIX fixed;
    fixed.a = 12345;
    fixed.d = -7;
    fixed.tx = 100;
    // A matrix already in fixed form passes its words through unchanged.
    EXPECT_EQ(matrixToFixed(fixed), (FixedMatrix { 12345, 0, 0, -7, 100, 0 }));
}

TEST(MatrixFormsTest, FixedMatricesBecomeFloatByTwoToTheMinusSixteen)
{
    MATRIX fixed;
    fixed.a = 32768;
    fixed.b = -65536;
    fixed.c = 1;
    fixed.d = 196608;
    fixed.tx = -20;
    fixed.ty = 40;
    // Exact comparison works because these quotients are exact in a float, such as 196608 / 65536
    // = 3. The translation is converted but not divided.
    EXPECT_EQ(matrixToFloat(fixed), (FloatMatrix { 0.5f, -1.0f, 1.0f / 65536.0f, 3.0f, -20.0f, 40.0f }));
    EXPECT_EQ(matrixToFloat(floatMatrix(0.25f, 2, 3, 4, 5, 6)), (FloatMatrix { 0.25f, 2, 3, 4, 5, 6 }));
}

TEST(MatrixFormsTest, InversesAndSingularMatrices)
{
    struct Case {
        FloatMatrix in, expected;
    };
    const FloatMatrix identity { 1, 0, 0, 1, 0, 0 };
    // First case: x' = 2x + 10 inverts to x = 0.5x' - 5, and y' = 4y + 20 to y = 0.25y' - 5. A
    // singular matrix becomes the full identity, losing its translation too.
    const Case cases[] = {
        { { 2, 0, 0, 4, 10, 20 }, { 0.5f, 0, 0, 0.25f, -5, -5 } },
        { { 0, 0, 0, 4, 10, 20 }, identity },
        { { 2, 0, 0, 0, 10, 20 }, identity },
        { { 1, 2, 2, 4, 10, 20 }, identity }, // det 0 with a skew
        // A quarter turn and a shift: (x, y) -> (-y + 3, x + 5).
        { { 0, 1, -1, 0, 3, 5 }, { 0, -1, 1, 0, -5, 3 } },
    };
    for (const Case& c : cases) {
        // The inverse is written in place, so a copy keeps c.in for the failure message.
        FloatMatrix m = c.in;
        invertFloatMatrix(m);
        EXPECT_EQ(m, c.expected) << c.in.a << " " << c.in.b << " " << c.in.c << " " << c.in.d;
    }
}

} // namespace
