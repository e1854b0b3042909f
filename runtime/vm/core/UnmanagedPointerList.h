// runtime/vm/core/UnmanagedPointerList.h
//
// UnmanagedPointerList<T>: a growable list of plain pointers (T is a pointer
// type) to memory the collector does not manage, in FixedMalloc storage
// (ListData.h) with a guarded length (ListImpl.h). The collector never sees
// these pointers: what they point to must be kept alive by other means.
#pragma once

#include "runtime/vm/core/ListData.h"

#include <type_traits>

namespace tvmplus {

template <class T> class UnmanagedPointerList : private ListImpl<ListDataHelper<T>> {
    static_assert(std::is_pointer_v<T>, "UnmanagedPointerList holds pointers");
    using Base = ListImpl<ListDataHelper<T>>;

public:
    // gc, when given, has the storage's bytes counted as its external memory.
    explicit UnmanagedPointerList(
        VHgc::GC* gc = nullptr, uint32_t capacity = 0, const T* values = nullptr, uint32_t count = 0)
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
    using Base::get;
    using Base::hasNoStorage;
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
