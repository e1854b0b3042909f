// player/core/HashTable.h
//
// HashTable: the player's chained hash map outside the script VM. Keys and
// values are opaque pointers; hashing, key equality, the allocation of
// entries and buckets and what becomes of a removed pair are virtual, so
// subclasses make integer-keyed tables (interval timers), C-string tables
// (StringHashTable) and tables that own their keys. Not collected: it lives
// inside its owner or on the system heap.
//
// Invariants: an entry lives in bucket hash(key) mod size; after every
// insertion count < size / 2, since the table doubles as soon as count
// reaches half the bucket count (unless the bigger bucket array cannot be
// had). Allocation failures make insert answer false and never raise.
//
// Not locked: owners serialise access.
#pragma once

#include <cstdint>

class HashTable {
public:
    struct Entry {
        Entry* next;
        void* key;
        void* value;
    };

    // bucketCount zeroed bucket heads; a count whose byte size does not fit
    // 32 bits is the too-large abort. When the allocation fails (or for 0)
    // the table has no buckets: it finds nothing and stores nothing.
    explicit HashTable(int32_t bucketCount);
    // Removes every entry (this class's onRemove: subclasses whose onRemove
    // matters call removeAll in their own destructor) and frees the buckets.
    virtual ~HashTable();
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    // Replaces the pair of an equal key (onReplace sees the old pair) or
    // adds one at the head of its chain; false when nothing could be stored.
    bool insert(void* key, void* value);
    bool lookup(const void* key, void** outValue) const;
    bool remove(const void* key);
    void removeAll();
    // fn must not remove entries.
    void forEach(void (*fn)(void* value, void* userData), void* userData) const;
    // Stops at the first false; returns false when stopped.
    bool forEachUntil(bool (*fn)(void* key, void* value, void* userData), void* userData) const;

    // The chain of bucket index (newest entry first); null outside the
    // buckets. For walks that may insert meanwhile (growth rehashes).
    const Entry* bucketHead(int32_t index) const
    {
        return index >= 0 && index < m_size ? m_buckets[index] : nullptr;
    }

    int32_t count() const { return m_count; }
    int32_t size() const { return m_size; }

protected:
    // Zero-filled; null when memory is short.
    virtual Entry* allocateEntry();
    virtual void freeEntry(Entry* entry);
    // n zeroed heads; null for n of 2^29 or more, or when memory is short.
    virtual Entry** allocateBuckets(int64_t n);
    virtual void freeBuckets(Entry** buckets);
    virtual uint64_t hash(const void* key) const;
    virtual bool equals(const void* a, const void* b) const;
    // A pair leaves the table (remove, removeAll).
    virtual void onRemove(void* key, void* value);
    // An equal key's pair is replaced by (newKey, newValue): onRemove of the
    // old pair.
    virtual void onReplace(void* oldKey, void* oldValue, void* newKey);

private:
    Entry** bucketOf(const void* key) const;
    void grow();

    Entry** m_buckets = nullptr;
    int32_t m_count = 0;
    int32_t m_size = 0;
};
