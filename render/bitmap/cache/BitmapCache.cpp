// render/bitmap/cache/BitmapCache.cpp
#include "render/bitmap/cache/BitmapCache.h"

namespace {

bool validKind(int32_t kind)
{
    return kind >= 0 && kind < BitmapCache::kKinds;
}

} // namespace

BitmapCacheItem::BitmapCacheItem(int32_t kind)
    : m_kind(validKind(kind) ? kind : 13)
{
}

BitmapCacheItem::~BitmapCacheItem()
{
    removeFromCache();
}

void BitmapCacheItem::addToCache(BitmapCache* cache)
{
    removeFromCache();
    if (!cache)
        return;
    m_accounted = size();
    cache->link(this);
}

void BitmapCacheItem::removeFromCache()
{
    if (m_cache)
        m_cache->unlink(this);
}

void BitmapCacheItem::touch()
{
    if (!m_cache || m_cache->m_head == this)
        return;
    BitmapCache* cache = m_cache;
    const size_t accounted = m_accounted;
    cache->unlink(this);
    m_accounted = accounted;
    cache->link(this);
}

BitmapCache::~BitmapCache()
{
    while (m_head)
        unlink(m_head);
}

void BitmapCache::link(BitmapCacheItem* item)
{
    item->m_cache = this;
    item->m_previous = nullptr;
    item->m_next = m_head;
    if (m_head)
        m_head->m_previous = item;
    else
        m_tail = item;
    m_head = item;
    m_sizes[item->m_kind] += item->m_accounted;
    ++m_counts[item->m_kind];
}

void BitmapCache::unlink(BitmapCacheItem* item)
{
    if (item->m_previous)
        item->m_previous->m_next = item->m_next;
    else
        m_head = item->m_next;
    if (item->m_next)
        item->m_next->m_previous = item->m_previous;
    else
        m_tail = item->m_previous;
    m_sizes[item->m_kind] -= item->m_accounted;
    --m_counts[item->m_kind];
    item->m_cache = nullptr;
    item->m_previous = nullptr;
    item->m_next = nullptr;
    item->m_accounted = 0;
}

size_t BitmapCache::totalSize(int32_t kind) const
{
    return validKind(kind) ? m_sizes[kind] : 0;
}

int32_t BitmapCache::count(int32_t kind) const
{
    return validKind(kind) ? m_counts[kind] : 0;
}

bool BitmapCache::checkTotals() const
{
    size_t sizes[kKinds] = {};
    int32_t counts[kKinds] = {};
    const BitmapCacheItem* previous = nullptr;
    for (const BitmapCacheItem* item = m_head; item; item = item->m_next) {
        if (item->m_cache != this || item->m_previous != previous)
            return false;
        sizes[item->m_kind] += item->m_accounted;
        ++counts[item->m_kind];
        previous = item;
    }
    if (previous != m_tail)
        return false;
    for (int32_t k = 0; k < kKinds; ++k)
        if (sizes[k] != m_sizes[k] || counts[k] != m_counts[k])
            return false;
    return true;
}
