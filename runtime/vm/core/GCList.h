// runtime/vm/core/GCList.h
//
// GCList<T>: a growable list of pointers to collected objects (T is a
// pointer type), in collector storage (TracedListData.h) with a guarded
// length (ListImpl.h). Entries keep their objects alive: the storage block
// traces them, and every store goes through the write barrier on the block.
// The object that contains the list calls gcTrace from its own trace.
#pragma once

#include "runtime/vm/core/TracedListData.h"

#include <type_traits>

namespace tvmplus {

template <class T> struct GCListKind {
    static_assert(std::is_pointer_v<T>, "GCList holds pointers to collected objects");
    using Value = T;

    static void trace(VHgc::GC* gc, uintptr_t word)
    {
        gc->traceObjectPointer(reinterpret_cast<const void*>(word));
    }
    static T load(uintptr_t word) { return reinterpret_cast<T>(word); }
    static void store(const void* storage, uintptr_t* slot, T value)
    {
        VHgc::GC::getGC(storage)->writeBarrier(storage, slot, reinterpret_cast<uintptr_t>(value));
    }
    static void storeFresh(const void* storage, uintptr_t* slot, T value) { store(storage, slot, value); }
    static bool matches(uintptr_t word, T value) { return word == reinterpret_cast<uintptr_t>(value); }
    static T drop(uintptr_t word) { return load(word); }
};

template <class T> class GCList : private ListImpl<TracedListHelper<GCListKind<T>>> {
    using Base = ListImpl<TracedListHelper<GCListKind<T>>>;

public:
    GCList(VHgc::GC* gc, uint32_t capacity = 0, const T* values = nullptr, uint32_t count = 0)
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
    using Base::indexOf;
    using Base::insert;
    using Base::isEmpty;
    using Base::last;
    using Base::lastIndexOf;
    using Base::length;
    using Base::removeAt;
    using Base::removeLast;
    using Base::set;
};

} // namespace tvmplus
