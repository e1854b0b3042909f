// runtime/vm/core/ListData.h
//
// ListData: the storage of the lists whose entries hold no collected
// pointer (UnmanagedPointerList, DataList), a FixedMalloc allocation:
//
//   guarded length (u32) | 4 spare bytes when entries are 8 bytes | entries
//
// Capacity is what the allocation holds: up to 251 entries of 8 bytes (503
// of 4) come from the size classes, more from whole pages. The bytes are
// reported to the list's collector, when it has one, as external memory, so
// that native buffers count towards its collection allowance.
//
// ListDataHelper<T> is the ListImpl kind for these lists: plain stores, plain
// moves, nothing to trace.
#pragma once

#include "runtime/gc/FixedMalloc.h"
#include "runtime/vm/core/ListImpl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tvmplus {

struct ListData {
    uint32_t guardedLength;
};

// The collector's external-memory account of list storage (kind 1, native
// buffers); gc may be null.
void reportListStorage(VHgc::GC* gc, size_t bytes);
void unreportListStorage(VHgc::GC* gc, size_t bytes);

template <class T> struct ListDataHelper {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "entries are 32-bit values, doubles or pointers");

    using Value = T;
    using Slot = T;
    using Storage = ListData;
    struct Header {
        ListData* storage;
        VHgc::GC* gc; // the collector the storage is reported to, or null
        uint32_t length;
        uint32_t capacity; // of the storage, as the allocator sized it
    };

    // Entries stay aligned to their size.
    static constexpr size_t kHeaderBytes = sizeof(T) == 8 ? 8 : 4;
    // Capacities at or above this are refused (the too-large abort).
    static constexpr uint32_t kCapacityLimit = sizeof(T) == 8 ? (1u << 29) - 1 : (1u << 30) - 1;

    static void init(Header& header, VHgc::GC* gc) { header.gc = gc; }
    static void detach(Header& header) { header.gc = nullptr; }
    static VHgc::GC* gcOf(const Header& header) { return header.gc; }

    static uint32_t& guard(ListData* storage) { return storage->guardedLength; }
    static uint32_t guard(const ListData* storage) { return storage->guardedLength; }
    static T* slots(const ListData* storage)
    {
        return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<ListData*>(storage)) + kHeaderBytes);
    }
    static uint32_t capacityOf(const ListData* storage)
    {
        return uint32_t((VHgc::FixedMalloc::instance()->size(storage) - kHeaderBytes) / sizeof(T));
    }

    static void checkConstructionCapacity(uint32_t capacity)
    {
        if (capacity >= kCapacityLimit)
            VHgc::abortTooLargeAllocation();
    }
    // Entries from filled on are cleared (FixedMalloc does not clear what
    // it frees), so entries past the length start out empty; the first
    // filled are the caller's to copy in at once, and are not cleared first.
    static ListData* allocate(Header& header, VHgc::GC*, uint32_t capacity, uint32_t filled = 0)
    {
        checkConstructionCapacity(capacity);
        const size_t bytes = kHeaderBytes + size_t(capacity) * sizeof(T);
        VHgc::FixedMalloc* fm = VHgc::FixedMalloc::instance();
        auto* storage = static_cast<ListData*>(fm->alloc(bytes));
        const size_t size = fm->size(storage);
        const size_t kept = kHeaderBytes + size_t(std::min(filled, capacity)) * sizeof(T);
        std::memset(reinterpret_cast<char*>(storage) + kept, 0, size - kept);
        storage->guardedLength = listCookie();
        reportListStorage(header.gc, size);
        return storage;
    }
    static void setStorage(Header& header, ListData* storage) { header.storage = storage; }
    static void setFirstStorage(Header& header, ListData* storage) { header.storage = storage; }
    static void retire(Header& header, ListData* old)
    {
        old->guardedLength = listCookie();
        VHgc::FixedMalloc* fm = VHgc::FixedMalloc::instance();
        unreportListStorage(header.gc, fm->size(old));
        fm->free(old);
    }

    static T load(const ListData* storage, uint32_t i) { return slots(storage)[i]; }
    static void store(ListData* storage, uint32_t i, T value) { slots(storage)[i] = value; }
    static void storeFresh(ListData* storage, uint32_t i, T value) { slots(storage)[i] = value; }
    static bool matches(const ListData* storage, uint32_t i, T value) { return slots(storage)[i] == value; }
    static T take(ListData* storage, uint32_t i)
    {
        const T value = slots(storage)[i];
        slots(storage)[i] = T();
        return value;
    }
    // Plain values hold nothing, and the block goes back to FixedMalloc,
    // which keeps nothing zero: nothing to clear.
    static void release(ListData*, uint32_t) { }
    static void drop(ListData* storage, uint32_t from, uint32_t to)
    {
        std::fill(slots(storage) + from, slots(storage) + to, T());
    }
    // count entries from src to dst (overlap allowed); the words vacated
    // are cleared.
    static void move(ListData* storage, uint32_t dst, uint32_t src, uint32_t count)
    {
        if (dst == src || count == 0)
            return;
        T* s = slots(storage);
        std::memmove(static_cast<void*>(s + dst), s + src, size_t(count) * sizeof(T));
        if (dst < src)
            std::fill(s + std::max(src, dst + count), s + src + count, T());
        else
            std::fill(s + src, s + std::min(dst, src + count), T());
    }
    static void reverse(ListData* storage, uint32_t length)
    {
        std::reverse(slots(storage), slots(storage) + length);
    }
    static void traceStorage(VHgc::GC*, const ListData*) { }
    [[noreturn]] static void crashOnCorrupt() { crashOnCorruptListAlias(); }
};

} // namespace tvmplus
