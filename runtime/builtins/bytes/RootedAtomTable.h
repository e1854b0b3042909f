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
//
// Invariant: every word of the storage past the length is 0, so the root
// holds nothing the table no longer names (truncate clears what it drops,
// growth clears the new room).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class RootedAtomTable {
public:
    RootedAtomTable(VHgc::GC* gc, uint32_t initialCapacity)
        : m_root(gc, nullptr, 0)
    {
        reallocate(std::max<uint32_t>(initialCapacity, 1));
    }
    RootedAtomTable(const RootedAtomTable&) = delete;
    RootedAtomTable& operator=(const RootedAtomTable&) = delete;

    uint32_t length() const { return m_length; }
    // index < length().
    Atom get(uint32_t index) const { return m_atoms[index]; }
    void set(uint32_t index, Atom value) { m_atoms[index] = value; }
    // The entries from index on, one after the other (valid until the next
    // add or truncate).
    const Atom* from(uint32_t index) const { return m_atoms.get() + index; }
    // Drops the entries from length on (length <= length()). Their words
    // are cleared, so the root holds nothing they named.
    void truncate(uint32_t length)
    {
        std::fill(m_atoms.get() + length, m_atoms.get() + m_length, Atom(0));
        m_length = length;
    }
    // Inline: a reader appends once or twice a value, and the room is
    // nearly always there.
    void add(Atom value)
    {
        if (m_length == m_capacity) [[unlikely]]
            grow();
        m_atoms[m_length++] = value;
    }

private:
    struct Free {
        void operator()(Atom* atoms) const { std::free(atoms); }
    };

    // Doubles the room. The entries move to the new storage and the root is
    // pointed at it before the old storage goes; nothing here allocates from
    // the collector, so no scan runs between the two.
    [[gnu::noinline]] void grow()
    {
        if (m_capacity > UINT32_MAX / 2) [[unlikely]]
            VHgc::abortTooLargeAllocation();
        reallocate(m_capacity * 2);
    }
    void reallocate(uint32_t capacity)
    {
        auto* fresh = static_cast<Atom*>(std::calloc(capacity, sizeof(Atom)));
        if (!fresh) [[unlikely]]
            throw std::bad_alloc();
        if (m_length)
            std::memcpy(fresh, m_atoms.get(), m_length * sizeof(Atom));
        m_root.setMemory(fresh, capacity * sizeof(Atom));
        m_atoms.reset(fresh);
        m_capacity = capacity;
    }

    std::unique_ptr<Atom[], Free> m_atoms;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
    VHgc::GCStackMemoryRoot m_root;
};

} // namespace tvmplus
