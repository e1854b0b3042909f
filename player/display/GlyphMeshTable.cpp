// player/display/GlyphMeshTable.cpp
#include "player/display/GlyphMeshTable.h"

#include <new>

// Maps keys to meshes through bucket chains, the table itself being made on the first add. Each
// entry holds one reference to its mesh and may also be listed in a cache. Eviction by the cache
// comes back through onEvicted, which unchains the entry; that path and destroy both end in
// destroyEntry, which drops the reference.
bool GlyphMeshTable::add(GlyphMeshTable*& slot, MeshResourceCache* cache, uint32_t key, CompositorMesh* mesh)
{
    if (!mesh)
        return false;
    if (!slot) {
        slot = new (std::nothrow) GlyphMeshTable();
        if (!slot)
            return false;
    }
    GlyphMeshTable* table = slot;
    Entry** bucket = table->bucketOf(key);
    for (Entry* e = *bucket; e; e = e->chain) {
        if (e->key == key)
            return false;
    }
    Entry* entry = new (std::nothrow) Entry();
    if (!entry)
        return false;
    mesh->retain();
    entry->key = key;
    entry->mesh = mesh;
    entry->size = mesh->sizeFor(key);
    entry->table = table;
    entry->chain = *bucket;
    *bucket = entry;
    ++table->m_count;
    // Set after chaining and before the cache sees the entry, so that an immediate eviction can
    // find and unchain it.
    entry->evicted = onEvicted;
    entry->user = table;
    if (cache) {
        entry->cache = cache;
        // The cache may evict the new entry at once: it is then gone.
        cache->add(entry);
    }
    return true;
}

CompositorMesh* GlyphMeshTable::find(GlyphMeshTable* table, uint32_t key)
{
    if (!table)
        return nullptr;
    for (Entry* e = *table->bucketOf(key); e; e = e->chain) {
        if (e->key != key)
            continue;
        if (e->cache)
            e->cache->touch(e);
        return e->mesh;
    }
    return nullptr;
}

bool GlyphMeshTable::remove(Entry* entry)
{
    // Walks the links, not the entries, so a bucket's head needs no special case: in A, B, C,
    // removing B points A's chain at C.
    for (Entry** link = bucketOf(entry->key); *link; link = &(*link)->chain) {
        if (*link == entry) {
            *link = entry->chain;
            --m_count;
            return true;
        }
    }
    return false;
}

void GlyphMeshTable::destroyEntry(Entry* entry)
{
    // An evicted entry comes with a null cache and skips this; one from destroy may still be
    // listed.
    if (entry->cache)
        entry->cache->unlink(entry);
    entry->prev = entry->next = nullptr;
    entry->cache = nullptr;
    if (entry->mesh)
        entry->mesh->release();
    delete entry;
}

void GlyphMeshTable::onEvicted(ResourceCacheNode* node, void* user)
{
    Entry* entry = static_cast<Entry*>(node);
    GlyphMeshTable* table = static_cast<GlyphMeshTable*>(user);
    if (table)
        table->remove(entry);
    // The cache has already let go of it.
    entry->cache = nullptr;
    destroyEntry(entry);
}

void GlyphMeshTable::destroy(GlyphMeshTable*& slot)
{
    GlyphMeshTable* table = slot;
    if (!table)
        return;
    for (Entry*& bucket : table->m_buckets) {
        while (Entry* e = bucket) {
            // Moves the bucket on first, as the entry's chain is gone once it is freed.
            bucket = e->chain;
            destroyEntry(e);
        }
    }
    delete table;
    slot = nullptr;
}
