// text/classic/GlyphCache.h
//
// GlyphCache: a hash table of values under fixed-length keys of 32-bit
// words, with one least-recently-used list over all entries and a byte
// budget. The glyph renderer keeps two: distance outlines (mode 0, three
// key words) and coverage bitmaps (mode 1, eleven key words).
//
// Invariants:
//  1. usedBytes is the sum of entrySize plus the value's size over all
//     entries, and count their number.
//  2. The LRU list runs from leastRecent (oldest) to mostRecent (newest);
//     every entry is in exactly one bucket chain and on the list.
//  3. In mode 1 the cache holds one reference to each bitmap it keeps. A
//     bitmap that someone else still holds is never evicted, and eviction
//     from the old end stops at it, so the cache may stay over budget until
//     that holder lets go.
//  4. A position from lookup stays valid only until the cache next changes.
#pragma once

#include <cstdint>

class GlyphCache {
public:
    enum Mode : uint32_t { kPlainValues = 0, kBitmapValues = 1 };

    struct Entry {
        Entry* next; // in the bucket
        Entry** link; // the link that points to this entry
        Entry* older;
        Entry* newer;
        void* value;
        uint32_t stamp;
        uint32_t key[1]; // keyWords words
    };
    using Position = Entry**;

    // Null when mode is above 1 or budget, maxEntries or keyWords is 0.
    static GlyphCache* create(
        uint32_t budget, uint32_t maxEntries, uint32_t mode, uint32_t hashBits, uint32_t keyWords);
    // Releases every value, then frees the entries and the table.
    static void destroy(GlyphCache* cache);

    // The lookup2 word hash of the key.
    static uint32_t hashKey(const uint32_t* key, uint32_t words);

    // The value (found true) or where a new entry for key goes (found
    // false). With count, hits or misses go up and a hit moves to the newest
    // end stamped now. A null cache is found false.
    static void* lookup(GlyphCache* cache, const uint32_t* key, bool count, bool* found, uint32_t now,
        Position* position = nullptr);
    // 0 when inserted, 1 when refused (no cache, a null value in mode 1, a
    // value larger than the whole budget); a refused value stays the
    // caller's.
    static int insert(GlyphCache* cache, Position position, const uint32_t* key, void* value, uint32_t now);
    // Evicts from the oldest end while the oldest entry's stamp is at or
    // below limit and eviction succeeds.
    static void purgeOlderThan(GlyphCache* cache, uint32_t limit);

    uint32_t budget() const { return m_budget; }
    uint32_t usedBytes() const { return m_usedBytes; }
    uint32_t count() const { return m_count; }
    uint32_t hits() const { return m_hits; }
    uint32_t misses() const { return m_misses; }
    uint32_t keyWords() const { return m_keyWords; }
    uint32_t entrySize() const { return m_entrySize; }
    const Entry* leastRecent() const { return m_leastRecent; }
    const Entry* mostRecent() const { return m_mostRecent; }

private:
    GlyphCache() = default;
    uint32_t valueSize(const void* value) const;
    // False when the entry is a bitmap still held elsewhere.
    bool evictEntry(Entry* entry);
    void unlinkLru(Entry* entry);
    void linkNewest(Entry* entry);

    uint32_t m_budget = 0;
    uint32_t m_usedBytes = 0;
    uint32_t m_maxEntries = 0;
    uint32_t m_count = 0;
    uint32_t m_hits = 0;
    uint32_t m_misses = 0;
    uint32_t m_mode = 0;
    uint32_t m_hashBits = 0;
    uint32_t m_keyWords = 0;
    uint32_t m_bucketCount = 0;
    uint32_t m_mask = 0;
    uint32_t m_entrySize = 0;
    Entry* m_mostRecent = nullptr;
    Entry* m_leastRecent = nullptr;
    Entry** m_buckets = nullptr;
};
