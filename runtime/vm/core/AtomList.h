// runtime/vm/core/AtomList.h
//
// AtomList: a growable list of atoms, in collector storage
// (TracedListData.h) with a guarded length (ListImpl.h); the storage of
// script arrays and of atom-typed vectors. The block traces each entry as
// an atom, and every store goes through the core's atom write barrier, which
// counts the objects, strings and namespaces behind the atoms: set, insert
// and splice release what they overwrite; add and insertValues store into
// empty slots; dropping an entry releases it.
#pragma once

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TracedListData.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

struct AtomListKind {
    using Value = Atom;

    static void trace(VHgc::GC* gc, uintptr_t word) { gc->traceAtom(word); }
    static Atom load(uintptr_t word) { return word; }
    static void store(const void* storage, uintptr_t* slot, Atom value)
    {
        TvmCore::atomWriteBarrier(VHgc::GC::getGC(storage), storage, reinterpret_cast<Atom*>(slot), value);
    }
    static void storeFresh(const void* storage, uintptr_t* slot, Atom value)
    {
        TvmCore::atomWriteBarrierNoRelease(
            VHgc::GC::getGC(storage), storage, reinterpret_cast<Atom*>(slot), value);
    }
    static bool matches(uintptr_t word, Atom value) { return word == value; }
    // The atom after its release.
    static Atom drop(uintptr_t word)
    {
        releaseAtom(word);
        return word;
    }
};

class AtomList : private ListImpl<TracedListHelper<AtomListKind>> {
    using Base = ListImpl<TracedListHelper<AtomListKind>>;

public:
    AtomList(VHgc::GC* gc, uint32_t capacity = 0, const Atom* values = nullptr, uint32_t count = 0)
        : Base(gc, capacity, values, count)
    {
    }

    using Base::add;
    using Base::addInRoom;
    using Base::capacity;
    using Base::checkInvariants;
    using Base::clear;
    using Base::destroy;
    using Base::ensureCapacity;
    using Base::gcTrace;
    using Base::get;
    using Base::insert;
    using Base::isEmpty;
    using Base::length;
    using Base::removeAt;
    using Base::removeLast;
    using Base::reverse;
    using Base::set;
    using Base::setCapacity;
    using Base::setInRange;
    using Base::setLength;
    using Base::setRawLength;
    using Base::splice;

    void spliceFrom(
        uint32_t index, uint32_t insertCount, uint32_t deleteCount, const AtomList& other, uint32_t start)
    {
        Base::spliceFrom(index, insertCount, deleteCount, other, start);
    }
    // count atoms from values at index (at the end when index >= length).
    void insertValues(uint32_t index, const Atom* values, uint32_t count)
    {
        Base::splice(std::min(index, length()), count, 0, values);
    }
    // Appends every atom of other.
    void addAll(const AtomList& other) { Base::spliceFrom(length(), other.length(), 0, other, 0); }
    // Lets go of the storage without reading it: for the destructor of an
    // owner inside a sweep, where the block may die in the same sweep. The
    // counts its entries hold stay as they are, which delays a survivor's
    // reap but never frees a live object.
    void abandon()
    {
        m_header.storage = nullptr;
        m_header.length = 0;
    }
};

} // namespace tvmplus
