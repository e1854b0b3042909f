// render/software/surfaces/cached/CachedSurfaceEntry.cpp
#include "render/software/surfaces/cached/CachedSurfaceEntry.h"

#include "player/core/CorePlayer.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/software/surfaces/cached/BitmapNodeDrawing.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/GPUSurfacePainting.h"
#include "render/software/surfaces/cached/GPUWalkSurface.h"
#include "render/software/surfaces/cached/Surface3DDrawing.h"
#include "render/software/surfaces/cached/Surface3DFiltered.h"
#include "render/software/surfaces/cached/SurfaceHitMapping.h"
#include "render/software/surfaces/cached/SurfaceInvalidation.h"
#include "render/software/surfaces/cached/SurfacePainting.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kReasonsWithPixels = RenderTarget::kCacheAsBitmap | RenderTarget::kHasFilters;

CachedSurfaceHooks::CalcResult calcNode(SObject* node, TransformState& state, bool visible)
{
    RenderTarget* own = node->ownTarget();
    const bool requested = (own->requestedReasons & RenderTarget::kOwnSurfaceReasons) != 0;
    CachedSurfaceState* cached = findCachedState(own);
    const bool inForce = cached && (cached->flagsInForce.reasons & RenderTarget::kOwnSurfaceReasons) != 0;
    if (!requested) {
        if (!inForce)
            return CachedSurfaceHooks::kNoSurface;
        turnCachingOff(own, node);
        return CachedSurfaceHooks::kChildrenChanged;
    }
    // An opaque background or a scroll window alone never makes pixels;
    // their surface-less drawing is the display list's.
    if (!(own->requestedReasons & kReasonsWithPixels) && !inForce) {
        // The window's scroll position moves the children; the state made
        // here lets the render pass draw the background and the clip.
        cachedState(own);
        const SPOINT scroll = scrollOffsetOf(own, state.matrix);
        state.matrix.tx = saturateInt32(int64_t(state.matrix.tx) - scroll.x);
        state.matrix.ty = saturateInt32(int64_t(state.matrix.ty) - scroll.y);
        return CachedSurfaceHooks::kNoSurface;
    }
    // The surface is drawn in its parent's units, by the list showing it.
    if (RenderTarget* parent = node->renderTarget()) {
        if (!own->owner())
            own->setOwner(parent->owner());
        if (own->rasterScale() != parent->rasterScale())
            own->setRasterScale(parent->rasterScale());
    }
    return updateCacheState(own, node, state, visible) ? CachedSurfaceHooks::kChildrenChanged
                                                       : CachedSurfaceHooks::kSurfaceKept;
}

void afterChildren(SObject* node)
{
    RenderTarget* own = node->ownTarget();
    if (own && own->active() && node->hasFlag(SObject::kVisible))
        propagateDirtyRects(own, surfaceParentTarget(node));
}

void filtersChanged(SObject* node, CorePlayer* player)
{
    RenderTarget* own = node->ownTarget();
    if (!own)
        return;
    if (own->filters)
        setNodeFilters(node, player, *own->filters);
    else if (findCachedState(own))
        setNodeFilters(node, player, FilterList());
}

// Painted whole again where it lies now: a changed mask is in its pixels,
// and content appended to the node's own drawing has no dirty rectangle
// of its own.
void redrawWhole(SObject* masked)
{
    RenderTarget* own = masked->ownTarget();
    CachedSurfaceState* state = findCachedState(own);
    if (!state || !own->active())
        return;
    own->invalidateAll();
    state->stateFlags |= CachedSurfaceState::kRedrawForced;
    RenderTarget* parent
        = state->previousParentTarget ? state->previousParentTarget : surfaceParentTarget(masked);
    if (parent && !state->previousSurfaceRectInParent.isEmpty())
        parent->invalidateRect(state->previousSurfaceRectInParent, true);
}

// Depth first with a stack of its own: trees may be deeper than the call
// stack.
void releaseSubtree(SObject* node)
{
    std::vector<SObject*> pending { node };
    while (!pending.empty()) {
        SObject* at = pending.back();
        pending.pop_back();
        if (RenderTarget* own = at->ownTarget(); own && findCachedState(own))
            releaseSurfaces(own, true);
        for (SObject* child = at->firstChild(); child; child = child->nextSibling())
            pending.push_back(child);
    }
}
bool surfaceRectInParent(SObject* node, SRECT* out)
{
    RenderTarget* own = node->ownTarget();
    const CachedSurfaceState* state = own ? findCachedState(own) : nullptr;
    if (!state || !own->active() || !(own->requestedReasons & kReasonsWithPixels))
        return false;
    *out = state->surfaceRectInParent;
    return true;
}

