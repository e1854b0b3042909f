// render/bitmap/core/HalfLevelCacheItem.h
//
// The cache item of a half-size level (kind 2): the level's bits are
// purged when cold and rebuilt from the nearest ancestor that has pixels.
#pragma once

#include "render/bitmap/cache/BitmapCache.h"

class SBitmapCore;

// The purge rule that levels and decoded cores share: with two or more
// processors a buffer purges only while unlocked; on one, whenever it
// holds bits (or is surface-backed).
bool coreBitsPurgeable(const SBitmapCore* core, const BitmapCache* cache);

class HalfLevelCacheItem final : public BitmapCacheItem {
public:
    static constexpr int32_t kKind = 2;

    HalfLevelCacheItem(BitmapCache* cache, SBitmapCore* level)
        : BitmapCacheItem(kKind, cache)
        , m_level(level)
    {
    }
    uint64_t byteSize() const override;
    bool canPurge() const override;
    void purge() override;
    // Rebuilds the whole level; a rebuild asked during one does nothing.
    void rebuild() override;

private:
    SBitmapCore* m_level;
    bool m_busy = false;
};
