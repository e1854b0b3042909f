// player/display/tests/Matrix3DTest.cpp: the 4 x 4 routines of 3D nodes:
// products in the column-vector convention, Gauss-Jordan inversion, both
// determinant rules, decomposition with its snapping and mirror handling,
// quaternions, interpolation and the pointing frame.
#include "player/display/Matrix3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Matrix3D fromRows(std::initializer_list<std::initializer_list<float>> rows)
{
    Matrix3D m;
    int32_t r = 0;
    for (const auto& row : rows) {
        int32_t c = 0;
        for (float v : row)
            m.at(r, c++) = v;
        ++r;
    }
    return m;
}

void expectNear(const Matrix3D& a, const Matrix3D& b, float tolerance)
{
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

TEST(Matrix3DTest, ProductsApplyTheRightOperandFirst)
{
    Matrix3D m = Matrix3D::scaling(2, 2, 2);
    m.append(Matrix3D::translation(1, 2, 3)); // scaled, then moved
    Vector4 p = m.transform(1, 1, 1, 1);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(p.z, 5);

    Matrix3D n = Matrix3D::scaling(2, 2, 2);
    n.prepend(Matrix3D::translation(1, 2, 3)); // moved, then scaled
    p = n.transform(1, 1, 1, 1);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 6);
    EXPECT_EQ(p.z, 8);

    // R_z(90 degrees) turns the x axis into the y axis.
    p = Matrix3D::rotationZ(kPi / 2).transform(1, 0, 0, 0);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
}

// Each axis rotation, element for element: cosines on the plane's
// diagonal, +sin below it and -sin above it (right-handed).
TEST(Matrix3DTest, AxisRotationsPlaceSinesRightHanded)
{
    const float angle = 0.3f;
    const float c = std::cos(angle), s = std::sin(angle);
    const struct {
        const char* axis;
        Matrix3D rotation;
        Matrix3D expected;
    } cases[] = {
        { "x", Matrix3D::rotationX(angle),
            fromRows({ { 1, 0, 0, 0 }, { 0, c, -s, 0 }, { 0, s, c, 0 }, { 0, 0, 0, 1 } }) },
        { "y", Matrix3D::rotationY(angle),
            fromRows({ { c, 0, s, 0 }, { 0, 1, 0, 0 }, { -s, 0, c, 0 }, { 0, 0, 0, 1 } }) },
        { "z", Matrix3D::rotationZ(angle),
            fromRows({ { c, -s, 0, 0 }, { s, c, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } }) },
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.rotation, k.expected) << "about " << k.axis;
}

TEST(Matrix3DTest, InversionUndoesAndRefusesSingularMatrices)
{
    Matrix3D m = Matrix3D::translation(5, -7, 11);
    m.prepend(Matrix3D::rotationY(0.7f));
    m.prepend(Matrix3D::scaling(2, 3, 0.5f));
    Matrix3D inverse = m;
    ASSERT_TRUE(inverse.invert());
    expectNear(Matrix3D::multiply(m, inverse), Matrix3D::identity(), 1e-5f);

    // A zero first column needs a row swap to find no pivot at all.
    const Matrix3D singular = fromRows({ { 0, 1, 2, 3 }, { 0, 4, 5, 6 }, { 0, 7, 8, 9 }, { 0, 0, 0, 1 } });
    Matrix3D kept = singular;
    EXPECT_FALSE(kept.invert());
    EXPECT_EQ(kept, singular);
    Matrix3D zeros;
    zeros.m = {};
    EXPECT_FALSE(zeros.invert());

    // A permutation needs pivoting from the first column on.
    const Matrix3D swap = fromRows({ { 0, 0, 0, 1 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 1, 0, 0, 0 } });
    Matrix3D swapped = swap;
    ASSERT_TRUE(swapped.invert());
    EXPECT_EQ(swapped, swap);
}

