// text/classic/base/CSMRecord.cpp
#include "text/classic/base/CSMRecord.h"

#include <algorithm>

CSMRecord CSMRecord::interpolate(
    const CSMRecord* lo, const CSMRecord* hi, float pixels, float thickness, float sharpness)
{
    CSMRecord result = lo ? *lo : *hi;
    float inside = result.insideCutoff;
    float outside = result.outsideCutoff;
    // Records of equal size would divide by zero; the bracket never makes
    // such a pair (hi lies strictly above lo), but a table from script may
    // hold anything, so equal sizes take lo alone.
    if (lo && hi && hi->fontSize != lo->fontSize) {
        const float t = (pixels - lo->fontSize) / (hi->fontSize - lo->fontSize);
        inside = lo->insideCutoff + (hi->insideCutoff - lo->insideCutoff) * t;
        outside = lo->outsideCutoff + (hi->outsideCutoff - lo->outsideCutoff) * t;
    }
    // Positive sharpness narrows the ramp; positive thickness lowers both
    // cutoffs, which thickens the glyph.
    const float s = std::clamp(sharpness / 10000.0f, -0.04f, 0.04f);
    const float k = std::clamp(thickness / 10000.0f, -0.02f, 0.02f);
    result.adjustedInside = inside + (-0.5f * s - k) * pixels;
    result.adjustedOutside = outside + (0.5f * s - k) * pixels;
    return result;
}
