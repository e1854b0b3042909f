// runtime/vm/core/RCList.h
//
// RCList<T>: a growable list of reference-counted objects (T is a pointer to
// an RCObject subclass), in collector storage (TracedListData.h) with a
// guarded length (ListImpl.h). Every entry is a counted reference: storing
// retains, dropping (removal, clear, destruction) releases, so an object
// whose last counted reference was a list entry returns to the zero-count
// table.
#pragma once

#include "runtime/gc/RCObject.h"
#include "runtime/vm/core/TracedListData.h"

#include <algorithm>
#include <type_traits>

namespace tvmplus {

template <class T> struct RCListKind {
    static_assert(std::is_pointer_v<T>, "RCList holds pointers to counted objects");
    using Value = T;

    static VHgc::RCObject* counted(uintptr_t word)
    {
        return static_cast<VHgc::RCObject*>(reinterpret_cast<T>(word));
    }
    static void trace(VHgc::GC* gc, uintptr_t word)
    {
        gc->traceObjectPointer(reinterpret_cast<const void*>(word));
    }
    static T load(uintptr_t word) { return reinterpret_cast<T>(word); }
    // set and insert: release the old entry, store, retain the new one.
    static void store(const void* storage, uintptr_t* slot, T value)
    {
        if (*slot)
            counted(*slot)->decrementRef();
        storeFresh(storage, slot, value);
    }
    // add and construction: the slot is empty.
    static void storeFresh(const void* storage, uintptr_t* slot, T value)
    {
        VHgc::GC::getGC(storage)->writeBarrier(storage, slot, reinterpret_cast<uintptr_t>(value));
        if (value)
            static_cast<VHgc::RCObject*>(value)->incrementRef();
    }
    static bool matches(uintptr_t word, T value) { return word == reinterpret_cast<uintptr_t>(value); }
    // The object after its count was lowered.
    static T drop(uintptr_t word)
    {
        if (word)
            counted(word)->decrementRef();
        return load(word);
    }
};

template <class T> class RCList : private ListImpl<TracedListHelper<RCListKind<T>>> {
    using Base = ListImpl<TracedListHelper<RCListKind<T>>>;

public:
    RCList(VHgc::GC* gc, uint32_t capacity = 0, const T* values = nullptr, uint32_t count = 0)
        : Base(gc, std::max(capacity, count), nullptr, 0)
    {
        // Initial values: null ones stay empty slots and are not counted.
        if (!values)
            return;
        for (uint32_t i = 0; i < count; ++i)
            Base::add(values[i]);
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
    using Base::insert;
    using Base::isEmpty;
    using Base::length;
    using Base::removeAt;
    using Base::removeLast;
    using Base::set;
};

} // namespace tvmplus
