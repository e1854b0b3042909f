// text/fonts/ScalerTransform.cpp
#include "text/fonts/ScalerTransform.h"

namespace fontengine {

// Splits a request matrix into a rotation and a scale-and-shear whose product, up to rounding,
// gives the matrix back with (a, b) as its first column. The general branch needs a and b both
// non-zero, so its divisor sx cannot be zero; the other two branches copy entries and divide by
// nothing.
void glyphScalerSetTransform(const FixedMatrix& m, int32_t oversampling, DecomposedTransform* out)
{
    constexpr int32_t kOne = 0x10000;
    int32_t sx, k, sy, cosine, sine;
    if (m.b != 0 && m.a != 0) {
        sx = wideSqrt(int64_t(m.a) * m.a + int64_t(m.b) * m.b);
        k = wideDiv(int64_t(m.a) * m.c + int64_t(m.b) * m.d, sx);
        sy = wideDiv(int64_t(m.a) * m.d - int64_t(m.b) * m.c, sx);
        cosine = fixDiv(m.a, sx);
        sine = fixDiv(m.b, sx);
    } else if (m.b != 0) {
        sx = m.b;
        k = m.d;
        sy = -m.c;
        cosine = 0;
        sine = kOne;
    } else {
        sx = m.a;
        k = m.c;
        sy = m.d;
        cosine = kOne;
        sine = 0;
    }
    out->rxx = cosine;
    out->rxy = -sine;
    out->ryx = sine;
    out->ryy = cosine;
    // Signs move into R so that S keeps a positive diagonal; R * S is
    // unchanged.
    if (sy < 0) {
        sy = -sy;
        out->rxy = -out->rxy;
        out->ryy = -out->ryy;
    }
    // Can hold for the two copying branches alone, since the general one takes sx from a square
    // root.
    if (sx < 0) {
        sx = -sx;
        k = -k;
        out->rxx = -out->rxx;
        out->ryx = -out->ryx;
    }
    if (oversampling > 1) {
        out->rxx *= oversampling;
        out->rxy *= oversampling;
    }
    out->sx = sx;
    out->k = k;
    out->sy = sy;
}

} // namespace fontengine
