// runtime/vm/core/AtomArray.cpp
#include "runtime/vm/core/AtomArray.h"

#include <bit>
#include <new>

#include "runtime/gc/GC.h"

namespace tvmplus {

// Traces one slice of the array per call, picked by the cursor alone; both gcTrace overrides come
// here and differ only in whether bit 0 is cleared from keys first.
bool AtomArray::traceStep(VHgc::GC* gc, size_t cursor, bool keysCarryMark)
{
    const size_t header
        = size_t(reinterpret_cast<const char*>(m_atoms) - reinterpret_cast<const char*>(this));
    const size_t words = (VHgc::GC::size(this) - header) / sizeof(Atom);
    // Capacities are powers of two, so rounding down still covers every pair: 8 atoms and 2 cache
    // words make 10, traced as 8.
    const size_t traced = words ? std::bit_floor(words) : 0;
    const size_t begin = cursor * kTraceStep;
    if (begin >= traced)
        return false;
    const size_t end = begin + kTraceStep < traced ? begin + kTraceStep : traced;
    if (!keysCarryMark) {
        for (size_t i = begin; i < end; ++i)
            gc->traceAtom(m_atoms[i]);
        // True while atoms remain: of 1024, cursors 0 to 3 return true and cursor 4 ends with
        // atoms 1000 to 1023.
        return end < traced;
    }
    // Keys sit at even indexes (a step starts on one: kTraceStep is even);
    // walking pairs drops the per-atom index test.
    static_assert(kTraceStep % 2 == 0);
    size_t i = begin;
    for (; i + 1 < end; i += 2) {
        gc->traceAtom(m_atoms[i] & ~Atom(1));
        gc->traceAtom(m_atoms[i + 1]);
    }
    // Reached only when a single atom is traced; larger powers of two end on a whole pair.
    if (i < end)
        gc->traceAtom(m_atoms[i] & ~Atom(1));
    return end < traced;
}

bool AtomArray::gcTrace(VHgc::GC* gc, size_t cursor)
{
    return traceStep(gc, cursor, false);
}

bool MarkableAtomArray::gcTrace(VHgc::GC* gc, size_t cursor)
{
    return traceStep(gc, cursor, true);
}

} // namespace tvmplus
