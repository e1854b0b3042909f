// player/movie/ScriptValueTable.cpp
#include "player/movie/ScriptValueTable.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/AtomArray.h"

#include <bit>

// Builds, empties and traces a collected table whose atoms live in one separate array; creation
// and clearing share the step that sizes that array from the capacity, so the capacity must be set
// first.
ScriptValueTable* ScriptValueTable::create(VHgc::GC* gc, uint32_t capacity)
{
    if (capacity > kMostCapacity)
        VHgc::abortTooLargeAllocation();
    constexpr uint32_t kFlags = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocTraced;
    auto* table = new (gc, kFlags) ScriptValueTable();
    // A request for 5 becomes 8, which gives room for 7 pairs, or 14 atoms.
    table->m_capacity = std::bit_ceil(capacity < 2 ? 2u : capacity);
    table->makeArray(gc);
    return table;
}

void ScriptValueTable::makeArray(VHgc::GC* gc)
{
    gc->writeBarrier(this, &m_pairs, tvmplus::AtomArray::create(gc, 2 * pairRoom(), false));
}

void ScriptValueTable::clear()
{
    makeArray(VHgc::GC::getGC(this));
    m_count = 0;
}

bool ScriptValueTable::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(m_pairs);
    return false;
}
