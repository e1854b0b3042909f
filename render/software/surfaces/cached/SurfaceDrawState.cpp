// render/software/surfaces/cached/SurfaceDrawState.cpp
#include "render/software/surfaces/cached/SurfaceDrawState.h"

#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"

// The record is reset first, so a node with no surface in use leaves saved false and the later
// restore does nothing for it.
void saveSurfaceDrawState(SObject* node, SurfaceDrawState* out)
{
    *out = SurfaceDrawState();
    RenderTarget* own = node->ownTarget();
    const CachedSurfaceState* state = findCachedState(own);
    if (!state || !own->active() || !hasRequestedCacheFlags(node)) {
        // A node may have no target of its own, so the identity is then set without a player.
        out->childMatrix.setIdentity(own ? own->player() : nullptr);
        return;
    }
    out->saved = true;
    out->surfaceRectInParent = state->surfaceRectInParent;
    out->previousSurfaceRectInParent = state->previousSurfaceRectInParent;
    out->parentRect = state->parentRect;
    out->childMatrix = state->childMatrix;
    out->surfaceOffsetX = state->surfaceOffsetX;
    out->surfaceOffsetY = state->surfaceOffsetY;
}

void restoreSurfaceDrawState(SObject* node, const SurfaceDrawState& saved)
{
    if (!saved.saved)
        return;
    // The state is looked up afresh, as the node may have none by now. Whether the surface is
    // still active is not tested: its place is put back either way.
    RenderTarget* own = node->ownTarget();
    CachedSurfaceState* state = findCachedState(own);
    if (!state)
        return;
    state->surfaceRectInParent = saved.surfaceRectInParent;
    state->previousSurfaceRectInParent = saved.previousSurfaceRectInParent;
    state->parentRect = saved.parentRect;
    state->childMatrix = saved.childMatrix;
    state->surfaceOffsetX = saved.surfaceOffsetX;
    state->surfaceOffsetY = saved.surfaceOffsetY;
    // The place is back before anything is marked, so the node is invalidated with its real
    // rectangles, not those of the bitmap drawing.
    own->stateFlags |= RenderTarget::kTargetChanged;
    node->invalidate(SObject::kContentChanged);
    node->markAncestorsDirty();
}
