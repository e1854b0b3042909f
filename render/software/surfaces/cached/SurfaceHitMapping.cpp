// render/software/surfaces/cached/SurfaceHitMapping.cpp
#include "render/software/surfaces/cached/SurfaceHitMapping.h"

#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ScrollWindow.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

CachedSurfaceHooks::HitMapping mapHitPoint(SObject* node, MATRIX* matrix, SPOINT* point, bool skipBoundsTest)
{
    RenderTarget* own = node->ownTarget();
    const CachedSurfaceState* state = findCachedState(own);
    // 3D surfaces map points through their projection (not built here).
    if (!state || !hasActiveCacheFlags(node) || node->is3DActive())
        return CachedSurfaceHooks::kNoSurfaceMapping;
    if (!skipBoundsTest && !rectHoldsPoint(state->parentRect, *point))
        return CachedSurfaceHooks::kHitOutside;
    const bool inUse = own->active();
    const bool scrolls = (own->requestedReasons & RenderTarget::kScrollRect) != 0;
    if (inUse && state->throughCacheMatrix) {
        // Into the node's space, then into the surface's. The surface's
        // rectangle in the parent bounds a turned quadrilateral, so the
        // window is always tested by its edges here, where it is upright.
        MATRIX back;
        if (!invertInDouble(*matrix, &back))
            return CachedSurfaceHooks::kHitOutside;
        SPOINT mapped;
        concatInDouble(back, state->contentMatrix).transformPoint(*point, &mapped);
        if (scrolls && !insideScrollWindow(own, state->contentMatrix, mapped))
            return CachedSurfaceHooks::kHitOutside;
        *point = mapped;
        *matrix = surfaceChildMatrix(*state, *matrix);
        return CachedSurfaceHooks::kHitInside;
    }
    // An upright surface in use is the window itself: inside its
    // rectangle is inside the window.
    if (scrolls && !(inUse && !matrix->isRotatedOrSkewed()) && !insideScrollWindow(own, *matrix, *point))
        return CachedSurfaceHooks::kHitOutside;
    if (inUse) {
        point->x = saturateInt32(int64_t(point->x) - state->surfaceOffsetX);
        point->y = saturateInt32(int64_t(point->y) - state->surfaceOffsetY);
    }
    *matrix = surfaceChildMatrix(*state, *matrix);
    return CachedSurfaceHooks::kHitInside;
}
