// render/gpu/renderer/GlyphMeshCache.cpp
#include "render/gpu/renderer/GlyphMeshCache.h"

#include "render/gpu/shapes/RenderDataCache.h"

#include <algorithm>
#include <cstdint>

class GlyphMeshCache::StandIn final : public RenderDataObject {
public:
    explicit StandIn(ResourceCacheNode* node)
        : node(node)
    {
    }
    ResourceCacheNode* node;
};

namespace {

// What a node was charged with, as the cache counts sizes.
int32_t chargedSize(size_t size)
{
    return int32_t(std::min<size_t>(size, size_t(INT32_MAX)));
}

void tellEvicted(ResourceCacheNode* node)
{
    if (node->evicted)
        node->evicted(node, node->user);
}

} // namespace

GlyphMeshCache::~GlyphMeshCache()
{
    // Each callback destroys its node, so the map is emptied first.
    std::unordered_map<ResourceCacheNode*, StandIn*> held;
    held.swap(m_standIns);
    for (const auto& [node, standIn] : held) {
        standIn->setEvictionCallback(nullptr, nullptr);
        delete standIn;
        tellEvicted(node);
    }
}

void GlyphMeshCache::add(ResourceCacheNode* node)
{
    if (!node || m_standIns.count(node))
        return;
    auto* standIn = new StandIn(node);
    standIn->setSize(chargedSize(node->size));
    standIn->setEvictionCallback(&GlyphMeshCache::standInEvicted, this);
    m_standIns.emplace(node, standIn);
    // The insertion may evict older objects, never the new one.
    m_cache->insert(standIn);
}

void GlyphMeshCache::touch(ResourceCacheNode* node)
{
    const auto found = m_standIns.find(node);
    if (found != m_standIns.end())
        found->second->touch();
}

void GlyphMeshCache::unlink(ResourceCacheNode* node)
{
    const auto found = m_standIns.find(node);
    if (found == m_standIns.end())
        return;
    StandIn* standIn = found->second;
    m_standIns.erase(found);
    standIn->setEvictionCallback(nullptr, nullptr);
    // Its destructor takes it out of the cache.
    delete standIn;
}

void GlyphMeshCache::standInEvicted(void* owner, RenderDataObject* object)
{
    auto* self = static_cast<GlyphMeshCache*>(owner);
    auto* standIn = static_cast<StandIn*>(object);
    ResourceCacheNode* node = standIn->node;
    self->m_standIns.erase(node);
    tellEvicted(node);
}
