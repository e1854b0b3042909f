// runtime/vm/core/TracedListData.h
//
// TracedListData: the storage of the lists whose entries are collected
// pointers or atoms (GCList, RCList, WeakRefList, AtomList), a collected
// object allocated zeroed, with pointers and exactly traced:
//
//   virtual table | guarded length (u32) | 4 spare bytes | entries (8 bytes each)
//
// Capacity is what the allocation holds: its size / 8 - 2. The block traces
// its own entries, 250 per call (cursor k: entries [250k, 250k + 250) below
// the length it reads from its guarded header), so a long list never makes
// one long marking step. A block its list has let go of reads length 0.
//
// TracedListHelper<Kind> is the ListImpl kind for these lists; Kind says
// what an entry is and how it is stored and dropped (GCList.h, RCList.h,
// WeakRefList.h, AtomList.h).
#pragma once

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/ListImpl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tvmplus {

template <class Kind> class TracedListData : public VHgc::GCFinalizedObject {
public:
    // Zeroed, scanned, exactly traced; no destructor runs.
    static constexpr uint32_t kFlags = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocTraced;
    static constexpr size_t kEntriesPerTraceStep = 250;
    // Words before the entries: the virtual table, the guarded length.
    static constexpr size_t kFirstEntryWord = 2;

    static TracedListData* make(VHgc::GC* gc, uint32_t capacity)
    {
        return new (gc, kFlags, (size_t(capacity) - 1) * sizeof(uintptr_t)) TracedListData();
    }

    uint32_t capacity() const { return uint32_t(VHgc::GC::size(this) / sizeof(uintptr_t) - kFirstEntryWord); }

    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        const uint32_t length = guardedLength ^ listCookie();
        // A guard that names more entries than the block holds is corrupt:
        // tracing by it would read past the block.
        if (length > capacity()) [[unlikely]]
            crashOnCorruptList();
        const size_t begin = cursor * kEntriesPerTraceStep;
        const size_t end = std::min<size_t>(length, begin + kEntriesPerTraceStep);
        for (size_t i = begin; i < end; ++i)
            Kind::trace(gc, entries[i]);
        return end < length;
    }

    uint32_t guardedLength = listCookie();
    uint32_t spare = 0;
    uintptr_t entries[1]; // capacity() of them, allocated with the block; zeroed

private:
    TracedListData() = default;
};

template <class Kind> struct TracedListHelper {
    using Value = typename Kind::Value;
    using Slot = uintptr_t;
    using Storage = TracedListData<Kind>;
    struct Header {
        Storage* storage;
        uint32_t length;
        uint32_t capacity; // of the storage, as the collector sized it
    };

    static void init(Header&, VHgc::GC*) { }
    static void detach(Header&) { }
    static VHgc::GC* gcOf(const Header& header) { return VHgc::GC::getGC(header.storage); }

    static uint32_t& guard(Storage* storage) { return storage->guardedLength; }
    static uint32_t guard(const Storage* storage) { return storage->guardedLength; }
    static uintptr_t* slots(const Storage* storage) { return const_cast<Storage*>(storage)->entries; }
    static uint32_t capacityOf(const Storage* storage) { return storage->capacity(); }

    static void checkConstructionCapacity(uint32_t capacity)
    {
        if (capacity > (1u << 29))
            VHgc::abortTooLargeAllocation();
    }
    // The collector's blocks come zeroed whole; filled is the caller's
    // promise to copy that many entries in at once.
    static Storage* allocate(Header&, VHgc::GC* gc, uint32_t capacity, uint32_t filled = 0)
    {
        (void)filled;
        // The extra bytes of the block must fit 32 bits.
        if ((uint64_t(capacity) - 1) * sizeof(uintptr_t) > UINT32_MAX)
            VHgc::abortTooLargeAllocation();
        return Storage::make(gc, capacity);
    }
    // The list object may lie inside a collected object that marking has
    // already scanned: the barrier on whatever object contains it.
    static void setStorage(Header& header, Storage* storage)
    {
        VHgc::GC::getGC(storage)->writeBarrierAnyAddress(&header.storage);
        header.storage = storage;
    }
    // A list being made lies in an object being made (or outside the
    // heap): no barrier, as for every store that initialises a new object.
    static void setFirstStorage(Header& header, Storage* storage) { header.storage = storage; }
    // The collector reclaims the block; it reads as empty from now on.
    static void retire(Header&, Storage* old) { old->guardedLength = listCookie(); }

    static Value load(const Storage* storage, uint32_t i) { return Kind::load(storage->entries[i]); }
    static void store(Storage* storage, uint32_t i, Value value)
    {
        Kind::store(storage, &storage->entries[i], value);
    }
    static void storeFresh(Storage* storage, uint32_t i, Value value)
    {
        Kind::storeFresh(storage, &storage->entries[i], value);
    }
    static bool matches(const Storage* storage, uint32_t i, Value value)
    {
        return Kind::matches(storage->entries[i], value);
    }
    static Value take(Storage* storage, uint32_t i)
    {
        const Value value = Kind::drop(storage->entries[i]);
        storage->entries[i] = 0;
        return value;
    }
    // The entries of storage that is let go: each lets go what it holds.
    // The block reads empty first (its guard names length 0), so a tracer
    // that reaches it while the releases run (one may end in a reap) reads
    // nothing, and the words are then left as they are: the block is
    // retired next, as a block that growth replaced keeps the entries it
    // handed over, and the collector clears it when it reclaims it. Kinds
    // whose entries hold nothing to release (collected and weak
    // references) thus have no walk at all.
    static void release(Storage* storage, uint32_t length)
    {
        // The header and first entries of the lists that die next.
        VHgc::ZeroCountTable::prefetchItemsMadeBefore(storage, VHgc::GC::size(storage), 1);
        storage->guardedLength = listCookie();
        for (uint32_t i = 0; i < length; ++i)
            Kind::drop(storage->entries[i]);
    }
    static void drop(Storage* storage, uint32_t from, uint32_t to)
    {
        for (uint32_t i = from; i < to; ++i) {
            Kind::drop(storage->entries[i]);
            storage->entries[i] = 0;
        }
    }
    static void move(Storage* storage, uint32_t dst, uint32_t src, uint32_t count)
    {
        VHgc::GC::getGC(storage)->movePointers(
            storage, Storage::kFirstEntryWord + dst, Storage::kFirstEntryWord + src, count, true);
    }
    static void reverse(Storage* storage, uint32_t length)
    {
        VHgc::GC::getGC(storage)->reversePointers(storage, Storage::kFirstEntryWord, length);
    }
    static void traceStorage(VHgc::GC* gc, const Storage* storage) { gc->traceObjectPointer(storage); }
    [[noreturn]] static void crashOnCorrupt() { crashOnCorruptList(); }
};

} // namespace tvmplus
