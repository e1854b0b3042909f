// runtime/vm/core/WeakRefList.h
//
// WeakRefList<T>: a growable list that refers to objects without keeping
// them alive (T is a pointer to a collected object type), in collector
// storage (TracedListData.h) with a guarded length (ListImpl.h). Each entry
// is the object's weak reference (GC::getWeakRef), or null; reading an
// entry gives the object, or null once it has died. removeCollected drops
// the dead entries.
#pragma once

#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/TracedListData.h"

#include <type_traits>

namespace tvmplus {

template <class T> struct WeakRefListKind {
    static_assert(std::is_pointer_v<T>, "WeakRefList refers to collected objects");
    using Value = T;

    static VHgc::GCWeakRef* ref(uintptr_t word) { return reinterpret_cast<VHgc::GCWeakRef*>(word); }
    // The references are kept; their targets are not.
    static void trace(VHgc::GC* gc, uintptr_t word) { gc->traceObjectPointer(ref(word)); }
    static T load(uintptr_t word) { return word ? static_cast<T>(ref(word)->get()) : nullptr; }
    static void store(const void* storage, uintptr_t* slot, T value)
    {
        VHgc::GCWeakRef* weak = value ? VHgc::GC::getWeakRef(value) : nullptr;
        VHgc::GC::getGC(storage)->writeBarrier(storage, slot, reinterpret_cast<uintptr_t>(weak));
    }
    static void storeFresh(const void* storage, uintptr_t* slot, T value) { store(storage, slot, value); }
    // By referent: a null entry, or one whose object died, matches null.
    static bool matches(uintptr_t word, T value) { return load(word) == value; }
    static T drop(uintptr_t word) { return load(word); }
};

template <class T> class WeakRefList : private ListImpl<TracedListHelper<WeakRefListKind<T>>> {
    using Base = ListImpl<TracedListHelper<WeakRefListKind<T>>>;

public:
    WeakRefList(VHgc::GC* gc, uint32_t capacity = 0, const T* values = nullptr, uint32_t count = 0)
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
    using Base::hasNoStorage;
    using Base::indexOf;
    using Base::isEmpty;
    using Base::last;
    using Base::length;
    using Base::removeAt;
    using Base::removeLast;

    // Lets go of the storage without reading it: for the destructor of an
    // owner inside a sweep, where the storage may die in the same sweep.
    void abandon()
    {
        this->m_header.storage = nullptr;
        this->m_header.length = 0;
    }

    // Appends a reference to each object of other that still lives, and
    // null for each that died.
    void addAll(const WeakRefList& other)
    {
        this->verify();
        const uint32_t n = other.length();
        for (uint32_t i = 0; i < n; ++i)
            add(other.get(i));
    }

    // Drops the entries whose object died (and null entries), keeping the
    // others in order; answers how many were dropped.
    uint32_t removeCollected()
    {
        this->verify();
        const uint32_t n = this->m_header.length;
        auto* storage = this->m_header.storage;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < n; ++i) {
            T object = WeakRefListKind<T>::load(storage->entries[i]);
            if (!object)
                continue;
            if (kept != i)
                WeakRefListKind<T>::store(storage, &storage->entries[kept], object);
            ++kept;
        }
        std::fill(storage->entries + kept, storage->entries + n, uintptr_t(0));
        this->commitLength(kept);
        return n - kept;
    }
};

} // namespace tvmplus
