// runtime/vm/core/RegExpCache.cpp
#include "runtime/vm/core/RegExpCache.h"

#include "runtime/vm/core/CompiledRegExpHolder.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

// Looks compiled regular expressions up in a small fixed array, in two steps. lookup() returns the
// matching entry or empties a victim, and on a miss the caller fills that victim through store().
// Until then the victim has a null holder and matches nothing. Evictions feed the statistics that
// can turn the cache off.
RegExpCacheEntry* RegExpCache::lookup(String* pattern, String* flags, bool& hit)
{
    hit = false;
    if (m_disabled)
        return nullptr;
    const uint64_t earlierLookups = m_lookups++;
    RegExpCacheEntry* chosen = &m_entries[0];
    for (RegExpCacheEntry& entry : m_entries) {
        if (entry.compiled && entry.pattern == pattern && entry.flags == flags) {
            hit = true;
            chosen = &entry;
            break;
        }
        // The strict comparison keeps the lowest index on a tie, so a cleared cache fills from
        // entry 0 upward. Stamps 7, 5, 9, 6 choose entry 1.
        if (entry.stamp < chosen->stamp)
            chosen = &entry;
    }
    if (!hit)
        evict(*chosen, earlierLookups);
    chosen->stamp = m_lookups;
    ++chosen->useCount;
    return chosen;
}

void RegExpCache::evict(RegExpCacheEntry& entry, uint64_t earlierLookups)
{
    // The miss that claimed the entry counted as its first use, so a count of 4 means 3 reuses.
    if (entry.useCount == 1)
        ++m_onceUsedEvictions;
    else if (entry.useCount > 1)
        m_reuses += entry.useCount - 1;
    // With 5 reuses, the 51st once-used eviction trips this (50 < 51). The current lookup() still
    // returns its emptied entry, but store() then declines it.
    if (earlierLookups > kLookupsBeforeJudging && m_reuses * 10 < m_onceUsedEvictions)
        m_disabled = true;
    releaseReferences(entry);
    entry.stamp = 0;
    entry.useCount = 0;
}

bool RegExpCache::contains(const String* pattern, const String* flags) const
{
    for (const RegExpCacheEntry& entry : m_entries) {
        if (entry.compiled && entry.pattern == pattern && entry.flags == flags)
            return true;
    }
    return false;
}

void RegExpCache::store(RegExpCacheEntry* entry, String* pattern, String* flags,
    CompiledRegExpHolder* compiled, int32_t options, bool global, bool hasNamedGroups)
{
    if (m_disabled || !entry)
        return;
    releaseReferences(*entry);
    retainCounted(pattern);
    retainCounted(flags);
    retainCounted(compiled);
    entry->pattern = pattern;
    entry->flags = flags;
    entry->compiled = compiled;
    entry->options = options;
    entry->global = global;
    entry->hasNamedGroups = hasNamedGroups;
}

void RegExpCache::releaseReferences(RegExpCacheEntry& entry)
{
    releaseCounted(entry.pattern);
    releaseCounted(entry.flags);
    releaseCounted(entry.compiled);
    entry.pattern = nullptr;
    entry.flags = nullptr;
    entry.compiled = nullptr;
}

void RegExpCache::clear()
{
    for (RegExpCacheEntry& entry : m_entries) {
        releaseReferences(entry);
        entry = RegExpCacheEntry {};
    }
    m_lookups = 0;
    m_onceUsedEvictions = 0;
    m_reuses = 0;
    m_disabled = false;
}

} // namespace tvmplus
