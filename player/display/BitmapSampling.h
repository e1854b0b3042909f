// player/display/BitmapSampling.h
//
// How a bitmap lands on the raster: whether its matrix maps one bitmap
// pixel onto one device pixel, the pixelSnapping rule that rounds its
// translation to whole device pixels, and the sampling matrix a bitmap fill
// reads the bitmap through (device pixels back to bitmap pixels).
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class CorePlayer;
struct BitmapFill;

// Bitmap pixelSnapping codes.
enum PixelSnapping : int32_t { kSnapNever = 0, kSnapAlways = 1, kSnapAuto = 2 };

// Whether m (twips to raster units) maps one bitmap pixel onto one device
// pixel along x (and, for both, along y) at raster scale: positive scale
// only, within 5 * 2^-15 of scale / 20.
bool bitmapUnscaledX(const MATRIX& m, int32_t scale);
bool bitmapUnscaledBoth(const MATRIX& m, int32_t scale);
// Rounds m's translation to a whole device pixel when the raster is
// sub-pixel and snapping is "always", or "auto" with the bitmap unscaled;
// true when it did.
bool snapBitmapTranslation(MATRIX* m, int32_t scale, int32_t pixelSnapping);

// The inverse of fill then shape, scaled down by the raster's sub-pixels,
// in double precision: device pixels to bitmap pixels, the translation in
// 16.16. False when the map is singular or an element does not fit 16.16.
bool invertBitmapMatrixInDouble(const MATRIX& fill, const MATRIX& shape, int32_t scale, MATRIX* out);

// The sampling matrix of a bitmap fill style (fill: bitmap pixels to
// twips) drawn by a shape record or a drawing under shape (twips to device
// units, pixelScale of them to a pixel side: raster units at rasterScale
// from version 7, pixels before), into out's sampling and pixelScale. With
// inDouble (float matrices from version 8, no scale-9 cell) the inverse is
// taken in double precision from pixels, and a singular map samples through
// the identity; otherwise the fixed product is inverted and its
// translation carried 16 bits up, losing what the inverse held below a
// bitmap pixel.
void bitmapStyleSampling(const MATRIX& fill, const MATRIX& shape, int32_t rasterScale, int32_t pixelScale,
    bool inDouble, CorePlayer* player, BitmapFill* out);

// bitmapStyleSampling for a shape record's fill. Outside the double
// precision path, a fill whose translations are both below 0x8000 has both
// matrices' translations carried 16 bits up before the product is inverted,
// so a translation by part of a bitmap pixel keeps its fraction; a carry
// that would leave 32 bits somewhere on the way takes the whole-pixel path.
void shapeFillSampling(const MATRIX& fill, const MATRIX& shape, int32_t rasterScale, int32_t pixelScale,
    bool inDouble, CorePlayer* player, BitmapFill* out);

// The sampling matrix of a bitmap drawn by fill (bitmap pixels to the
// node's twips) under shape (twips to raster units), into out's sampling
// and pixelScale. A player of floating-point matrices inverts in double
// precision (a singular map samples through the identity); otherwise both
// matrices' translations are carried 16 bits up before the product is
// inverted, so a Bitmap moved by part of a bitmap pixel keeps the fraction
// (a carry that would leave 32 bits takes the whole-pixel path, as for shape
// fills). True when the double precision path ran.
bool computeBitmapSamplingMatrix(
    const MATRIX& fill, const MATRIX& shape, int32_t scale, CorePlayer* player, BitmapFill* out);
