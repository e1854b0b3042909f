// render/bitmap/bitmapdata/BitmapDraw.h
//
// Drawing a bitmap core into a pixel surface: a plain composite when
// nothing transforms it, else one quadrilateral of bitmap fill through the
// software rasteriser.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class CorePlayer;
class PixelSurface;
class SBitmapCore;

struct BitmapDrawState {
    // Maps the bitmap's twips (pixels x 20) to the surface's twips.
    MATRIX matrix;
    ColorTransform colorTransform;
    // 0 none recorded, 1 normal, other blend modes from 2.
    int32_t blendMode = 0;
};

// Draws bitmap into surface (locked by the caller) inside clip (pixels) at
// the raster scale (1, 2, 4, 8 or 16; others draw at 1).
void drawBitmapCoreToSurface(CorePlayer* player, PixelSurface* surface, SBitmapCore* bitmap,
    const BitmapDrawState& state, const SRECT& clip, bool smoothing, int32_t rasterScale);
