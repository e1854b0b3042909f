// render/bitmap/codecs/CoreBitsCacheItem.h
//
// The cache item of a movie bitmap core's decoded bits (kind 1): purged
// when cold, rebuilt by decoding the definition again.
#pragma once

#include "render/bitmap/cache/BitmapCache.h"

class CorePlayer;
class SBitmapCore;

class CoreBitsCacheItem final : public BitmapCacheItem {
public:
    static constexpr int32_t kKind = 1;

    CoreBitsCacheItem(CorePlayer* player, SBitmapCore* core);
    uint64_t byteSize() const override;
    // A core decoded through the movie's shared JPEG tables never while it
    // is used, locked, textured or has a half-size level (it may not decode
    // again the same way); otherwise the processor-count rule of every
    // decoded buffer.
    bool canPurge() const override;
    void purge() override;
    // Decodes again; a rebuild asked during one does nothing.
    void rebuild() override;

private:
    CorePlayer* m_player;
    SBitmapCore* m_core;
    bool m_busy = false;
};
