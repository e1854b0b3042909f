// runtime/vm/exec/ScopeTraitsChain.cpp
#include "runtime/vm/exec/ScopeTraitsChain.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/gc/GC.h"

namespace tvmplus {

ScopeTraitsChain* ScopeTraitsChain::allocate(VHgc::GC* gc, uint32_t size, uint32_t fullSize, Traits* own)
{
    // The fixed part holds one entry; an empty chain keeps it unused.
    const size_t extra = fullSize > 1 ? size_t(fullSize - 1) * sizeof(uintptr_t) : 0;
    return new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero | VHgc::AllocTraced,
        extra) ScopeTraitsChain(size, fullSize, own);
}

bool ScopeTraitsChain::gcTrace(VHgc::GC* gc, size_t cursor)
{
    if (cursor == 0)
        gc->traceObjectPointer(m_traits);
    // The entries kEntriesPerStep at a time (a chain as deep as a block may
    // declare does not make one long marking step), the own-object entry
    // past size included; bit 0 marks a with-scope.
    constexpr uint32_t kEntriesPerStep = 250;
    const uint64_t first = std::min<uint64_t>(uint64_t(cursor) * kEntriesPerStep, m_fullSize);
    const uint32_t end = uint32_t(std::min<uint64_t>(first + kEntriesPerStep, m_fullSize));
    for (uint32_t i = uint32_t(first); i < end; ++i)
        gc->traceObjectPointer(reinterpret_cast<const void*>(m_entries[i] & ~kWithScopeTag));
    return end < m_fullSize;
}

ScopeTraitsChain* ScopeTraitsChain::create(VHgc::GC* gc, Traits* own, const ScopeTraitsChain* outer,
    const uintptr_t* entries, uint32_t count, Traits* append, Traits* ownObject)
{
    const uint32_t outerSize = outer ? outer->m_size : 0;
    const uint64_t size = uint64_t(outerSize) + count + (append ? 1 : 0);
    // Scope depths come from verified bytecode or compiled code; a chain of
    // 2^31 levels cannot be described by either.
    if (size >= (uint64_t(1) << 31))
        abort();
    const uint32_t fullSize = uint32_t(size) + (ownObject ? 1 : 0);
    ScopeTraitsChain* chain = allocate(gc, uint32_t(size), fullSize, own);
    uintptr_t* out = chain->m_entries;
    if (outerSize)
        std::memcpy(out, outer->m_entries, outerSize * sizeof(uintptr_t));
    out += outerSize;
    if (count)
        std::memcpy(out, entries, count * sizeof(uintptr_t));
    out += count;
    if (append)
        *out++ = reinterpret_cast<uintptr_t>(append);
    if (ownObject)
        *out = reinterpret_cast<uintptr_t>(ownObject);
    return chain;
}

ScopeTraitsChain* ScopeTraitsChain::fromTraitsArray(VHgc::GC* gc, Traits* own, const ScopeTraitsChain* outer,
    Traits* const* types, uint32_t count, uint32_t withCount, Traits* append, Traits* ownObject)
{
    // Up to 250 entries fit the native stack (4000 bytes of 16-byte
    // entries); more take heap memory that is released on every path.
    constexpr uint32_t kOnStack = 250;
    uintptr_t onStack[kOnStack];
    std::vector<uintptr_t> onHeap;
    uintptr_t* entries = onStack;
    if (count > kOnStack) {
        onHeap.resize(count);
        entries = onHeap.data();
    }
    if (withCount > count)
        withCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        uintptr_t e = reinterpret_cast<uintptr_t>(types[i]);
        if (i >= count - withCount)
            e |= kWithScopeTag;
        entries[i] = e;
    }
    return create(gc, own, outer, entries, count, append, ownObject);
}

ScopeTraitsChain* ScopeTraitsChain::fromList(VHgc::GC* gc, Traits* own, Traits* const* list)
{
    uint32_t n = 0;
    while (list[n])
        ++n;
    if (n == 0)
        return create(gc, own, nullptr, nullptr, 0, nullptr, nullptr);
    return fromTraitsArray(gc, own, nullptr, list, n - 1, 0, nullptr, list[n - 1]);
}

const ScopeTraitsChain* ScopeTraitsChain::cloneWithTraits(VHgc::GC* gc, Traits* own) const
{
    if (own == m_traits)
        return this;
    ScopeTraitsChain* copy = allocate(gc, m_size, m_fullSize, own);
    std::memcpy(copy->m_entries, m_entries, m_fullSize * sizeof(uintptr_t));
    return copy;
}

bool ScopeTraitsChain::equals(const ScopeTraitsChain* a, const ScopeTraitsChain* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->m_size != b->m_size || a->m_fullSize != b->m_fullSize || a->m_traits != b->m_traits)
        return false;
    return std::memcmp(a->m_entries, b->m_entries, a->m_fullSize * sizeof(uintptr_t)) == 0;
}

} // namespace tvmplus
