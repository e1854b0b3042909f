// runtime/gc/PointerHashTable.h
//
// PointerHashTable: an open-addressed map from an address to a pointer,
// outside the collected heap (the collector's weak-reference table, the
// sampler's object tables).
//
// Keys are addresses, never 0 (an empty slot) or 1 (a removed slot). Probing
// starts at ((key >> 3) ^ (key << 29)) & (capacity - 1) on 32 bits and steps
// by 1, 2, 3, ... Removal leaves a mark that inserts reuse and the next
// resize drops.
//
// Invariants: capacity is a power of two (16 at least once storage exists);
// used counts keys and marks; used * 4 < capacity * 3 after every insert.
// While the heap is aborting, resizes that may fail (the shrinks) are
// skipped, and a failed resize leaves the table as it was.
#pragma once

#include <cstdint>

namespace VHgc {

class PointerHashTable {
public:
    struct Entry {
        void* value;
        uint64_t key;
    };

    PointerHashTable() = default;
    ~PointerHashTable();
    PointerHashTable(const PointerHashTable&) = delete;
    PointerHashTable& operator=(const PointerHashTable&) = delete;

    // The slot holding key, or the empty slot that ends its probe. Needs
    // storage.
    uint32_t findSlot(uint64_t key) const;
    // The value, or null.
    void* get(uint64_t key) const;
    // Inserts or replaces.
    void set(uint64_t key, void* value);
    // The old value, or null when absent; may shrink when allowed.
    void* remove(uint64_t key, bool allowShrink = true);
    // Resizes to fit the live entries; with mayFail, does nothing while the
    // heap aborts and keeps the table when storage cannot be had.
    void rehash(bool mayFail);
    // The next live key after the slot at cursor (start with -1 cast to
    // uint32_t, i.e. cursor = 0xFFFFFFFF); 0 when none. cursor moves.
    uint64_t next(uint32_t& cursor) const;

    uint32_t capacity() const { return m_capacity; }
    int32_t used() const { return m_used; }
    int32_t removed() const { return m_removed; }
    int32_t live() const { return m_used - m_removed; }

private:
    static constexpr uint64_t kEmpty = 0;
    static constexpr uint64_t kRemoved = 1;
    static Entry s_empty[1];

    uint32_t startSlot(uint64_t key) const;

    Entry* m_entries = s_empty;
    uint32_t m_capacity = 0;
    int32_t m_used = 0;
    int32_t m_removed = 0;
};

// The same table under the name its collector users know.
using WeakRefTable = PointerHashTable;

} // namespace VHgc
