// player/display/tests/DisplayGeometryTest.cpp: the geometry records:
// matrices of both forms with their rounding, rectangles, colour transforms
// and the rectangle list.
#include "player/display/DisplayGeometry.h"
#include "player/core/tests/LegacyPlayerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// The four elements are raw 16.16 values, so 0x10000 stands for 1.0 and 0x8000 for a half. The
// translation is in whole units and is not scaled by 65536.
MATRIX fixedMatrix(int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx, int32_t ty)
{
    return MATRIX { a, b, c, d, tx, ty, MATRIX::kFixed };
}

// In the float form the element fields still hold 32-bit words, so each float goes in through
// floatWord. The translation stays a plain integer, as in the fixed form.
MATRIX floatMatrix(float a, float b, float c, float d, int32_t tx, int32_t ty)
{
    return MATRIX { MATRIX::floatWord(a), MATRIX::floatWord(b), MATRIX::floatWord(c), MATRIX::floatWord(d),
        tx, ty, MATRIX::kFloat };
}

// --- A 64-bit reference of the fixed-point rules, written from the rules
// --- themselves rather than from the code under test.
namespace reference {

// Going through the unsigned types discards the high bits and then reads the rest as signed, so
// INT32_MAX + 1 comes out as INT32_MIN. Sums are formed in full width and cut here once, which
// keeps signed overflow out of the reference.
int32_t low32(__int128 v)
{
    return int32_t(uint32_t(uint64_t(v)));
}

__int128 floorDiv(__int128 n, __int128 d)
{
    __int128 q = n / d;
    // Division in C++ truncates toward zero, which is one too high for an inexact negative
    // quotient: -3 / 2 gives -1, and the correction makes it -2. Exact quotients need no step.
    if ((n % d != 0) && ((n < 0) != (d < 0)))
        --q;
    return q;
}

// Half up: floor(p / 65536 + 1/2).
__int128 R(int64_t x, int64_t y)
{
    // The product is widened first, so it cannot overflow before the rounding. With x = 1, y =
    // 32768 gives 1 and y = -32768 gives 0: halves go up, not away from zero.
    return floorDiv(__int128(x) * y + 32768, 65536);
}

// Gives n / d as a 16.16 value with halves rounded away from zero; d must not be 0. For n = 65536
// and d = 0x20000 the doubled quotient is 65536, and (65536 + 1) / 2 is 0x8000. Working on the
// magnitude keeps the rounding symmetric in sign.
int32_t divide(__int128 n, __int128 d)
{
    const __int128 q = n * 131072 / d; // truncating
    const __int128 magnitude = ((q < 0 ? -q : q) + 1) / 2;
    const __int128 half = q < 0 ? -magnitude : magnitude;
    // Quotients saturate here, unlike the sums, which wrap in low32. The reciprocal of the raw
    // element 1 would be 2^32 and becomes INT32_MAX.
    return int32_t(std::max<__int128>(INT32_MIN, std::min<__int128>(INT32_MAX, half)));
}

// Each product is rounded on its own before the sum. Two products of one half each add 2 to the
// translation, where rounding their sum once would add 1, so the order matters for an exact match.
SPOINT transformPoint(const MATRIX& m, SPOINT p)
{
    return { low32(m.tx + R(m.a, p.x) + R(m.c, p.y)), low32(m.ty + R(m.b, p.x) + R(m.d, p.y)) };
}

// The result applies m1 first and m2 second. As in transformPoint, every product is rounded
// separately and only the finished sum is cut to 32 bits.
MATRIX concat(const MATRIX& m1, const MATRIX& m2)
{
    return fixedMatrix(low32(R(m1.a, m2.a) + R(m1.b, m2.c)), low32(R(m1.a, m2.b) + R(m1.b, m2.d)),
        low32(R(m1.c, m2.a) + R(m1.d, m2.c)), low32(R(m1.c, m2.b) + R(m1.d, m2.d)),
        low32(m2.tx + R(m2.a, m1.tx) + R(m2.c, m1.ty)), low32(m2.ty + R(m2.b, m1.tx) + R(m2.d, m1.ty)));
}

// False when singular.
bool invert(const MATRIX& m, MATRIX* out)
{
    // Without b and c the inverse is two reciprocals, and only an exact zero on the diagonal is
    // singular. The translations are multiplied by the reciprocals after rounding, so their
    // rounding error carries over.
    if (m.b == 0 && m.c == 0) {
        if (m.a == 0 || m.d == 0)
            return false;
        const int32_t a = divide(65536, m.a), d = divide(65536, m.d);
        *out = fixedMatrix(a, 0, 0, d, low32(-R(m.tx, a)), low32(-R(m.ty, d)));
        return true;
    }
    // The highest set bit of the combined magnitudes is that of the largest element. The elements
    // are widened to 64 bits so that negating INT32_MIN is defined. At least one of b and c is
    // nonzero here, so bits is not 0 and __builtin_clz has a defined result.
    uint32_t bits = 0;
    for (int64_t e : { int64_t(m.a), int64_t(m.b), int64_t(m.c), int64_t(m.d) })
        bits |= uint32_t(e < 0 ? -e : e);
    // The smallest shift that brings the magnitude to 2^29 or more.
    const int n = std::max(0, 29 - (31 - __builtin_clz(bits)));
    __int128 det;
    int s;
    // The determinant's unit follows the size of the elements. If the largest is 0x10000, n is 13,
    // the products are divided by 2^6 and s is 10. An element of 0x10000 then becomes 2^26; for a
    // quarter turn the determinant is also 2^26, and divide returns 0x10000.
    if (n < 16) {
        const int shift = 32 - 2 * n;
        const __int128 unit = __int128(1) << shift;
        // The two products are rounded half up separately before the subtraction, so the result
        // can differ from a rounding of the exact determinant.
        det = floorDiv(__int128(m.a) * m.d + unit / 2, unit) - floorDiv(__int128(m.b) * m.c + unit / 2, unit);
        s = 2 * n - 16;
    } else {
        // From n = 16 on, every magnitude is below 2^14, so the determinant fits in 32 bits and
        // needs no scaling down.
        det = low32(__int128(m.a) * m.d - __int128(m.b) * m.c);
        s = 16;
    }
    // The test sees the rounded determinant, so a matrix can count as singular although its exact
    // determinant is not 0. With a = 2^29, b = 1, c = 0 and d = 1, n is 0 and the product 2^29
    // rounds to 0 in units of 2^32.
    if (det == 0)
        return false;
    // Brings an element to the determinant's scale before dividing. A negative s, as low as -16
    // when n is 0, shifts down with a floor, so small positive elements of a very large matrix
    // drop to 0 while small negative ones become -1.
    auto element = [&](int64_t e) -> int32_t {
        const __int128 shifted = s >= 0 ? __int128(e) * (int64_t(1) << s) : floorDiv(e, int64_t(1) << -s);
        return shifted == 0 ? 0 : divide(shifted, det);
    };
    MATRIX r = fixedMatrix(
        element(m.d), low32(-__int128(element(m.b))), low32(-__int128(element(m.c))), element(m.a), 0, 0);
    // The translation is built from the finished, rounded elements of r. Its products are rounded
    // first and negated afterwards; negating before the rounding would move the halves the other
    // way.
    r.tx = low32(-(R(r.a, m.tx) + R(r.c, m.ty)));
    r.ty = low32(-(R(r.d, m.ty) + R(r.b, m.tx)));
    *out = r;
    return true;
}

} // namespace reference

