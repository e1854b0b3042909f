// text/fonts/TrueTypeOutline.h
//
// The last stage of a TrueType glyph: the darkening amounts per size, the
// edge offsets that darken or embolden stems, the transform and placement,
// and the emission of the contours as moveTo, lineTo and quadTo on an
// OutlineSink, with the implied on-curve midpoints made explicit.
//
// Darkening works on Fixed positions: ttConvertToFixed runs first, after
// which the zone's current arrays hold Fixed device pixels, not 26.6.
#pragma once

#include "text/fonts/Outline.h"
#include "text/fonts/TrueTypeZone.h"

namespace fontengine {

struct TTDarkening {
    int32_t darkenX; // Fixed pixels, stored negated
    int32_t darkenYBold; // from the synthetic-bold stroke
    int32_t darkenYCurve; // from the darkening curve
    int32_t savedX, savedYBold, savedYCurve;
    int32_t active;
    int32_t lastFlag;
    int32_t monoThreshold; // 0..128
};

// The darkening curve, thousandths of an em (Fixed), for ppem and a stem
// width in thousandths of an em (both Fixed).
int32_t ttComputeDarkening(int32_t ppem, int32_t stemWidth);
// The per-size values; boldWidth and boldStroke are the synthetic-bold
// amounts in font units, stemEstimate Fixed thousandths of an em.
void ttComputeDarkeningValues(TTDarkening* d, int32_t ppem, int32_t unitsPerEm, int32_t stemEstimate,
    int32_t boldWidth, int32_t boldStroke, int32_t darkeningFlag);

// One edge of a contour being offset: its end point A, start point B and
// the point before C (-1 when implied or absent), this edge's offsets, and
// what the two edges before recorded.
struct TTEdge {
    int32_t end, start, before;
    int32_t xOffset, yOffset;
    int32_t steep;
    int32_t previousX, previousY, previousSteep;
    int32_t earlierX, earlierY, earlierSteep;
};

// The offsets of the edge p0 -> p1 (Fixed); its signed area is added to
// area. yTruncate cuts the y offset toward zero to whole pixels.
void ttEdgeOffset(int32_t darkenX, int32_t darkenY, int32_t yTruncate, int32_t x0, int32_t y0, int32_t x1,
    int32_t y1, TTEdge* edge, int64_t* area);
// Moves A, B and C of the edge by its offsets (x and y are the zone's
// current arrays, Fixed).
void ttApplyEdgeOffset(int32_t* x, int32_t* y, TTEdge* edge);

// 26.6 to Fixed for all n + 8 current points, saturating.
void ttConvertToFixed(TTZone* zone);
// Offsets every contour's edges (a no-op unless darkenX or darkenY is
// nonzero).
void ttDarkenOutline(TTZone* zone, int32_t darkenX, int32_t darkenY, int32_t yTruncate, int64_t* area);
// The remaining transform (m over the pixel sizes), then the rotation
// (x' = rxx x + rxy y, y' = ryx x + ryy y) on all n + 8 points.
void ttTransformOutline(
    TTZone* zone, const FixedMatrix* remaining, int32_t rxx, int32_t rxy, int32_t ryx, int32_t ryy);
// Moves all points so that the horizontal origin lands on (tx, ty); the
// moves are whole pixels where roundX / roundY ask for it.
void ttPlaceOrigin(TTZone* zone, int32_t tx, int32_t ty, int32_t roundX, int32_t roundY);
// The contours as segments on sink; a contour of one point emits nothing.
void ttEmitOutline(const TTZone* zone, OutlineSink* sink);

} // namespace fontengine
