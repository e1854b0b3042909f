// text/classic/GlyphCache.cpp
#include "text/classic/GlyphCache.h"

#include "runtime/gc/SystemAlloc.h"
#include "text/classic/DistanceOutline.h"
#include "text/classic/base/CoverageBitmap.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

// The accounting size of an entry: five pointers' worth of links and the
// stamp as the table lays them out, plus the key.
constexpr uint32_t kEntryHeader = 48;

// The nine steps of lookup2's mix, each x -= y; x -= z; x ^= z shifted
// (right by a positive count, left by a negative one).
struct MixStep {
    int x, y, z, shift;
};
constexpr MixStep kMix[9] = { { 0, 1, 2, 13 }, { 1, 2, 0, -8 }, { 2, 0, 1, 13 }, { 0, 1, 2, 12 },
    { 1, 2, 0, -16 }, { 2, 0, 1, 5 }, { 0, 1, 2, 3 }, { 1, 2, 0, -10 }, { 2, 0, 1, 15 } };

inline void mix(uint32_t (&v)[3])
{
    for (const MixStep& step : kMix) {
        v[step.x] -= v[step.y];
        v[step.x] -= v[step.z];
        // The shift's sign picks the direction, and a negative one is negated first because
        // shifting by a negative count is undefined: -8 shifts left by 8.
        v[step.x] ^= step.shift > 0 ? v[step.z] >> step.shift : v[step.z] << -step.shift;
    }
}

} // namespace

uint32_t GlyphCache::hashKey(const uint32_t* key, uint32_t words)
{
    uint32_t v[3] = { 0x9E3779B9u, 0x9E3779B9u, 0x12311998u }; // a, b, c
    uint32_t left = words;
    while (left >= 3) {
        v[0] += key[0];
        v[1] += key[1];
        v[2] += key[2];
        mix(v);
        key += 3;
        left -= 3;
    }
    // The length enters c even when no words are left over, so every key gets this last mix. With
    // 5 words, one round takes words 0 to 2, then word 4 goes to b and word 3 to a.
    v[2] += words;
    switch (left) {
    case 2:
        v[1] += key[1];
        [[fallthrough]];
    case 1:
        v[0] += key[0];
        break;
    default:
        break;
    }
    mix(v);
    return v[2];
}

GlyphCache* GlyphCache::create(
    uint32_t budget, uint32_t maxEntries, uint32_t mode, uint32_t hashBits, uint32_t keyWords)
{
    // Refused before anything is allocated. The limit on hashBits keeps the shift below defined
    // and the table at no more than 2^24 buckets.
    if (mode > kBitmapValues || budget == 0 || maxEntries == 0 || keyWords == 0 || hashBits > 24
        || keyWords > 1024)
        return nullptr;
    void* room = VHgc::systemAlloc(sizeof(GlyphCache), VHgc::kSystemAllocZero);
    auto* cache = new (room) GlyphCache();
    cache->m_budget = budget;
    cache->m_maxEntries = maxEntries;
    cache->m_mode = mode;
    cache->m_hashBits = hashBits;
    cache->m_keyWords = keyWords;
    // A power of two, so that the mask can replace a division: 4 hash bits give 16 buckets and
    // mask 15, 0 bits a single bucket.
    cache->m_bucketCount = 1u << hashBits;
    cache->m_mask = cache->m_bucketCount - 1;
    cache->m_entrySize = kEntryHeader + 4 * keyWords;
    cache->m_buckets = static_cast<Entry**>(
        VHgc::systemAlloc(sizeof(Entry*) * size_t(cache->m_bucketCount), VHgc::kSystemAllocZero));
    return cache;
}

void GlyphCache::destroy(GlyphCache* cache)
{
    if (!cache)
        return;
    // Every entry is on the recency list, so this walk reaches them all without visiting the
    // buckets. The next pointer is read before its entry is freed. Unlike eviction, this drops the
    // cache's reference even on bitmaps still held elsewhere.
    for (Entry* entry = cache->m_leastRecent; entry;) {
        Entry* newer = entry->newer;
        if (cache->m_mode == kBitmapValues)
            CoverageBitmap::release(static_cast<CoverageBitmap*>(entry->value));
        else
            VHgc::systemFree(entry->value);
        VHgc::systemFree(entry);
        entry = newer;
    }
    VHgc::systemFree(cache->m_buckets);
    cache->~GlyphCache();
    VHgc::systemFree(cache);
}

uint32_t GlyphCache::valueSize(const void* value) const
{
    if (m_mode == kBitmapValues)
        return static_cast<const CoverageBitmap*>(value)->valueSize();
    // A null outline is a legal value that costs only its entry's size.
    return value ? static_cast<const DistanceOutline*>(value)->totalSize : 0;
}

void GlyphCache::unlinkLru(Entry* entry)
{
    (entry->older ? entry->older->newer : m_leastRecent) = entry->newer;
    (entry->newer ? entry->newer->older : m_mostRecent) = entry->older;
    entry->older = entry->newer = nullptr;
}