// An element of varied magnitude: tiny, ordinary and huge scales, both signs.
int32_t randomElement(std::mt19937& random)
{
    // The shift leaves between 31 and 1 random bits, so the value fits a non-negative int32_t and
    // its negation cannot overflow. At the largest shift the value is 0 or 1, which also brings in
    // zero elements and singular matrices.
    const int shift = int(random() % 31);
    const auto value = int32_t(random() >> (shift + 1));
    return random() % 2 ? value : -value;
}

TEST(DisplayGeometryTest, FixedTransformsAgreeWithTheReference)
{
    // The fixed seed repeats the same cases on each run, so the traced index is enough to find a
    // failing one again.
    std::mt19937 random(20261218);
    for (int i = 0; i < 20000; ++i) {
        SCOPED_TRACE(i);
        // Two random off-diagonal elements are seldom both 0, so every fourth case forces it to
        // reach the diagonal branch of the inverse.
        const bool diagonal = i % 4 == 0;
        MATRIX m = fixedMatrix(randomElement(random), diagonal ? 0 : randomElement(random),
            diagonal ? 0 : randomElement(random), randomElement(random), int32_t(random()),
            int32_t(random()));
        MATRIX n = fixedMatrix(randomElement(random), diagonal ? 0 : randomElement(random),
            diagonal ? 0 : randomElement(random), randomElement(random), int32_t(random()),
            int32_t(random()));
        // One coordinate spans the whole 32-bit range, as the translations do, so that sums which
        // wrap are compared too.
        const SPOINT p { int32_t(random()), randomElement(random) };

        SPOINT got;
        m.transformPoint(p, &got);
        const SPOINT want = reference::transformPoint(m, p);
        ASSERT_EQ(got.x, want.x);
        ASSERT_EQ(got.y, want.y);

        MATRIX product;
        MATRIX::concat(m, n, &product);
        ASSERT_EQ(product, reference::concat(m, n));

        MATRIX inverse, expected;
        // The reference fills expected only on success. For a singular matrix the test therefore
        // compares with the identity, which invert must write even though it returns false.
        const bool invertible = reference::invert(m, &expected);
        ASSERT_EQ(m.invert(&inverse, nullptr), invertible);
        if (invertible)
            ASSERT_EQ(inverse, expected);
        else
            ASSERT_EQ(inverse, MATRIX::identity());
    }
}

TEST(DisplayGeometryTest, InversesOfBothForms)
{
    // The fixed diagonal inverse: 1 / 2 is 0x8000, translations follow.
    MATRIX inverse;
    ASSERT_TRUE(fixedMatrix(0x10000, 0, 0, 0x20000, 100, 100).invert(&inverse, nullptr));
    EXPECT_EQ(inverse, fixedMatrix(0x10000, 0, 0, 0x8000, -100, -50));

    // A general fixed inverse round-trips a point.
    const MATRIX rotated = fixedMatrix(0, 0x10000, -0x10000, 0, 300, -200);
    ASSERT_TRUE(rotated.invert(&inverse, nullptr));
    SPOINT p;
    // The point becomes (300 + 567, -200 + 1234), that is (867, 1034). The inverse is then called
    // with p as both source and destination, so it must read both coordinates before it writes.
    rotated.transformPoint(SPOINT { 1234, -567 }, &p);
    inverse.transformPoint(p, &p);
    EXPECT_EQ(p.x, 1234);
    EXPECT_EQ(p.y, -567);

    // A float diagonal with a zero or subnormal scale fails and leaves the
    // fixed identity without a player.
    for (float a : { 0.0f, -0.0f, 1e-40f }) {
        // The matrix starts with values unlike the identity, so the comparison below proves that
        // the failed call wrote its output.
        MATRIX out = floatMatrix(3, 0, 0, 3, 7, 7);
        EXPECT_FALSE(floatMatrix(a, 0, 0, 2, 10, 10).invert(&out, nullptr)) << a;
        EXPECT_EQ(out, MATRIX::identity());
    }
    // A singular general float matrix fails too.
    EXPECT_FALSE(floatMatrix(1, 2, 2, 4, 0, 0).invert(&inverse, nullptr));

    // Float inverses round their translations with lrintf.
    ASSERT_TRUE(floatMatrix(4, 0, 0, 0.5f, 10, 10).invert(&inverse, nullptr));
    EXPECT_EQ(inverse, floatMatrix(0.25f, 0, 0, 2, -2, -20)); // -lrintf(2.5) is -2
    // A singular fixed matrix fails.
    EXPECT_FALSE(fixedMatrix(0x10000, 0x10000, 0x10000, 0x10000, 0, 0).invert(&inverse, nullptr));
}

