// text/fonts/TrueTypeZone.h
//
// The point zone of a TrueType glyph and the scaling of font units into it.
//
// A zone holds n real points followed by eight phantom points (the
// horizontal origin and advance, the vertical origin and advance, and four
// reference points), so every array has room for n + 8 entries. Three
// coordinate sets: unscaled (font units, from the glyph record), original
// (26.6, scaled) and current (26.6, what hinting moves and emission reads).
//
// Invariants of a filled zone: contour i runs from contourStarts[i] to
// contourEnds[i], the ends strictly increase and the last is below
// pointCount; onCurve holds bit 0 only. A component's zone is a view into
// its parent's arrays that starts after the parent's last point, so a
// composite glyph is assembled without copying.
#pragma once

#include "text/fonts/FixedPoint.h"

namespace fontengine {

constexpr uint32_t kPhantomPoints = 8;

struct TTZone {
    uint32_t pointCount; // real points
    uint32_t contourCount;
    uint32_t pointCapacity; // real points the arrays can still take (phantoms come on top)
    uint32_t contourCapacity;
    uint8_t* onCurve;
    uint16_t* contourStarts;
    uint16_t* contourEnds;
    uint8_t* contourFlags; // bit 0: direction flipped
    int32_t* x;
    int32_t* y;
    int32_t* ox;
    int32_t* oy;
    int32_t* ux;
    int32_t* uy;
    uint8_t* touch;
};

// Bytes a zone of pointCapacity points (phantoms included) and
// contourCapacity contours takes, laid out by ttBindZone.
uint64_t ttZoneBytes(uint64_t pointCapacity, uint64_t contourCapacity);
// Lays the zone's arrays out over memory (ttZoneBytes long, 4-aligned);
// pointCapacity counts the phantom points too.
void ttBindZone(TTZone* zone, uint8_t* memory, uint32_t pointCapacity, uint32_t contourCapacity);
// One contour over points 0..pointCount-1 (the twilight zone's shape).
void ttInitZone(TTZone* zone, uint32_t pointCount, uint32_t contourCount);
void ttClearZone(TTZone* zone);
// The view a component loads into: after the parent's points and contours,
// with the capacity the parent has left. A parent without contours yet
// lends its whole zone.
void ttSubZone(TTZone* child, const TTZone* parent);
// Joins the child's points and contours to the parent's (0 or a loader
// code: 0x1401 an end above maxCompositePoints, 0x1403 too many contours).
int32_t ttAppendComponentZone(
    const TTZone* child, TTZone* parent, uint32_t maxCompositePoints, uint32_t maxCompositeContours);

struct TTBox {
    int32_t xMin, yMin, xMax, yMax;
};

// The eight phantom points in font units, after the real points.
void ttSetPhantomPoints(TTZone* zone, const TTBox& box, int32_t leftSideBearing, int32_t topSideBearing,
    int32_t advanceWidth, int32_t advanceHeight);

// Font units to 26.6 for one axis. The function is chosen once per size:
// a shift when the divisor is a power of two, a rounded division
// otherwise, and a Fixed multiplication by the ratio when the multiplier
// is too large for either to stay in 32 bits.
enum TTScaleKind : int32_t {
    TTScaleByRatio = 0,
    TTScaleByShift = 1,
    TTScaleByDivision = 2,
};
struct TTScale {
    int32_t ratio; // 16.16: 26.6 per font unit
    int32_t divisor;
    int32_t multiplier;
    int32_t shift;
    TTScaleKind kind;
};
void ttMakeScaler(TTScale* scale, int32_t pixelSize, int32_t unitsPerEm);
int32_t ttScaleValue(const TTScale& scale, int32_t v);

// The per-size scaling of the interpreter state: the pixel sizes (Fixed),
// the records of both axes, the CVT scale and the flags GETINFO reports.
struct TTSizeScale {
    int32_t xPixels, yPixels;
    TTScale x, y, cvt;
    TTScale componentX, componentY;
    int32_t xStretch, yStretch; // the smaller axis over the larger, Fixed
    int32_t square;
    int32_t ppem;
    int32_t pointSize;
    int32_t rotated, stretched;
    int32_t grayscale;
};
// Pixel sizes are the lengths of the transform's columns times
// pointSize * resolution / 72 (whole pixels with roundToIntegerPpem).
void ttSetScale(TTSizeScale* state, int32_t roundToIntegerPpem, const FixedMatrix& transform,
    int32_t unitsPerEm, int32_t pointSize, int32_t xResolution, int32_t yResolution, int32_t* outYppem);
void ttSetComponentScale(TTSizeScale* state, const FixedMatrix& transform, int32_t unitsPerEm);
void ttSetGrayscale(TTSizeScale* state, int32_t flag);

// Unscaled to original for the n + 8 points (component scales when
// useComponentScale, else the size scales).
void ttScaleOutline(TTZone* zone, const TTSizeScale& state, int32_t useComponentScale);
void ttScalePhantomPoints(TTZone* zone, const TTSizeScale& state, int32_t useComponentScale);
void ttCopyOriginalToCurrent(TTZone* zone);
void ttCopyCurrentToOriginal(TTZone* zone);
void ttCopyPhantomOriginalToCurrent(TTZone* zone);
// Font units straight to 26.6 (x << 6), into original and current.
void ttFontUnitsToPixels(TTZone* zone);
void ttOffsetPoints(TTZone* zone, int32_t dx, int32_t dy);
void ttClearTouchFlags(TTZone* zone);
// The move that puts the child's point on the parent's.
void ttPointMatchOffset(const TTZone* parent, uint32_t parentPoint, const TTZone* child, uint32_t childPoint,
    int32_t* dx, int32_t* dy);
// The horizontal (n, n + 1) phantom pair, current positions.
void ttGetPhantomPair(const TTZone* zone, int32_t* x, int32_t* y);
void ttSetPhantomPair(TTZone* zone, const int32_t* x, const int32_t* y);
// Advance vectors from the current phantom points, 26.6.
void ttAdvanceFromPhantoms(const TTZone* zone, int32_t* hx, int32_t* hy, int32_t* vx, int32_t* vy);
// Puts the horizontal origin on the pixel grid: every original x moves.
void ttRoundOrigin(TTZone* zone);
void ttRoundCompositeOrigin(TTZone* zone);
// The advance and vertical phantoms from the scaled font-unit metrics,
// rounded to the grid (to 1/oversample pixel under hint mode 7).
void ttSetHintedAdvance(TTZone* zone, const TTSizeScale& state, int32_t unitsPerEm, int32_t hintMode,
    int32_t xOversample, int32_t yOversample);
// A component offset in font units to 26.6.
void ttScaleComponentOffset(const TTSizeScale& state, int32_t dx, int32_t dy, int32_t roundToGrid,
    int32_t useSizeScale, int32_t scaledOffset, const FixedMatrix& transform, int32_t* outX, int32_t* outY);
// Divides the current positions by the component ratio in use, so that the
// component's full transform can follow.
void ttUnscaleHinted(TTZone* zone, const TTSizeScale& state);

} // namespace fontengine
