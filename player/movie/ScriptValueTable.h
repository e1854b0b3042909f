// player/movie/ScriptValueTable.h
//
// ScriptValueTable: a collected table of atom pairs, the movie's table of
// legacy values (and the watch tables of legacy objects). Its capacity is
// a power of two, at least 2; its collected array holds capacity - 1 pairs
// and traces itself 250 atoms a marking step, so a large table never makes
// one long step. A capacity above 0x10000000 is the out-of-memory abort.
//
// Invariants:
//  1. 0 <= count < capacity, and the array holds 2 x (capacity - 1) atoms.
#pragma once

#include "runtime/gc/GCObject.h"

#include <cstdint>

namespace tvmplus {
class AtomArray;
}

class ScriptValueTable final : public VHgc::GCFinalizedObject {
public:
    static constexpr uint32_t kMostCapacity = 0x10000000u;

    // An empty table of capacity raised to a power of two (at least 2).
    static ScriptValueTable* create(VHgc::GC* gc, uint32_t capacity);

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    // Pairs the array holds.
    uint32_t pairRoom() const { return m_capacity - 1; }
    // Empties the array (a fresh one of the same capacity) and sets the
    // count to 0.
    void clear();

    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

private:
    ScriptValueTable() = default;
    void makeArray(VHgc::GC* gc);

    tvmplus::AtomArray* m_pairs = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};
