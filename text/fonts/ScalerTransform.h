// text/fonts/ScalerTransform.h
//
// The decomposition of a request matrix M = (a, b, c, d) into a rotation R
// and a scale-and-shear S = (sx, k; 0, sy) with a positive diagonal, shared
// by both font flavours of the glyph scaler. R is kept by rows, its x row
// multiplied by the oversampling factor.
#pragma once

#include "text/fonts/FixedPoint.h"

namespace fontengine {

struct DecomposedTransform {
    int32_t sx, k, sy;
    int32_t rxx, rxy, ryx, ryy;
};

void glyphScalerSetTransform(const FixedMatrix& m, int32_t oversampling, DecomposedTransform* out);

} // namespace fontengine
