// render/bitmap/core/BitmapCacheItem.h
//
// BitmapCacheItem: the entry through which a buffer that can be thrown away
// and rebuilt (a movie bitmap's decoded bits, a half-size level) is
// accounted, purged and rebuilt. A bitmap core owns its item and asks it to
// rebuild when its bits are missing, and takes it out of the cache when it
// frees them. This is the item's face as the core sees it; the player's
// cache that links items, ages them and purges them by age or size comes
// with the decoded-bitmap cache.
#pragma once

#include <cstdint>

class BitmapCacheItem {
public:
    virtual ~BitmapCacheItem() = default;
    virtual uint32_t kind() const = 0;
    // Bytes the buffer holds now.
    virtual uint64_t byteSize() const = 0;
    virtual bool canPurge() const = 0;
    virtual void purge() = 0;
    // Makes the buffer again; the core's bits may still be missing after.
    virtual void rebuild() = 0;
    virtual void addToCache() = 0;
    virtual void removeFromCache() = 0;
};
