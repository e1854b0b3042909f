// runtime/gc/MemProtectFreeList.h
//
// MemProtectFreeList: a thread's deferred FixedMalloc frees while it is
// inside the engine. A sweep frees the batch, except the allocations that a
// word of the thread's stack still points into: those are kept for a later
// sweep, so memory is never reused while a stack slot still refers to it.
//
// One list per thread at most, under the heap's deferred-free key; only its
// own thread touches it, so it needs no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VHgc {

class FixedMalloc;
class GCHeap;

class MemProtectFreeList {
public:
    static constexpr uint32_t kInitialCapacity = 1024;
    static constexpr uint32_t kSweepPendingBytes = 100000;

    struct Entry {
        void* address;
        size_t size;
        uintptr_t owner; // FixedMalloc*; bit 0 marks an entry found on the stack
    };

    // The calling thread's list, or null. Read from a thread-local mirror of
    // the heap's deferred-free key, valid only while the heap it was set
    // for lives: every free asks.
    static MemProtectFreeList* current()
    {
        return t_mirror.heapGeneration == g_liveHeapGeneration.load(std::memory_order_relaxed) ? t_mirror.list
                                                                                               : nullptr;
    }
    // The heap's creation and destruction (0: no heap).
    static void setLiveHeapGeneration(uint64_t generation)
    {
        g_liveHeapGeneration.store(generation, std::memory_order_relaxed);
    }
    // Sets the calling thread's list under the heap's key and its mirror.
    static void setCurrent(GCHeap* heap, MemProtectFreeList* list);
    // Creates the calling thread's list (aborts out of memory on failure).
    static MemProtectFreeList* create(uintptr_t stackBase);
    // Removes the calling thread's list, frees every pending entry at once
    // (no stack scan) and destroys the list.
    static void flushAndDestroyCurrent();

    void add(void* address, FixedMalloc* owner);
    // Frees every entry that no stack word points into.
    void sweep();

    uint32_t depth = 0;
    uint32_t count() const { return m_count; }
    uint32_t pendingBytes() const { return m_pendingBytes; }

private:
    struct Mirror {
        uint64_t heapGeneration = 0; // never a live heap's
        MemProtectFreeList* list = nullptr;
    };
    static constinit thread_local Mirror t_mirror;
    static constinit std::atomic<uint64_t> g_liveHeapGeneration;

    MemProtectFreeList() = default;
    void freeEntry(const Entry& entry);
    void markFromStack(const uintptr_t* low);
    static void scanSpilledStack(void* stackPosition, void* list);

    uintptr_t m_stackBase = 0;
    uint32_t m_count = 0;
    uint32_t m_pendingBytes = 0;
    uint32_t m_capacity = 0;
    Entry* m_entries = nullptr;
};

} // namespace VHgc
