// legacy/objects/LegacyCounting.h
//
// Counting of the legacy values that own a reference: tags 6 (object) and 7
// (the holder itself, not its inner value). Both LegacyScriptObject and
// NamedValueHolder derive from RCObject alone, so the pointer bits of such a
// word are the RCObject.
//
// Destructors that run inside a sweep may only touch objects that survive
// it (the marked ones); a reap and an explicit release run on live objects.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/RCObject.h"

inline VHgc::RCObject* countedTarget(uint64_t word)
{
    if (word < 8 || (word & 7) < kAtomTagObject)
        return nullptr;
    return reinterpret_cast<VHgc::RCObject*>(uintptr_t(word & ~uint64_t(7)));
}

inline void retainAtomWord(uint64_t word)
{
    if (VHgc::RCObject* target = countedTarget(word))
        target->incrementRef();
}

inline void releaseAtomWord(uint64_t word)
{
    if (VHgc::RCObject* target = countedTarget(word))
        target->decrementRef();
}

inline void retainObject(VHgc::RCObject* object)
{
    if (object)
        object->incrementRef();
}

inline void releaseObject(VHgc::RCObject* object)
{
    if (object)
        object->decrementRef();
}

// Whether a dying object may touch referent: outside a sweep (and outside
// the collector's destruction) always; in a sweep only a marked referent,
// since an unmarked one dies in the same sweep and may be gone already.
inline bool dyingMayTouch(const void* self, const void* referent)
{
    VHgc::GC* gc = VHgc::GC::getGC(self);
    if (gc->isDestroying())
        return false;
    if (gc->isSweeping())
        return referent && VHgc::GC::isMarked(referent);
    return true;
}

// Releases a counted word held by a dying object, when allowed; the word
// becomes undefined either way.
inline void releaseWordOfDying(const void* self, uint64_t& word)
{
    if (VHgc::RCObject* target = countedTarget(word))
        if (dyingMayTouch(self, target))
            target->decrementRef();
    word = kAtomUndefined;
}

template <class T> inline void releasePointerOfDying(const void* self, T*& field)
{
    if (field && dyingMayTouch(self, field))
        static_cast<VHgc::RCObject*>(field)->decrementRef();
    field = nullptr;
}
