// runtime/vm/core/RecentCache.cpp
#include "runtime/vm/core/RecentCache.h"

#include "runtime/gc/GC.h"

namespace tvmplus {

namespace {

// Entries are collected objects; a store into an entry's link goes through
// the collector's barrier like any other field store.
void storeLink(void** link, void* value)
{
    VHgc::GC::writeBarrierUnknownContainer(link, value);
}

} // namespace

RecentCache::RecentCache(uint32_t capacity)
    : m_capacity(capacity ? capacity : kUnbounded)
{
    Random::seed(m_random);
}

void RecentCache::add(RecentCacheEntry* entry)
{
    while (m_count >= m_capacity)
        evictOne();
    // The entry may already be marked by a marking in progress; the head
    // lives in a root, which the final pause scans again.
    storeLink(&entry->m_nextObject, m_head);
    m_head = RecentCacheEntry::objectOf(entry);
    ++m_count;
}

void RecentCache::evictOne()
{
    // count <= capacity <= 2^32 - 2 here, and a bounded capacity comes from
    // 16-bit settings, so the index fits nextInRange's signed range.
    const uint32_t victim = uint32_t(Random::nextInRange(m_random, int32_t(m_count)));
    void** link = &m_head;
    for (uint32_t i = 0; i < victim; ++i)
        link = &RecentCacheEntry::entryAt(*link)->m_nextObject;
    RecentCacheEntry* dropped = RecentCacheEntry::entryAt(*link);
    // When link is an entry's, that entry may be marked while its new
    // successor is not: without the barrier the successor, no longer reached
    // through the dropped entry, would be swept while still in the list.
    if (link == &m_head)
        m_head = dropped->m_nextObject;
    else
        storeLink(link, dropped->m_nextObject);
    dropped->m_nextObject = nullptr;
    --m_count;
}

void RecentCache::flush()
{
    while (m_head) {
        RecentCacheEntry* entry = RecentCacheEntry::entryAt(m_head);
        m_head = entry->m_nextObject;
        entry->m_nextObject = nullptr;
    }
    m_count = 0;
}

void RecentCache::resize(uint32_t capacity)
{
    flush();
    m_capacity = capacity ? capacity : kUnbounded;
}

} // namespace tvmplus
