// player/display/Matrix3D.cpp
#include "player/display/Matrix3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "player/display/DisplayGeometry.h"

namespace {

float component(const Vector4& v, int32_t i)
{
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}

float dot3(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float dot4(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Vector4 cross(const Vector4& a, const Vector4& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0 };
}

Vector4 column(const Matrix3D& matrix, int32_t c)
{
    return { matrix.m[4 * c], matrix.m[4 * c + 1], matrix.m[4 * c + 2], matrix.m[4 * c + 3] };
}

void setColumn(Matrix3D& matrix, int32_t c, const Vector4& v)
{
    matrix.m[4 * c] = v.x;
    matrix.m[4 * c + 1] = v.y;
    matrix.m[4 * c + 2] = v.z;
    matrix.m[4 * c + 3] = v.w;
}

Vector4 scaled(const Vector4& v, float s)
{
    return { v.x * s, v.y * s, v.z * s, v.w * s };
}

Vector4 minus(const Vector4& a, const Vector4& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w };
}

// The length of the xyz part, 0 when its square is not positive.
float length3(const Vector4& v)
{
    const float squared = dot3(v, v);
    return squared > 0 ? std::sqrt(squared) : 0;
}

// Divides every component by s, then reports s snapped to exactly 1 when
// it lies within 0.001 of it (small drifts read as no scale).
float normaliseAxis(Vector4& v, float s)
{
    v = { v.x / s, v.y / s, v.z / s, v.w / s };
    return std::fabs(s - 1) < 0.001f ? 1.0f : s;
}

float det3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The right-handed rotation in the plane of axes a and b that turns a
// toward b: about x it is (y, z), about y (z, x), about z (x, y).
Matrix3D planeRotation(float radians, int32_t a, int32_t b)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix3D r;
    r.at(a, a) = c;
    r.at(b, a) = s;
    r.at(a, b) = -s;
    r.at(b, b) = c;
    return r;
}

} // namespace

// --- Construction ------------------------------------------------------------------------

Matrix3D Matrix3D::fromMatrix(const MATRIX& matrix, float zScale)
{
    Matrix3D r;
    r.m[0] = float(matrix.getA());
    r.m[1] = float(matrix.getB());
    r.m[4] = float(matrix.getC());
    r.m[5] = float(matrix.getD());
    r.m[10] = zScale;
    r.m[12] = float(matrix.tx);
    r.m[13] = float(matrix.ty);
    return r;
}

Matrix3D Matrix3D::translation(float x, float y, float z)
{
    Matrix3D r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix3D Matrix3D::scaling(float x, float y, float z)
{
    Matrix3D r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Matrix3D Matrix3D::rotationX(float radians)
{
    return planeRotation(radians, 1, 2);
}

Matrix3D Matrix3D::rotationY(float radians)
{
    return planeRotation(radians, 2, 0);
}

Matrix3D Matrix3D::rotationZ(float radians)
{
    return planeRotation(radians, 0, 1);
}

Matrix3D Matrix3D::axisRotation(float radians, float x, float y, float z)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float C = 1 - c;
    Matrix3D r;
    // Rows of the rotation, stored by column.
    r.at(0, 0) = c + x * x * C;
    r.at(0, 1) = x * y * C - z * s;
    r.at(0, 2) = x * z * C + y * s;
    r.at(1, 0) = y * x * C + z * s;
    r.at(1, 1) = c + y * y * C;
    r.at(1, 2) = y * z * C - x * s;
    r.at(2, 0) = z * x * C - y * s;
    r.at(2, 1) = z * y * C + x * s;
    r.at(2, 2) = c + z * z * C;
    return r;
}

Matrix3D Matrix3D::fromQuaternion(const Vector4& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix3D r;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * x * y - 2 * z * w;
    r.at(0, 2) = 2 * x * z + 2 * y * w;
    r.at(1, 0) = 2 * x * y + 2 * z * w;
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * y * z - 2 * x * w;
    r.at(2, 0) = 2 * x * z - 2 * y * w;
    r.at(2, 1) = 2 * y * z + 2 * x * w;
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

// --- Products ---------------------------------------------------------------------------

Matrix3D Matrix3D::multiply(const Matrix3D& a, const Matrix3D& b)
{
    // Column by column, each element summed over k in order: the four rows
    // of a column are independent, so the compiler can work on them at once.
    Matrix3D r;
    for (int32_t c = 0; c < 4; ++c) {
        float column[4];
        for (int32_t row = 0; row < 4; ++row)
            column[row] = a.m[row] * b.m[4 * c];
        for (int32_t k = 1; k < 4; ++k)
            for (int32_t row = 0; row < 4; ++row)
                column[row] += a.m[4 * k + row] * b.m[4 * c + k];
        for (int32_t row = 0; row < 4; ++row)
            r.m[4 * c + row] = column[row];
    }
    return r;
}

void Matrix3D::scaleColumns(float x, float y, float z)
{
    const float s[3] = { x, y, z };
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t row = 0; row < 4; ++row)
            m[4 * c + row] *= s[c];
}

void Matrix3D::scaleRows(float x, float y, float z)
{
    const float s[3] = { x, y, z };
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t row = 0; row < 3; ++row)
            m[4 * c + row] *= s[row];
}