// The plain elimination on a row array, each step a scalar loop: invert
// must give its results bit for bit (two NaNs match whatever their bits),
// whatever the rows hold.
bool invertByRows(Matrix3D& matrix)
{
    float a[4][8];
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t c = 0; c < 4; ++c) {
            a[row][c] = matrix.at(row, c);
            a[row][c + 4] = row == c ? 1.0f : 0.0f;
        }
    for (int32_t col = 0; col < 4; ++col) {
        int32_t pivot = col;
        for (int32_t row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        if (a[pivot][col] == 0)
            return false;
        if (pivot != col)
            std::swap(a[pivot], a[col]);
        const float p = a[col][col];
        for (int32_t k = 0; k < 8; ++k)
            a[col][k] /= p;
        for (int32_t row = 0; row < 4; ++row) {
            const float factor = a[row][col];
            if (row == col || factor == 0)
                continue;
            for (int32_t k = 0; k < 8; ++k)
                a[row][k] -= factor * a[col][k];
        }
    }
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t c = 0; c < 4; ++c)
            matrix.at(row, c) = a[row][c + 4];
    return true;
}

bool sameBits(float a, float b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

TEST(Matrix3DTest, InversionGivesThePlainEliminationsBits)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<std::string, Matrix3D>> cases = {
        // Equal magnitudes: the first of the largest is the pivot.
        { "ties", fromRows({ { 1, 2, 0, 1 }, { -1, 2, 1, 0 }, { 1, -2, 2, 0 }, { -1, 0, 0, 1 } }) },
        // The last row is the pivot of the first column, then the second.
        { "late pivots",
            fromRows({ { 0.5f, 1, 0, 0 }, { 1, 0.25f, 3, 0 }, { 2, 0.5f, 0, 1 }, { 4, 8, 1, 2 } }) },
        // Zero factors are left alone, so their signed zeros stay.
        { "signed zeros",
            fromRows(
                { { 2, -0.0f, 0, 0 }, { -0.0f, 3, -0.0f, 0 }, { 0, -0.0f, 4, 0 }, { 1, 0, -0.0f, 1 } }) },
        { "singular late", fromRows({ { 1, 2, 3, 4 }, { 2, 4, 6, 8 }, { 0, 1, 0, 1 }, { 1, 0, 1, 0 } }) },
        { "infinite", fromRows({ { kInf, 1, 0, 0 }, { 1, 2, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } }) },
        { "not a number",
            fromRows({ { 1, kNaN, 0, 0 }, { 0, 2, 0, 0 }, { kNaN, 0, 3, 0 }, { 0, 0, 0, 1 } }) },
        { "tiny pivot",
            fromRows({ { 1e-40f, 1, 0, 0 }, { 1e-41f, 0, 1, 0 }, { 0, 0, 0, 1e-39f }, { 3e38f, 0, 0, 1 } }) },
    };
    // Random rows of small integers (ties, zeros and singular matrices
    // often), of reals, and of either with special values mixed in.
    std::mt19937 random(257);
    const float specials[] = { 0.0f, -0.0f, kInf, -kInf, kNaN, 1e-40f, 3e38f, -1 };
    for (int32_t i = 0; i < 4000; ++i) {
        Matrix3D m;
        for (float& v : m.m) {
            const uint32_t pick = random();
            if (i % 3 == 2 && pick % 5 == 0)
                v = specials[(pick >> 8) % 8];
            else if (i % 3 == 0)
                v = float(int32_t(pick % 5) - 2);
            else
                v = float(int32_t(pick % 20001) - 10000) / 1000.0f;
        }
        cases.emplace_back("random " + std::to_string(i), m);
    }
    for (const auto& [name, matrix] : cases) {
        SCOPED_TRACE(name);
        Matrix3D ours = matrix;
        Matrix3D plain = matrix;
        const bool inverted = ours.invert();
        ASSERT_EQ(inverted, invertByRows(plain));
        if (!inverted) {
            EXPECT_TRUE(std::memcmp(ours.m.data(), matrix.m.data(), sizeof ours.m) == 0);
            continue;
        }
        for (int32_t e = 0; e < 16; ++e)
            ASSERT_TRUE(sameBits(ours.m[e], plain.m[e]))
                << "element " << e << ": " << ours.m[e] << " against " << plain.m[e];
    }
}

