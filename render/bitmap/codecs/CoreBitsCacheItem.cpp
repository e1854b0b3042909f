// render/bitmap/codecs/CoreBitsCacheItem.cpp
#include "render/bitmap/codecs/CoreBitsCacheItem.h"

#include "player/core/CorePlayer.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/core/HalfLevelCacheItem.h"
#include "render/bitmap/core/SBitmapCore.h"

// Reports the size of a core's decoded bits, decides whether they may be dropped, drops them and
// decodes them again; it deletes neither the core nor the player.
CoreBitsCacheItem::CoreBitsCacheItem(CorePlayer* player, SBitmapCore* core)
    : BitmapCacheItem(kKind, player ? &player->bitmapCache() : nullptr)
    , m_player(player)
    , m_core(core)
{
}

uint64_t CoreBitsCacheItem::byteSize() const
{
    return uint64_t(uint32_t(m_core->rowBytes())) * uint64_t(uint32_t(m_core->getHeight()));
}

bool CoreBitsCacheItem::canPurge() const
{
    if (m_core->sharedTablesJpeg()
        && (m_core->useCount() > 0 || m_core->lockCount() > 0 || m_core->hasTexture() || m_core->halfLevel()))
        return false;
    return coreBitsPurgeable(m_core, owner());
}

void CoreBitsCacheItem::purge()
{
    m_core->releasePixels(false);
}

void CoreBitsCacheItem::rebuild()
{
    if (m_busy)
        return;
    m_busy = true;
    buildBits(m_core, m_player, false);
    // Reached after every build, because a build never throws; a flag left set would make later
    // rebuilds do nothing.
    m_busy = false;
}