// When the forms differ, concat converts its operands in place, so a caller's fixed matrix is
// float afterwards. The values stay the same: 0x20000 becomes 2.0 and the translation remains 100.
TEST(DisplayGeometryTest, ConcatOfMixedFormsLeavesBothOperandsFloat)
{
    MATRIX fixed = fixedMatrix(0x20000, 0, 0, 0x20000, 100, 0);
    MATRIX floating = floatMatrix(1, 0, 0, 1, 5, 5);
    MATRIX out;
    MATRIX::concat(fixed, floating, &out);
    EXPECT_TRUE(fixed.isFloat());
    EXPECT_TRUE(floating.isFloat());
    // The translation is 100 * 1 + 5.
    EXPECT_EQ(out, floatMatrix(2, 0, 0, 2, 105, 5));
    EXPECT_EQ(fixed, floatMatrix(2, 0, 0, 2, 100, 0));

    // out may be the first operand; the translation of m1 goes through m2.
    MATRIX m1 = floatMatrix(1, 0, 0, 1, 10, 20);
    MATRIX m2 = floatMatrix(0, 1, -1, 0, 0, 0);
    MATRIX::concat(m1, m2, &m1);
    // m2 turns the translation (10, 20) into (-1 * 20, 1 * 10). Storing the new elements into m1
    // before computing this would spoil it, since out is also the first operand.
    EXPECT_EQ(m1, floatMatrix(0, 1, -1, 0, -20, 10));

    // concatFloat keeps its operands and may round halves up.
    const MATRIX half = floatMatrix(0.5f, 0, 0, 0.5f, 0, 0);
    const MATRIX odd = fixedMatrix(0x10000, 0, 0, 0x10000, 5, -5);
    MATRIX::concatFloat(odd, half, &out, true);
    EXPECT_EQ(out.tx, 3); // floor(2.5 + 0.5)
    EXPECT_EQ(out.ty, -2); // floor(-2.5 + 0.5)
    MATRIX::concatFloat(odd, half, &out, false);
    EXPECT_EQ(out.tx, 2); // lrintf(2.5), ties to even
    EXPECT_FALSE(odd.isFloat());
}

TEST(DisplayGeometryTest, PointsAndRectanglesUnderBothForms)
{
    // Float points: lrintf of single-precision sums, translation added after.
    SPOINT p;
    floatMatrix(0.5f, 0, 0, 1.5f, 1, 2).transformPoint(SPOINT { 3, 3 }, &p);
    EXPECT_EQ(p.x, 3); // 1 + lrintf(1.5)
    EXPECT_EQ(p.y, 6); // 2 + lrintf(4.5)
    floatMatrix(1, 0.5f, 0.25f, 1, 0, 0).deltaTransformPoint(SPOINT { 4, 8 }, &p);
    // 4 * 1 + 8 * 0.25 is 6, and 4 * 0.5 + 8 * 1 is 10.
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 10);
    SPOINTF pf;
    floatMatrix(0.5f, 0, 0, 2, 1, 1).transformPointFloat(SPOINTF { 3, 0.25f }, &pf);
    EXPECT_FLOAT_EQ(pf.x, 2.5f);
    EXPECT_FLOAT_EQ(pf.y, 1.5f);

    // Float results become integers as lrintf makes them, huge ones included.
    for (float v : { 2.5f, -2.5f, 3.5f, 0.49999997f, 3e9f, -1e20f, 1e30f,
             std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() }) {
        floatMatrix(v, 0, 0, 1, 0, 0).transformPoint(SPOINT { 1, 0 }, &p);
        // Where long has 64 bits, lrintf(3e9) is 3000000000 and the cast keeps its low 32 bits,
        // -1294967296. The transform has to give that same value rather than clamp.
        EXPECT_EQ(p.x, int32_t(std::lrintf(v))) << v;
    }

    // Fixed sums keep their low 32 bits instead of saturating.
    fixedMatrix(0x10000, 0, 0, 0x10000, INT32_MAX, 0).transformPoint(SPOINT { 1, 0 }, &p);
    EXPECT_EQ(p.x, INT32_MIN);

    // transformRect: the empty marker stays; a negative scale keeps min <= max.
    SRECT r;
    // Scaling the marker like ordinary edges would give -0x7FFFFFF, which differs from the marker,
    // so transformRect has to pass it through unchanged.
    fixedMatrix(-0x10000, 0, 0, 0x10000, 0, 0).transformRect(SRECT {}, &r);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r, SRECT {});
    const SRECT box { 10, 30, -5, 5 };
    for (const MATRIX& m :
        { fixedMatrix(-0x10000, 0, 0, 0x10000, 100, 0), floatMatrix(-1, 0, 0, 1, 100, 0) }) {
        // The edges 10 and 30 map to 90 and 70, so they must change places to keep xmin the
        // smaller. Both forms have to agree.
        m.transformRect(box, &r);
        EXPECT_EQ(r, (SRECT { 70, 90, -5, 5 }));
    }
    // A rotation takes the bounding box of the four corners.
    fixedMatrix(0, 0x10000, -0x10000, 0, 0, 0).transformRect(box, &r);
    // x takes the value of -y, so -5 to 5 stays -5 to 5, and y takes the old x range, 10 to 30.
    EXPECT_EQ(r, (SRECT { -5, 5, 10, 30 }));
    SPOINT o0, o1, o2;
    fixedMatrix(0x10000, 0, 0, 0x10000, 1, 1).transformRectCorners(box, &o0, &o1, &o2);
    // The second corner lies on the xmax side, 30 + 1, and the third on the ymax side, 5 + 1.
    EXPECT_EQ(o1.x, 31);
    EXPECT_EQ(o2.y, 6);
}

