// runtime/vm/core/AtomArray.h
//
// AtomArray: the collected storage of an atom hash table: a virtual table,
// then the table's capacity C in atoms (key/value pairs), then, once the
// table has been enumerated, two cache words.
//
// Traced exactly, 250 atoms per step of incremental marking, over the
// largest power of two of atoms the block holds. The cache words are kept
// as integer atoms so that tracing them, when the block's rounding brings
// them into that range, reads no pointer.
//
// In a table with the not-enumerable mark a key's bit 0 is the mark, not
// part of the atom (a marked integer would read as a number pointer): such
// tables use MarkableAtomArray, which clears it before tracing a key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class AtomArray : public VHgc::GCFinalizedObject {
public:
    // A zeroed array of words atoms (at least 1). Inline: every table made
    // (one a dynamic object with members) comes through here.
    static AtomArray* create(VHgc::GC* gc, uint32_t words, bool markable);

    Atom* atoms() { return m_atoms; }
    const Atom* atoms() const { return m_atoms; }

    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    static constexpr uint32_t kTraceStep = 250;

protected:
    AtomArray() = default;
    bool traceStep(VHgc::GC* gc, size_t cursor, bool keysCarryMark);

private:
    Atom m_atoms[1];
};

class MarkableAtomArray : public AtomArray {
public:
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
};

inline AtomArray* AtomArray::create(VHgc::GC* gc, uint32_t words, bool markable)
{
    constexpr uint32_t kArrayFlags = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocTraced;
    static_assert(sizeof(MarkableAtomArray) == sizeof(AtomArray));
    // words <= 2^29 + 2: the extra size stays far below the collector's
    // too-large limit checks, which it applies itself anyway.
    const size_t extra = (size_t(words ? words : 1) - 1) * sizeof(Atom);
    if (markable)
        return new (gc, kArrayFlags, extra) MarkableAtomArray();
    return new (gc, kArrayFlags, extra) AtomArray();
}

} // namespace tvmplus
