// render/software/surfaces/cached/MaskSurface.cpp
#include "render/software/surfaces/cached/MaskSurface.h"

#include "player/display/CachedSurfaceHooks.h"
#include "player/display/NodeState.h"
#include "player/display/RenderTarget.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/PixelOps.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/raster/SurfacePixelOps.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/SurfaceUnits.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

SurfaceRect placed(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // A negative size spans to the left or upward of the corner.
    const int32_t x0 = std::min(x, x + w), y0 = std::min(y, y + h);
    return SurfaceRect { x0, x0 + std::abs(w), y0, y0 + std::abs(h) };
}

void clearOutside(PixelSurface* surface, const SurfaceRect& it, int32_t width, int32_t height, bool overlap)
{
    if (!overlap) {
        surface->fillRect(SurfaceRect { 0, width, 0, height }, 0);
        return;
    }
    const SurfaceRect strips[] = {
        { 0, it.xmax, 0, it.ymin },
        { 0, width, it.ymax, height },
        { 0, it.xmin, it.ymin, it.ymax },
        { it.xmax, width, 0, it.ymax },
    };
    for (const SurfaceRect& strip : strips)
        if (!strip.isEmpty())
            surface->fillRect(strip, 0);
}

// The mask's alpha over the overlap, row by row; false when a row cannot
// be addressed (the surface is then left as it is).
bool maskRows(PixelSurface* dst, const SurfaceRect& dstRect, PixelSurface* src, const SurfaceRect& srcRect)
{
    ScopedSurfaceLock srcLock(src, srcRect);
    if (!srcLock.ok())
        return false;
    int32_t dstStride = 0, srcStride = 0;
    uint8_t* d = dst->pixelAddress(dstRect, &dstStride);
    uint8_t* s = src->pixelAddress(srcRect, &srcStride);
    if (!d || !s)
        return false;
    const int32_t w = dstRect.xmax - dstRect.xmin;
    for (int32_t y = dstRect.ymin; y < dstRect.ymax; ++y) {
        maskSpanByAlpha(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), w);
        d += dstStride;
        s += srcStride;
    }
    return true;
}

} // namespace

void applyMaskSurface(RenderTarget* masked, RenderTarget* mask, uint32_t flags)
{
    CachedSurfaceState* t = findCachedState(masked);
    CachedSurfaceState* m = findCachedState(mask);
    PixelSurface* surface = masked->pixelSurface();
    // 1. Both targets and the surface's pixels are needed.
    if (!t || !m || !surface || !surface->hasPixels())
        return;
    // 2. The mask's pixels: its filter output when it has filters.
    PixelSurface* src = m->filterCount() > 0 ? m->filterSurface() : mask->pixelSurface();
    // Masking multiplies 32-bit words; a 16-bit surface has no alpha to
    // take or keep.
    if (bytesPerSurfacePixel(surface->format()) != 4 || (src && bytesPerSurfacePixel(src->format()) != 4))
        return;
    // 3. Lock the whole surface.
    const SurfaceRect whole { 0, surface->width(), 0, surface->height() };
    ScopedSurfaceLock lock(surface, whole);
    if (!lock.ok())
        return;
    // 4. Place both rectangles in pixels.
    const int32_t scale = std::max(masked->rasterScale(), 1);
    const int32_t ox = (flags & 1) ? 0 : t->surfaceOffsetX / scale;
    const int32_t oy = (flags & 1) ? 0 : t->surfaceOffsetY / scale;
    const SurfaceRect tRect = placed(ox, oy, t->width, t->height);
    const SurfaceRect mRect
        = placed(m->filteredOffsetX / scale, m->filteredOffsetY / scale, m->filterWidth, m->filterHeight);
    // 5. Multiply by the mask where the two overlap.
    const SurfaceRect overlap = intersectSurfaceRects(tRect, mRect);
    const bool meets = src && !tRect.isEmpty() && !mRect.isEmpty() && !overlap.isEmpty();
    SurfaceRect it {};
    if (meets) {
        it = SurfaceRect { overlap.xmin - tRect.xmin, overlap.xmax - tRect.xmin, overlap.ymin - tRect.ymin,
            overlap.ymax - tRect.ymin };
        SurfaceRect im { overlap.xmin - mRect.xmin, overlap.xmax - mRect.xmin, overlap.ymin - mRect.ymin,
            overlap.ymax - mRect.ymin };
        // Both rectangles must lie inside their surfaces; a grown filter
        // surface may be smaller than its recorded size after an eviction.
        it = intersectSurfaceRects(it, whole);
        im.xmax = im.xmin + (it.xmax - it.xmin);
        im.ymax = im.ymin + (it.ymax - it.ymin);
        const SurfaceRect srcWhole { 0, src->width(), 0, src->height() };
        const SurfaceRect imInside = intersectSurfaceRects(im, srcWhole);
        if (it.isEmpty() || imInside.xmin != im.xmin || imInside.xmax != im.xmax || imInside.ymin != im.ymin
            || imInside.ymax != im.ymax)
            return;
        if (!maskRows(surface, it, src, im))
            return;
    }
    // 6. Clear what lies outside the overlap.
    clearOutside(surface, it, surface->width(), surface->height(), meets);
}

