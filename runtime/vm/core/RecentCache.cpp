// runtime/vm/core/RecentCache.cpp
#include "runtime/vm/core/RecentCache.h"

namespace tvmplus {

RecentCache::RecentCache(uint32_t capacity)
    : m_capacity(capacity ? capacity : kUnbounded)
{
    Random::seed(m_random);
}

void RecentCache::add(RecentCacheEntry* entry)
{
    while (m_count >= m_capacity)
        evictOne();
    entry->m_cacheLink = m_head;
    m_head = entry;
    ++m_count;
}

void RecentCache::evictOne()
{
    // count <= capacity <= 2^32 - 2 here, and a bounded capacity comes from
    // 16-bit settings, so the index fits nextInRange's signed range.
    const uint32_t victim = uint32_t(Random::nextInRange(m_random, int32_t(m_count)));
    RecentCacheEntry** link = &m_head;
    for (uint32_t i = 0; i < victim; ++i)
        link = &(*link)->m_cacheLink;
    RecentCacheEntry* dropped = *link;
    *link = dropped->m_cacheLink;
    dropped->m_cacheLink = nullptr;
    --m_count;
}

void RecentCache::flush()
{
    while (m_head) {
        RecentCacheEntry* next = m_head->m_cacheLink;
        m_head->m_cacheLink = nullptr;
        m_head = next;
    }
    m_count = 0;
}

void RecentCache::resize(uint32_t capacity)
{
    flush();
    m_capacity = capacity ? capacity : kUnbounded;
}

} // namespace tvmplus
