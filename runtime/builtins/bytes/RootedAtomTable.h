// runtime/builtins/bytes/RootedAtomTable.h
//
// RootedAtomTable: a reader's table of the values it has read (strings,
// objects, class descriptions), indexed in the order they were entered.
//
// The table lives outside the collected heap: entering a value draws
// nothing from the collector's allocation budget, and growing it frees its
// old storage at once (a reader's table of a graph of thousands of objects,
// grown in collected memory, would set off collections by itself). Every
// entered value stays alive while the table lives, as later references
// need: the storage is covered by a stack-memory root, which both the
// marker and the zero-count reaps scan.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class RootedAtomTable {
public:
    RootedAtomTable(VHgc::GC* gc, uint32_t initialCapacity)
        : m_root(gc, nullptr, 0)
    {
        m_atoms.reserve(initialCapacity);
        m_root.setMemory(m_atoms.data(), m_atoms.capacity() * sizeof(Atom));
    }
    RootedAtomTable(const RootedAtomTable&) = delete;
    RootedAtomTable& operator=(const RootedAtomTable&) = delete;

    uint32_t length() const { return uint32_t(m_atoms.size()); }
    // index < length().
    Atom get(uint32_t index) const { return m_atoms[index]; }
    void set(uint32_t index, Atom value) { m_atoms[index] = value; }
    // The entries from index on, one after the other (valid until the next
    // add or truncate).
    const Atom* from(uint32_t index) const { return m_atoms.data() + index; }
    // Drops the entries from length on (length <= length()). Their words
    // are cleared, so the root holds nothing they named.
    void truncate(uint32_t length)
    {
        std::fill(m_atoms.begin() + length, m_atoms.end(), Atom(0));
        m_atoms.resize(length);
    }
    void add(Atom value)
    {
        if (m_atoms.size() < m_atoms.capacity()) [[likely]] {
            m_atoms.push_back(value);
            return;
        }
        // The vector moves to new storage without running a collection, so
        // no scan reads the root between the move and setMemory.
        m_atoms.push_back(value);
        m_root.setMemory(m_atoms.data(), m_atoms.capacity() * sizeof(Atom));
    }

private:
    std::vector<Atom> m_atoms;
    VHgc::GCStackMemoryRoot m_root;
};

} // namespace tvmplus