void Matrix3D::transpose()
{
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t c = row + 1; c < 4; ++c)
            std::swap(m[4 * c + row], m[4 * row + c]);
}

Vector4 Matrix3D::transform(float x, float y, float z, float w) const
{
    return { m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
        m[2] * x + m[6] * y + m[10] * z + m[14] * w, m[3] * x + m[7] * y + m[11] * z + m[15] * w };
}

// --- Inversion and determinant ----------------------------------------------------------

namespace {

// One row of the augmented matrix [M | I], each half four lanes: a row
// operation is one vector operation per half. Lane by lane the arithmetic
// is the scalar elimination's (the same divisions, products and
// differences in single precision), so every result is its own; only where
// two NaNs meet may the NaN kept be the other one, which the compiler's
// choice of operand order already decided for the scalar form.
using Lanes4 = float __attribute__((vector_size(16)));

struct AugmentedRow {
    Lanes4 left;
    Lanes4 right;
};

template <int32_t Lane> Lanes4 spread(Lanes4 v)
{
    return __builtin_shufflevector(v, v, Lane, Lane, Lane, Lane);
}

// Column Col of the elimination. The four rows are separate variables and
// every index is a constant, so the rows live in registers: a row swap is
// then register moves on the branch the pivot takes, and the chain from one
// column to the next is only the division, product and difference (through
// a row array in memory each column also waited on stores read back).
template <int32_t Col>
[[gnu::always_inline]] inline bool eliminateColumn(
    AugmentedRow& row0, AugmentedRow& row1, AugmentedRow& row2, AugmentedRow& row3)
{
    AugmentedRow* const rows[4] = { &row0, &row1, &row2, &row3 };
    AugmentedRow& top = *rows[Col];
    int32_t pivot = Col;
    float largest = std::fabs(top.left[Col]);
#pragma GCC unroll 4
    for (int32_t row = Col + 1; row < 4; ++row) {
        const float size = std::fabs(rows[row]->left[Col]);
        if (size > largest) {
            largest = size;
            pivot = row;
        }
    }
    if (largest == 0)
        return false; // singular
#pragma GCC unroll 4
    for (int32_t row = Col + 1; row < 4; ++row)
        if (row == pivot)
            std::swap(*rows[row], top);
    const Lanes4 p = spread<Col>(top.left);
    top.left /= p;
    top.right /= p;
#pragma GCC unroll 4
    for (int32_t row = 0; row < 4; ++row) {
        AugmentedRow& other = *rows[row];
        if (row == Col || other.left[Col] == 0)
            continue;
        const Lanes4 factor = spread<Col>(other.left);
        other.left -= top.left * factor;
        other.right -= factor * top.right;
    }
    return true;
}

// Columns of four become rows of four and back (the storage is
// column-major, the elimination works on rows).
void transpose4(Lanes4& a, Lanes4& b, Lanes4& c, Lanes4& d)
{
    const Lanes4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Lanes4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Lanes4 ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Lanes4 cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

} // namespace

bool Matrix3D::invert()
{
    Lanes4 left[4];
    std::memcpy(left, m.data(), sizeof left);
    transpose4(left[0], left[1], left[2], left[3]);
    AugmentedRow row0 { left[0], Lanes4 { 1, 0, 0, 0 } };
    AugmentedRow row1 { left[1], Lanes4 { 0, 1, 0, 0 } };
    AugmentedRow row2 { left[2], Lanes4 { 0, 0, 1, 0 } };
    AugmentedRow row3 { left[3], Lanes4 { 0, 0, 0, 1 } };
    if (!eliminateColumn<0>(row0, row1, row2, row3) || !eliminateColumn<1>(row0, row1, row2, row3)
        || !eliminateColumn<2>(row0, row1, row2, row3) || !eliminateColumn<3>(row0, row1, row2, row3))
        return false; // m stays as it was
    Lanes4 inverse[4] = { row0.right, row1.right, row2.right, row3.right };
    transpose4(inverse[0], inverse[1], inverse[2], inverse[3]);
    std::memcpy(m.data(), inverse, sizeof inverse);
    return true;
}

float Matrix3D::determinant3x3() const
{
    return det3(at(0, 0), at(0, 1), at(0, 2), at(1, 0), at(1, 1), at(1, 2), at(2, 0), at(2, 1), at(2, 2));
}

float Matrix3D::determinant(bool currentRule) const
{
    if (currentRule) {
        if (m[3] == 0 && m[7] == 0 && m[11] == 0)
            return m[15] * determinant3x3();
        // Cofactor expansion along the last row.
        float sum = 0;
        for (int32_t i = 0; i < 4; ++i) {
            int32_t cols[3];
            for (int32_t k = 0, n = 0; k < 4; ++k)
                if (k != i)
                    cols[n++] = k;
            const float minor = det3(at(0, cols[0]), at(0, cols[1]), at(0, cols[2]), at(1, cols[0]),
                at(1, cols[1]), at(1, cols[2]), at(2, cols[0]), at(2, cols[1]), at(2, cols[2]));
            const float sign = (3 + i) % 2 == 0 ? 1.0f : -1.0f;
            sum += sign * at(3, i) * minor;
        }
        return sum;
    }
    // The older expansion, kept term for term: content written against it
    // relies on its result (the negated determinant of an affine matrix).
    float sum = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const float si = i % 2 == 0 ? 1.0f : -1.0f;
        if (at(3, i) == 0)
            continue;
        float di = 0;
        int32_t position = 0;
        for (int32_t j = 0; j < 4; ++j) {
            if (j == i)
                continue;
            const float tj = position++ % 2 == 0 ? 1.0f : -1.0f;
            if (at(2, j) == 0)
                continue;
            int32_t p = -1, q = -1;
            for (int32_t k = 0; k < 4; ++k)
                if (k != i && k != j)
                    (p < 0 ? p : q) = k;
            if (i == 2 && j == 3) {
                p = 0;
                q = 2;
            }
            di += tj * at(2, j) * (at(0, p) * at(1, q) - at(1, p) * at(0, q));
        }
        sum += si * at(3, i) * di;
    }
    return sum;
}

