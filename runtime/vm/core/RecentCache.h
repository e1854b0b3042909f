// runtime/vm/core/RecentCache.h
//
// RecentCache: keeps the most recently built derived structures (traits
// bindings, metadata, method signatures) alive; everything else about them
// is held weakly and rebuilt on demand. A capacity of 0 means unbounded.
//
// The entries form a singly linked list through each entry's own cache
// link (RecentCacheEntry), newest first, so the cache allocates nothing.
// The list keeps its entries alive because the core that owns the cache is a
// root and the links are ordinary fields of collected objects. A link holds
// the start of the next entry's object, not the entry: the collector keeps
// a large object alive only through its exact start. So every entry must lie
// right after its object's virtual table (the second base of a collected
// object whose first base is GCFinalizedObject).
//
// Invariants:
//  1. count() is the length of the list, and never above a non-zero
//     capacity after add() returns.
//  2. An entry not in the list has a null link; an entry is in at most one
//     list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vm/core/Random.h"

namespace tvmplus {

// The link every cacheable structure carries as its first field.
class RecentCacheEntry {
public:
    // The next entry, or null.
    RecentCacheEntry* cacheLink() const { return entryAt(m_nextObject); }

private:
    friend class RecentCache;
    static constexpr size_t kOffsetInObject = sizeof(void*); // past the virtual table
    static RecentCacheEntry* entryAt(void* object)
    {
        return object ? reinterpret_cast<RecentCacheEntry*>(static_cast<char*>(object) + kOffsetInObject)
                      : nullptr;
    }
    static void* objectOf(RecentCacheEntry* entry)
    {
        return reinterpret_cast<char*>(entry) - kOffsetInObject;
    }

    void* m_nextObject = nullptr; // the next entry's object start
};

class RecentCache {
public:
    explicit RecentCache(uint32_t capacity);
    // Entries are collected objects that may be gone when the owner is
    // destroyed: the destructor does not touch them.
    ~RecentCache() = default;
    RecentCache(const RecentCache&) = delete;
    RecentCache& operator=(const RecentCache&) = delete;

    uint32_t capacity() const { return isUnbounded() ? 0 : m_capacity; }
    uint32_t count() const { return m_count; }
    bool isUnbounded() const { return m_capacity == kUnbounded; }
    RecentCacheEntry* newest() const { return RecentCacheEntry::entryAt(m_head); }

    // Puts entry at the head; when the cache is full, first drops one entry
    // chosen uniformly at random (random eviction costs nothing to maintain
    // and has no pathological access pattern).
    void add(RecentCacheEntry* entry);
    // Forgets every entry (they stay alive only through other references).
    void flush();
    // Empties the cache and sets a new capacity.
    void resize(uint32_t capacity);

private:
    static constexpr uint32_t kUnbounded = ~uint32_t(0);
    void evictOne();

    void* m_head = nullptr; // the newest entry's object start
    uint32_t m_count = 0;
    uint32_t m_capacity;
    RandomState m_random;
};

} // namespace tvmplus