TEST(Matrix3DTest, DeterminantRules)
{
    struct Case {
        const char* name;
        Matrix3D matrix;
        float current;
        float older;
    };
    Matrix3D affine = Matrix3D::translation(3, 4, 5);
    affine.prepend(Matrix3D::rotationX(0.3f));
    affine.prepend(Matrix3D::scaling(2, 3, 4));
    const Case cases[] = {
        { "identity", Matrix3D::identity(), 1, -1 },
        { "scale and move", Matrix3D::multiply(Matrix3D::translation(9, 9, 9), Matrix3D::scaling(2, 3, 4)),
            24, -24 },
        { "rotated affine", affine, 24, -24 },
        // Not affine: the current rule expands in full (a row swap is -1);
        // the older one keeps its term for (i 0, j 2) only, which gives +1.
        { "row swap", fromRows({ { 0, 0, 0, 1 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 1, 0, 0, 0 } }), -1, 1 },
        { "projection", fromRows({ { 2, 0, 0, 0 }, { 0, 2, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 1, 0 } }), 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.matrix.determinant(true), c.current, 1e-4);
        EXPECT_NEAR(c.matrix.determinant(false), c.older, 1e-4);
    }
    // The older rule's odd pair: for column 2 against column 3 it uses
    // columns (0, 2), so this matrix differs between the rules.
    const Matrix3D odd = fromRows({ { 1, 2, 0, 0 }, { 3, 4, 0, 0 }, { 0, 0, 0, 1 }, { 0, 0, 1, 0 } });
    // Current: a swap of the last two rows of diag-block [[1,2],[3,4]]: -(-2) = 2.
    EXPECT_NEAR(odd.determinant(true), 2, 1e-5);
    // Older: only i = 2, j = 3 survives: s2 . M(3,2) . t . M(2,3) . (M00 M12 - M10 M02) = 0.
    EXPECT_NEAR(odd.determinant(false), 0, 1e-5);
}

TEST(Matrix3DTest, DecompositionOfRotationAndScale)
{
    const Matrix3D m = Matrix3D::multiply(Matrix3D::rotationZ(kPi / 2), Matrix3D::scaling(2, 2, 2));
    Matrix3D::Decomposition d;
    ASSERT_TRUE(m.decompose(d));
    EXPECT_EQ(d.translation.x, 0);
    EXPECT_EQ(d.translation.y, 0);
    EXPECT_EQ(d.translation.z, 0);
    const Vector4 angles = Matrix3D::eulerAngles(d);
    EXPECT_NEAR(angles.x, 0, 1e-6);
    EXPECT_NEAR(angles.y, 0, 1e-6);
    EXPECT_NEAR(angles.z, kPi / 2, 1e-6);
    EXPECT_FLOAT_EQ(d.scale[0], 2);
    EXPECT_FLOAT_EQ(d.scale[1], 2);
    EXPECT_FLOAT_EQ(d.scale[2], 2);

    // Recomposed as T . Rz . Ry . Rx . S, the matrix comes back.
    Matrix3D r = Matrix3D::translation(d.translation.x, d.translation.y, d.translation.z);
    r.prepend(Matrix3D::rotationZ(angles.z));
    r.prepend(Matrix3D::rotationY(angles.y));
    r.prepend(Matrix3D::rotationX(angles.x));
    r.prepend(Matrix3D::scaling(d.scale[0], d.scale[1], d.scale[2]));
    expectNear(r, m, 1e-6f);
}

