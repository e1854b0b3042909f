// runtime/vm/core/RegExpCache.h
//
// RegExpCache: the core's four most recently compiled regular expressions,
// keyed by the identity of the pattern String and of the flags String (a
// missing flags String is a key of its own), so that constructing a RegExp
// from the same literal again skips flag parsing and compilation.
//
// Replacement is least recently used. The cache watches whether it pays:
// once more than 1000 lookups have been made and the entries it threw away
// after a single use outnumber ten times the reuses it served, it turns
// itself off until the next collection clears it (and its statistics).
//
// Invariants:
//  1. An entry holds counted references to its pattern, flags and holder;
//     an entry with a null holder is empty.
//  2. A disabled cache answers every lookup with a miss and stores nothing.
#pragma once

#include <cstdint>

namespace tvmplus {

class CompiledRegExpHolder;
class String;

struct RegExpCacheEntry {
    String* pattern = nullptr;
    String* flags = nullptr;
    CompiledRegExpHolder* compiled = nullptr;
    uint64_t stamp = 0;
    uint32_t useCount = 0;
    int32_t options = 0;
    bool global = false;
    bool hasNamedGroups = false;
};

class RegExpCache {
public:
    static constexpr int32_t kEntries = 4;

    RegExpCache() = default;
    ~RegExpCache() { clear(); }
    RegExpCache(const RegExpCache&) = delete;
    RegExpCache& operator=(const RegExpCache&) = delete;

    // The entry of (pattern, flags), with hit set. On a miss, the least
    // recently used entry, emptied, for store(); null when disabled.
    RegExpCacheEntry* lookup(String* pattern, String* flags, bool& hit);
    // Whether (pattern, flags) is cached; counts nothing.
    bool contains(const String* pattern, const String* flags) const;
    // Fills the entry lookup() chose on a miss, unless the cache is off.
    void store(RegExpCacheEntry* entry, String* pattern, String* flags, CompiledRegExpHolder* compiled,
        int32_t options, bool global, bool hasNamedGroups);
    // Empties every entry and zeroes the statistics (enabling the cache).
    void clear();

    bool isDisabled() const { return m_disabled; }
    uint64_t lookups() const { return m_lookups; }
    uint64_t onceUsedEvictions() const { return m_onceUsedEvictions; }
    uint64_t reuses() const { return m_reuses; }

private:
    static constexpr uint64_t kLookupsBeforeJudging = 1000;
    void evict(RegExpCacheEntry& entry, uint64_t earlierLookups);
    static void releaseReferences(RegExpCacheEntry& entry);

    RegExpCacheEntry m_entries[kEntries];
    uint64_t m_lookups = 0;
    uint64_t m_onceUsedEvictions = 0;
    uint64_t m_reuses = 0;
    bool m_disabled = false;
};

} // namespace tvmplus
