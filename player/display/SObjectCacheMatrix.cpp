// player/display/SObjectCacheMatrix.cpp: the matrix a node's cached
// surface is painted through (script's cacheAsBitmapMatrix).
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"

const MATRIX* SObject::bitmapCacheMatrix() const
{
    const std::optional<MATRIX>& m = aux().cacheAsBitmapMatrix;
    return m ? &*m : nullptr;
}

void SObject::setBitmapCacheMatrix(const MATRIX* m)
{
    const MATRIX* now = bitmapCacheMatrix();
    if ((!m && !now) || (m && now && *m == *now))
        return;
    std::optional<MATRIX>& stored = ensureAux()->cacheAsBitmapMatrix;
    if (m)
        stored = *m;
    else
        stored.reset();
    invalidate(kContentChanged);
    if (m_ownTarget)
        m_ownTarget->stateFlags |= RenderTarget::kTargetChanged;
}

const MATRIX* SObject::getCacheAsBitmapMatrix() const
{
    const MATRIX* m = bitmapCacheMatrix();
    if (!m || hasFlag(kMask) || !m_ownTarget
        || !(m_ownTarget->requestedReasons & RenderTarget::kCacheAsBitmap) || m_ownTarget->transform3D())
        return nullptr;
    return m;
}
