// runtime/vm/core/NamespaceInternTable.h
//
// NamespaceInternTable: the core's one Namespace per (URI word, API
// version). Open addressing like the string table, without deleted markers:
// presweep removes the unmarked entries and rebuilds the table at the same
// size, which repairs the probe sequences the removals cut.
//
// Invariants:
//  1. Entries are meant to be weak, like the string table's; until the
//     collector can call the core before it sweeps, the slot array is a root
//     and presweep runs only when called. Each entry holds one counted
//     reference.
//  2. Entries stay below 80% of the slots (the table doubles first).
#pragma once

#include <cstdint>

#include "runtime/gc/GCRoot.h"

namespace VHgc {
class GC;
}

namespace tvmplus {

class Namespace;

class NamespaceInternTable {
public:
    static constexpr uint32_t kInitialSize = 1024;
    static constexpr uint32_t kMaxSize = 0x1FFFFFFF;

    explicit NamespaceInternTable(VHgc::GC* gc);
    ~NamespaceInternTable();
    NamespaceInternTable(const NamespaceInternTable&) = delete;
    NamespaceInternTable& operator=(const NamespaceInternTable&) = delete;

    // The interned namespace with ns's URI word and API version, adding ns
    // when there is none.
    Namespace* intern(Namespace* ns);
    // The interned namespace or null; never adds or grows.
    Namespace* find(uintptr_t uriWord, int32_t apiVersion) const;

    void presweep();

    // Weak: the slot array stops being a root, so entries live only while
    // something traced refers to them. Only for a core whose presweep runs
    // before every sweep; otherwise a swept entry would stay in the table.
    void setWeak(bool weak);
    bool isWeak() const { return m_weak; }

    uint32_t size() const { return m_size; }
    uint32_t count() const { return m_count; }

private:
    uint32_t probe(uintptr_t uriWord, int32_t apiVersion) const;
    void rebuild(uint32_t newSize);

    Namespace** m_slots;
    uint32_t m_size;
    uint32_t m_count = 0;
    bool m_weak = false;
    VHgc::GCRoot m_root; // over m_slots (invariant 1)
};

} // namespace tvmplus
