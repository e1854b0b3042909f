// render/gpu/shapes/RenderDataCache.cpp
#include "render/gpu/shapes/RenderDataCache.h"

// Destruction, touching, insertion and eviction share one unlink routine, which clears the
// object's cache pointer and takes its size off the total. That pointer then tells the destructor
// whether anything is left to undo. Moving an object to the head is an unlink followed by a link,
// so its size is charged once.
RenderDataObject::~RenderDataObject()
{
    if (m_cache)
        m_cache->unlink(this);
}

void RenderDataObject::touch()
{
    if (!m_cache)
        return;
    if (m_cache->m_head != this) {
        // Unlinking nulls m_cache, so the pointer is kept here for relinking.
        RenderDataCache* cache = m_cache;
        cache->unlink(this);
        cache->linkAtHead(this);
    }
    m_useStamp = m_cache->m_stampCounter;
    // The counter wraps in unsigned arithmetic: stamps only compare recent uses.
    m_cache->m_stampCounter = int32_t(uint32_t(m_cache->m_stampCounter) + 1);
}

void RenderDataCache::unlink(RenderDataObject* object)
{
    // A missing neighbour means the object is at that end, so head or tail moves instead.
    if (object->m_newer)
        object->m_newer->m_older = object->m_older;
    else
        m_head = object->m_older;
    if (object->m_older)
        object->m_older->m_newer = object->m_newer;
    else
        m_tail = object->m_newer;
    object->m_older = object->m_newer = nullptr;
    object->m_cache = nullptr;
    m_totalSize -= object->m_size;
}

void RenderDataCache::linkAtHead(RenderDataObject* object)
{
    object->m_older = m_head;
    object->m_newer = nullptr;
    if (m_head)
        m_head->m_newer = object;
    m_head = object;
    if (!m_tail)
        m_tail = object;
    object->m_cache = this;
    m_totalSize += object->m_size;
}

void RenderDataCache::evict(RenderDataObject* object)
{
    // With the cache pointer cleared first, the destructor does not unlink again.
    unlink(object);
    if (object->m_evictionCallback)
        object->m_evictionCallback(object->m_userData, object);
    delete object;
}

void RenderDataCache::insert(RenderDataObject* object)
{
    if (!object)
        return;
    // Linked twice the list would loop; an object moves instead.
    if (object->m_cache)
        object->m_cache->unlink(object);
    linkAtHead(object);
    // With budget 100 and sizes 50, 40 (tail), inserting 30 makes 120; evicting 40 leaves 80 and
    // stops.
    while (m_totalSize > int64_t(m_budget) && m_tail && m_tail != object)
        evict(m_tail);
}

void RenderDataCache::clear()
{
    // The list is emptied before any callback runs, so a callback that
    // looks at the cache sees it empty.
    RenderDataObject* at = m_head;
    m_head = m_tail = nullptr;
    while (at) {
        // Read before the links are cleared and the object deleted.
        RenderDataObject* next = at->m_older;
        m_totalSize -= at->m_size;
        at->m_cache = nullptr;
        at->m_older = at->m_newer = nullptr;
        if (at->m_evictionCallback)
            at->m_evictionCallback(at->m_userData, at);
        delete at;
        at = next;
    }
}
