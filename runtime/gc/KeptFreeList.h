// runtime/gc/KeptFreeList.h
//
// KeptFreeList: freed memory held whole for a later request of its size (the
// page heap's dedicated regions, FixedMalloc's large runs). A list that grows
// to a few MB, or a result string made again each round, asks for the same
// sizes again and again; without it each would be cleared or mapped anew.
//
// One policy for every such list: at most Slots entries and a budget of
// units (blocks or pages) in all; a new entry makes room by dropping the
// oldest first, since the size freed last is the likeliest to be asked for
// again. How an entry is found for a request (exact size, best fit) and
// which lock guards the list are the owner's: the list itself takes none.
#pragma once

#include <algorithm>
#include <cstddef>

namespace VHgc {

template <typename Entry, size_t Slots> class KeptFreeList {
public:
    size_t count() const { return m_count; }
    // The units held in all.
    size_t units() const { return m_units; }
    const Entry& at(size_t index) const { return m_slots[index].entry; }
    size_t unitsAt(size_t index) const { return m_slots[index].units; }

    // Keeps entry (units long) within budget, handing each entry dropped to
    // make room to release, oldest first. The caller has checked that units
    // alone fit the budget.
    template <typename Release> void keep(const Entry& entry, size_t units, size_t budget, Release&& release)
    {
        size_t drop = 0;
        size_t dropped = 0;
        while (drop < m_count && (m_units - dropped + units > budget || m_count - drop == Slots)) {
            release(m_slots[drop].entry);
            dropped += m_slots[drop].units;
            ++drop;
        }
        std::copy(m_slots + drop, m_slots + m_count, m_slots);
        m_count -= drop;
        m_units -= dropped;
        m_slots[m_count++] = { entry, units };
        m_units += units;
    }

    // Takes the entry at index off the list.
    Entry take(size_t index)
    {
        const Entry entry = m_slots[index].entry;
        m_units -= m_slots[index].units;
        std::copy(m_slots + index + 1, m_slots + m_count, m_slots + index);
        --m_count;
        return entry;
    }

    // Hands every entry to release, oldest first, and empties the list.
    template <typename Release> void releaseAll(Release&& release)
    {
        for (size_t i = 0; i < m_count; ++i)
            release(m_slots[i].entry);
        m_count = 0;
        m_units = 0;
    }

private:
    struct Slot {
        Entry entry;
        size_t units;
    };
    Slot m_slots[Slots] {}; // oldest first
    size_t m_count = 0;
    size_t m_units = 0;
};

} // namespace VHgc
