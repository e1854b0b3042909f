// runtime/gc/PointerHashTable.cpp
#include "runtime/gc/PointerHashTable.h"

#include "runtime/gc/GCHeap.h"
#include "runtime/gc/SystemAlloc.h"

namespace VHgc {

// Maps addresses to pointers in one array, using the same probe for lookup, insertion and removal.
// A removed slot keeps a mark, because an empty one would end the probe early for keys placed
// beyond it. set and remove decide when to resize; rehash then swaps the array and drops the
// marks.
PointerHashTable::Entry PointerHashTable::s_empty[1] = { { nullptr, 0 } };

PointerHashTable::~PointerHashTable()
{
    if (m_entries != s_empty)
        systemFree(m_entries);
}

uint32_t PointerHashTable::startSlot(uint64_t key) const
{
    // Moving the three low bits to the top puts addresses 8 apart in neighbouring slots: with 16
    // slots, 0x1000 starts at 0 and 0x1008 at 1.
    const uint32_t hash = uint32_t(key >> 3) ^ uint32_t(key << 29);
    return hash & (m_capacity - 1);
}

uint32_t PointerHashTable::findSlot(uint64_t key) const
{
    uint32_t slot = startSlot(key);
    for (uint32_t step = 1;; ++step) {
        const uint64_t k = m_entries[slot].key;
        // A removed mark matches neither test, so the probe passes over it. The loop ends because
        // set keeps some slots empty.
        if (k == kEmpty || k == key)
            return slot;
        slot = (slot + step) & (m_capacity - 1);
    }
}

void* PointerHashTable::get(uint64_t key) const
{
    if (m_capacity == 0)
        return nullptr;
    return m_entries[findSlot(key)].value;
}

void PointerHashTable::set(uint64_t key, void* value)
{
    if (m_capacity == 0)
        rehash(false);
    int64_t reusable = -1;
    uint32_t slot = startSlot(key);
    for (uint32_t step = 1;; ++step) {
        const uint64_t k = m_entries[slot].key;
        if (k == key) {
            m_entries[slot].value = value;
            return;
        }
        if (k == kEmpty)
            break;
        if (k == kRemoved && reusable < 0)
            reusable = slot;
        slot = (slot + step) & (m_capacity - 1);
    }
    // Marks are already counted in m_used, so reusing one leaves the load as it was and needs no
    // resize test.
    if (reusable >= 0) {
        m_entries[reusable] = Entry { value, key };
        --m_removed;
        return;
    }
    // Marks count towards the load. With 16 slots and 12 used, 12 live entries grow the table to
    // 32, while 5 live ones are rehashed at 16.
    if (uint64_t(m_used) * 4 >= uint64_t(m_capacity) * 3) {
        rehash(false);
        slot = findSlot(key);
    }
    m_entries[slot] = Entry { value, key };
    ++m_used;
}

void* PointerHashTable::remove(uint64_t key, bool allowShrink)
{
    if (m_capacity == 0)
        return nullptr;
    const uint32_t slot = findSlot(key);
    if (m_entries[slot].key != key)
        return nullptr;
    void* old = m_entries[slot].value;
    m_entries[slot] = Entry { nullptr, kRemoved };
    ++m_removed;
    if (allowShrink && uint64_t(live()) * 5 < m_capacity)
        rehash(true);
    return old;
}

void PointerHashTable::rehash(bool mayFail)
{
    // 1. Shrinking is optional; never spend memory on it while aborting.
    if (mayFail) {
        GCHeap* heap = GCHeap::instance();
        if (heap && heap->status() == MemoryStatus::Abort)
            return;
    }
    // 2. The new capacity.
    const uint32_t liveEntries = uint32_t(live());
    uint32_t capacity = m_capacity;
    if (m_capacity == 0)
        capacity = 16;
    else if (uint64_t(m_capacity) < 2 * uint64_t(liveEntries))
        capacity = m_capacity * 2;
    else if (uint64_t(liveEntries) * 5 < m_capacity && m_capacity > 16)
        capacity = m_capacity / 2;
    // 3. Zeroed storage.
    Entry* entries = static_cast<Entry*>(systemAlloc(
        size_t(capacity) * sizeof(Entry), kSystemAllocZero | (mayFail ? kSystemAllocCanFail : 0)));
    if (!entries)
        return;
    // 4. Every live entry again, by its probe.
    Entry* old = m_entries;
    const uint32_t oldCapacity = m_capacity;
    // findSlot reads both members, so they must describe the new array before an old entry is
    // placed.
    m_entries = entries;
    m_capacity = capacity;
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].key > kRemoved)
            m_entries[findSlot(old[i].key)] = old[i];
    m_used = int32_t(liveEntries);
    m_removed = 0;
    if (old != s_empty)
        systemFree(old);
}

uint64_t PointerHashTable::next(uint32_t& cursor) const
{
    // Adding 1 to 0xFFFFFFFF wraps to slot 0. A resize moves keys, so removals during a walk need
    // allowShrink false.
    for (uint32_t slot = cursor + 1; slot < m_capacity; ++slot) {
        if (m_entries[slot].key > kRemoved) {
            cursor = slot;
            return m_entries[slot].key;
        }
    }
    cursor = m_capacity;
    return 0;
}

} // namespace VHgc