TEST(DisplayGeometryTest, ThicknessAndRectToRect)
{
    // The scale is 1/65536, so a thickness of 1 would round to nothing. A nonzero thickness keeps
    // at least 1, while 0 stays 0.
    const MATRIX tiny = fixedMatrix(1, 0, 0, 1, 0, 0);
    EXPECT_EQ(tiny.transformThickness(1), 1);
    EXPECT_EQ(tiny.transformThickness(0), 0);
    EXPECT_EQ(fixedMatrix(0x20000, 0, 0, 0x20000, 0, 0).transformThickness(20), 40);
    EXPECT_EQ(floatMatrix(1e-6f, 0, 0, 1e-6f, 0, 0).transformThickness(1), 1);

    // A zero-width (and a one-wide) source divides by 1.
    MATRIX m;
    m.setRectToRect(SRECT { 5, 5, 0, 10 }, SRECT { 0, 40, 0, 20 }, nullptr);
    // The source width 5 - 5 is replaced by 1, so the scale is 40 / 1; the height gives 20 / 10.
    EXPECT_EQ(m.a, 40 << 16);
    EXPECT_EQ(m.d, 2 << 16);
    EXPECT_EQ(m.tx, -(40 * 5));
    EXPECT_EQ(m.ty, 20 - 20); // anchored at the maximum edges
    m.setRectToRect(SRECT { 0, 1, 0, 10 }, SRECT { 0, 0, 0, 20 }, nullptr);
    EXPECT_EQ(m.a, 0) << "an empty destination width scales by 0";
}

TEST(DisplayGeometryTest, ConstructionAccessAndConversions)
{
    MATRIX m;
    m.setRotationFloat(90);
    EXPECT_TRUE(m.isFloat());
    EXPECT_FLOAT_EQ(m.fb(), 1.0f);
    EXPECT_FLOAT_EQ(m.fc(), -1.0f);
    EXPECT_NEAR(m.fa(), 0.0f, 1e-6f);
    // The fixed version takes its angle as 16.16 degrees and gives exact zeros at 90, whereas the
    // float version only comes near 0 there.
    m.setRotationFixed(90 << 16);
    EXPECT_EQ(m, fixedMatrix(0, 0x10000, -0x10000, 0, 0, 0));

    // Fixed set truncates toward zero and saturates; setA rounds to nearest.
    m = MATRIX::identity();
    // The translation comes first in the argument list. The fourth argument times 65536 is just
    // above -65536, so truncation gives -65535 where rounding would give -65536.
    m.set(1, 2, 1.5, -0.99999999, 1e12, -1e12);
    EXPECT_EQ(m, fixedMatrix(0x18000, -65535, INT32_MAX, INT32_MIN, 1, 2));
    m.setA(0.75);
    EXPECT_EQ(m.a, 0xC000);
    EXPECT_DOUBLE_EQ(m.getA(), 0.75);
    m.toFloat();
    EXPECT_FLOAT_EQ(m.fa(), 0.75f);
    m.setB(0.1);
    EXPECT_EQ(m.fb(), 0.1f);
    m.toFixed();
    // The product is about 6553.6, so toFixed rounds up, where the truncation used by set would
    // give 6553.
    EXPECT_EQ(m.b, 6554); // lrintf(0.1f * 65536)
    float six[6];
    m.toFloats(six);
    EXPECT_FLOAT_EQ(six[0], 0.75f);
    // The translation follows the four elements, so index 4 holds tx, still 1 from the set call
    // above.
    EXPECT_FLOAT_EQ(six[4], 1.0f);

    EXPECT_TRUE(MATRIX::identity().isIdentity());
    EXPECT_TRUE(floatMatrix(1, 0, 0, 1, 0, 0).isIdentity());
    EXPECT_FALSE(floatMatrix(1, 0, 0, 1, 0, 1).isIdentity());
    // Off-diagonal elements of up to 16 raw steps, 16/65536, are taken as zero and 17 is too many.
    // The translation has no influence.
    EXPECT_TRUE(fixedMatrix(5, 16, -16, 5, 9, 9).isPositiveScaleOnly());
    EXPECT_FALSE(fixedMatrix(5, 17, 0, 5, 0, 0).isPositiveScaleOnly());
    EXPECT_FALSE(floatMatrix(-1, 0, 0, 1, 0, 0).isPositiveScaleOnly());

    // nearlyEqual brings the other matrix to this one's form in place.
    MATRIX other = floatMatrix(1, 0, 0, 1, 0, 0);
    // A tolerance of 1 accepts one raw step, 0x10001 against 0x10000. In the float form below, a
    // difference of 2/65536 already fails, so the tolerance does not mean 1.0 there.
    EXPECT_TRUE(fixedMatrix(0x10001, 0, 0, 0x10000, 0, 0).nearlyEqual(other, 1));
    EXPECT_FALSE(other.isFloat());
    MATRIX fixedOther = fixedMatrix(0x10002, 0, 0, 0x10000, 0, 0);
    EXPECT_FALSE(floatMatrix(1, 0, 0, 1, 0, 0).nearlyEqual(fixedOther, 1));
    EXPECT_TRUE(fixedOther.isFloat());

    // The triangle map takes one triangle's corners onto the other's.
    const SPOINT from[3] = { { 0, 0 }, { 10, 0 }, { 0, 10 } };
    // Relative to the first corner, (10, 0) goes to (0, 20) and (0, 10) to (-20, 0): a quarter
    // turn with a scale of 2, moved by (100, 100).
    const SPOINT to[3] = { { 100, 100 }, { 100, 120 }, { 80, 100 } };
    m.setTriangleMap(from, to);
    for (int k = 0; k < 3; ++k) {
        SPOINT q;
        m.transformPoint(from[k], &q);
        EXPECT_EQ(q.x, to[k].x);
        EXPECT_EQ(q.y, to[k].y);
    }
}

