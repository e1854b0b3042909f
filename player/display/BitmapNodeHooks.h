// player/display/BitmapNodeHooks.h
//
// Where the renderers find the pixels of a Bitmap node (character kind 12):
// the Bitmap display object that shows them lives above the display list
// (player/display/natives) and installs this table when it is first made.
// Both renderers snap the node's translation the same way, so a bitmap lands
// on the same pixels in software and on the GPU.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class SBitmapCore;
class SObject;

struct BitmapNodeHooks {
    // The bitmap node shows and its pixelSnapping code (0 never, 1 always,
    // 2 auto); false when no Bitmap display object shows one on it.
    bool (*source)(SObject* node, SBitmapCore** bitmap, int32_t* pixelSnapping);
    // Whether the Bitmap display object on node smooths its pixels when
    // they are scaled; null or false: nearest pixels.
    bool (*smoothing)(SObject* node);

    static void install(const BitmapNodeHooks* hooks);
    static const BitmapNodeHooks* installed();
};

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
