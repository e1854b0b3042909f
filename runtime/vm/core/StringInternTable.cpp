// runtime/vm/core/StringInternTable.cpp
#include "runtime/vm/core/StringInternTable.h"

#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/ArrayIndexParse.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/platform/PlatformServices.h"

namespace tvmplus {

namespace {

uintptr_t* allocSlots(uint32_t n)
{
    if (n > StringInternTable::kMaxSize)
        VHgc::abortTooLargeAllocation();
    auto* slots = static_cast<uintptr_t*>(platformAlloc(size_t(n) * sizeof(uintptr_t)));
    if (!slots)
        abort();
    std::memset(slots, 0, size_t(n) * sizeof(uintptr_t));
    return slots;
}

} // namespace

StringInternTable::StringInternTable() : m_slots(allocSlots(kInitialSize)), m_size(kInitialSize) {}

StringInternTable::~StringInternTable()
{
    for (uint32_t i = 0; i < m_size; ++i)
        if (isLive(i))
            releaseCounted(entry(i));
    platformFree(m_slots);
}

void StringInternTable::growIfNeeded()
{
    if (needsRebuild(m_size, m_count, m_deleted))
        rebuild(rebuiltSize(m_size, m_count));
}

void StringInternTable::rebuild(uint32_t newSize)
{
    uintptr_t* old = m_slots;
    const uint32_t oldSize = m_size;
    m_slots = allocSlots(newSize);
    m_size = newSize;
    m_deleted = 0;
    ++m_generation;
    // Every live entry goes to the first empty slot of its probe sequence;
    // the new table holds its own reference before the old one lets go.
    for (uint32_t i = 0; i < oldSize; ++i) {
        if (old[i] <= kDeleted)
            continue;
        String* s = reinterpret_cast<String*>(old[i]);
        const uint32_t slot = probe(s->hashCode(), [](String*) { return false; });
        m_slots[slot] = old[i];
        retainCounted(s);
    }
    for (uint32_t i = 0; i < oldSize; ++i)
        if (old[i] > kDeleted)
            releaseCounted(reinterpret_cast<String*>(old[i]));
    platformFree(old);
}

String* StringInternTable::add(uint32_t slot, String* s)
{
    if (m_slots[slot] == kDeleted)
        --m_deleted;
    ++m_count;
    s->setInterned();
    m_slots[slot] = reinterpret_cast<uintptr_t>(s);
    retainCounted(s);
    return s;
}

String* StringInternTable::intern(String* s)
{
    if (!s || s->isInterned())
        return s;
    growIfNeeded();
    const uint32_t slot = probe(s->hashCode(), [&](String* t) { return t->equals(s); });
    if (isLive(slot))
        return entry(slot);
    // A short substring must not keep a long master alive through the table.
    s->detachIfSmall();
    return add(slot, s);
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
        m_slots[i] = kDeleted;
        releaseCounted(s);
        --m_count;
        ++m_deleted;
    }
}

} // namespace tvmplus
