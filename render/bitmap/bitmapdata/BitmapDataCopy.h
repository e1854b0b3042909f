// render/bitmap/bitmapdata/BitmapDataCopy.h: copyPixels between two bitmap
// data cores, for the script classes of both generations.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/PixelSurface.h"

class BitmapDataCore;

// Copies sourceRect of source to `to` in receiver, masked by a transparent
// alpha core with pixels (at alphaAt) when given, blending when mergeAlpha;
// a copy within one core reads from a temporary copy where it would read
// rows it wrote. Answers the rectangle written and marked changed (empty
// when nothing was).
SurfaceRect copyBitmapDataPixels(BitmapDataCore* receiver, BitmapDataCore* source, const SRECT& sourceRect,
    SPOINT to, BitmapDataCore* alpha, SPOINT alphaAt, bool mergeAlpha);