TEST(Matrix3DTest, DecompositionEdgeCases)
{
    Matrix3D::Decomposition d;
    // Within 0.001 of 1 a scale reads exactly 1.
    ASSERT_TRUE(Matrix3D::scaling(1.0005f, 1, 1).decompose(d));
    EXPECT_EQ(d.scale[0], 1.0f);
    ASSERT_TRUE(Matrix3D::scaling(1.002f, 1, 1).decompose(d));
    EXPECT_FLOAT_EQ(d.scale[0], 1.002f);

    // A mirror goes into the z scale, and the basis stays right-handed.
    ASSERT_TRUE(Matrix3D::scaling(1, 1, -3).decompose(d));
    EXPECT_FLOAT_EQ(d.scale[2], -3);
    EXPECT_FLOAT_EQ(d.basis[2].z, 1);

    // A flattened matrix cannot be decomposed.
    EXPECT_FALSE(Matrix3D::scaling(1, 0, 1).decompose(d));

    // Gimbal lock: ry of 90 degrees folds the z angle into x.
    ASSERT_TRUE(Matrix3D::rotationY(kPi / 2).decompose(d));
    const Vector4 angles = Matrix3D::eulerAngles(d);
    EXPECT_NEAR(angles.y, kPi / 2, 1e-3);
    EXPECT_EQ(angles.z, 0);
}

TEST(Matrix3DTest, QuaternionsRoundTrip)
{
    const Matrix3D rotation = Matrix3D::axisRotation(1.1f, 0.6f, 0, 0.8f);
    const Vector4 q = rotation.quaternion(true);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-6);
    expectNear(Matrix3D::fromQuaternion(q), rotation, 1e-5f);

    // A half turn has trace -1 and takes the largest-diagonal branch.
    const Matrix3D halfTurn = Matrix3D::rotationX(kPi);
    const Vector4 h = halfTurn.quaternion(true);
    EXPECT_NEAR(std::fabs(h.x), 1, 1e-6);
    expectNear(Matrix3D::fromQuaternion(h), halfTurn, 1e-5f);
}

TEST(Matrix3DTest, InterpolationTurnsHalfWayAndMovesLinearly)
{
    const Matrix3D from = Matrix3D::translation(0, 0, 0);
    Matrix3D to = Matrix3D::translation(10, 20, 30);
    to.prepend(Matrix3D::rotationZ(kPi / 2));
    Matrix3D expected = Matrix3D::translation(5, 10, 15);
    expected.prepend(Matrix3D::rotationZ(kPi / 4));
    expectNear(Matrix3D::interpolate(from, to, 0.5), expected, 1e-5f);
    expectNear(Matrix3D::interpolate(from, to, 0), from, 1e-6f);
    expectNear(Matrix3D::interpolate(from, to, 1), to, 1e-5f);
}

TEST(Matrix3DTest, PointingFrameFacesAwayFromTheTarget)
{
    Matrix3D m = Matrix3D::translation(0, 0, -10);
    ASSERT_TRUE(Matrix3D::pointFrame(m, { 0, 0, 0, 0 }, { 0, -1, 0, 0 }));
    // Local +z points from the target to the position.
    const Vector4 z = m.transform(0, 0, 1, 0);
    EXPECT_NEAR(z.z, -1, 1e-6);
    EXPECT_EQ(m.m[14], -10);

    // Sitting on the target, or looking along up, fails and keeps m.
    Matrix3D on = Matrix3D::translation(1, 2, 3);
    EXPECT_FALSE(Matrix3D::pointFrame(on, { 1, 2, 3, 0 }, { 0, -1, 0, 0 }));
    EXPECT_EQ(on, Matrix3D::translation(1, 2, 3));
    Matrix3D along = Matrix3D::translation(0, 5, 0);
    EXPECT_FALSE(Matrix3D::pointFrame(along, { 0, 0, 0, 0 }, { 0, -1, 0, 0 }));
}

} // namespace
