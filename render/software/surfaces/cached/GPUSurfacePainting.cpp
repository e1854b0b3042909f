// render/software/surfaces/cached/GPUSurfacePainting.cpp
#include "render/software/surfaces/cached/GPUSurfacePainting.h"

#include "player/display/BlendMode.h"
#include "player/display/DisplayList.h"
#include "player/display/GPUNodeHooks.h"
#include "player/display/NodeState.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/GPUWalkSurface.h"
#include "render/software/surfaces/cached/MaskSurface.h"
#include "render/software/surfaces/cached/PaintingScope.h"
#include "render/software/surfaces/cached/RenderTargetCacheItem.h"
#include "render/software/surfaces/cached/Surface3DDrawing.h"
#include "render/software/surfaces/cached/Surface3DFlattened.h"
#include "render/software/surfaces/cached/SurfaceUnits.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

#include <algorithm>

namespace {

// The mask's own state inside the node's surface: carried by the same
// outer surfaces as the node and moved onto the surface's origin, as the
// software painting files it.
TransformState maskStateInSurface(
    SObject* node, SObject* mask, const CachedSurfaceState& state, const TransformState& ts)
{
    const TransformState chain = stateUpToStage(node->matrix, node);
    const int64_t outerX = int64_t(ts.matrix.tx) - chain.matrix.tx;
    const int64_t outerY = int64_t(ts.matrix.ty) - chain.matrix.ty;
    TransformState out = stateUpToStage(mask->matrix, mask);
    out.matrix.tx = saturateInt32(out.matrix.tx + outerX);
    out.matrix.ty = saturateInt32(out.matrix.ty + outerY);
    if (state.throughCacheMatrix) {
        MATRIX parentToSurface;
        invertInDouble(state.drawMatrix, &parentToSurface);
        out.matrix = concatInDouble(out.matrix, parentToSurface);
        return out;
    }
    const bool inside = node->contains(mask);
    out.matrix.tx
        = saturateInt32(out.matrix.tx + (inside ? state.childMatrix.tx : -int64_t(state.surfaceOffsetX)));
    out.matrix.ty
        = saturateInt32(out.matrix.ty + (inside ? state.childMatrix.ty : -int64_t(state.surfaceOffsetY)));
    return out;
}

// A cached mask's main surface multiplied into the surface being rendered
// (g's current target) by its alpha where the two overlap, the rest of the
// surface cleared. inside: both share the surface's origin.
void combineMaskSurface(IGPUCompositing* g, RenderTarget* target, RenderTarget* maskTarget, bool inside)
{
    const CachedSurfaceState* state = findCachedState(target);
    const CachedSurfaceState* mask = findCachedState(maskTarget);
    PixelSurface* source = maskTarget ? maskTarget->pixelSurface() : nullptr;
    if (!state || !mask || !source || !target->pixelSurface())
        return;
    const int32_t scale = std::max(target->rasterScale(), 1);
    const int32_t ox = inside ? 0 : state->surfaceOffsetX / scale;
    const int32_t oy = inside ? 0 : state->surfaceOffsetY / scale;
    const int32_t width = std::abs(state->width), height = std::abs(state->height);
    const SurfaceRect own { ox, ox + width, oy, oy + height };
    // The mask's main surface (its filters do not shape it on the GPU)
    // placed where its content lies.
    const int32_t mx = mask->surfaceOffsetX / scale, my = mask->surfaceOffsetY / scale;
    const SurfaceRect theirs { mx, mx + mask->width, my, my + mask->height };
    const SurfaceRect overlap = intersectSurfaceRects(own, theirs);
    if (overlap.isEmpty()) {
        g->clearRect(SurfaceRect { 0, width, 0, height }, 0);
        return;
    }
    const SurfaceRect it { overlap.xmin - own.xmin, overlap.xmax - own.xmin, overlap.ymin - own.ymin,
        overlap.ymax - own.ymin };
    const SurfaceRect im { overlap.xmin - theirs.xmin, overlap.xmax - theirs.xmin, overlap.ymin - theirs.ymin,
        overlap.ymax - theirs.ymin };
    MATRIX at = MATRIX::identity();
    at.tx = it.xmin * scale;
    at.ty = it.ymin * scale;
    g->drawSurface(source, im, at, nullptr, scale, kBlendAlpha);
    const SurfaceRect outside[4] = { { 0, it.xmax, 0, it.ymin }, { 0, width, it.ymax, height },
        { 0, it.xmin, it.ymin, it.ymax }, { it.xmax, width, 0, it.ymax } };
    for (const SurfaceRect& r : outside)
        if (!r.isEmpty())
            g->clearRect(r, 0);
}

} // namespace

