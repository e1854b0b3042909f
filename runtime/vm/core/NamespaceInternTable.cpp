// runtime/vm/core/NamespaceInternTable.cpp
#include "runtime/vm/core/NamespaceInternTable.h"

#include <cstdlib>
#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/platform/PlatformServices.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Namespace.h"

namespace tvmplus {

namespace {

// Keeps one shared Namespace per URI word and API version in a zero-filled, open-addressed slot
// array, where a null slot ends a probe. Lookup, insertion and rebuilding share the same probe,
// and the table holds one counted reference per entry.
Namespace** allocSlots(uint32_t n)
{
    if (n > NamespaceInternTable::kMaxSize)
        VHgc::abortTooLargeAllocation();
    auto** slots = static_cast<Namespace**>(platformAlloc(size_t(n) * sizeof(Namespace*)));
    if (!slots)
        abort();
    std::memset(slots, 0, size_t(n) * sizeof(Namespace*));
    return slots;
}

} // namespace

NamespaceInternTable::NamespaceInternTable()
    : m_slots(allocSlots(kInitialSize))
    , m_size(kInitialSize)
{
}

NamespaceInternTable::~NamespaceInternTable()
{
    for (uint32_t i = 0; i < m_size; ++i)
        releaseCounted(m_slots[i]);
    platformFree(m_slots);
}

uint32_t NamespaceInternTable::probe(uintptr_t uriWord, int32_t apiVersion) const
{
    const uint32_t mask = m_size - 1;
    // The shift drops the kind bits, so kinds of one URI start at the same slot and the full word
    // comparison separates them. With 1024 slots, word 0x12345 starts at 104, then tries 111, 119
    // and 128.
    uint32_t i = uint32_t(uriWord >> 3) & mask & 0x7FFFFFFF;
    uint32_t step = 7;
    while (Namespace* ns = m_slots[i]) {
        if (ns->uriWord() == uriWord && ns->apiVersion() == apiVersion)
            break;
        i = (i + step) & mask;
        ++step;
    }
    return i;
}

Namespace* NamespaceInternTable::intern(Namespace* ns)
{
    // Growth comes before the probe because it changes slot positions. At 1024 slots, 820 entries
    // trigger it, even if ns turns out to be present.
    if (uint64_t(m_count) * 5 >= uint64_t(m_size) * 4)
        rebuild(m_size * 2);
    const uint32_t slot = probe(ns->uriWord(), ns->apiVersion());
    if (m_slots[slot])
        return m_slots[slot];
    ++m_count;
    m_slots[slot] = ns;
    retainCounted(ns);
    return ns;
}

Namespace* NamespaceInternTable::find(uintptr_t uriWord, int32_t apiVersion) const
{
    return m_slots[probe(uriWord, apiVersion)];
}

void NamespaceInternTable::rebuild(uint32_t newSize)
{
    Namespace** old = m_slots;
    const uint32_t oldSize = m_size;
    m_slots = allocSlots(newSize);
    m_size = newSize;
    for (uint32_t i = 0; i < oldSize; ++i) {
        if (Namespace* ns = old[i]) {
            m_slots[probe(ns->uriWord(), ns->apiVersion())] = ns;
            // The new array takes its references before the old one gives its up, so no entry's
            // count drops to zero in between.
            retainCounted(ns);
        }
    }
    for (uint32_t i = 0; i < oldSize; ++i)
        releaseCounted(old[i]);
    platformFree(old);
}

void NamespaceInternTable::presweep()
{
    bool removed = false;
    for (uint32_t i = 0; i < m_size; ++i) {
        Namespace* ns = m_slots[i];
        if (!ns || isMarkedObject(ns))
            continue;
        m_slots[i] = nullptr;
        releaseCounted(ns);
        --m_count;
        removed = true;
    }
    // Without this, a probe would stop at a cleared slot, miss an entry stored beyond it, and let
    // intern add a duplicate.
    if (removed)
        rebuild(m_size);
}

} // namespace tvmplus
