// runtime/vm/core/CountedRefs.h
//
// The VM's view of reference counting and of pointer stores into collected
// objects. Every place in the VM that counts or stores a collected pointer
// into a collected object goes through this header.
//
// Counted objects (strings, namespaces, script objects) are the collector's
// RCObjects: they count the references that other collected objects' fields
// (and the core's own tables and constants) hold, so that most of them die
// at a reap instead of waiting for mark and sweep. Stack references are
// never counted; a reap pins what the stack refers to (RCObject.h).
//
// Pointer stores go through the collector's write barrier, so incremental
// marking sees them (GC.h, GCBarriers.cpp); counted fields through its RC
// form, which also releases the old value and retains the new one.
#pragma once

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/gc/RCObject.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

using CountedObject = VHgc::RCObject;

// Collector flags of counted objects: zeroed, scanned, finalized, counted.
inline constexpr uint32_t kCountedObjectFlags
    = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocCounted;

// A counted reference held outside any collected object's field (the intern
// tables, the core's constants). Null is ignored.
inline void retainCounted(CountedObject* object)
{
    if (object)
        object->incrementRef();
}

inline void releaseCounted(CountedObject* object)
{
    if (object)
        object->decrementRef();
}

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
template <typename T> inline void storeField(VHgc::GC* gc, const void* container, T* field, T value)
{
    gc->writeBarrier(container, field, value);
}

// Stores a counted reference: release the old value, store, retain the new.
template <typename T> inline void storeCountedField(VHgc::GC* gc, const void* container, T** field, T* value)
{
    gc->writeBarrierRC(container, field, value);
}

// The first store of a counted field of an object whose allocation has just
// returned (the field still null): retain and store, without the barrier's
// call. Nothing ran between the allocation and this store, so marking has
// not seen the object; it is unmarked, and marking reads the field when it
// reaches the object.
template <typename T> inline void initCountedField(T** field, T* value)
{
    retainCounted(value);
    *field = value;
}

// Releases a counted reference held in a field and clears the field. No
// marking barrier (storing null hides nothing), so destructors may use it.
template <typename T> inline void releaseCountedField(T** field)
{
    VHgc::RCObject::releaseField(field);
}

// Whether a destructor may touch other collected objects (free a buffer it
// owns): not while the collector sweeps or is destroyed, when they may
// already be dead (a dead referent is reclaimed by that sweep anyway).
// Reaps run destructors on live objects only.
inline bool destructorMayTouchOthers(const void* self)
{
    VHgc::GC* gc = VHgc::GC::getGC(self);
    return !gc->isSweeping() && !gc->isDestroying();
}

// Whether the destructor of self may release its counted reference to
// referent. Outside a sweep the referent lives: the reference kept it out
// of every reap. During a sweep only a marked referent survives it; an
// unmarked one dies in the same sweep and may already be destroyed. So a
// referent that survives keeps an exact count, and a sweep that destroys
// a whole group of objects never touches a destroyed one.
inline bool destructorMayRelease(const void* self, const void* referent)
{
    VHgc::GC* gc = VHgc::GC::getGC(self);
    if (gc->isSweeping())
        return VHgc::GC::isMarked(referent);
    return !gc->isDestroying();
}

// A dying object's counted field: released when allowed, cleared always.
template <typename T> inline void releaseFieldOfDying(const void* self, T** field)
{
    if (*field && destructorMayRelease(self, *field))
        static_cast<CountedObject*>(*field)->decrementRef();
    *field = nullptr;
}

inline void releaseAtomOfDying(const void* self, Atom* slot)
{
    if (atomIsCounted(*slot) && destructorMayRelease(self, atomPointer<CountedObject>(*slot)))
        releaseAtom(*slot);
    *slot = 0;
}

// Whether the collector's last marking reached the object.
inline bool isMarkedObject(const void* object)
{
    return VHgc::GC::isMarked(object);
}

} // namespace tvmplus