bool updateCachedSurfaceGPU(SObject* node, IGPUCompositing* g, const TransformState& ts)
{
    RenderTarget* target = node->ownTarget();
    CachedSurfaceState* state = findCachedState(target);
    // A surface the GPU refused stays refused: the node keeps to its
    // vectors.
    if (!g || !state || state->gpuFailed || !target->active()
        || (node->is3DActive() && !flattenedSurfaceInUse(node)))
        return false;
    if (!(target->requestedReasons & (RenderTarget::kCacheAsBitmap | RenderTarget::kHasFilters))
        || state->width <= 0 || state->height <= 0)
        return false;
    PaintingScope painting(*state);
    const int32_t scale = std::max(target->rasterScale(), 1);
    const int32_t shift = rasterShift(scale);
    const bool hasFilters = state->filterCount() > 0;
    const bool rotated = (state->throughCacheMatrix ? state->contentMatrix : ts.matrix).isRotatedOrSkewed();
    // The main surface is always wanted on the GPU: the filters read it.
    if (!allocateSurfaces(
            target, surfaceParentTarget(node), node->characterType(), rotated, true, hasFilters, g)
        || !target->pixelSurface()) {
        target->setActive(false);
        return false;
    }
    PixelSurface* main = target->pixelSurface();
    // A cached mask's own surface first; its alpha covers the whole of
    // this one, so any change renders all of it.
    const SurfaceMask masking = surfaceMaskOf(node, nullptr, 0);
    bool maskFromSurface = masking.mask && masking.fromSurface;
    if (maskFromSurface) {
        RenderTarget* maskTarget = masking.mask->ownTarget();
        const bool maskChanged = maskTarget->dirtyCount() > 0;
        if (!updateCachedSurfaceGPU(masking.mask, g, stateUpToStage(masking.mask->matrix, masking.mask))) {
            // The mask's surface could not be had: it clips as vectors.
            maskFromSurface = false;
            target->invalidateAll();
        } else if (maskChanged || target->dirtyCount() > 0 || state->pendingScrollX != 0
            || state->pendingScrollY != 0) {
            target->invalidateAll();
        }
    }
    // A pending scroll renders the whole surface again on the GPU.
    const bool scroll = state->pendingScrollX != 0 || state->pendingScrollY != 0;
    if (scroll) {
        target->invalidateAll();
        state->pendingScrollX = state->pendingScrollY = 0;
    }
    const bool dirty = target->dirtyCount() > 0;
    if (dirty && main->hasPixels()) {
        touch(state->mainItem());
        // The baked colour is drawn into the content on the GPU, filters
        // or not; the sub-pixel phase is kept over an eviction.
        TransformState surface = ts;
        surface.matrix = surfaceMatrix(*state, ts.matrix, scale);
        surface.colorTransform = state->bakedColourTransform;
        // The GPU renders the union of the dirty rectangles once.
        const SurfaceRect content { 0, state->width, 0, state->height };
        SurfaceRect area;
        bool any = false;
        for (int32_t i = 0; i < target->dirtyCount(); ++i) {
            const SurfaceRect r = intersectSurfaceRects(unitsToPixels(target->dirtyRect(i), shift), content);
            if (r.isEmpty())
                continue;
            area = any ? SurfaceRect { std::min(area.xmin, r.xmin), std::max(area.xmax, r.xmax),
                std::min(area.ymin, r.ymin), std::max(area.ymax, r.ymax) }
                       : r;
            any = true;
        }
        if (any) {
            g->setRasterScale(scale);
            if (DisplayList* list = target->owner()) {
                const SRECT rect = toSRECT(area);
                list->setCompositingTarget(main->gpuCompositing(), &rect);
            }
            if (!g->beginSurface(main, area, true)) {
                state->gpuFailed = true;
                target->clearDirty();
                return false;
            }
            // The opaque colour under everything; under a rotation or skew
            // the background and the window are the node's quadrilaterals,
            // placed without the scroll, and the rest stays transparent.
            const bool opaque = (target->requestedReasons & RenderTarget::kOpaqueBackground) != 0;
            const bool scrolls = (target->requestedReasons & RenderTarget::kScrollRect) != 0;
            const bool turned = rotated && !state->throughCacheMatrix && (opaque || scrolls);
            const uint32_t colour = 0xFF000000u | (target->opaqueColor & 0xFFFFFFu);
            g->clearRect(area, opaque && !turned ? colour : 0u);
            bool windowed = false;
            if (turned && !state->scrollWindow.isEmpty()) {
                MATRIX placed = surface.matrix;
                placed.tx = saturateInt32(int64_t(placed.tx) + state->scrollMatrix.tx);
                placed.ty = saturateInt32(int64_t(placed.ty) + state->scrollMatrix.ty);
                const SRECT& w = state->scrollWindow;
                const SurfaceRect window { w.xmin, w.xmax, w.ymin, w.ymax };
                if (scrolls) {
                    g->pushClip(window, &placed);
                    windowed = true;
                }
                if (opaque)
                    g->fillRect(window, &placed, colour);
            }
            const bool vectorMask = masking.mask && !maskFromSurface;
            if (vectorMask) {
                g->openStencilLayer(area);
                drawGPUMaskCoverage(
                    g->getState(), masking.mask, maskStateInSurface(node, masking.mask, *state, ts));
                g->closeStencilLayer();
            }
            if (flattenedSurfaceInUse(node))
                paintFlattenedChainGPU(node, g, surface, scale);
            else
                node->renderContentGPU(g->getState(), surface, scale, nullptr);
            // The focus frame of a node drawn into this surface.
            if (DisplayList* list = target->owner())
                list->drawFocusRectGPU(target, g);
            if (vectorMask)
                g->popLayer();
            if (windowed)
                g->popClip();
            if (maskFromSurface) {
                const bool inside = masking.inside && contentVersionOf(target) >= 10;
                combineMaskSurface(g, target, masking.mask->ownTarget(), inside);
            }
            g->endSurface(main);
            ++state->paintedRects;
            rectUnion(&state->lastPaintedArea, state->lastPaintedArea, toSRECT(area));
        }
    }
    // The whole filter list from the main surface into the filter surface,
    // the content placed where it lies in the filter output.
    PixelSurface* filtered = state->filterSurface();
    if (hasFilters && filtered
        && ((state->stateFlags & CachedSurfaceState::kFilterOutputDirty) || dirty || scroll)) {
        touch(state->mainItem());
        touch(state->filterItem());
        double s[2];
        getViewScale(target, s);
        // The content lies the filters' reach right of and below the
        // output's corner, in whole pixels, as the software filters put it
        // and as the surface is placed in its parent; the bounds' own
        // difference is in raster units and loses a pixel to rounding.
        SRECT probe { 0, 100, 0, 100 };
        if (!growByFilters(state->filters, &probe, s[0], s[1]))
            probe = SRECT { 0, 100, 0, 100 };
        const int32_t ox = std::max(0, -probe.xmin);
        const int32_t oy = std::max(0, -probe.ymin);
        const SurfaceRect source { 0, state->width, 0, state->height };
        const SurfaceRect into { ox, ox + state->width, oy, oy + state->height };
        if (g->renderFilters(main, source, filtered, into, state->filters.first(), s[0], s[1]))
            ++state->filterRuns;
    }
    target->clearDirty();
    state->stateFlags &= ~CachedSurfaceState::kFilterOutputDirty;
    return true;
}

bool drawCachedSurfaceGPU(SObject* node, IGPUCompositing* g, const TransformState&)
{
    RenderTarget* target = node->ownTarget();
    CachedSurfaceState* state = findCachedState(target);
    if (!g || !state || state->gpuFailed || !target->active())
        return false;
    PaintingScope painting(*state);
    const bool hasFilters = state->filterCount() > 0;
    PixelSurface* source = hasFilters ? state->filterSurface() : target->pixelSurface();
    const int32_t width = hasFilters ? state->filterWidth : state->width;
    const int32_t height = hasFilters ? state->filterHeight : state->height;
    if (!source || width <= 0 || height <= 0)
        return false;
    touch(hasFilters ? state->filterItem() : state->mainItem());
    const int32_t scale = std::max(target->rasterScale(), 1);
    const MATRIX placed = surfacePlacement(*state);
    return g->drawSurface(source, SurfaceRect { 0, width, 0, height }, placed, &state->drawColourTransform,
        scale, kBlendNormal);
}