// These tests need a real player because its version selects the matrix form; the tests above pass
// a null player or none.
class DisplayGeometryPlayerTest : public LegacyPlayerFixture { };

TEST_F(DisplayGeometryPlayerTest, LerpMatrixTakesThePlayersForm)
{
    for (int version : { 7, 8 }) {
        SCOPED_TRACE(version);
        player()->setRootMovieVersion(version);
        // The version is set on the player, on its root movie and on the running code, so the
        // outcome does not depend on which of them is consulted.
        player()->rootMovie()->setVersion(version);
        RunningCode code(player(), version);
        MATRIX m1 = fixedMatrix(0x10000, 0, 0, 0x10000, 0, 0);
        MATRIX m2 = floatMatrix(3.0f, 1.0f, 0, 2.0f, 101, -3);
        MATRIX out;
        // 0x4000 is a quarter of the way, so the first element is 1 + 2 / 4 = 1.5. The expected
        // elements are exact in both forms, which allows one set of comparisons for both versions.
        lerpMatrix(m1, m2, 0x4000, &out, player());
        EXPECT_EQ(out.isFloat(), version >= 8);
        EXPECT_EQ(m1.isFloat(), version >= 8) << "the inputs take the form too";
        EXPECT_EQ(m2.isFloat(), version >= 8);
        EXPECT_DOUBLE_EQ(out.getA(), 1.5);
        EXPECT_DOUBLE_EQ(out.getB(), 0.25);
        EXPECT_DOUBLE_EQ(out.getD(), 1.25);
        EXPECT_EQ(out.tx, 25) << "25.25 rounds to 25";
        EXPECT_EQ(out.ty, -1) << "-0.75 rounds to -1";
    }
}

// The player's version decides the form of new matrices and of the
// identity a failed inversion leaves.
TEST_F(DisplayGeometryPlayerTest, NewMatricesFollowTheContentVersion)
{
    for (int version : { 7, 8 }) {
        SCOPED_TRACE(version);
        player()->setRootMovieVersion(version);
        player()->rootMovie()->setVersion(version);
        RunningCode code(player(), version);
        const bool floating = version >= 8;
        MATRIX m;
        m.setIdentity(player());
        EXPECT_EQ(m.isFloat(), floating);
        EXPECT_TRUE(m.isIdentity());
        m.setTranslate(3, 4, player());
        EXPECT_EQ(m.isFloat(), floating);
        m.setRectToRect(SRECT { 0, 10, 0, 10 }, SRECT { 0, 20, 0, 20 }, player());
        EXPECT_EQ(m.isFloat(), floating);
        EXPECT_DOUBLE_EQ(m.getA(), 2.0);
        MATRIX out;
        // The source is float for both versions, so under version 7 this shows that the identity
        // takes the player's form and not the source's.
        EXPECT_FALSE(floatMatrix(0, 0, 0, 1, 0, 0).invert(&out, player()));
        EXPECT_EQ(out.isFloat(), floating);
        EXPECT_TRUE(out.isIdentity());
    }
}

TEST(DisplayGeometryTest, LinearPartTests)
{
    struct Case {
        const char* name;
        MATRIX m;
        bool identityLinear;
        // False when b and c are both zero or a and d are both zero, the latter being an axis
        // swap. The zeros must be exact, so a matrix within the identity tolerance can still count
        // as rotated; -0.0 counts as zero.
        bool rotatedOrSkewed;
    };
    // 1/4096 equals 16/65536, so the float cases test the same limit as the 16 raw steps of the
    // fixed ones.
    const float kStep = 1.0f / 4096;
    const Case kCases[] = {
        { "fixed identity moved", fixedMatrix(0x10000, 0, 0, 0x10000, 500, -7), true, false },
        { "fixed within 16", fixedMatrix(0x10010, -16, 16, 0xFFF0, 0, 0), true, true },
        { "fixed 17 off", fixedMatrix(0x10011, 0, 0, 0x10000, 0, 0), false, false },
        { "fixed scale", fixedMatrix(0x20000, 0, 0, -0x8000, 0, 0), false, false },
        { "fixed axis swap", fixedMatrix(0, 0x10000, -0x10000, 0, 0, 0), false, false },
        { "fixed skew", fixedMatrix(0x10000, 0, 0x4000, 0x10000, 0, 0), false, true },
        { "fixed a zero only", fixedMatrix(0, 0x10000, 0x10000, 0x10000, 0, 0), false, true },
        { "float within 2^-12", floatMatrix(1 + kStep, -kStep, kStep, 1 - kStep, 9, 9), true, true },
        { "float past 2^-12", floatMatrix(1, 2 * kStep, 0, 1, 0, 0), false, true },
        { "float negative zeros", floatMatrix(3, -0.0f, -0.0f, 2, 0, 0), false, false },
        { "float swap", floatMatrix(-0.0f, 1, 1, 0, 0, 0), false, false },
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.m.isIdentityLinear(), c.identityLinear) << c.name;
        EXPECT_EQ(c.m.isRotatedOrSkewed(), c.rotatedOrSkewed) << c.name;
    }
}

