// render/software/surfaces/cached/RenderTargetCacheItem.cpp
#include "render/software/surfaces/cached/RenderTargetCacheItem.h"

#include "player/display/DisplayList.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"

RenderTargetCacheItem::RenderTargetCacheItem(
    int32_t kind, CachedSurfaceState* state, PixelSurface* surface, int32_t usage, BitmapCache* cache)
    : BitmapCacheItem(kind, cache)
    , m_state(state)
    , m_surface(surface)
    , m_usage(usage)
    , m_recordedSize(surface ? surface->byteSize() : 0)
{
}

uint64_t RenderTargetCacheItem::byteSize() const
{
    // A surface that now reports 0 bytes still counts at the size it had when the item was made;
    // without a surface then, that is 0.
    const uint64_t own = m_surface ? m_surface->byteSize() : 0;
    return own != 0 ? own : m_recordedSize;
}

bool RenderTargetCacheItem::canPurge() const
{
    // PaintingScope sets this flag and restores its earlier value, so a nested paint does not
    // release the surfaces early.
    if (m_state->painting)
        return false;
    for (int32_t pinned : kPinnedUsages)
        if (m_usage == pinned)
            return false;
    // The role comes from comparing pointers, not from the item's kind; pending 3D bounds do not
    // hold back a filter surface.
    if (m_surface == m_state->filterSurface())
        return !(m_state->stateFlags & CachedSurfaceState::kFilterSurfaceLocked);
    if (m_surface == m_state->mainSurface())
        return !(m_state->stateFlags
            & (CachedSurfaceState::kMainSurfaceLocked | CachedSurfaceState::k3DBoundsPending));
    return true;
}

void RenderTargetCacheItem::purge()
{
    // Makes surfaceMatrix reuse the stored phase: at scale 4 with phase 3, a tx of 21 becomes 20 +
    // 3 = 23.
    m_state->evicted = true;
    if (m_surface != m_state->filterSurface() && m_surface != m_state->mainSurface())
        return;
    // Must precede the drop, since the list is reached through this item's state.
    if (DisplayList* list = m_state->target()->owner())
        list->invalidateAll();
    // Deletes this item too: nothing of it may be touched afterwards.
    m_state->dropSurface(m_surface);
}
