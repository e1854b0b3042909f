// render/gpu/shapes/RenderDataCache.h
//
// RenderDataObject: what the GPU path keeps of a display node between
// frames (its tessellated render groups), charged to a byte budget.
// RenderDataCache: the renderer's least-recently-used list of them. An
// insertion that takes the total over the budget evicts from the tail,
// oldest first, and deletes what it evicts.
//
// Invariants:
//  1. An object is in at most one cache; its cache pointer is non-null
//     exactly while it is linked there.
//  2. totalSize is the sum of the sizes of the linked objects.
//  3. The object being inserted is never evicted by its own insertion, so
//     one object larger than the budget stays, alone.
#pragma once

#include <cstdint>

class RenderDataCache;

class RenderDataObject {
public:
    // Called when the cache drops the object, right before deleting it.
    using EvictionCallback = void (*)(void* userData, RenderDataObject* object);

    RenderDataObject() = default;
    // Unlinks itself from its cache.
    virtual ~RenderDataObject();
    RenderDataObject(const RenderDataObject&) = delete;
    RenderDataObject& operator=(const RenderDataObject&) = delete;

    // Moves the object to the head of its cache and stamps it; nothing
    // when it is in no cache.
    void touch();

    RenderDataCache* cache() const { return m_cache; }
    int32_t size() const { return m_size; }
    // Set before insertion: the cache charges what it was given.
    void setSize(int32_t size) { m_size = size; }
    int32_t useStamp() const { return m_useStamp; }
    void setEvictionCallback(EvictionCallback callback, void* userData)
    {
        m_evictionCallback = callback;
        m_userData = userData;
    }

private:
    friend class RenderDataCache;

    RenderDataCache* m_cache = nullptr;
    RenderDataObject* m_older = nullptr;
    RenderDataObject* m_newer = nullptr;
    int32_t m_size = 0;
    int32_t m_useStamp = 0;
    EvictionCallback m_evictionCallback = nullptr;
    void* m_userData = nullptr;
};

class RenderDataCache {
public:
    static constexpr uint32_t kInitialBudget = 1000000;

    RenderDataCache() = default;
    ~RenderDataCache() { clear(); }
    RenderDataCache(const RenderDataCache&) = delete;
    RenderDataCache& operator=(const RenderDataCache&) = delete;

    // Takes ownership: the object is deleted when it is evicted or the
    // cache is cleared. An object of another cache (or this one) moves.
    void insert(RenderDataObject* object);
    // Drops every object (callback, then delete), head first.
    void clear();

    RenderDataObject* head() const { return m_head; }
    RenderDataObject* tail() const { return m_tail; }
    int64_t totalSize() const { return m_totalSize; }
    uint32_t budget() const { return m_budget; }
    void setBudget(uint32_t budget) { m_budget = budget; }
    int32_t stampCounter() const { return m_stampCounter; }

private:
    friend class RenderDataObject;

    void unlink(RenderDataObject* object);
    void linkAtHead(RenderDataObject* object);
    // Unlinks, calls back and deletes.
    void evict(RenderDataObject* object);

    RenderDataObject* m_head = nullptr;
    RenderDataObject* m_tail = nullptr;
    // 64 bits: sizes of many objects must not wrap the total.
    int64_t m_totalSize = 0;
    uint32_t m_budget = kInitialBudget;
    int32_t m_stampCounter = 0;
};