TEST(DisplayGeometryTest, DecomposeScalesTurnsAndFindsSkew)
{
    // Without skew, (a, b) and (c, d) are perpendicular and have the lengths sx and sy, which is
    // what decompose has to recover. The translation is nonzero to show that it plays no part.
    auto turned = [](double sx, double sy, double degrees, double skewX) {
        const double r = degrees * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
        // Scale, then a shear of x by y, then the turn.
        return floatMatrix(float(sx * cs), float(sx * sn), float(skewX * sx * cs - sy * sn),
            float(skewX * sx * sn + sy * cs), 123, 456);
    };
    struct Case {
        const char* name;
        MATRIX m;
        double sx, sy, degrees;
        int32_t skew;
    };
    const Case kCases[] = {
        { "identity", fixedMatrix(0x10000, 0, 0, 0x10000, 0, 0), 1, 1, 0, 0 },
        { "scaled", fixedMatrix(0x30000, 0, 0, 0x8000, 5, 5), 3, 0.5, 0, 0 },
        { "turned 30", turned(2, 1.5, 30, 0), 2, 1.5, 30, 0 },
        { "turned -120", turned(0.75, 0.75, -120, 0), 0.75, 0.75, -120, 0 },
        { "skewed", turned(1, 1, 20, 0.5), 1, 1.118, 20, 1 },
    };
    for (const Case& c : kCases) {
        for (int32_t version : { 8, 9 }) {
            SCOPED_TRACE(testing::Message() << c.name << ", version " << version);
            int32_t scale[2] = {};
            // The skew starts at -1, so an expected 0 passes only if the call wrote it.
            int32_t angle = 0, skew = -1;
            c.m.decompose(scale, &angle, &skew, version);
            // vectorLength is close, not exact: within half a percent.
            EXPECT_NEAR(scale[0] / 65536.0, c.sx, c.sx * 0.005);
            // For skewed matrices only the x scale, the angle and the skew result are checked.
            if (c.skew == 0) {
                EXPECT_NEAR(scale[1] / 65536.0, c.sy, c.sy * 0.005);
            }
            // The angle comes back as 16.16 degrees, like the scales in 16.16.
            EXPECT_NEAR(angle / 65536.0, c.degrees, 0.05);
            EXPECT_EQ(skew, c.skew);
            // Without a skew out only the scales and the angle.
            int32_t again[2] = {};
            int32_t angle2 = 0;
            c.m.decompose(again, &angle2, nullptr, version);
            EXPECT_EQ(again[0], scale[0]);
            EXPECT_EQ(angle2, angle);
        }
    }
}

TEST(DisplayGeometryTest, Interpolation)
{
    struct Case {
        int64_t x, y;
        int32_t t;
        int64_t expected;
    };
    // x + ((t (y - x) + 0x8000) >> 16): halves round up, the difference
    // is 64-bit.
    const Case kRule[] = { { 0, 100, 0x8000, 50 }, { 0, 1, 0x8000, 1 }, { 0, -1, 0x8000, 0 },
        { 10, 20, 0, 10 }, { 10, 20, 0x10000, 20 }, { -0x7FFFFFFF, 0x7FFFFFFF, 0x8000, 0 } };
    for (const Case& c : kRule) {
        SRECT r;
        // All four edges carry the same pair of values, so checking xmin and ymax covers both axes
        // and both ends of the rectangle.
        lerpRect(SRECT { int32_t(c.x), int32_t(c.x), int32_t(c.x), int32_t(c.x) },
            SRECT { int32_t(c.y), int32_t(c.y), int32_t(c.y), int32_t(c.y) }, c.t, &r);
        EXPECT_EQ(r.xmin, c.expected) << c.x << " to " << c.y << " at " << c.t;
        EXPECT_EQ(r.ymax, c.expected);
        MATRIX m1 = fixedMatrix(int32_t(c.x), 0, 0, 0, int32_t(c.x), 0);
        MATRIX m2 = fixedMatrix(int32_t(c.y), 0, 0, 0, int32_t(c.y), 0);
        MATRIX out;
        // With a null player two fixed matrices stay fixed, and elements and translation follow
        // the same rule. In the last case the difference is 0xFFFFFFFE, which does not fit a
        // signed 32-bit value.
        lerpMatrix(m1, m2, c.t, &out, nullptr);
        EXPECT_FALSE(out.isFloat());
        EXPECT_EQ(out.a, c.expected);
        EXPECT_EQ(out.tx, c.expected);
    }
    SRECT r;
    lerpRect(SRECT {}, SRECT { 0, 10, 0, 10 }, 0x8000, &r);
    EXPECT_TRUE(r.isEmpty()) << "nothing at one end";

    const uint16_t a[4] = { 0, 65535, 100, 40000 }, b[4] = { 65535, 0, 300, 40000 };
    uint16_t mid[4];
    lerpShort4(a, b, 0x8000, mid);
    // Both directions meet at 32768: going up adds 32767.5 rounded to 32768, and going down adds
    // -32767.5, which rounds up to -32767.
    EXPECT_EQ(mid[0], 32768);
    EXPECT_EQ(mid[1], 32768);
    EXPECT_EQ(mid[2], 200);
    EXPECT_EQ(mid[3], 40000);

    // A negative position gives the first colour unchanged instead of extrapolating.
    EXPECT_EQ(lerpColor(0x00FF2080, 0xFF0020FF, -5), 0x00FF2080u);
    EXPECT_EQ(lerpColor(0x00FF2080, 0xFF0020FF, 0x10000), 0xFF0020FFu);
    // Each channel is blended on its own: 0x80 to 0xFF differs by 127, half of that rounds up to
    // 64, and 0x80 + 64 is 0xC0.
    EXPECT_EQ(lerpColor(0x00FF2080, 0xFF0020FF, 0x8000), 0x808020C0u);
    EXPECT_EQ(lerpColor(0x00000000, 0x01010101, 0x7FFF), 0u) << "just under a half rounds down";

    EXPECT_DOUBLE_EQ(degreesToRadians(180), M_PI);
    // Whole turns are removed, so 540 degrees is the same as 180, while -90 below keeps its sign.
    EXPECT_DOUBLE_EQ(degreesToRadians(540), M_PI);
    EXPECT_DOUBLE_EQ(degreesToRadians(-90), -M_PI / 2);
}

