// runtime/vm/core/PoolTable.h
//
// PoolTable: one fixed-length table of a constant pool (integers, string
// entries, namespaces, method records, ...), its storage a collected array
// made once the parser knows the table's count. Pointer tables are scanned
// by the collector; the owner keeps the array alive by holding its start.
//
// Entries that are collected pointers are stored with storeField (the
// array is their container).
//
// The count was read from the block and checked against the bytes that
// remain, so it is below the block's size; the byte size is still checked
// in 64 bits before the allocation.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"

namespace tvmplus {

template <typename T> class PoolTable {
public:
    // Zero-filled; scanned by the collector when it may hold pointers.
    // container is the collected object this table lies in.
    void allocate(VHgc::GC* gc, const void* container, uint32_t count, bool holdsPointers)
    {
        static_assert(std::is_trivially_copyable_v<T>, "entries are copied as words");
        const uint64_t bytes = uint64_t(count) * sizeof(T);
        if (bytes >= (uint64_t(1) << 32))
            VHgc::abortTooLargeAllocation();
        const uint32_t flags = VHgc::AllocZero | (holdsPointers ? uint32_t(VHgc::AllocHasPointers) : 0u);
        T* items = count ? static_cast<T*>(gc->alloc(size_t(bytes), flags)) : nullptr;
        gc->writeBarrier(container, &m_items, items);
        m_count = count;
    }

    uint32_t count() const { return m_count; }
    // i < count().
    T& operator[](uint32_t i) { return m_items[i]; }
    const T& operator[](uint32_t i) const { return m_items[i]; }
    T* data() { return m_items; }

private:
    T* m_items = nullptr;
    uint32_t m_count = 0;
};

} // namespace tvmplus