// --- Decomposition -----------------------------------------------------------------------

bool Matrix3D::decompose(Decomposition& out) const
{
    if (determinant3x3() == 0)
        return false;
    out.translation = { m[12], m[13], m[14], 0 };
    const Vector4 c0 = column(*this, 0);
    const Vector4 c1 = column(*this, 1);
    const Vector4 c2 = column(*this, 2);

    Vector4 r0 = c0;
    out.scale[0] = normaliseAxis(r0, length3(r0));

    Vector4 r1 = minus(c1, scaled(r0, dot4(r0, c1)));
    out.scale[1] = normaliseAxis(r1, length3(r1));

    Vector4 r2 = minus(minus(c2, scaled(r0, dot4(r0, c2))), scaled(r1, dot4(r1, c2)));
    out.scale[2] = normaliseAxis(r2, length3(r2));

    // A left-handed basis is a mirror: it goes into the z scale.
    if (std::fabs(dot3(r0, cross(r1, r2)) + 1) <= 1e-5f) {
        out.scale[2] = -out.scale[2];
        r2 = { -r2.x, -r2.y, -r2.z, 1 };
    }
    out.basis[0] = r0;
    out.basis[1] = r1;
    out.basis[2] = r2;
    return true;
}

Vector4 Matrix3D::eulerAngles(const Decomposition& d)
{
    const Vector4& r0 = d.basis[0];
    const Vector4& r1 = d.basis[1];
    const Vector4& r2 = d.basis[2];
    const float ry = -std::asin(std::clamp(r0.z, -1.0f, 1.0f));
    if (std::fabs(std::cos(ry)) >= 1e-5f)
        return { std::atan2(r1.z, r2.z), ry, std::atan2(r0.y, r0.x), 0 };
    // Gimbal lock: the z angle folds into x.
    return { std::atan2(r1.x, r1.y), ry, 0, 0 };
}

Matrix3D Matrix3D::basisMatrix(const Decomposition& d)
{
    Matrix3D r;
    for (int32_t c = 0; c < 3; ++c)
        setColumn(r, c, d.basis[c]);
    return r;
}

