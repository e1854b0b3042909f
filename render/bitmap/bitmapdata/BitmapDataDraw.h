// render/bitmap/bitmapdata/BitmapDataDraw.h
//
// Drawing a bitmap core or a display subtree into a BitmapData's pixels
// with the software rasteriser, whatever renderer the stage uses.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/bitmap/bitmapdata/BitmapDraw.h"

#include <cstdint>

class BitmapDataCore;
class FilterList;
class SecurityContext;
class SObject;
struct DrawAccessError;

// The result of drawDisplayObject when the caller may not read the
// content.
inline constexpr int32_t kDrawSandboxViolation = -5;
// More nodes than the per-node state array may hold.
inline constexpr int32_t kMaxDrawNodes = 41297762;

// Draws source (a BitmapData's core) into receiver inside clip at the
// raster scale and marks the area it covers changed. A source without a
// backing is drawn through a temporary core, which may make half-size
// levels when temporaryLevels is set.
void drawBitmapData(BitmapDataCore* receiver, BitmapDataCore* source, const BitmapDrawState& state,
    const SRECT& clip, bool smoothing, int32_t rasterScale, bool temporaryLevels = false);

// Draws node's subtree into receiver; rasterScale -1 takes the display
// list's. 0, or kDrawSandboxViolation with violation filled. The node's
// matrix, colour transform, blend mode and visibility are back as they
// were in every case.
int32_t drawDisplayObject(BitmapDataCore* receiver, SecurityContext* context, SObject* node,
    const BitmapDrawState& state, const SRECT& clip, DrawAccessError* violation, int32_t rasterScale,
    bool best, bool linear);

// Where a display node's filters are kept: their owner registers the
// lookup. Without one no node has filters.
using NodeFilterLookup = const FilterList* (*)(SObject* node);
void registerNodeFilterLookup(NodeFilterLookup lookup);
