// player/display/GlyphMeshTable.h
//
// GlyphMeshTable: the GPU meshes of one outline font's glyphs, so that
// static text tessellates each glyph once. Keyed by the glyph's offset in
// the font's shape data, 127 buckets. Every entry is also a node of the
// compositor's resource cache, which may evict it (least recently used);
// eviction removes the key from the table, so a later lookup misses and the
// glyph is tessellated and added again.
//
// The compositor lives above the display list: it implements
// MeshResourceCache and CompositorMesh, which are declared here.
#pragma once

#include <cstddef>
#include <cstdint>

// A counted mesh of the compositor.
class CompositorMesh {
public:
    virtual void retain() = 0;
    virtual void release() = 0;
    // The memory the mesh reports for the glyph it was made for.
    virtual size_t sizeFor(uint32_t key) const = 0;

protected:
    ~CompositorMesh() = default;
};

class MeshResourceCache;

// A node of the resource cache: its list links and owning cache, its size
// and what to call when the cache drops it.
struct ResourceCacheNode {
    ResourceCacheNode* prev = nullptr;
    ResourceCacheNode* next = nullptr;
    MeshResourceCache* cache = nullptr;
    size_t size = 0;
    void (*evicted)(ResourceCacheNode* node, void* user) = nullptr;
    void* user = nullptr;
};

class MeshResourceCache {
public:
    // Counts node and evicts least recently used nodes while over its limit
    // (node itself may go), calling their callbacks.
    virtual void add(ResourceCacheNode* node) = 0;
    // Marks node most recently used.
    virtual void touch(ResourceCacheNode* node) = 0;
    // Takes node out without calling its callback.
    virtual void unlink(ResourceCacheNode* node) = 0;

protected:
    ~MeshResourceCache() = default;
};

class GlyphMeshTable {
public:
    static constexpr uint32_t kBuckets = 127;

    // Wraps mesh (one reference taken) in an entry under key, making the
    // table in slot on first use, and registers it with cache. False when
    // the key is already there.
    static bool add(GlyphMeshTable*& slot, MeshResourceCache* cache, uint32_t key, CompositorMesh* mesh);
    // The mesh under key, marked most recently used; null when absent.
    static CompositorMesh* find(GlyphMeshTable* table, uint32_t key);
    // Every entry and the table; slot becomes null.
    static void destroy(GlyphMeshTable*& slot);

    uint32_t count() const { return m_count; }

private:
    struct Entry : ResourceCacheNode {
        uint32_t key = 0;
        CompositorMesh* mesh = nullptr;
        GlyphMeshTable* table = nullptr;
        Entry* chain = nullptr;
    };

    static void onEvicted(ResourceCacheNode* node, void* user);
    Entry** bucketOf(uint32_t key) { return &m_buckets[key % kBuckets]; }
    // Unlinks entry from its bucket; false when it is not there.
    bool remove(Entry* entry);
    static void destroyEntry(Entry* entry);

    Entry* m_buckets[kBuckets] = {};
    uint32_t m_count = 0;
};

// A font character's table, destroyed with the character. A copy starts
// empty: the meshes stay with the record that made them.
class GlyphMeshTableSlot {
public:
    GlyphMeshTableSlot() = default;
    GlyphMeshTableSlot(const GlyphMeshTableSlot&) { }
    GlyphMeshTableSlot& operator=(const GlyphMeshTableSlot&) { return *this; }
    ~GlyphMeshTableSlot() { GlyphMeshTable::destroy(table); }

    GlyphMeshTable* table = nullptr;
};
