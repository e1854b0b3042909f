// runtime/vm/core/DataList.h
//
// DataList<T>: a growable list of plain 32-bit values (int32_t, uint32_t) or
// doubles, in FixedMalloc storage (ListData.h) with a guarded length
// (ListImpl.h). The storage of typed script vectors.
#pragma once

#include "runtime/vm/core/ListData.h"

namespace tvmplus {

template <class T> class DataList : private ListImpl<ListDataHelper<T>> {
    using Base = ListImpl<ListDataHelper<T>>;

public:
    // gc, when given, has the storage's bytes counted as its external memory.
    explicit DataList(
        VHgc::GC* gc = nullptr, uint32_t capacity = 0, const T* values = nullptr, uint32_t count = 0)
        : Base(gc, capacity, values, count)
    {
    }

    using Base::add;
    using Base::addInRoom;
    using Base::capacity;
    using Base::checkInvariants;
    using Base::destroy;
    using Base::ensureCapacity;
    using Base::gcTrace;
    using Base::get;
    using Base::insert;
    using Base::isEmpty;
    using Base::last;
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
        uint32_t index, uint32_t insertCount, uint32_t deleteCount, const DataList& other, uint32_t start)
    {
        Base::spliceFrom(index, insertCount, deleteCount, other, start);
    }
};

} // namespace tvmplus