TEST(DisplayGeometryTest, Rectangles)
{
    const SRECT empty;
    EXPECT_EQ(empty.xmin, 0x7FFFFFF);
    EXPECT_EQ(empty.xmax, 0x7FFFFFF);
    EXPECT_EQ(empty.ymin, 0x7FFFFFF);
    EXPECT_EQ(empty.ymax, 0x7FFFFFF);
    SRECT largest;
    rectSetLargest(&largest);
    // The bounds are -2^22 and 2^22 - 1.
    EXPECT_EQ(largest, (SRECT { -4194304, 4194303, -4194304, 4194303 }));

    const SRECT box { 0, 100, 0, 40 };
    SRECT r = box;
    rectInset(&r, 51);
    EXPECT_EQ(r, empty) << "past half the width gives the marker";
    r = box;
    rectInset(&r, 10);
    EXPECT_EQ(r, (SRECT { 10, 90, 10, 30 }));
    rectOutset(&r, 10);
    EXPECT_EQ(r, box);
    r = empty;
    // Moving the marker's edges outward would turn it into a real box 20 units wide, so it has to
    // be left alone.
    rectOutset(&r, 10);
    EXPECT_EQ(r, empty);

    SRECT u;
    rectUnion(&u, empty, empty);
    EXPECT_TRUE(u.isEmpty());
    // Treating the marker as coordinates would stretch the union out to 0x7FFFFFF. An empty
    // operand on either side must give back the other one.
    rectUnion(&u, empty, box);
    EXPECT_EQ(u, box);
    rectUnion(&u, box, empty);
    EXPECT_EQ(u, box);
    u = box;
    // The destination is also the first operand here, so the union has to work in place.
    rectUnion(&u, u, SRECT { -5, 5, 50, 60 });
    EXPECT_EQ(u, (SRECT { -5, 100, 0, 60 }));

    // An empty rectangle equals only another empty one, however large the tolerance. Otherwise the
    // edges are compared one by one, and a difference equal to the tolerance still passes.
    EXPECT_FALSE(rectNearlyEqual(empty, box, 1000000));
    EXPECT_FALSE(rectNearlyEqual(box, empty, 1000000));
    EXPECT_TRUE(rectNearlyEqual(empty, empty, 0));
    EXPECT_TRUE(rectNearlyEqual(box, SRECT { 2, 98, -2, 42 }, 2));
    EXPECT_FALSE(rectNearlyEqual(box, SRECT { 3, 100, 0, 40 }, 2));

    r = empty;
    // The first point replaces the marker, giving a rectangle of zero size at that point, from
    // which later points extend it.
    rectExtendToPoint(&r, SPOINT { 5, 6 });
    EXPECT_EQ(r, (SRECT { 5, 5, 6, 6 }));
    rectExtendToPoint(&r, SPOINT { -1, 9 });
    EXPECT_EQ(r, (SRECT { -1, 5, 6, 9 }));

    EXPECT_EQ(rectCornerPoint(box, 0).y, 40);
    EXPECT_EQ(rectCornerPoint(box, 5).y, 20);
    // -3 >> 1 is -2, whereas division would truncate to -1.
    EXPECT_EQ(rectCornerPoint(SRECT { -3, 0, 0, 0 }, 9).x, -2) << "midpoints shift arithmetically";

    // Edges move with the source's edges, scaled by r's extent over s's.
    r = SRECT { 0, 50, 0, 50 };
    rectMapEdges(&r, SRECT { 0, 100, 0, 100 }, SRECT { -10, 120, 0, 100 });
    // r is half as large as the source, so the moves of -10 and +20 become -5 and +10.
    EXPECT_EQ(r, (SRECT { -5, 60, 0, 50 }));
    r = SRECT { 0, 50, 0, 50 };
    rectMapEdges(&r, SRECT { 7, 7, 0, 100 }, SRECT { 8, 7, 0, 100 });
    // The edge moves by (8 - 7) * 50 / 1.
    EXPECT_EQ(r.xmin, 50) << "a zero source width divides by 1";
}

