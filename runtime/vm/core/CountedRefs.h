// runtime/vm/core/CountedRefs.h
//
// The VM's view of reference counting and of pointer stores into collected
// objects. Every place in the VM that counts or stores a collected pointer
// into a collected object goes through this header.
//
// Counted objects (strings, namespaces, script objects) are meant to count
// the references that other collected objects' fields hold, so that most of
// them die at a reap instead of waiting for mark and sweep. The collector
// does not count yet: until it does, CountedObject is a plain finalized
// object, retain and release do nothing, and counted objects are reclaimed
// by mark and sweep alone, exactly as with deferred counting switched off.
//
// Pointer stores go through the collector's write barrier, so incremental
// marking sees them (GC.h, GCBarriers.cpp).
#pragma once

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

using CountedObject = VHgc::GCFinalizedObject;

// Collector flags of counted objects: zeroed, scanned, finalized, counted.
inline constexpr uint32_t kCountedObjectFlags =
    VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocCounted;

inline void retainCounted(const CountedObject*) {}
inline void releaseCounted(const CountedObject*) {}

inline void retainAtom(Atom a)
{
    if (atomIsCounted(a))
        retainCounted(atomPointer<CountedObject>(a));
}

inline void releaseAtom(Atom a)
{
    if (atomIsCounted(a))
        releaseCounted(atomPointer<CountedObject>(a));
}

// Stores a collected pointer (or an atom, or any word that may hold one)
// into a field of the collected object `container`.
template <typename T>
inline void storeField(VHgc::GC* gc, const void* container, T* field, T value)
{
    gc->writeBarrier(container, field, value);
}

// Stores a counted reference: release the old value, store, retain the new.
template <typename T>
inline void storeCountedField(VHgc::GC* gc, const void* container, T** field, T* value)
{
    releaseCounted(*field);
    storeField(gc, container, field, value);
    retainCounted(value);
}

// Releases a counted reference held in a field and clears the field.
template <typename T>
inline void releaseCountedField(T** field)
{
    releaseCounted(*field);
    *field = nullptr;
}

// Whether a destructor may touch other collected objects: not while the
// collector sweeps or is destroyed, when they may already be dead (a dead
// referent is reclaimed by that sweep anyway). Reaps run destructors on
// live objects only.
inline bool destructorMayTouchOthers(const void* self)
{
    VHgc::GC* gc = VHgc::GC::getGC(self);
    return !gc->isSweeping() && !gc->isDestroying();
}

// Whether the collector's last marking reached the object.
inline bool isMarkedObject(const void* object) { return VHgc::GC::isMarked(object); }

} // namespace tvmplus
