// runtime/vm/core/NamespaceInternTable.h
//
// NamespaceInternTable: the core's one Namespace per (URI word, API
// version). Open addressing like the string table, without deleted markers:
// presweep removes the unmarked entries and rebuilds the table at the same
// size, which repairs the probe sequences the removals cut.
//
// Invariants:
//  1. Entries are weak, like the string table's: the slot array is not
//     traced, and the core's presweep removes what marking did not reach.
//     Each entry holds one counted reference, which keeps it out of reaps.
//  2. Entries stay below 80% of the slots (the table doubles first).
#pragma once

#include <cstdint>

namespace tvmplus {

class Namespace;

class NamespaceInternTable {
public:
    static constexpr uint32_t kInitialSize = 1024;
    static constexpr uint32_t kMaxSize = 0x1FFFFFFF;

    NamespaceInternTable();
    ~NamespaceInternTable();
    NamespaceInternTable(const NamespaceInternTable&) = delete;
    NamespaceInternTable& operator=(const NamespaceInternTable&) = delete;

    // The interned namespace with ns's URI word and API version, adding ns
    // when there is none.
    Namespace* intern(Namespace* ns);
    // The interned namespace or null; never adds or grows.
    Namespace* find(uintptr_t uriWord, int32_t apiVersion) const;

    // After marking, before the sweep: unmarked entries are released and
    // removed, and the table is rebuilt at its size.
    void presweep();

    uint32_t size() const { return m_size; }
    uint32_t count() const { return m_count; }

private:
    uint32_t probe(uintptr_t uriWord, int32_t apiVersion) const;
    void rebuild(uint32_t newSize);

    Namespace** m_slots;
    uint32_t m_size;
    uint32_t m_count = 0;
};

} // namespace tvmplus