bool usesRasterState(SObject* node, const ScanlineRasterizer* raster, uintptr_t clipChain)
{
    // A stack of its own: trees may be deeper than the call stack.
    std::vector<SObject*> pending { node };
    while (!pending.empty()) {
        SObject* at = pending.back();
        pending.pop_back();
        for (uintptr_t link = clipChain; link > 1; link = reinterpret_cast<const RColor*>(link)->clipLink) {
            const auto* clip = reinterpret_cast<const RColor*>(link);
            if (clip == at->maskColor)
                return true;
            for (const RColor* fill = at->colors; fill; fill = fill->next)
                if (fill == clip)
                    return true;
        }
        if (raster
            && ((at->edges && raster->containsEdge(at->edges))
                || (at->edges2 && raster->containsEdge(at->edges2))))
            return true;
        // A button whose script object holds a hit-test state draws and
        // hit-tests that state through itself.
        if (at->characterType() == CharacterDefinition::kButton && CachedSurfaceHooks::holdsHitTestState(at))
            return true;
        for (SObject* child = at->firstChild(); child; child = child->nextSibling())
            pending.push_back(child);
    }
    return false;
}

SurfaceMask surfaceMaskOf(SObject* node, const ScanlineRasterizer* parentRaster, uintptr_t clipChain)
{
    SurfaceMask out;
    if (node->hasFlag(SObject::kMask))
        return out;
    SObject* mask = node->getActiveMask();
    if (!mask || usesRasterState(mask, parentRaster, clipChain))
        return out;
    out.mask = mask;
    out.inside = node->contains(mask);
    RenderTarget* own = node->ownTarget();
    RenderTarget* maskOwn = mask->ownTarget();
    const CachedSurfaceState* maskState = findCachedState(maskOwn);
    const bool opaque = (own && (own->requestedReasons & RenderTarget::kOpaqueBackground))
        || (maskOwn && (maskOwn->requestedReasons & RenderTarget::kOpaqueBackground));
    // A surface in a space of its own (either one) shares no pixel grid
    // with the other: the mask is filed as a clip then.
    const CachedSurfaceState* ownState = findCachedState(own);
    const bool ownSpace
        = (ownState && ownState->throughCacheMatrix) || (maskState && maskState->throughCacheMatrix);
    out.fromSurface = !ownSpace && maskState && maskOwn->active() && hasActiveCacheFlags(mask)
        && (maskOwn->requestedReasons & (RenderTarget::kCacheAsBitmap | RenderTarget::kHasFilters))
        && maskState->width > 0 && maskState->height > 0 && !opaque;
    return out;
}

void fileMaskClip(
    SObject* node, SObject* mask, const TransformState& state, ScanlineRasterizer* raster, uintptr_t* clip)
{
    const CachedSurfaceState* cached = findCachedState(node->ownTarget());
    if (!cached)
        return;
    // The node's chain up to the stage differs from state by what outer
    // surfaces moved it; the mask's chain moves the same way.
    const TransformState chain = stateUpToStage(node->matrix, node);
    const int64_t outerX = int64_t(state.matrix.tx) - chain.matrix.tx;
    const int64_t outerY = int64_t(state.matrix.ty) - chain.matrix.ty;
    MATRIX identity;
    identity.setIdentity(nodePlayer(node));
    TransformState parent = stateUpToStage(identity, mask);
    if (cached->throughCacheMatrix) {
        // From the parent's units into the surface's own space.
        parent.matrix.tx = saturateInt32(parent.matrix.tx + outerX);
        parent.matrix.ty = saturateInt32(parent.matrix.ty + outerY);
        MATRIX parentToSurface;
        invertInDouble(cached->drawMatrix, &parentToSurface);
        parent.matrix = concatInDouble(parent.matrix, parentToSurface);
        node->pushMask(raster, mask, clip, &parent);
        return;
    }
    // Onto the surface's origin: the node's children move by its child
    // matrix (offset and scroll), anything else by the offset alone.
    const int64_t dx = node->contains(mask) ? cached->childMatrix.tx : -int64_t(cached->surfaceOffsetX);
    const int64_t dy = node->contains(mask) ? cached->childMatrix.ty : -int64_t(cached->surfaceOffsetY);
    parent.matrix.tx = saturateInt32(parent.matrix.tx + outerX + dx);
    parent.matrix.ty = saturateInt32(parent.matrix.ty + outerY + dy);
    node->pushMask(raster, mask, clip, &parent);
}
