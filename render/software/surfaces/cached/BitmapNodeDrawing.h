// render/software/surfaces/cached/BitmapNodeDrawing.h
//
// The steps of drawing a Bitmap node straight into the target surface that
// do not depend on where its pixels come from: snapping its translation to
// whole destination pixels by its pixelSnapping setting, and bringing the
// raster up to date before the pixels are copied in.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class ScanlineRasterizer;

// Bitmap pixelSnapping codes.
enum PixelSnapping : int32_t { kSnapNever = 0, kSnapAlways = 1, kSnapAuto = 2 };

// Whether m maps one bitmap pixel onto one destination pixel along x (and,
// for both, along y) at raster scale: positive scale only, within 5 * 2^-15
// of scale / 20.
bool bitmapUnscaledX(const MATRIX& m, int32_t scale);
bool bitmapUnscaledBoth(const MATRIX& m, int32_t scale);
// Rounds m's translation to a whole destination pixel when the raster is
// sub-pixel and snapping is "always", or "auto" with the bitmap unscaled;
// true when it did.
bool snapBitmapTranslation(MATRIX* m, int32_t scale, int32_t pixelSnapping);
// Before copying a bitmap over destRect (pixels): an opaque bitmap that
// covers the whole clip discards what was filed below it (the raster is
// reset and keeps the destination); otherwise what was filed is painted
// first, so that it lies under the copy.
void prepareRasterForBitmapCopy(ScanlineRasterizer* raster, const SRECT& destRect, bool opaque);
