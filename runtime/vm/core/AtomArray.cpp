// runtime/vm/core/AtomArray.cpp
#include "runtime/vm/core/AtomArray.h"

#include <bit>
#include <new>

#include "runtime/gc/GC.h"

namespace tvmplus {

namespace {
constexpr uint32_t kArrayFlags = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocTraced;
} // namespace

AtomArray* AtomArray::create(VHgc::GC* gc, uint32_t words, bool markable)
{
    static_assert(sizeof(MarkableAtomArray) == sizeof(AtomArray));
    // words <= 2^29 + 2: the extra size stays far below the collector's
    // too-large limit checks, which it applies itself anyway.
    const size_t extra = (size_t(words ? words : 1) - 1) * sizeof(Atom);
    if (markable)
        return new (gc, kArrayFlags, extra) MarkableAtomArray();
    return new (gc, kArrayFlags, extra) AtomArray();
}

bool AtomArray::traceStep(VHgc::GC* gc, size_t cursor, bool keysCarryMark)
{
    const size_t header
        = size_t(reinterpret_cast<const char*>(m_atoms) - reinterpret_cast<const char*>(this));
    const size_t words = (VHgc::GC::size(this) - header) / sizeof(Atom);
    const size_t traced = words ? std::bit_floor(words) : 0;
    const size_t begin = cursor * kTraceStep;
    if (begin >= traced)
        return false;
    const size_t end = begin + kTraceStep < traced ? begin + kTraceStep : traced;
    if (!keysCarryMark) {
        for (size_t i = begin; i < end; ++i)
            gc->traceAtom(m_atoms[i]);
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
