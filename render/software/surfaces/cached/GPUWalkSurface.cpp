// render/software/surfaces/cached/GPUWalkSurface.cpp
#include "render/software/surfaces/cached/GPUWalkSurface.h"

#include "player/display/CachedSurfaceHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/PaintingScope.h"
#include "render/software/surfaces/cached/SurfacePainting.h"

#include <algorithm>

bool surfaceForGPU(SObject* node, const TransformState& ts, CachedSurfaceDraw* out)
{
    RenderTarget* target = node->ownTarget();
    CachedSurfaceState* state = findCachedState(target);
    // Filters alone run on the GPU, in a layer of the walk's own.
    if (!state || state->painting || node->is3DActive() || !hasActiveCacheFlags(node)
        || !(target->requestedReasons & RenderTarget::kCacheAsBitmap))
        return false;
    // What will change the pixels: repainted rectangles, a scroll, the
    // filters run again.
    const bool changing = target->dirtyCount() > 0 || state->pendingScrollX != 0 || state->pendingScrollY != 0
        || (state->stateFlags & CachedSurfaceState::kFilterOutputDirty);
    // No parent raster: nothing of the GPU frame is on a raster's clip
    // chain, and the whole surface is kept up to date.
    updateCachedSurface(node, nullptr, ts, 0);
    const bool hasFilters = state->filterCount() > 0;
    PixelSurface* surface = !target->active() ? nullptr
        : hasFilters                          ? state->filterSurface()
                                              : target->pixelSurface();
    const int32_t width = hasFilters ? state->filterWidth : state->width;
    const int32_t height = hasFilters ? state->filterHeight : state->height;
    if (!surface || !target->pixelSurface() || width <= 0 || height <= 0) {
        // The core lets go of pixels that may be freed before it is bound
        // again.
        if (state->gpuCore && state->gpuCoreSurface) {
            state->gpuCore->initFromSurface(nullptr, 0, 0);
            state->gpuCoreSurface = nullptr;
        }
        return false;
    }
    // A core bound to other pixels, or to pixels that changed, is bound
    // anew: its texture is uploaded again on its next draw.
    if (!state->gpuCore)
        state->gpuCore = new SBitmapCore();
    SBitmapCore* core = state->gpuCore;
    if (changing || core->getWidth() != width || core->getHeight() != height
        || state->gpuCoreSurface != surface) {
        core->initFromSurface(surface, width, height);
        state->gpuCoreSurface = surface;
    }
    // Drawn is used, as on the software walk: a surface the GPU walk draws
    // on every frame without painting it would otherwise age out of the
    // bitmap cache, and its purge repaints the surface.
    touch(hasFilters ? state->filterItem() : state->mainItem());
    const int32_t scale = std::max(target->rasterScale(), 1);
    out->pixels = core;
    out->scale = scale;
    out->colour = state->drawColourTransform;
    out->matrix = surfacePlacement(*state);
    return true;
}

MATRIX surfacePlacement(const CachedSurfaceState& state)
{
    MATRIX placed = MATRIX::identity();
    if (state.throughCacheMatrix) {
        // Surface pixels onto the surface's raster units, then into the
        // parent through drawMatrix.
        const SRECT source = filteredRectInSurface(state);
        placed.tx = source.xmin;
        placed.ty = source.ymin;
        MATRIX draw = state.drawMatrix;
        MATRIX::concat(placed, draw, &placed);
    } else {
        placed.tx = state.surfaceRectInParent.xmin;
        placed.ty = state.surfaceRectInParent.ymin;
    }
    return placed;
}
