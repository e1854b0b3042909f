// render/gpu/shapes/draw/MatrixForms.h
//
// The display list's MATRIX in the two forms the GPU code wants: 16.16
// fixed (style matrices, uniforms) and floats (vertex transforms), and the
// in-place inverse of a float matrix.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

struct FixedMatrix {
    int32_t a, b, c, d; // 16.16
    int32_t tx, ty;
    bool operator==(const FixedMatrix&) const = default;
};

struct FloatMatrix {
    float a, b, c, d, tx, ty;
    bool operator==(const FloatMatrix&) const = default;
};

// A float-form matrix gives value x 65536 truncated toward zero, NaN as 0
// and out-of-range values saturated; a fixed-form one is copied.
FixedMatrix matrixToFixed(const MATRIX& m);
// A fixed-form matrix gives value x 2^-16; tx and ty become floats.
FloatMatrix matrixToFloat(const MATRIX& m);
// A singular matrix becomes the identity.
void invertFloatMatrix(FloatMatrix& m);
