// text/fonts/TrueTypeGlyphFit.h
//
// What the driver does to a glyph hinted for oversampled rendering (hint
// mode 7) before it is emitted: the hinted coordinates of the oversampled
// axis are fitted back toward the unhinted outline (a least-squares scale
// and offset, both bounded, so hints keep their crispness but the glyph
// keeps its width), and the glyph's complexity along that axis is weighed,
// so that glyphs too busy for their size are hinted at double scale.
#pragma once

#include "text/fonts/TrueTypeZone.h"

namespace fontengine {

// The axis the fit works on: y when x is not oversampled, else x.
enum TTFitAxis : int32_t {
    TTFitX = 0,
    TTFitY = 1,
};

// Rescales and shifts the current coordinates of the zone's real points on
// the axis (phantom points stay). All values 26.6.
void ttFitOversampledAxis(TTZone* zone, TTFitAxis axis);

// Adds the glyph's weight (the summed coordinate steps along the axis over
// every contour, closing steps included, per pixel of ppem, in quarters)
// to the low byte of resultFlags, capped at 255; true when that total,
// per square pixel of the size (at least 6 ppem), exceeds the threshold.
bool ttGlyphTooComplex(
    const TTZone* zone, TTFitAxis axis, int32_t ppem, uint32_t threshold, uint32_t* resultFlags);

} // namespace fontengine