TEST(DisplayGeometryTest, RectListGrowsAndKeepsItsItems)
{
    RectList list;
    list.reserve(1);
    EXPECT_EQ(list.capacity(), 16u);
    for (int i = 0; i < 40; ++i)
        list.append(SRECT { i, i + 1, 0, 1 });
    EXPECT_EQ(list.count(), 40);
    // Growth by steps of 16 would stop at 48 for 40 items; 64 comes from doubling 16 twice.
    EXPECT_EQ(list.capacity(), 64u);
    EXPECT_EQ(list[39].xmin, 39);
    // A capacity below the count drops the items at the end and keeps the first 20.
    list.setCapacity(20);
    EXPECT_EQ(list.count(), 20);
    EXPECT_EQ(list[19].xmax, 20);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(DisplayGeometryTest, ColorTransforms)
{
    ColorTransform ct;
    ct.redMultiplier = 255;
    // A multiplier of 256 means 1.0, so 255 already sets flag 1; a nonzero offset sets flag 2. The
    // flags decide what is applied, so updateFlags has to run after the fields change.
    ct.updateFlags();
    EXPECT_EQ(ct.flags, 1);
    ct.setIdentity();
    ct.alphaOffset = 10;
    ct.updateFlags();
    EXPECT_EQ(ct.flags, 2);
    ct.redMultiplier = 0;
    ct.updateFlags();
    EXPECT_EQ(ct.flags, 3);
    ct.setIdentity();
    ct.updateFlags();
    EXPECT_EQ(ct.flags, 0);

    struct Case {
        const char* name;
        int16_t multiplier;
        int16_t offset;
        uint16_t channel;
        uint16_t expected;
    };
    const Case cases[] = {
        { "halved", 128, 0, 200, 100 }, { "offset", 256, 20, 200, 220 },
        { "above 255 clamps", 256, 100, 200, 255 }, { "below 0 clamps", 256, -300, 200, 0 },
        { "negative multiplier", -256, 0, 10, 0 },
        { "judged on the low 16 bits", 256, 32767, 32769, 0 }, // 65536 reads as 0
        { "wrapped to negative", 256, 32767, 200, 0 }, // 32967 is negative in 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorTransform t;
        t.redMultiplier = c.multiplier;
        t.redOffset = c.offset;
        t.updateFlags();
        // The channels are stored blue first and red third, so the tested value lands in red, and
        // blue and alpha show that the other channels are not disturbed.
        ColorChannels color { 1, 2, c.channel, 255 };
        t.applyToColors(&color, 1);
        EXPECT_EQ(color.red, c.expected);
        EXPECT_EQ(color.blue, 1);
        EXPECT_EQ(color.alpha, 255);
    }
    // Offsets alone add without multiplying, even with multipliers stored.
    ColorTransform offsetsOnly;
    offsetsOnly.flags = ColorTransform::kHasOffsets;
    offsetsOnly.blueMultiplier = 0;
    offsetsOnly.blueOffset = 5;
    ColorChannels color { 10, 0, 0, 0 };
    offsetsOnly.applyToColors(&color, 1);
    // With the stored multiplier of 0 applied the result would be 5; 10 + 5 shows that only the
    // offset was used.
    EXPECT_EQ(color.blue, 15);
    // Flags 0 leaves colours alone.
    ColorTransform none;
    none.blueOffset = 100;
    // updateFlags was not called after setting the offset, so it has no effect.
    none.applyToColors(&color, 1);
    EXPECT_EQ(color.blue, 15);
}

TEST(ColorTransformTest, ApplyTransformsEachChannelOfAColourClamped)
{
    struct Case {
        int16_t multipliers[4]; // alpha, red, green, blue
        int16_t offsets[4];
        // Colours are packed with alpha in the top byte and blue in the lowest. Products are cut,
        // not rounded: 0xFF * 128 / 256 is 127.5 and gives 0x7F.
        uint32_t colour;
        uint32_t expected;
    };
    const Case cases[] = {
        // Halving alpha alone.
        { { 128, 256, 256, 256 }, { 0, 0, 0, 0 }, 0xFF804020, 0x7F804020 },
        // Offsets push past both ends and are clamped.
        { { 256, 256, 256, 256 }, { -300, 200, -10, 5 }, 0x80808008, 0x00FF760D },
        // A multiplier of 2.0 saturates.
        { { 256, 512, 512, 0 }, { 0, 0, 0, 0 }, 0xFF90407F, 0xFFFF8000 },
        // Negative multipliers give 0.
        { { -256, 256, 256, 256 }, { 0, 0, 0, 0 }, 0xFF112233, 0x00112233 },
    };
    for (const Case& c : cases) {
        ColorTransform t;
        t.alphaMultiplier = c.multipliers[0];
        t.redMultiplier = c.multipliers[1];
        t.greenMultiplier = c.multipliers[2];
        t.blueMultiplier = c.multipliers[3];
        t.alphaOffset = c.offsets[0];
        t.redOffset = c.offsets[1];
        t.greenOffset = c.offsets[2];
        t.blueOffset = c.offsets[3];
        t.updateFlags();
        EXPECT_EQ(t.apply(c.colour), c.expected) << std::hex << c.colour;
    }
    ColorTransform none;
    none.redOffset = 100;
    EXPECT_EQ(none.apply(0x12345678), 0x12345678u) << "flags 0 leaves the colour alone";
}

} // namespace
