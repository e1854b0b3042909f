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

struct CachedSurfaceDraw;
class GPURenderer2D;
class ListedFilter;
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
    // Whether a node of blend mode draws through a layer of its own.
    bool (*blendNeedsLayer)(GPURenderer2D* renderer, int32_t mode) = nullptr;
    // A node drawn through a layer (its blend mode needs one, or it has
    // filters): drawing goes into a layer over the device-pixel rectangle;
    // false when no layer can be had (the node then draws straight).
    bool (*beginLayer)(GPURenderer2D* renderer, const SRECT& pixels) = nullptr;
    // Composites the layer with blendMode: through the filters from first
    // (when there are), at the view's scale, or plainly when there are
    // none or they cannot run on the GPU.
    void (*endLayer)(GPURenderer2D* renderer, const SRECT& pixels, int32_t blendMode, ListedFilter* first,
        double scaleX, double scaleY)
        = nullptr;
    // The layer of a node drawn through filters: over the device-pixel
    // rectangle but not bounded by the frame's dirty area, which would
    // leave the filters reading transparency at its edges; ended by
    // endLayer. Null: beginLayer serves.
    bool (*beginFilteredLayer)(GPURenderer2D* renderer, const SRECT& pixels) = nullptr;
    // A cached node's finished surface, painted in software, as one
    // textured quad; false when it cannot be drawn (the node is then drawn
    // from its vectors).
    bool (*drawCachedSurface)(GPURenderer2D* renderer, const CachedSurfaceDraw& surface) = nullptr;
    // Whether drawing goes into a layer or a surface rather than the
    // frame's own target: "alpha" and "erase" act only there.
    bool (*insideLayer)(GPURenderer2D* renderer) = nullptr;
};

void setGPUNodeHooks(const GPUNodeHooks* hooks);
const GPUNodeHooks* gpuNodeHooks();

// A mask's subtree drawn as stencil coverage (between beginMask and
// endMaskContent), each node under its own state from state, the mask's.
void drawGPUMaskCoverage(GPURenderer2D* renderer, SObject* mask, const TransformState& state);
