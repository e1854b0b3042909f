// render/bitmap/cache/BitmapCache.h
//
// BitmapCache: the player's memory accounting of bitmaps and surfaces, in
// its least form: items join a most-recently-used list with their kind
// and size, and the cache keeps each kind's total. Kinds in use: 5 filter
// surfaces, 11 display surfaces, 12 cached renderings, 13 others.
//
// Invariants (checkTotals() recomputes them; the tests call it):
//  1. An item is on at most one cache's list, from addToCache to
//     removeFromCache (or its destruction).
//  2. Each kind's total and count are the sums of the sizes recorded when
//     its items were added; a later change of an item's size is seen only
//     when it is added again.
#pragma once

#include <cstddef>
#include <cstdint>

class BitmapCache;

class BitmapCacheItem {
public:
    explicit BitmapCacheItem(int32_t kind);
    // Leaves its cache.
    virtual ~BitmapCacheItem();
    BitmapCacheItem(const BitmapCacheItem&) = delete;
    BitmapCacheItem& operator=(const BitmapCacheItem&) = delete;

    int32_t kind() const { return m_kind; }
    // The memory the item stands for (its surface's).
    virtual size_t size() const = 0;

    // Joins cache at the head, counted with its current size; an item of
    // another cache leaves that one first.
    void addToCache(BitmapCache* cache);
    void removeFromCache();
    // Most recently used: to the head of the list.
    void touch();
    BitmapCache* cache() const { return m_cache; }
    BitmapCacheItem* next() const { return m_next; }

private:
    friend class BitmapCache;
    int32_t m_kind;
    BitmapCache* m_cache = nullptr;
    BitmapCacheItem* m_previous = nullptr;
    BitmapCacheItem* m_next = nullptr;
    size_t m_accounted = 0;
};

class BitmapCache {
public:
    static constexpr int32_t kKinds = 16;

    BitmapCache() = default;
    // Items still listed are let go, not deleted.
    ~BitmapCache();
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // 0 for a kind outside 0..15.
    size_t totalSize(int32_t kind) const;
    int32_t count(int32_t kind) const;
    BitmapCacheItem* mostRecent() const { return m_head; }
    bool checkTotals() const;

private:
    friend class BitmapCacheItem;
    void link(BitmapCacheItem* item);
    void unlink(BitmapCacheItem* item);

    BitmapCacheItem* m_head = nullptr;
    BitmapCacheItem* m_tail = nullptr;
    size_t m_sizes[kKinds] = {};
    int32_t m_counts[kKinds] = {};
};
