// runtime/vm/core/StringInternTable.cpp
#include "runtime/vm/core/StringInternTable.h"

#include <bit>
#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/platform/PlatformServices.h"
#include "runtime/vm/core/ArrayIndexParse.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

StringInternTable::Slot* StringInternTable::allocSlots(uint32_t n)
{
    if (n > kMaxSize)
        VHgc::abortTooLargeAllocation();
    auto* slots = static_cast<Slot*>(platformAlloc(size_t(n) * sizeof(Slot)));
    if (!slots)
        abort();
    // Zeroed slots are kEmpty, and the empty slots are what ends a probe.
    std::memset(static_cast<void*>(slots), 0, size_t(n) * sizeof(Slot));
    return slots;
}

uint32_t StringInternTable::shiftFor(uint32_t size)
{
    // The size must be a power of two above 1. For 1024 the shift is 22, which leaves the top 10
    // bits of the product: a start from 0 to 1023.
    return 32 - uint32_t(std::countr_zero(size));
}

StringInternTable::StringInternTable()
    : m_slots(allocSlots(kInitialSize))
    , m_size(kInitialSize)
    , m_shift(shiftFor(kInitialSize))
{
}

StringInternTable::~StringInternTable()
{
    for (uint32_t i = 0; i < m_size; ++i)
        if (isLive(i))
            releaseCounted(entry(i));
    platformFree(m_slots);
}

void StringInternTable::growIfNeeded()
{
    // With 1024 slots the rebuild comes once live and deleted entries reach 819. It doubles the
    // table from 513 live entries up; with fewer it keeps the size and just drops the markers.
    if (needsRebuild(m_size, m_count, m_deleted))
        rebuild(rebuiltSize(m_size, m_count));
}

void StringInternTable::rebuild(uint32_t newSize)
{
    Slot* old = m_slots;
    const uint32_t oldSize = m_size;
    m_slots = allocSlots(newSize);
    m_size = newSize;
    m_shift = shiftFor(newSize);
    m_deleted = 0;
    // Slot numbers taken before this point are stale; internText compares the generation to find
    // out.
    ++m_generation;
    // Every live entry goes to the first empty slot of its probe sequence;
    // the new table holds its own reference before the old one lets go.
    for (uint32_t i = 0; i < oldSize; ++i) {
        if (old[i].value <= kDeleted)
            continue;
        // Nothing is compared, since the entries are already distinct. Size and shift must be the
        // new ones by now, because the probe uses both.
        const uint32_t slot = probe(int32_t(old[i].hash), [](String*) { return false; });
        m_slots[slot] = old[i];
        retainCounted(reinterpret_cast<String*>(old[i].value));
    }
    for (uint32_t i = 0; i < oldSize; ++i)
        if (old[i].value > kDeleted)
            releaseCounted(reinterpret_cast<String*>(old[i].value));
    platformFree(old);
}

// The slot must come from a probe that found no match, with no rebuild since.
String* StringInternTable::add(uint32_t slot, int32_t hash, String* s)
{
    if (m_slots[slot].value == kDeleted)
        --m_deleted;
    ++m_count;
    s->setInterned();
    m_slots[slot] = Slot { reinterpret_cast<uintptr_t>(s), uint32_t(hash) };
    retainCounted(s);
    return s;
}

String* StringInternTable::intern(String* s)
{
    if (!s || s->isInterned())
        return s;
    // Growing comes before the probe, because a rebuild would invalidate the slot found.
    growIfNeeded();
    const int32_t hash = s->hashCode();
    const uint32_t slot = probe(hash, [&](String* t) { return t->equals(s); });
    if (isLive(slot))
        return entry(slot);
    // A short substring must not keep a long master alive through the table.
    s->detachIfSmall();
    return add(slot, hash, s);
}

String* StringInternTable::find(TextView text)
{
    growIfNeeded();
    const uint32_t slot = probe(textHash(text), [&](String* s) { return textEquals(s->view(), text); });
    return isLive(slot) ? entry(slot) : nullptr;
}

String* StringInternTable::findUint(uint32_t value)
{
    growIfNeeded();
    // The hash comes from the digits and the match from the parsed number, so no text is built for
    // the lookup.
    const uint32_t slot = probe(hashUintDigits(value), [&](String* s) {
        uint32_t index;
        return s->toArrayIndex(index) && index == value;
    });
    return isLive(slot) ? entry(slot) : nullptr;
}

void StringInternTable::presweep()
{
    for (uint32_t i = 0; i < m_size; ++i) {
        if (!isLive(i) || isMarkedObject(entry(i)))
            continue;
        String* s = entry(i);
        // The slot becomes a marker and not empty, since probes for other entries may have passed
        // over it and would otherwise stop short.
        m_slots[i] = Slot { kDeleted, 0 };
        releaseCounted(s);
        --m_count;
        ++m_deleted;
    }
}

} // namespace tvmplus
