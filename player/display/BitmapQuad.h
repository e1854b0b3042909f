// player/display/BitmapQuad.h
//
// The quad a bitmap is drawn on: the four sides of its rectangle under a
// matrix, filling with the bitmap's colour, as the software raster takes
// them. At a sub-pixel raster scale a quad whose bitmap fades out at its
// border grows to whole pixels, and a quad may have its vertical edges
// pulled to whole pixels, so that neighbouring bitmaps meet without seams.
#pragma once

#include "player/display/DisplayGeometry.h"

class CorePlayer;
class DisplayList;
class RColor;
class SBitmapCore;
struct REdge;

// What the whole-pixel growth asks of the bitmap behind the quad's fill.
struct BitmapQuadSource {
    // The bitmap; its transparent border is checked on first need.
    SBitmapCore* core = nullptr;
    bool smoothed = false;
    // Bitmap pixels per device pixel along each axis (above 1 draws it
    // smaller).
    double samplingScaleX = 1;
    double samplingScaleY = 1;
};

// The sides of rect under m, each filling with color, in front of *chain.
// bitmap is null for a colour that is no bitmap fill. A list reading
// graphics back from content of version 9 or later gets them the other
// way round and even-odd; horizontal sides are kept only for such lists.
void addTransformedRectEdges(const SRECT& rect, const MATRIX& m, int32_t rasterScale, RColor* color,
    const BitmapQuadSource* bitmap, int contentVersion, DisplayList* list, CorePlayer* player, REdge** chain);

// Pulls the two vertical edges of a quad inwards to whole pixels, and its
// span likewise, when *chain is exactly such a pair and the quad is wider
// (taller) than four pixels. The pair is made anew: *chain may change.
void snapBitmapQuadEdges(REdge** chain, int32_t rasterScale);
