// render/gpu/shapes/draw/MatrixForms.cpp
#include "render/gpu/shapes/draw/MatrixForms.h"

namespace {

// A power of two, so multiplying by it is exact; rounding comes only from turning an int32 with
// more than 24 significant bits into a float.
constexpr float kFixedToFloat = 1.0f / 65536.0f;

FloatMatrix identityFloat()
{
    return FloatMatrix { 1, 0, 0, 1, 0, 0 };
}

} // namespace

FixedMatrix matrixToFixed(const MATRIX& m)
{
    if (!m.isFloat())
        return FixedMatrix { m.a, m.b, m.c, m.d, m.tx, m.ty };
    // A script's matrix may hold NaN or a scale past 32768: the conversion
    // saturates rather than leave the result undefined.
    return FixedMatrix { saturateDoubleToInt32(m.getA() * 65536.0), saturateDoubleToInt32(m.getB() * 65536.0),
        saturateDoubleToInt32(m.getC() * 65536.0), saturateDoubleToInt32(m.getD() * 65536.0), m.tx, m.ty };
}

FloatMatrix matrixToFloat(const MATRIX& m)
{
    // The two forms differ only in a to d; tx and ty are passed on unscaled from both.
    if (m.isFloat())
        return FloatMatrix { m.fa(), m.fb(), m.fc(), m.fd(), float(m.tx), float(m.ty) };
    return FloatMatrix { float(m.a) * kFixedToFloat, float(m.b) * kFixedToFloat, float(m.c) * kFixedToFloat,
        float(m.d) * kFixedToFloat, float(m.tx), float(m.ty) };
}

void invertFloatMatrix(FloatMatrix& m)
{
    if (m.b != 0 || m.c != 0) {
        const float det = m.a * m.d - m.b * m.c;
        if (det == 0) {
            m = identityFloat();
            return;
        }
        const FloatMatrix s = m;
        m.a = s.d / det;
        m.b = -s.b / det;
        m.c = -s.c / det;
        m.d = s.a / det;
        // The new offset needs the inverted a to d together with the old tx and ty, hence the copy
        // s and this order.
        m.tx = -(m.a * s.tx + m.c * s.ty);
        m.ty = -(m.b * s.tx + m.d * s.ty);
        return;
    }
    if (m.a == 0 || m.d == 0) {
        m = identityFloat();
        return;
    }
    m.a = 1 / m.a;
    m.d = 1 / m.d;
    // Relies on a being inverted already: a = 2 with tx = 10 gives a = 0.5 and tx = -5.
    m.tx = -m.a * m.tx;
    m.ty = -m.d * m.ty;
}
