// render/software/surfaces/cached/Surface3DFlattened.cpp
#include "render/software/surfaces/cached/Surface3DFlattened.h"

#include "player/core/CorePlayer.h"
#include "player/display/RenderTarget.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/Surface3DDrawing.h"

bool flattens3DChain(const SObject* node)
{
    const SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    if (!record || !record->laidOut || node->cacheSuspendCount() != 0)
        return false;
    const CachedSurfaceState* state = findCachedState(node->ownTarget());
    if (!state || state->filterCount() == 0
        || !(node->ownTarget()->requestedReasons & RenderTarget::kHasFilters))
        return false;
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling())
        if (child->is3DActive() && child->transform3D()->laidOut)
            return true;
    return false;
}

bool calcFlattenedSurface(SObject* node, TransformState& state, bool visible)
{
    RenderTarget* own = node->ownTarget();
    RenderTarget* parent = surfaceParentTarget(node);
    // The flat surface is drawn in its parent's units, by the list showing it.
    if (parent) {
        if (!own->owner())
            own->setOwner(parent->owner());
        if (own->rasterScale() != parent->rasterScale())
            own->setRasterScale(parent->rasterScale());
    }
    CachedSurfaceState& cached = cachedState(own);
    // What the surface drew last frame goes, wherever the chain moved.
    RenderTarget* drawnIn = cached.previousParentTarget ? cached.previousParentTarget : parent;
    if (drawnIn && (cached.stateFlags & CachedSurfaceState::kWasVisible)
        && !cached.previousSurfaceRectInParent.isEmpty())
        drawnIn->invalidateRect(cached.previousSurfaceRectInParent, true);
    updateCacheState(own, node, state, visible);
    if (!own->active())
        return false;
    // The pictures of a 3D chain are painted whole on any change below it:
    // so is the flat surface that holds them, and where it lands.
    own->invalidateAll();
    if (parent && visible && !cached.surfaceRectInParent.isEmpty())
        parent->invalidateRect(cached.surfaceRectInParent, true);
    return true;
}

void dropFlattenedSurface(SObject* node)
{
    RenderTarget* own = node->ownTarget();
    if (own && findCachedState(own))
        turnCachingOff(own, node);
}

void paintFlattenedChain(
    SObject* node, ScanlineRasterizer* raster, const TransformState& ts, uintptr_t clipChain)
{
    // The calc step placed the chain on the flat surface's origin.
    drawOwnPicture(node, raster, nullptr, ts.colorTransform, clipChain);
    CorePlayer* player = node->ownTarget()->player();
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (player && player->abortFlag())
            break;
        if (child->is3DActive())
            child->renderTree(raster, ts, clipChain, nullptr, false);
    }
}

void paintFlattenedChainGPU(SObject* node, IGPUCompositing* g, const TransformState& ts, int32_t scale)
{
    drawOwnPicture(node, nullptr, g, ts.colorTransform);
    // Through g, the compositor the flat surface is rendered with; one
    // refused is drawn by the walk as the GPU walk draws it.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (!child->is3DActive()
            || (child->flags() & (SObject::kVisible | SObject::kMask)) != SObject::kVisible)
            continue;
        draw3DChildGPU(child, g, g->getState(), ts, scale);
    }
}
