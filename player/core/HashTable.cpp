// player/core/HashTable.cpp
#include "player/core/HashTable.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdint>

namespace {

// Keeps pairs of pointers in linked chains hung from an array of bucket heads. The virtual hash
// picks a chain and the virtual equals is tried along it, in insert, lookup and remove alike, so
// both must keep giving the same answer for a key while it is stored. insert calls grow, which
// relinks the existing entries into a larger array instead of copying them. Removal unlinks a
// pair, then runs onRemove, then frees the entry.
constexpr int64_t kBucketLimit = int64_t(1) << 29;

} // namespace

HashTable::HashTable(int32_t bucketCount)
{
    if (bucketCount < 0 || uint64_t(bucketCount) * sizeof(Entry*) > UINT32_MAX)
        VHgc::abortTooLargeAllocation();
    if (bucketCount == 0)
        return;
    m_buckets = allocateBuckets(bucketCount);
    // The size stays 0 when the allocation failed; insert, lookup and remove test it before they
    // touch m_buckets.
    m_size = m_buckets ? bucketCount : 0;
}

HashTable::~HashTable()
{
    removeAll();
    if (m_buckets)
        freeBuckets(m_buckets);
}

HashTable::Entry* HashTable::allocateEntry()
{
    return static_cast<Entry*>(
        VHgc::systemAlloc(sizeof(Entry), VHgc::kSystemAllocZero | VHgc::kSystemAllocCanFail));
}

void HashTable::freeEntry(Entry* entry)
{
    VHgc::systemFree(entry);
}

HashTable::Entry** HashTable::allocateBuckets(int64_t n)
{
    if (n <= 0 || n >= kBucketLimit)
        return nullptr;
    return static_cast<Entry**>(
        VHgc::systemAlloc(size_t(n) * sizeof(Entry*), VHgc::kSystemAllocZero | VHgc::kSystemAllocCanFail));
}

void HashTable::freeBuckets(Entry** buckets)
{
    VHgc::systemFree(buckets);
}

uint64_t HashTable::hash(const void* key) const
{
    return uint64_t(reinterpret_cast<uintptr_t>(key));
}

bool HashTable::equals(const void* a, const void* b) const
{
    return a == b;
}

void HashTable::onRemove(void*, void*)
{
}

void HashTable::onReplace(void* oldKey, void* oldValue, void*)
{
    onRemove(oldKey, oldValue);
}

namespace {

// hash mod size; a power-of-two size (a table made with one keeps it) takes
// a mask, the same bucket without a divide on every probe.
inline uint64_t bucketIndex(uint64_t hash, int32_t size)
{
    // size must be above 0: for 0 the mask would be all ones and the hash itself would come back
    // as the index. Hash 13 in 8 buckets gives 13 & 7 = 5; hash 130 in 127 buckets gives 130 % 127
    // = 3.
    const uint64_t n = uint64_t(size);
    return (n & (n - 1)) == 0 ? hash & (n - 1) : hash % n;
}

} // namespace

HashTable::Entry** HashTable::bucketOf(const void* key) const
{
    return &m_buckets[bucketIndex(hash(key), m_size)];
}

bool HashTable::insert(void* key, void* value)
{
    if (m_size == 0)
        return false;
    Entry** bucket = bucketOf(key);
    for (Entry* entry = *bucket; entry; entry = entry->next) {
        if (equals(entry->key, key)) {
            void* oldKey = entry->key;
            void* oldValue = entry->value;
            // The key is replaced too, since an equal key may be a different pointer. The old pair
            // is handed to onReplace once the new one is in place.
            entry->key = key;
            entry->value = value;
            onReplace(oldKey, oldValue, key);
            return true;
        }
    }
    Entry* entry = allocateEntry();
    if (!entry)
        return false;
    entry->key = key;
    entry->value = value;
    entry->next = *bucket;
    *bucket = entry;
    ++m_count;
    // With 127 buckets the limit is 63, so the 63rd pair doubles the table to 254. The pair is
    // already linked, so insert answers true even if growth fails.
    if (m_count >= m_size / 2)
        grow();
    return true;
}

// Doubles the buckets, moving each entry, in chain order, to the head of its
// new bucket. A failed allocation leaves the table as it is.
void HashTable::grow()
{
    const int64_t newSize = int64_t(m_size) * 2;
    Entry** buckets = newSize <= INT32_MAX ? allocateBuckets(newSize) : nullptr;
    if (!buckets)
        return;
    for (int32_t i = 0; i < m_size; ++i) {
        Entry* entry = m_buckets[i];
        while (entry) {
            // Saved first, because relinking overwrites entry->next.
            Entry* next = entry->next;
            Entry** bucket = &buckets[bucketIndex(hash(entry->key), int32_t(newSize))];
            entry->next = *bucket;
            *bucket = entry;
            entry = next;
        }
    }
    // The old heads are freed once the entries have moved; array and size then change together, as
    // bucketOf combines them.
    freeBuckets(m_buckets);
    m_buckets = buckets;
    m_size = int32_t(newSize);
}

bool HashTable::lookup(const void* key, void** outValue) const
{
    if (m_size == 0)
        return false;
    // On a miss outValue is left untouched.
    for (Entry* entry = *bucketOf(key); entry; entry = entry->next) {
        if (equals(entry->key, key)) {
            *outValue = entry->value;
            return true;
        }
    }
    return false;
}

bool HashTable::remove(const void* key)
{
    if (m_size == 0)
        return false;
    // link addresses the pointer that leads to the entry, so a chain's head and its later entries
    // are unlinked the same way.
    for (Entry** link = bucketOf(key); *link; link = &(*link)->next) {
        Entry* entry = *link;
        if (equals(entry->key, key)) {
            *link = entry->next;
            onRemove(entry->key, entry->value);
            freeEntry(entry);
            --m_count;
            return true;
        }
    }
    return false;
}

void HashTable::removeAll()
{
    if (m_count == 0)
        return;
    for (int32_t i = 0; i < m_size; ++i) {
        // The head is read afresh each round, after the previous entry was unlinked and freed.
        while (Entry* entry = m_buckets[i]) {
            m_buckets[i] = entry->next;
            onRemove(entry->key, entry->value);
            freeEntry(entry);
        }
    }
    m_count = 0;
}

void HashTable::forEach(void (*fn)(void* value, void* userData), void* userData) const
{
    for (int32_t i = 0; i < m_size; ++i)
        for (Entry* entry = m_buckets[i]; entry; entry = entry->next)
            fn(entry->value, userData);
}

bool HashTable::forEachUntil(bool (*fn)(void* key, void* value, void* userData), void* userData) const
{
    for (int32_t i = 0; i < m_size; ++i)
        for (Entry* entry = m_buckets[i]; entry; entry = entry->next)
            if (!fn(entry->key, entry->value, userData))
                return false;
    return true;
}
