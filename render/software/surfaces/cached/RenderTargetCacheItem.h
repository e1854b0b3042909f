// render/software/surfaces/cached/RenderTargetCacheItem.h
//
// RenderTargetCacheItem: the bitmap-cache entry of a cached node's main
// surface (kind 12) or filter surface (kind 5). The cache ages and purges
// it like any other rebuildable buffer; purging drops the surface, marks
// the target evicted and asks its display list for a redraw, and the next
// frame's update paints the surface again at the same sub-pixel phase.
#pragma once

#include "render/bitmap/cache/BitmapCache.h"

#include <cstdint>

class CachedSurfaceState;
class PixelSurface;

class RenderTargetCacheItem final : public BitmapCacheItem {
public:
    // Usage codes whose surfaces are never purged.
    static constexpr int32_t kPinnedUsages[] = { 4, 9, 14 };

    RenderTargetCacheItem(
        int32_t kind, CachedSurfaceState* state, PixelSurface* surface, int32_t usage, BitmapCache* cache);

    PixelSurface* surface() const { return m_surface; }
    int32_t usage() const { return m_usage; }

    // The surface's own byte size, else the size recorded at creation.
    uint64_t byteSize() const override;
    // Never while the target paints or for the pinned usages; a filter
    // surface not while it is locked for drawing; a main surface not while
    // it is locked or 3D bounds are pending.
    bool canPurge() const override;
    void purge() override;

private:
    CachedSurfaceState* m_state;
    PixelSurface* m_surface;
    int32_t m_usage;
    uint64_t m_recordedSize;
};
