// render/gpu/renderer/GPUFilterChain.h
//
// What the renderer's filter chain drives. The native filter records live
// above the renderer (render/bitmap/filters) and their GPU objects above
// that (render/gpu/filters), so the chain holds filters as opaque
// ListedFilter pointers and reaches them through a hook table that the
// GPU filters install. Without the table no filter has a GPU object and
// every chain fails, which sends the node to the display list's other
// path.
#pragma once

#include "player/display/BlendMode.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>

class GPURenderer2D;
class GPUTextureSource;
class ListedFilter;
struct ColorTransform;

// A float rectangle {x0, y0, x1, y1} in pixels (GL's y, upwards).
struct FilterRectF {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
};
// Where a filter's result goes in the current target.
using FilterPlacement = FilterRectF;

// The colour transform and blend mode of the node drawn through a chain;
// only the chain's final pass applies them.
struct FilterPassThrough {
    const ColorTransform* colorTransform = nullptr;
    int32_t blendMode = kBlendNormal;
    bool blendModeSet = false;
};

// A GPU filter object as the chain runs it (render/gpu/filters).
class GPUFilterRunner {
public:
    virtual ~GPUFilterRunner() = default;
    // copy: the chain input's integer rectangle; running: the content's
    // rectangle in input, updated in place; placement: where the result
    // goes in the current target, updated in place. True.
    virtual bool runFilter(const SRECT& copy, GPUTextureSource* input, bool first, bool last, SRECT& running,
        FilterPlacement& placement, const FilterPassThrough* passThrough, float scaleX, float scaleY)
        = 0;
};

struct GPUFilterHooks {
    // The filter's GPU object, made through createFilter on first use and
    // kept by the filter; null when the filter has none.
    GPUFilterRunner* (*filterObject)(GPURenderer2D& renderer, ListedFilter* filter);
    // A new GPU object for filter (the caller owns it), or null when its
    // kind has no GPU implementation.
    GPUFilterRunner* (*createFilter)(GPURenderer2D& renderer, ListedFilter* filter);
    ListedFilter* (*nextFilter)(ListedFilter* filter);
};
