// render/software/text/TextSurfaceCacheItem.cpp
#include "render/software/text/TextSurfaceCacheItem.h"

#include "player/core/CorePlayer.h"
#include "render/bitmap/core/PixelSurface.h"

// Lets the bitmap cache weigh and evict a surface that belongs to someone else. The pointers are
// only stored here, and eviction goes through the owner's callback.
TextSurfaceCacheItem::TextSurfaceCacheItem(PixelSurface* surface, void* owner, ReleaseSurface release,
    CorePlayer* player, uint64_t recordedSize, BitmapCache* cache)
    : BitmapCacheItem(kKind, cache)
    , m_surface(surface)
    , m_owner(owner)
    , m_release(release)
    , m_player(player)
    , m_recordedSize(recordedSize)
{
}

uint64_t TextSurfaceCacheItem::byteSize() const
{
    const uint64_t own = m_surface ? m_surface->byteSize() : 0;
    // The recorded size also stands in when there is no surface.
    return own != 0 ? own : m_recordedSize;
}

bool TextSurfaceCacheItem::canPurge() const
{
    // Without a player nothing pins the surface, so it may go.
    return !(m_player && m_player->pinsTextSurfaces());
}

void TextSurfaceCacheItem::purge()
{
    // The owner's release destroys this item: nothing of it is touched after.
    if (m_release)
        m_release(m_owner);
}
