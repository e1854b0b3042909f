// player/display/Matrix3D.h
//
// Matrix3D: the 4 x 4 transform of three-dimensional display nodes and of
// the script class that mirrors one. Sixteen single-precision floats in
// column-major order: m[4c + r] is row r of column c, points are column
// vectors (p' = M . p) and m[12], m[13], m[14] hold the translation.
//
// Invariants:
//  1. Every product is formed in single precision, so that a node's matrix
//     and its script mirror agree bit for bit.
//  2. A routine that can fail (invert, decompose) leaves the matrix as it
//     was when it fails.
#pragma once

#include <array>
#include <cstdint>

struct MATRIX;

struct Vector4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};

struct Matrix3D {
    std::array<float, 16> m { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

    static Matrix3D identity() { return Matrix3D {}; }
    bool operator==(const Matrix3D&) const = default;
    float at(int32_t row, int32_t column) const { return m[4 * column + row]; }
    float& at(int32_t row, int32_t column) { return m[4 * column + row]; }

    // --- Construction ------------------------------------------------------------------
    // A 2D MATRIX as columns (a, b, 0, 0), (c, d, 0, 0), (0, 0, zScale, 0),
    // (tx, ty, 0, 1), fixed values divided by 65536.
    static Matrix3D fromMatrix(const MATRIX& matrix, float zScale);
    static Matrix3D translation(float x, float y, float z);
    static Matrix3D scaling(float x, float y, float z);
    // Right-handed rotations about the axes, angle in radians.
    static Matrix3D rotationX(float radians);
    static Matrix3D rotationY(float radians);
    static Matrix3D rotationZ(float radians);
    // Rotation by radians about the axis (x, y, z), taken as given.
    static Matrix3D axisRotation(float radians, float x, float y, float z);
    // The rotation of the quaternion (x, y, z, w), not normalised.
    static Matrix3D fromQuaternion(const Vector4& q);

    // --- Products ---------------------------------------------------------------------
    // a . b: b applied first.
    static Matrix3D multiply(const Matrix3D& a, const Matrix3D& b);
    // this = lhs . this (lhs applied after this matrix).
    void append(const Matrix3D& lhs) { *this = multiply(lhs, *this); }
    // this = this . rhs (rhs applied first).
    void prepend(const Matrix3D& rhs) { *this = multiply(*this, rhs); }
    // Scales the basis columns 0 to 2 (a point is scaled before the rest).
    void scaleColumns(float x, float y, float z);
    // Scales rows 0 to 2 (the result is scaled after the rest).
    void scaleRows(float x, float y, float z);
    void transpose();
    // M . (x, y, z, w), in single precision.
    Vector4 transform(float x, float y, float z, float w) const;

    // --- Inversion and determinant ----------------------------------------------------
    // Gauss-Jordan elimination with partial pivoting; false (and no change)
    // for a singular matrix.
    bool invert();
    // The current rule (currentRule) or the older expansion that content
    // written against it relies on (it negates an affine determinant).
    float determinant(bool currentRule) const;
    float determinant3x3() const;

    // --- Decomposition ----------------------------------------------------------------
    struct Decomposition {
        Vector4 translation;
        // The orthonormal rotation basis (columns r0, r1, r2; w kept).
        Vector4 basis[3];
        float scale[3] = { 1, 1, 1 };
    };
    // Translation, rotation basis and scale by Gram-Schmidt; false when the
    // upper 3 x 3 part is singular.
    bool decompose(Decomposition& out) const;
    // Euler angles (rx, ry, rz) in radians of a rotation basis, for
    // R = R_z(rz) . R_y(ry) . R_x(rx).
    static Vector4 eulerAngles(const Decomposition& d);
    // The quaternion of the upper 3 x 3 part (taken as a rotation); with
    // normalise it is made unit length unless its squared length is 0 or 1.
    Vector4 quaternion(bool normalise) const;
    static Matrix3D basisMatrix(const Decomposition& d);

    // Interpolation from a toward b by p (0..1): rotation by spherical
    // interpolation of the matrices' quaternions, translation linearly.
    static Matrix3D interpolate(const Matrix3D& a, const Matrix3D& b, double p);
    // The pointing frame step: the rotation of m is replaced so that its
    // local +z axis points away from target, keeping translation, shears
    // and scale; false when m cannot be decomposed, sits on target or up is
    // parallel to the view direction.
    static bool pointFrame(Matrix3D& m, const Vector4& target, const Vector4& up);
};
