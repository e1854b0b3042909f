// runtime/gc/SlotList.cpp
#include "runtime/gc/SlotList.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <cstring>

namespace VHgc {

namespace {
// Keeps pointers in a growable array whose entries stay in their slots while an iterator is live.
// remove only empties a slot; the last iterator to end, or an add with none live, closes the gaps
// through compact. Removal and compaction both adjust the rotation start, so it keeps naming the
// entry where the next walk begins.
constexpr uint32_t kGrowth = 4;
constexpr uint32_t kCapacityLimit = uint32_t(1) << 29;
} // namespace

SlotList::~SlotList()
{
    clear();
}

void SlotList::clear()
{
    tvmplus::platformFree(m_entries);
    m_entries = nullptr;
    m_count = m_capacity = m_rotationStart = 0;
    m_hasEmptySlots = false;
}

bool SlotList::add(void* entry)
{
    if (m_hasEmptySlots && m_liveIterators == 0)
        compact();
    if (m_count == m_capacity) {
        const uint64_t grown = uint64_t(m_capacity) + kGrowth;
        if (grown >= kCapacityLimit)
            abortTooLargeAllocation();
        void** entries = static_cast<void**>(tvmplus::platformAlloc(size_t(grown) * sizeof(void*)));
        if (!entries)
            return false;
        std::memset(entries, 0, size_t(grown) * sizeof(void*));
        if (m_entries)
            std::memcpy(entries, m_entries, size_t(m_capacity) * sizeof(void*));
        tvmplus::platformFree(m_entries);
        m_entries = entries;
        m_capacity = uint32_t(grown);
    }
    // Without gaps the entries fill slots 0 to count - 1, so slot count is free. With gaps the
    // search must end, since count is below capacity here.
    uint32_t slot = m_count;
    if (m_hasEmptySlots) {
        for (slot = 0; m_entries[slot] != nullptr; ++slot) { }
    }
    m_entries[slot] = entry;
    ++m_count;
    return true;
}

uint32_t SlotList::nextOccupiedAfter(uint32_t index) const
{
    for (uint32_t i = index + 1; i < m_capacity; ++i)
        if (m_entries[i])
            return i;
    // 0 can only mean "none", because the search starts at slot 1 or later.
    return 0;
}

void SlotList::rotateAfter(uint32_t index)
{
    m_rotationStart = nextOccupiedAfter(index);
}

bool SlotList::contains(const void* entry) const
{
    for (uint32_t i = 0; i < m_capacity; ++i)
        if (m_entries[i] == entry)
            return true;
    return false;
}

void SlotList::remove(void* entry)
{
    if (!entry)
        return;
    uint32_t index = 0;
    while (index < m_capacity && m_entries[index] != entry)
        ++index;
    if (index == m_capacity)
        return;
    if (index == m_rotationStart)
        m_rotationStart = nextOccupiedAfter(index);
    m_entries[index] = nullptr;
    --m_count;
    // Emptying the highest live slot leaves no gap: removing C from A, B, C needs no compaction,
    // removing A does.
    if (nextOccupiedAfter(index) != 0)
        m_hasEmptySlots = true;
}

void SlotList::compact()
{
    uint32_t to = 0;
    uint32_t newStart = 0;
    for (uint32_t from = 0; from < m_capacity; ++from) {
        if (!m_entries[from])
            continue;
        // The start follows its entry: in A, null, C, D with start 2, C moves to slot 1 and the
        // start becomes 1.
        if (from == m_rotationStart)
            newStart = to;
        m_entries[to++] = m_entries[from];
    }
    for (uint32_t i = to; i < m_capacity; ++i)
        m_entries[i] = nullptr;
    m_rotationStart = newStart;
    m_hasEmptySlots = false;
}

// The span is fixed here, so slots added by a later growth are not visited by this walk.
SlotList::Iterator::Iterator(SlotList& list)
    : m_list(list)
    , m_start(list.m_rotationStart)
    , m_span(list.m_capacity)
{
    ++m_list.m_liveIterators;
}

SlotList::Iterator::~Iterator()
{
    if (--m_list.m_liveIterators == 0 && m_list.m_hasEmptySlots)
        m_list.compact();
}

void* SlotList::Iterator::next()
{
    while (m_visited < m_span) {
        // Start 2 with span 4 gives slots 2, 3, 0, 1. An empty list has span 0 and never reaches
        // the division.
        const uint32_t index = (m_start + m_visited) % m_span;
        ++m_visited;
        // Another thread may have emptied the slot while the owner's lock
        // was dropped; read it afresh.
        void* entry = static_cast<void* volatile*>(m_list.m_entries)[index];
        if (entry) {
            m_lastIndex = index;
            return entry;
        }
    }
    return nullptr;
}

} // namespace VHgc
