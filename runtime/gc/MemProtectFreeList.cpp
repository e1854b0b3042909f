// runtime/gc/MemProtectFreeList.cpp
#include "runtime/gc/MemProtectFreeList.h"

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/gc/os/ThreadStack.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace VHgc {

// Batches one thread's FixedMalloc frees and carries them out in sweeps that spare blocks the
// stack still refers to. add() appends an entry, first calling sweep() when the array is full or
// enough bytes are pending. sweep() sorts the batch, lets markFromStack() set bit 0 of owner on
// entries still referred to, then frees the rest. setCurrent() writes the heap's thread key and
// the mirror together, and current() trusts the mirror only while its generation matches the live
// heap's.
constinit thread_local MemProtectFreeList::Mirror MemProtectFreeList::t_mirror;
constinit std::atomic<uint64_t> MemProtectFreeList::g_liveHeapGeneration { 0 };

void MemProtectFreeList::setCurrent(GCHeap* heap, MemProtectFreeList* list)
{
    tlsSet(heap->deferredFreeKey(), list);
    t_mirror = Mirror { heap->generation(), list };
}

MemProtectFreeList* MemProtectFreeList::create(uintptr_t stackBase)
{
    GCHeap* heap = GCHeap::instance();
    void* memory = tvmplus::platformAlloc(sizeof(MemProtectFreeList));
    Entry* entries = static_cast<Entry*>(tvmplus::platformAlloc(kInitialCapacity * sizeof(Entry)));
    if (!memory || !entries) {
        tvmplus::platformFree(memory);
        tvmplus::platformFree(entries);
        heap->abortOutOfMemory();
    }
    MemProtectFreeList* list = new (memory) MemProtectFreeList;
    // The base is the exclusive upper end of the stack scan: a pointer stored at or above it does
    // not keep an entry alive.
    list->m_stackBase = stackBase ? stackBase : threadStackBase();
    list->m_capacity = kInitialCapacity;
    list->m_entries = entries;
    setCurrent(heap, list);
    return list;
}

void MemProtectFreeList::flushAndDestroyCurrent()
{
    MemProtectFreeList* list = current();
    if (!list)
        return;
    // Detached before the loop, so current() gives null while entries are freed and nothing is
    // appended to the array being walked.
    setCurrent(GCHeap::instance(), nullptr);
    // Sorted and without repeats, so a double free is carried out once.
    std::sort(list->m_entries, list->m_entries + list->m_count,
        [](const Entry& a, const Entry& b) { return a.address < b.address; });
    for (uint32_t i = 0; i < list->m_count; ++i)
        if (i == 0 || list->m_entries[i].address != list->m_entries[i - 1].address)
            list->freeEntry(list->m_entries[i]);
    tvmplus::platformFree(list->m_entries);
    // The list was built by placement new in platform memory, so its destructor runs by hand
    // before the storage goes back.
    list->~MemProtectFreeList();
    tvmplus::platformFree(list);
}

void MemProtectFreeList::freeEntry(const Entry& entry)
{
    // Bit 0 may carry the stack mark, so it is masked off before the word is used as a pointer.
    FixedMalloc* owner = reinterpret_cast<FixedMalloc*>(entry.owner & ~uintptr_t(1));
    if (g_runtimeTeardown.load(std::memory_order_relaxed))
        return;
    owner->freeNow(entry.address);
}

void MemProtectFreeList::add(void* address, FixedMalloc* owner)
{
    // The sweep comes before the append, so the new address is not part of it. Three frees of
    // 40000 bytes bring the pending total to 120000, and the fourth call sweeps first.
    if (m_count == m_capacity || m_pendingBytes >= kSweepPendingBytes) {
        // A thread working for its collector shows the sweep in that
        // collector's telemetry.
        EnterFrame* frame = EnterFrame::current();
        GC* gc = frame ? frame->currentGC() : nullptr;
        TelemetrySpan span(
            gc && gc->isHeldByCurrentThread() ? gc->telemetry() : nullptr, ".memprotect.Sweep");
        sweep();
    }
    const size_t size = owner->size(address);
    if (m_count == m_capacity) {
        // Everything was kept: make room.
        const uint32_t capacity = m_capacity * 2;
        Entry* entries = static_cast<Entry*>(tvmplus::platformAlloc(size_t(capacity) * sizeof(Entry)));
        if (!entries)
            std::abort();
        std::memcpy(entries, m_entries, size_t(m_count) * sizeof(Entry));
        tvmplus::platformFree(m_entries);
        m_entries = entries;
        m_capacity = capacity;
    }
    m_entries[m_count++] = Entry { address, size, reinterpret_cast<uintptr_t>(owner) };
    // Clamping each size to 100000 avoids truncating a huge one to 32 bits, and as add() sweeps at
    // that total, the sum stays below 200000.
    m_pendingBytes += uint32_t(size < kSweepPendingBytes ? size : kSweepPendingBytes);
}

// Conservative: reads every word of the stack, including ones the compiler
// never wrote, so the sanitizer must not check these reads.
__attribute__((no_sanitize_address)) void MemProtectFreeList::markFromStack(const uintptr_t* low)
{
    const uintptr_t* high = reinterpret_cast<const uintptr_t*>(m_stackBase);
    for (const uintptr_t* word = low; word < high; ++word) {
        const uintptr_t value = *word;
        // The last entry that starts at or below the value.
        uint32_t lo = 0, hi = m_count;
        // With entries at 0x1000, 0x2000 and 0x3000 and the value 0x2010, the search ends with lo
        // at 2, so the candidate is entry 1. lo at 0 means the value lies below every entry.
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (uintptr_t(m_entries[mid].address) <= value)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == 0)
            continue;
        Entry& entry = m_entries[lo - 1];
        // A pointer into the middle of a block keeps it too, but one just past its end does not.
        if (value < uintptr_t(entry.address) + entry.size)
            entry.owner |= 1;
    }
}

void MemProtectFreeList::scanSpilledStack(void* stackPosition, void* list)
{
    static_cast<MemProtectFreeList*>(list)->markFromStack(static_cast<const uintptr_t*>(stackPosition));
}

// The order matters: the sort serves both the removal of repeats and the binary search in
// markFromStack(), and m_count must be cut to the unique entries before the scan reads it.
void MemProtectFreeList::sweep()
{
    // 1. Sorted, each address once: a block freed twice is freed once.
    std::sort(
        m_entries, m_entries + m_count, [](const Entry& a, const Entry& b) { return a.address < b.address; });
    uint32_t unique = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        if (unique == 0 || m_entries[i].address != m_entries[unique - 1].address)
            m_entries[unique++] = m_entries[i];
    m_count = unique;
    // 2. Mark what the stack (and the spilled registers) still point into.
    tvmplus::runWithRegistersSpilled(scanSpilledStack, this);
    // 3-4. Keep the marked ones, free the rest.
    uint32_t kept = 0;
    // Compacts in place: kept never passes i, so no entry is overwritten before it has been read.
    for (uint32_t i = 0; i < m_count; ++i) {
        Entry entry = m_entries[i];
        if (entry.owner & 1) {
            // The mark is dropped so that the next sweep decides afresh from the stack as it is
            // then.
            entry.owner &= ~uintptr_t(1);
            m_entries[kept++] = entry;
        } else {
            freeEntry(entry);
        }
    }
    m_count = kept;
    // Kept entries stop counting towards the byte limit; otherwise a large block held by the stack
    // would make every later add() sweep again.
    m_pendingBytes = 0;
}

} // namespace VHgc
