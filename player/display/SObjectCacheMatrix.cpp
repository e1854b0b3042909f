// player/display/SObjectCacheMatrix.cpp: the matrix a node's cached
// surface is painted through (script's cacheAsBitmapMatrix).
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"

const MATRIX* SObject::bitmapCacheMatrix() const
{
    // The pointer leads into the node's own auxiliary data, so it must not be kept past a
    // setBitmapCacheMatrix(nullptr), which empties the optional.
    const std::optional<MATRIX>& m = aux().cacheAsBitmapMatrix;
    return m ? &*m : nullptr;
}

void SObject::setBitmapCacheMatrix(const MATRIX* m)
{
    const MATRIX* now = bitmapCacheMatrix();
    // Setting an equal matrix, or clearing when none is set, returns before anything is
    // invalidated.
    if ((!m && !now) || (m && now && *m == *now))
        return;
    SObjectAuxiliaryData* aux = ensureAux();
    if (m) {
        aux->cacheAsBitmapMatrix = *m;
        // The surface waits to be painted through the new matrix.
        if (DisplayList* list = m_cacheMatrixList)
            list->moveBitmapCacheObject(this, true);
        else
            aux->cacheMatrixRefresh = true;
    } else {
        if (DisplayList* list = m_cacheMatrixList)
            list->removeBitmapCacheObject(this);
        aux->cacheAsBitmapMatrix.reset();
        aux->cacheMatrixRefresh = false;
    }
    invalidate(kContentChanged);
    if (m_ownTarget)
        m_ownTarget->stateFlags |= RenderTarget::kTargetChanged;
}

const MATRIX* SObject::getCacheAsBitmapMatrix() const
{
    const MATRIX* m = bitmapCacheMatrix();
    // A matrix that is set may still not apply: the node must not be a mask, and must own a
    // surface requested for bitmap caching that has no 3D transform. Otherwise callers get null.
    if (!m || hasFlag(kMask) || !m_ownTarget
        || !(m_ownTarget->requestedReasons & RenderTarget::kCacheAsBitmap) || m_ownTarget->transform3D())
        return nullptr;
    return m;
}

void SObject::refreshCachedSurface(ScanlineRasterizer* raster, const TransformState& state)
{
    if (const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
        hooks && hooks->refreshCachedSurface)
        hooks->refreshCachedSurface(this, raster, state);
}

void SObject::invalidateRectThroughCaches(const SRECT& rect)
{
    if (rect.isEmpty())
        return;
    const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
    const SRECT landed = hooks && hooks->rectThroughCaches ? hooks->rectThroughCaches(this, rect) : rect;
    if (m_renderTarget && !landed.isEmpty())
        m_renderTarget->invalidateRect(landed, false);
    // The order matters: the walk stops at a node that already has kDescendantChanged, so setting
    // it on this node first would leave the ancestors unmarked.
    markAncestorsDirty();
    addFlags(kDescendantChanged);
}

void SObject::suspendCache()
{
    SObjectAuxiliaryData* aux = ensureAux();
    // At 65535 the count stays put, since wrapping to 0 would read as not suspended.
    if (aux->cacheSuspendCount == UINT16_MAX)
        return;
    // Suspensions nest: of two suspends and two resumes, only the first suspend and the last
    // resume call the hook and invalidate.
    if (aux->cacheSuspendCount++ != 0)
        return;
    if (const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed(); hooks && hooks->suspendChanged)
        hooks->suspendChanged(this, true);
    // The subtree is calculated again into the parent's target.
    invalidate(kContentChanged);
}

void SObject::resumeCache()
{
    // A resume without a suspend is ignored, which keeps the unsigned count from wrapping below 0.
    if (cacheSuspendCount() == 0)
        return;
    if (--ensureAux()->cacheSuspendCount != 0)
        return;
    if (const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed(); hooks && hooks->suspendChanged)
        hooks->suspendChanged(this, false);
    invalidate(kContentChanged);
}