void GlyphCache::linkNewest(Entry* entry)
{
    entry->older = m_mostRecent;
    entry->newer = nullptr;
    (m_mostRecent ? m_mostRecent->newer : m_leastRecent) = entry;
    m_mostRecent = entry;
}

// A null return can also be a cached null outline, so found is what tells a hit from a miss.
// Without count, neither the statistics nor the recency order change. On a miss, position receives
// the address of the chain's closing null link, which stays usable only until that chain changes.
void* GlyphCache::lookup(
    GlyphCache* cache, const uint32_t* key, bool count, bool* found, uint32_t now, Position* position)
{
    *found = false;
    if (position)
        *position = nullptr;
    if (!cache)
        return nullptr;
    Entry** link = &cache->m_buckets[hashKey(key, cache->m_keyWords) & cache->m_mask];
    const size_t keyBytes = 4 * size_t(cache->m_keyWords);
    for (; *link; link = &(*link)->next) {
        Entry* entry = *link;
        if (std::memcmp(entry->key, key, keyBytes) != 0)
            continue;
        *found = true;
        if (count) {
            ++cache->m_hits;
            cache->unlinkLru(entry);
            cache->linkNewest(entry);
            entry->stamp = now;
        }
        return entry->value;
    }
    if (count)
        ++cache->m_misses;
    if (position)
        *position = link;
    return nullptr;
}

// Returns 0 once the cache has taken the value, 1 when it refuses; a refused value is not freed
// and stays with the caller. A position passed in must come from a missed lookup of the same key,
// since duplicates are searched for only when it is null.
int GlyphCache::insert(GlyphCache* cache, Position position, const uint32_t* key, void* value, uint32_t now)
{
    if (!cache || (cache->m_mode == kBitmapValues && !value))
        return 1;
    const uint32_t size = cache->valueSize(value);
    if (size > cache->m_budget)
        return 1;
    if (!position) {
        bool found = false;
        lookup(cache, key, false, &found, now, &position);
        if (found)
            return 1; // one entry per key
    }
    auto* entry = static_cast<Entry*>(
        VHgc::systemAlloc(offsetof(Entry, key) + 4 * size_t(cache->m_keyWords), VHgc::kSystemAllocZero));
    std::memcpy(entry->key, key, 4 * size_t(cache->m_keyWords));
    entry->value = value;
    entry->stamp = now;
    entry->next = nullptr;
    // The address of the pointer that leads here lets eviction unhook the entry without walking
    // its chain.
    entry->link = position;
    *position = entry;
    cache->linkNewest(entry);

    const uint32_t countBefore = cache->m_count;
    const uint64_t usedBefore = cache->m_usedBytes;
    // Both terms are at most the budget, so the sum stays far below 2^32
    // only while the cache keeps within it; count in 64 bits to be sure.
    const uint64_t used = usedBefore + cache->m_entrySize + size;
    cache->m_usedBytes = used > UINT32_MAX ? UINT32_MAX : uint32_t(used);
    ++cache->m_count;
    if (countBefore < cache->m_maxEntries && uint64_t(cache->m_budget) >= usedBefore + size)
        return 0;
    // One insertion adds one entry, so one eviction restores the limit; if the oldest bitmap is
    // still in use, the count stays above it.
    if (countBefore >= cache->m_maxEntries && cache->m_leastRecent != entry)
        cache->evictEntry(cache->m_leastRecent);
    // The new entry itself is never evicted here: its caller goes on to
    // hand the value to a queued glyph, which must not find it freed.
    if (uint64_t(cache->m_budget) < usedBefore + size) {
        // Stops at the first entry that refuses eviction, so usage can remain over budget.
        while (cache->m_usedBytes > cache->m_budget && cache->m_leastRecent && cache->m_leastRecent != entry
            && cache->evictEntry(cache->m_leastRecent)) { }
    }
    return 0;
}

bool GlyphCache::evictEntry(Entry* entry)
{
    // A count above 1 means someone besides the cache holds the bitmap; nothing is changed, and
    // the false ends the callers' loops.
    if (m_mode == kBitmapValues && static_cast<CoverageBitmap*>(entry->value)->refCount > 1)
        return false;
    unlinkLru(entry);
    *entry->link = entry->next;
    // The successor's back link pointed into the entry about to be freed.
    if (entry->next)
        entry->next->link = entry->link;
    // Measured before the value is released, as the size is read from it.
    const uint32_t taken = m_entrySize + valueSize(entry->value);
    m_usedBytes = m_usedBytes >= taken ? m_usedBytes - taken : 0;
    --m_count;
    if (m_mode == kBitmapValues)
        CoverageBitmap::release(static_cast<CoverageBitmap*>(entry->value));
    else
        VHgc::systemFree(entry->value);
    VHgc::systemFree(entry);
    return true;
}

void GlyphCache::purgeOlderThan(GlyphCache* cache, uint32_t limit)
{
    if (!cache)
        return;
    // The limit is inclusive: with stamps 10, 50 and 60, a limit of 50 removes the first two.
    // Stopping at the first newer stamp relies on callers passing times that never go backwards.
    while (cache->m_leastRecent && cache->m_leastRecent->stamp <= limit
        && cache->evictEntry(cache->m_leastRecent)) { }
}
