// render/bitmap/cache/BitmapCache.h
//
// BitmapCache: the player's most-recently-used list of the pixel buffers
// that can be thrown away and rebuilt (decoded movie bitmaps, half-size
// levels), with the memory accounting, by kind, of every pixel buffer the
// player holds (bitmap data, filter buffers, cached renderings, display
// surfaces). The frame driver advances the frame counter once a frame;
// buffers unused for more than maxAge frames are purged, memory pressure
// purges everything purgeable, and a core about to be rebuilt first purges
// as many bytes from the cold end. Purging never loses data: a purged core
// keeps its size and format and decodes again on its next use.
//
// Invariants (checkTotals() recomputes them; the tests call it):
//  1. An item is on at most one cache's list, from add to remove (or its
//     destruction); the head is the most recently used, the tail the least.
//  2. Each kind's byte total and count are the sums over its listed items
//     of the sizes recorded when they were added; totals()[0] is the sum
//     over all kinds. A later change of an item's size is seen only when it
//     is added again, so removal takes away exactly what adding counted.
//  3. The list and totals belong to the player's thread; only the purge by
//     age takes the cache's lock, and the walk's cursor stays valid while
//     the item being purged (or its neighbour) unlinks itself.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"

#include <cstddef>
#include <cstdint>

class BitmapCache;

class BitmapCacheItem {
public:
    // kind outside 1..kKinds-1 is accounted as 13 (other buffers). cache is
    // the cache the item joins on addToCache().
    explicit BitmapCacheItem(int32_t kind, BitmapCache* cache = nullptr);
    // Leaves its cache.
    virtual ~BitmapCacheItem();
    BitmapCacheItem(const BitmapCacheItem&) = delete;
    BitmapCacheItem& operator=(const BitmapCacheItem&) = delete;

    virtual int32_t kind() const { return m_kind; }
    // Bytes the buffer holds now.
    virtual uint64_t byteSize() const = 0;
    // Whether purge may run now; accounting-only items never purge.
    virtual bool canPurge() const { return false; }
    // Frees the buffer; it leaves the list through its owner's release.
    virtual void purge() { }
    // Makes the buffer again; it may still be missing afterwards.
    virtual void rebuild() { }
    // Joins (or moves to the head of) the item's cache, counted with its
    // current size; without a cache, nothing.
    virtual void addToCache();
    virtual void removeFromCache();

    // addToCache with cache as the item's cache from now on; an item listed
    // in another cache leaves that one first.
    void addToCache(BitmapCache* cache);
    // Most recently used: to the head of the list, stamped with this frame.
    void touch();

    // The cache whose list holds the item, or null while it is not listed.
    BitmapCache* cache() const { return m_listed ? m_owner : nullptr; }
    BitmapCache* owner() const { return m_owner; }
    void setOwner(BitmapCache* cache);
    bool isListed() const { return m_listed; }
    BitmapCacheItem* next() const { return m_next; }
    BitmapCacheItem* previous() const { return m_previous; }
    // The frame of the last add or touch.
    uint32_t stamp() const { return m_stamp; }

private:
    friend class BitmapCache;
    int32_t m_kind;
    uint32_t m_stamp = 0;
    BitmapCacheItem* m_previous = nullptr;
    BitmapCacheItem* m_next = nullptr;
    BitmapCache* m_owner;
    uint64_t m_accounted = 0;
    bool m_listed = false;
};

// An entry that only accounts memory: never purged, nothing to rebuild.
class AccountingCacheItem final : public BitmapCacheItem {
public:
    AccountingCacheItem(int32_t kind, uint64_t bytes, BitmapCache* cache = nullptr)
        : BitmapCacheItem(kind, cache)
        , m_bytes(bytes)
    {
    }
    uint64_t byteSize() const override { return m_bytes; }
    void setByteSize(uint64_t bytes) { m_bytes = bytes; }

private:
    uint64_t m_bytes;
};

class BitmapCache {
public:
    // Kinds 1 to 18; entry 0 of the totals is their sum.
    static constexpr int32_t kKinds = 19;
    static constexpr uint32_t kMaxAge = 300;
    // purgeOlderThan's limit meaning every purgeable item, whatever its
    // stamp (memory pressure, the frame counter's wrap).
    static constexpr uint32_t kPurgeAll = 0xFFFFFFFF;

    // Reads the processor count once: it chooses the purge rule of the
    // items (with two or more, a buffer purges only while unlocked).
    BitmapCache();
    // Items still listed are let go, not deleted.
    ~BitmapCache();
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // Links item at the head (a listed item moves there, counted and
    // reported once), stamped with the current frame.
    void add(BitmapCacheItem* item);
    // Unlinks item; an item not listed here changes nothing.
    void remove(BitmapCacheItem* item);
    void touch(BitmapCacheItem* item);

    // Once a frame: purges what the tail shows is older than maxAge, or
    // everything purgeable when the counter wraps to 0.
    void nextFrame();
    // Purges, from the cold end, the purgeable items stamped before limit;
    // the bytes purged.
    uint64_t purgeOlderThan(uint32_t limit);
    // Purges from the cold end, ignoring stamps, until amount bytes went.
    uint64_t purgeBytes(uint64_t amount);

    uint32_t frame() const { return m_frame; }
    // For tests: the frame counter from here on.
    void setFrame(uint32_t frame) { m_frame = frame; }
    uint32_t maxAge() const { return m_maxAge; }
    int32_t processorCount() const { return m_processors; }

    // 0 for a kind outside 0..kKinds-1; totalSize(0) is the sum of all
    // kinds (count(0) stays 0).
    uint64_t totalSize(int32_t kind) const;
    int32_t count(int32_t kind) const;
    BitmapCacheItem* mostRecent() const { return m_head; }
    BitmapCacheItem* leastRecent() const { return m_tail; }
    bool checkTotals() const;

    // The memory-metric name of a kind; "" for kinds without one.
    static const char* kindMetricName(int32_t kind);

private:
    void link(BitmapCacheItem* item);
    void unlink(BitmapCacheItem* item);
    // The walk of both purges, from the tail; stamps matter below limit.
    uint64_t purgeWalk(uint32_t limit, bool byAge, uint64_t amount);

    uint32_t m_frame = 0;
    uint32_t m_maxAge = kMaxAge;
    uint64_t m_bytes[kKinds] = {};
    int32_t m_items[kKinds] = {};
    BitmapCacheItem* m_head = nullptr;
    BitmapCacheItem* m_tail = nullptr;
    BitmapCacheItem* m_cursor = nullptr;
    PlatformCriticalSection m_lock;
    bool m_suppressReport = false;
    int32_t m_processors;
};
