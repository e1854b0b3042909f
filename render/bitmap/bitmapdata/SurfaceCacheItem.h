// render/bitmap/bitmapdata/SurfaceCacheItem.h
//
// SurfaceCacheItem: a bitmap-data surface as the player's bitmap cache
// counts it. It only accounts memory: the surface belongs to its bitmap
// data, which is never purged behind its back.
#pragma once

#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/PixelSurface.h"

#include <algorithm>

class SurfaceCacheItem final : public BitmapCacheItem {
public:
    // Kinds of the bitmap-data surfaces.
    static constexpr int32_t kMainSurface = 3;
    static constexpr int32_t kScaledSurface = 6;
    static constexpr int32_t kCopySurface = 7;
    static constexpr int32_t kGpuCopy = 8;

    SurfaceCacheItem(int32_t kind, const PixelSurface* surface)
        : BitmapCacheItem(kind)
        , m_surface(surface)
    {
    }
    uint64_t byteSize() const override
    {
        return uint64_t(std::max(m_surface->width(), 0)) * uint64_t(std::max(m_surface->height(), 0))
            * uint64_t(bytesPerSurfacePixel(m_surface->format()));
    }

private:
    const PixelSurface* m_surface;
};
