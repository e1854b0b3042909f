// render/software/text/TextSurfaceCacheItem.h
//
// TextSurfaceCacheItem: the bitmap-cache entry (kind 13) of the pixel
// surface a text field or a text line keeps of its own. It answers its size
// from the surface (the recorded size when the surface answers 0), may be
// evicted only while the player does not pin text surfaces, and its
// eviction asks the owner to release the surface, which drops this item
// from the cache with it. Destruction leaves the cache.
#pragma once

#include "render/bitmap/cache/BitmapCache.h"

#include <cstdint>

class CorePlayer;
class PixelSurface;

class TextSurfaceCacheItem final : public BitmapCacheItem {
public:
    static constexpr int32_t kKind = 13;
    // Releases the owner's surface (the field's or the line's).
    using ReleaseSurface = void (*)(void* owner);

    TextSurfaceCacheItem(PixelSurface* surface, void* owner, ReleaseSurface release, CorePlayer* player,
        uint64_t recordedSize, BitmapCache* cache);

    PixelSurface* surface() const { return m_surface; }
    void* owner() const { return m_owner; }

    uint64_t byteSize() const override;
    bool canPurge() const override;
    void purge() override;

private:
    PixelSurface* m_surface;
    void* m_owner;
    ReleaseSurface m_release;
    CorePlayer* m_player;
    uint64_t m_recordedSize;
};
