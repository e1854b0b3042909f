// runtime/builtins/bytes/ObjectIndexTable.cpp
#include "runtime/builtins/bytes/ObjectIndexTable.h"

namespace tvmplus {

// The root takes the address of the key storage, so m_keys must be declared before m_root. The
// indexes are plain numbers and need no root.
ObjectIndexTable::ObjectIndexTable(VHgc::GC* gc)
    : m_keys(kInitialSlots, 0)
    , m_indexes(kInitialSlots, 0)
    , m_root(gc, m_keys.data(), m_keys.size() * sizeof(uintptr_t))
{
}

// object must not be null, because key 0 reads as an empty slot. The probe loop ends because the
// table is at most half full, so an empty slot is always met.
uint32_t ObjectIndexTable::findOrAdd(const void* object)
{
    const auto key = reinterpret_cast<uintptr_t>(object);
    const uint32_t mask = uint32_t(m_keys.size()) - 1;
    uint32_t slot = slotOf(key);
    while (m_keys[slot] != 0) {
        if (m_keys[slot] == key)
            return m_indexes[slot];
        slot = (slot + 1) & mask;
    }
    m_keys[slot] = key;
    m_indexes[slot] = m_count++;
    // With 64 slots, the 33rd entry makes 66 > 64 and doubles the table to 128.
    if (uint64_t(m_count) * 2 > m_keys.size())
        grow();
    return kNotFound;
}

void ObjectIndexTable::grow()
{
    std::vector<uintptr_t> keys(m_keys.size() * 2, 0);
    std::vector<uint32_t> indexes(keys.size(), 0);
    const uint32_t mask = uint32_t(keys.size()) - 1;
    // Swapped before the rehash because slotOf masks with the size of m_keys. From here on, keys
    // holds the old entries, while m_indexes stays old until the loop has copied from it.
    m_keys.swap(keys);
    for (size_t from = 0; from < keys.size(); ++from) {
        if (keys[from] == 0)
            continue;
        uint32_t slot = slotOf(keys[from]);
        while (m_keys[slot] != 0)
            slot = (slot + 1) & mask;
        m_keys[slot] = keys[from];
        indexes[slot] = m_indexes[from];
    }
    m_indexes.swap(indexes);
    // Nothing above allocates from the collector, so no scan reads the
    // root between the move and this.
    m_root.setMemory(m_keys.data(), m_keys.size() * sizeof(uintptr_t));
}

} // namespace tvmplus