// Suspended, the node's vectors draw where its surface did (filters
// reach further): that area is drawn again. Resumed, the surface is
// painted whole, its content having changed unseen, and drawn where it
// lies as if it had just become visible.
void suspendChanged(SObject* node, bool suspended)
{
    RenderTarget* own = node->ownTarget();
    CachedSurfaceState* state = findCachedState(own);
    if (!state)
        return;
    if (suspended) {
        RenderTarget* parent
            = state->previousParentTarget ? state->previousParentTarget : surfaceParentTarget(node);
        if (own->active() && parent && !state->previousSurfaceRectInParent.isEmpty())
            parent->invalidateRect(state->previousSurfaceRectInParent, true);
        return;
    }
    state->stateFlags |= CachedSurfaceState::kRedrawForced;
    state->stateFlags &= ~CachedSurfaceState::kWasVisible;
}

// A node whose cacheAsBitmapMatrix changed: its surface is measured and
// calculated and painted now, through the matrix. Once the calc pass has
// reached the node, the transform it gave it (through the surfaces of its
// ancestors, with the colour transform) and its visibility stand for state:
// a second calc step under another transform would store a place the
// node's parent does not draw it at, and the next frame would paint again.
bool scrollClip(const SObject* node, RColor** colour, const REdge** edges)
{
    const CachedSurfaceState* state = findCachedState(node->ownTarget());
    if (!state || !state->clipColour || !state->clipEdges)
        return false;
    *colour = state->clipColour;
    *edges = state->clipEdges;
    return true;
}

bool surfaceMatrix(const SObject* node, MATRIX* out)
{
    const RenderTarget* own = node->ownTarget();
    const CachedSurfaceState* state = findCachedState(own);
    if (!state || !own->active() || !hasActiveCacheFlags(node) || node->is3DActive()
        || !(own->requestedReasons & kReasonsWithPixels))
        return false;
    *out = surfaceChildMatrix(*state, state->calcState.matrix);
    return true;
}

// The content is painted from the surface's origin down its height, in
// raster units (surfaceChildMatrix moves the children onto that origin).
bool surfaceRows(const SObject* node, int32_t* top, int32_t* bottom)
{
    MATRIX unused;
    if (!surfaceMatrix(node, &unused))
        return false;
    const CachedSurfaceState* state = findCachedState(node->ownTarget());
    if (state->height < 0)
        return false;
    *top = 0;
    *bottom = saturateInt32(int64_t(state->height) * std::max(node->ownTarget()->rasterScale(), 1));
    return true;
}

void refreshCachedSurface(SObject* node, ScanlineRasterizer* raster, const TransformState& state)
{
    RenderTarget* own = node->ownTarget();
    if (!own || !node->getCacheAsBitmapMatrix() || node->is3DActive())
        return;
    const CachedSurfaceState* calculated = findCachedState(own);
    const bool reached = calculated && calculated->previousParentTarget;
    const TransformState incoming = reached ? calculated->calcState : state;
    const bool visible = reached ? (calculated->stateFlags & CachedSurfaceState::kWasVisible) != 0
                                 : node->hasFlag(SObject::kVisible);
    TransformState ts = incoming;
    if (calcNode(node, ts, visible) == CachedSurfaceHooks::kNoSurface)
        return;
    updateCachedSurface(node, raster, incoming, 0);
}

const CachedSurfaceHooks kHooks {
    .calcNode = calcNode,
    .afterChildren = afterChildren,
    .drawNode = drawCachedSurface,
    .filtersChanged = filtersChanged,
    .maskChanged = redrawWhole,
    .redrawSurface = redrawWhole,
    .drawBitmapNode = drawBitmapNode,
    .surfaceForGPU = surfaceForGPU,
    .surfaceMatrix = surfaceMatrix,
    .surfaceRows = surfaceRows,
    .surfaceRectInParent = surfaceRectInParent,
    .updateNodeGPU = updateCachedSurfaceGPU,
    .drawNodeGPU = drawCachedSurfaceGPU,
    .releaseSubtree = releaseSubtree,
    .mapHitPoint = mapHitPoint,
    .scrollClip = scrollClip,
    .surfaceCorner3D = surface3DContentCorner,
    .rectThroughCaches = rectThroughCaches,
    .suspendChanged = suspendChanged,
    .refreshCachedSurface = refreshCachedSurface,
    .calc3DNode = calc3DNode,
    .draw3DNode = draw3DNode,
    .draw3DNodeGPU = draw3DNodeGPU,
    .filterRoom3D = filterRoom3D,
    .fillProjected = fillProjected,
};

} // namespace

void installCachedSurfaces()
{
    CachedSurfaceHooks::install(&kHooks);
}

void setNodeFilters(SObject* node, CorePlayer* player, const FilterList& list)
{
    RenderTarget* own = node->ensureOwnTarget(player);
    CachedSurfaceState& state = cachedState(own);
    state.filters.assign(list);
    if (list.count() > 0)
        own->requestedReasons |= RenderTarget::kHasFilters;
    else
        own->requestedReasons &= ~RenderTarget::kHasFilters;
    state.stateFlags |= CachedSurfaceState::kFilterOutputDirty;
    own->stateFlags |= RenderTarget::kTargetChanged;
    node->invalidate(SObject::kContentChanged);
    if (player)
        player->raiseCachedSurfaces();
}
