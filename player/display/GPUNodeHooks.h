// player/display/GPUNodeHooks.h
//
// What the display list's GPU walk asks of the GPU renderer, which lives
// above this library: the frame, a node's own content (shapes, morphs,
// drawings and bitmaps) drawn under its transform state, and stencil masks. The GPU
// renderer's library registers the table at start-up; without it, or
// without a renderer from the display context, frames are drawn in
// software.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class GPURenderer2D;
class PixelSurface;
class SObject;
struct Scale9Mapping;
struct TransformState;

struct GPUNodeHooks {
    // rects are device pixels; scale is the raster scale the tree's
    // matrices carry. False: the frame is refused and nothing is drawn.
    bool (*beginFrame)(GPURenderer2D* renderer, PixelSurface* surface, const SRECT* rects, int32_t count,
        uint32_t clearColor, int32_t scale);
    void (*endFrame)(GPURenderer2D* renderer, PixelSurface* surface);
    // The node's own content, through its scale-9 mapping when it has one;
    // false when it has none the GPU can draw.
    bool (*drawNode)(
        SObject* node, GPURenderer2D* renderer, const TransformState& state, const Scale9Mapping* scale9);
    // A stencil mask over a device-pixel rectangle: its content is drawn
    // between beginMask and endMaskContent, what it clips until popMask.
    void (*beginMask)(GPURenderer2D* renderer, const SRECT& pixels);
    void (*endMaskContent)(GPURenderer2D* renderer);
    void (*popMask)(GPURenderer2D* renderer);
};

void setGPUNodeHooks(const GPUNodeHooks* hooks);
const GPUNodeHooks* gpuNodeHooks();
