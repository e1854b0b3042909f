// render/software/surfaces/cached/BitmapNodeDrawing.h
//
// Drawing a Bitmap node straight into the target surface: its translation
// snapped to whole destination pixels by its pixelSnapping setting, and,
// when one bitmap pixel lands on one destination pixel and its opaque
// pixels cover the whole surface, copied in over nothing the raster has to
// paint first. Anything else is left to the rasteriser as a bitmap fill.
#pragma once

#include "player/display/BitmapNodeHooks.h"
#include "player/display/BitmapSampling.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>

class SBitmapCore;
class ScanlineRasterizer;
class SObject;
struct TransformState;

// Before copying pixels over destRect (pixels): an opaque copy that covers
// the whole clip discards what was filed below it (the raster is reset and
// keeps the destination); otherwise what was filed, and the background
// when nothing was painted yet, is painted first, so that it lies under
// the copy and no later paint covers it.
void prepareRasterForBitmapCopy(ScanlineRasterizer* raster, const SRECT& destRect, bool opaque);

// Draws node's bitmap into the raster's surface when it may be copied: the
// matrix (raster units) unscaled and snapped onto whole pixels, no colour
// transform or blend mode, noDirect clear, not a bitmap with alpha onto 16
// bits, opaque over the whole surface. True when dealt with here (copied,
// or nothing to draw, or nothing visible); false when the rasteriser must
// draw it as a bitmap fill. The copy stays inside the raster's clip.
bool drawBitmapNode(SObject* node, ScanlineRasterizer* raster, const TransformState& state, bool noDirect);
bool drawBitmapPixels(const BitmapNodeSource& source, SObject* node, ScanlineRasterizer* raster,
    const TransformState& state, bool noDirect);
