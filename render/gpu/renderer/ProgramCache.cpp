// render/gpu/renderer/ProgramCache.cpp
#include "render/gpu/renderer/ProgramCache.h"

// Finds compiled programs by key in a chained hash table whose bucket count is a power of two. A
// key is hashed, the hash is folded down to a bucket index, and the chain there is compared key by
// key. Insertion grows the table first if needed, so the bucket is computed against the final
// size. Growing relinks the existing entries without copying them.
uint32_t programKeyHash(const ProgramKey& key)
{
    uint32_t h = key.kind ^ key.word ^ uint32_t(reinterpret_cast<uintptr_t>(key.owner));
    if (key.extra) {
        for (uint32_t i = 0; i < key.extra->count; ++i) {
            const uint32_t e = key.extra->items[i];
            const uint32_t shift = i & 15;
            h = (e >> shift) ^ h ^ (e << shift);
        }
    }
    return h;
}

uint32_t programBucketIndex(uint32_t hash, uint32_t bucketCount)
{
    // The kind and the blend mode differ only in high bits, which the mask would drop, so they are
    // folded down first. With 32 buckets, hash 0x10000 folds to 0x11111 and lands in 17, while
    // 0x20000 lands in 2. The mask works only for a power of two.
    uint32_t b = hash ^ (hash >> 16);
    b ^= b >> 8;
    b ^= b >> 4;
    return b & (bucketCount - 1);
}

bool programKeyMatches(const ProgramKey& stored, const ProgramKey& probe)
{
    if (stored.kind != probe.kind || stored.word != probe.word || stored.owner != probe.owner)
        return false;
    if (!stored.extra)
        return true;
    if (!probe.extra || probe.extra->count != stored.extra->count)
        return false;
    for (uint32_t i = 0; i < stored.extra->count; ++i)
        if (stored.extra->items[i] != probe.extra->items[i])
            return false;
    return true;
}

GLSLProgram* ProgramCache::lookup(const ProgramKey& key) const
{
    if (m_table.bucketCount == 0)
        return nullptr;
    // An empty table has returned above, since a bucket count of 0 would make the mask all ones.
    const uint32_t index = programBucketIndex(programKeyHash(key), m_table.bucketCount);
    for (const KeyedTableStorage::Entry* entry = m_table.buckets[index]; entry; entry = entry->next)
        if (programKeyMatches(entry->key, key))
            return KeyedTable<GLSLProgram>::valueOf(entry);
    return nullptr;
}

void ProgramCache::grow()
{
    const uint32_t oldCount = m_table.bucketCount;
    KeyedTableStorage::Entry** oldBuckets = m_table.buckets;
    const uint32_t entries = m_table.count;
    // A released table starts again from 16 buckets, so it grows to 32.
    m_table.init((oldCount ? oldCount : KeyedTable<GLSLProgram>::kInitialBuckets) * 2);
    for (uint32_t b = 0; b < oldCount; ++b) {
        KeyedTableStorage::Entry* entry = oldBuckets[b];
        while (entry) {
            // Read before relinking, because the entry's next pointer is overwritten below.
            KeyedTableStorage::Entry* next = entry->next;
            const uint32_t index = programBucketIndex(programKeyHash(entry->key), m_table.bucketCount);
            entry->next = m_table.buckets[index];
            m_table.buckets[index] = entry;
            entry = next;
        }
    }
    m_table.count = entries;
    delete[] oldBuckets;
}

void ProgramCache::insert(GLSLProgram* program, const ProgramKey& key, int32_t shift)
{
    // With shift 1 and 16 buckets, the ninth insertion finds 8 >= 8 and doubles to 32.
    if (m_table.bucketCount == 0 || m_table.count >= (m_table.bucketCount >> shift))
        grow();
    // No search for an equal key is made, so inserting one twice leaves two entries.
    auto* entry = new KeyedTableStorage::Entry { program, ProgramKey::deepCopy(key), nullptr };
    const uint32_t index = programBucketIndex(programKeyHash(key), m_table.bucketCount);
    entry->next = m_table.buckets[index];
    m_table.buckets[index] = entry;
    ++m_table.count;
}