Vector4 Matrix3D::quaternion(bool normalise) const
{
    Vector4 q;
    const float t = m[0] + m[5] + m[10];
    if (t > 0) {
        const float s = std::sqrt(t + 1);
        const float f = 0.5f / s;
        q = { f * (m[6] - m[9]), f * (m[8] - m[2]), f * (m[1] - m[4]), s / 2 };
    } else {
        const float diagonal[3] = { m[0], m[5], m[10] };
        int32_t i = m[5] > m[0] ? 1 : 0;
        if (m[10] > diagonal[i])
            i = 2;
        const int32_t j = (i + 1) % 3;
        const int32_t k = (j + 1) % 3;
        const float s = std::sqrt(diagonal[i] - (diagonal[j] + diagonal[k]) + 1);
        const float g = s == 0 ? 0.0f : 0.5f / s;
        float v[3];
        v[i] = s / 2;
        v[j] = (m[4 * i + j] + m[4 * j + i]) * g;
        v[k] = (m[4 * i + k] + m[4 * k + i]) * g;
        q = { v[0], v[1], v[2], (m[4 * j + k] - m[4 * k + j]) * g };
    }
    if (normalise) {
        const float squared = dot4(q, q);
        if (squared != 0 && squared != 1)
            q = scaled(q, 1 / std::sqrt(squared));
    }
    return q;
}

Matrix3D Matrix3D::interpolate(const Matrix3D& a, const Matrix3D& b, double p)
{
    const Vector4 qa = a.quaternion(true);
    Vector4 qb = b.quaternion(true);
    const double c = dot4(qa, qb);
    double wa = 1 - p;
    double wb = p;
    if (1 - std::fabs(c) > 0.01) {
        const double angle = std::acos(std::fabs(c));
        wa = std::sin((1 - p) * angle) / std::sin(angle);
        wb = std::sin(p * angle) / std::sin(angle);
    }
    if (c < 0)
        qb = scaled(qb, -1);
    const Vector4 q { float(wa * qa.x + wb * qb.x), float(wa * qa.y + wb * qb.y),
        float(wa * qa.z + wb * qb.z), float(wa * qa.w + wb * qb.w) };
    Matrix3D r = fromQuaternion(q);
    for (int32_t k = 12; k < 15; ++k)
        r.m[k] = float((1 - p) * a.m[k] + p * b.m[k]);
    r.m[3] = r.m[7] = r.m[11] = 0;
    r.m[15] = 1;
    return r;
}

bool Matrix3D::pointFrame(Matrix3D& matrix, const Vector4& target, const Vector4& up)
{
    Decomposition d;
    if (!matrix.decompose(d))
        return false;
    const Vector4 t = d.translation;
    if (t.x == target.x && t.y == target.y && t.z == target.z)
        return false;
    const Vector4 c1 = column(matrix, 1);
    const Vector4 c2 = column(matrix, 2);
    const Vector4& r0 = d.basis[0];
    const Vector4& r1 = d.basis[1];
    const Vector4& r2 = d.basis[2];
    const float sy = d.scale[1];
    const float sz = d.scale[2];

    // The two shears that Gram-Schmidt took out of columns 1 and 2.
    Matrix3D k1;
    const float v = dot3(c1, r0) / sy;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t c = 0; c < 3; ++c)
            k1.at(row, c) += v * component(r0, row) * component(r1, c);
    Matrix3D k2;
    const float h = dot3(c2, r0);
    const float l = dot3(c2, r1);
    const float n = std::sqrt(h * h + l * l) / sz;
    if (n != 0) {
        const Vector4 w
            = scaled({ h * r0.x + l * r1.x, h * r0.y + l * r1.y, h * r0.z + l * r1.z, 0 }, 1 / (sz * n));
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t c = 0; c < 3; ++c)
                k2.at(row, c) += n * component(w, row) * component(r2, c);
    }

    Vector4 dir = minus(t, target);
    dir.w = 0;
    dir = scaled(dir, 1 / length3(dir));
    Vector4 side = cross(up, dir);
    const float sideLength = length3(side);
    if (sideLength == 0)
        return false;
    side = scaled(side, 1 / sideLength);
    if (dot3(side, side) < 1e-5f)
        return false;
    const Vector4 u = cross(dir, side);

    Matrix3D rotation;
    setColumn(rotation, 0, side);
    setColumn(rotation, 1, u);
    setColumn(rotation, 2, dir);
    Matrix3D result = translation(t.x, t.y, t.z);
    result.prepend(k2);
    result.prepend(k1);
    result.prepend(rotation);
    result.prepend(scaling(d.scale[0], d.scale[1], d.scale[2]));
    matrix = result;
    return true;
}
