// render/gpu/renderer/GlyphMeshCache.h
//
// GlyphMeshCache: the renderer's resource cache as the display list's glyph
// mesh tables see it (MeshResourceCache, GlyphMeshTable.h). Each registered
// node rides on a stand-in object of the renderer's RenderDataCache, so
// glyph meshes share one byte budget and one least-recently-used order with
// the shapes' render groups. When the cache drops a stand-in (over budget,
// or cleared with the GPU resources), the node's own callback runs and its
// table forgets the glyph.
//
// Invariants:
//  1. Every registered node has exactly one stand-in, linked in the cache
//     until it is evicted or the node is unlinked.
//  2. Destroying this object drops every node it still holds, calling
//     their callbacks, so no table keeps a node of a dead cache.
#pragma once

#include "player/display/GlyphMeshTable.h"

#include <cstddef>
#include <unordered_map>

class RenderDataCache;
class RenderDataObject;

class GlyphMeshCache final : public MeshResourceCache {
public:
    explicit GlyphMeshCache(RenderDataCache* cache)
        : m_cache(cache)
    {
    }
    ~GlyphMeshCache();
    GlyphMeshCache(const GlyphMeshCache&) = delete;
    GlyphMeshCache& operator=(const GlyphMeshCache&) = delete;

    void add(ResourceCacheNode* node) override;
    void touch(ResourceCacheNode* node) override;
    void unlink(ResourceCacheNode* node) override;

    size_t count() const { return m_standIns.size(); }

private:
    class StandIn;
    static void standInEvicted(void* owner, RenderDataObject* object);

    RenderDataCache* m_cache;
    std::unordered_map<ResourceCacheNode*, StandIn*> m_standIns;
};
