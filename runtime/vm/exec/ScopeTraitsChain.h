// runtime/vm/exec/ScopeTraitsChain.h
//
// ScopeTraitsChain: the static description of the scopes a method runs in,
// outermost first: the Traits of each scope level, a with-scope marked by
// bit 0 of its entry. It belongs to one Traits (the function class, a class
// or instance Traits, an activation or catch Traits) and may carry that
// Traits' own object type as a last entry that is not counted in size().
//
// Invariants:
//  1. fullSize() is size() or size() + 1; entries [0, fullSize()) exist.
//  2. A chain is immutable once made; equal chains may be shared.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class Traits;

class ScopeTraitsChain : public VHgc::GCFinalizedObject {
public:
    static constexpr uintptr_t kWithScopeTag = 1;

    // Exact tracing: the own Traits and every entry's Traits.
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The outer chain's entries (may be null), then count entries, then
    // append counted (may be null), then ownObject uncounted (may be null).
    static ScopeTraitsChain* create(VHgc::GC* gc, Traits* own, const ScopeTraitsChain* outer,
        const uintptr_t* entries, uint32_t count, Traits* append, Traits* ownObject);
    // The same from plain Traits, the last withCount of them with-scopes.
    static ScopeTraitsChain* fromTraitsArray(VHgc::GC* gc, Traits* own, const ScopeTraitsChain* outer,
        Traits* const* types, uint32_t count, uint32_t withCount, Traits* append, Traits* ownObject);
    // A null-terminated list: all but the last are the scopes, the last is
    // the own-object entry.
    static ScopeTraitsChain* fromList(VHgc::GC* gc, Traits* own, Traits* const* list);

    // This chain when own is already its Traits, else a copy owned by own.
    const ScopeTraitsChain* cloneWithTraits(VHgc::GC* gc, Traits* own) const;
    static bool equals(const ScopeTraitsChain* a, const ScopeTraitsChain* b);

    uint32_t size() const { return m_size; }
    uint32_t fullSize() const { return m_fullSize; }
    Traits* traits() const { return m_traits; }
    Traits* entryTraits(uint32_t i) const { return reinterpret_cast<Traits*>(m_entries[i] & ~kWithScopeTag); }
    bool isWithScope(uint32_t i) const { return (m_entries[i] & kWithScopeTag) != 0; }
    uintptr_t entry(uint32_t i) const { return m_entries[i]; }

private:
    ScopeTraitsChain(uint32_t size, uint32_t fullSize, Traits* own)
        : m_size(size)
        , m_fullSize(fullSize)
        , m_traits(own)
    {
    }
    static ScopeTraitsChain* allocate(VHgc::GC* gc, uint32_t size, uint32_t fullSize, Traits* own);

    uint32_t m_size;
    uint32_t m_fullSize;
    Traits* m_traits;
    uintptr_t m_entries[1];
};

} // namespace tvmplus
