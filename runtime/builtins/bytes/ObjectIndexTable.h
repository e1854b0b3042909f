// runtime/builtins/bytes/ObjectIndexTable.h
//
// ObjectIndexTable: the objects a writer has entered, by identity, each
// with the index it was entered at (0, 1, 2, ... in order), so that an
// object met again is written as a reference.
//
// The table lives outside the collected heap: entering an object draws
// nothing from the collector's allocation budget, and growing it frees
// its old storage at once (a writer's table of a graph of thousands of
// objects would otherwise set off full collections by itself). Every
// entered object stays alive while the table lives, as the stream's
// references need (another object taking its address would be written as
// a reference to it): the keys are covered by a stack-memory root, which
// both the marker and the zero-count reaps scan.
//
// Keys are object addresses, open addressing with linear probing, at most
// half full; 0 marks an empty slot.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gc/GCRoot.h"

namespace tvmplus {

class ObjectIndexTable {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;
    // Entries past this many are refused (the writer raises Error 1000).
    static constexpr uint32_t kMaxEntries = uint32_t(1) << 26;

    explicit ObjectIndexTable(VHgc::GC* gc);
    ObjectIndexTable(const ObjectIndexTable&) = delete;
    ObjectIndexTable& operator=(const ObjectIndexTable&) = delete;

    // The index object was entered at; or, when it is new, enters it at
    // count() and answers kNotFound. count() < kMaxEntries on entry.
    uint32_t findOrAdd(const void* object);
    uint32_t count() const { return m_count; }

private:
    static constexpr uint32_t kInitialSlots = 64;

    uint32_t slotOf(uintptr_t key) const
    {
        // Objects are 8-byte aligned: the low bits carry nothing.
        return uint32_t(((key >> 3) * 0x9E3779B97F4A7C15ull) >> 32) & (uint32_t(m_keys.size()) - 1);
    }
    void grow();

    std::vector<uintptr_t> m_keys;
    std::vector<uint32_t> m_indexes;
    uint32_t m_count = 0;
    VHgc::GCStackMemoryRoot m_root;
};

} // namespace tvmplus
