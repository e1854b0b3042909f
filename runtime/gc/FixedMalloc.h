// runtime/gc/FixedMalloc.h
//
// FixedMalloc: the runtime's general allocator for memory the collector does
// not manage. Requests up to 2016 bytes come from 41 size classes (locked
// FixedAllocs); larger ones take whole 4096-byte pages from the heap. There
// is one per process; it lives inside the heap (GCHeap::create makes it) and
// is reached through FixedMalloc::instance().
//
// Items never start on a 4096 boundary and large allocations always do:
// free tells them apart by the address alone.
//
// Frees made inside a MemProtectScope are deferred (MemProtectScope.h).
// Once the runtime's teardown flag is set, frees do nothing.
//
// Each thread keeps a cache of free items per class in front of the locked
// classes (FixedMallocThreadCache.h); usage() counts what callers hold.
// Freed items are not cleared: an allocation reads as zero only with kZero.
// (Sanitizer builds fill freed items with a pattern, so that code which
// forgets kZero fails its tests.)
//
// Large allocations of 16 pages and up are kept when freed, up to twice the
// heap's kept free blocks in all (none when that setting is 0), and handed
// out again for a request of their size or up to half smaller: a list that
// grows to a few MB asks for the same sizes again and again, and the heap
// would clear each run it gets back (from a dedicated region's size on, give
// it back to the system, so that the next one maps and faults its pages in
// anew). Twice, because the last storage of such a list goes only when its
// owner is swept, beside the ones its growth let go. The heap takes them all
// back whenever it is asked to free memory or is over a limit
// (releaseKeptRuns).
//
// Lock order: a size-class lock is never held while the heap lock is taken,
// nor the large lock.
#pragma once

#include "runtime/gc/FixedAlloc.h"
#include "runtime/gc/KeptFreeList.h"
#include "runtime/gc/platform/SpinLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VHgc {

class GCHeap;
class FixedMallocThreadCache;

// Set by the runtime's final shutdown before it destroys its last objects;
// FixedMalloc frees are ignored from then on.
extern std::atomic<bool> g_runtimeTeardown;

class FixedMalloc {
public:
    enum Flags : int { kZero = FixedAlloc::kZero, kCanFail = FixedAlloc::kCanFail };

    static constexpr int kNumSizeClasses = 41;
    static constexpr uint32_t kLargestItem = 2016;
    // Larger requests cannot be represented in a run's 32-bit byte count.
    static constexpr uint64_t kMaxLargeAlloc = 0xFFFFFFFFull - 4096;
    static constexpr uint16_t kSizeClasses[kNumSizeClasses] = { 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96,
        104, 112, 120, 128, 136, 144, 152, 160, 168, 176, 192, 208, 224, 232, 248, 264, 288, 304, 336, 360,
        400, 448, 504, 576, 672, 800, 1008, 1344, 2016 };

    explicit FixedMalloc(GCHeap* heap);
    ~FixedMalloc(); // every block goes back, whatever is in use
    FixedMalloc(const FixedMalloc&) = delete;
    FixedMalloc& operator=(const FixedMalloc&) = delete;

    // The process's FixedMalloc; null without a heap.
    static FixedMalloc* instance();

    // Null only with kCanFail.
    void* alloc(size_t size, int flags = 0);
    // Null is ignored.
    void free(void* address);
    // Frees now, bypassing the thread's deferred-free list.
    void freeNow(void* address);

    void* largeAlloc(size_t size, int flags);
    void largeFree(void* address);
    // Bytes of the pages starting at address; 0 when no run starts there.
    size_t largeSize(const void* address);
    // Bytes usable at an allocation: the class size, or the pages' bytes.
    size_t size(const void* address);

    // True when address lies inside a live allocation (the registered
    // range, an item or a table run; not a dedicated region nor a kept run).
    bool findBeginningAndSize(const void* address, const void*& start, size_t& size);
    // The collector registers the root object it is constructing here.
    void setRegisteredRange(const void* start, size_t size);

    // asked is always 0.
    void usage(size_t& asked, size_t& allocated);

    // Gives every kept large run back to the heap. Called without the heap
    // lock held.
    void releaseKeptRuns();
    // Pages of the freed large runs kept for reuse.
    size_t keptPages();

    static void* allocOnInstance(size_t size) { return instance()->alloc(size, 0); }
    static void freeOnInstance(void* address) { instance()->free(address); }

    // Index of the smallest class that holds size (0 to 2016).
    static int sizeClassIndex(size_t size);
    FixedAlloc& sizeClass(int index) { return m_classes[index].alloc; }

private:
    friend class FixedMallocThreadCache;

    struct LockedAlloc {
        FixedAlloc alloc;
        tvmplus::SpinLock lock;
    };

    void* allocSlow(FixedMallocThreadCache& cache, int index, int flags);
    void freeSlow(FixedMallocThreadCache& cache, int index, void* item);
    static void* handOut(void* item, int index, int flags);

    GCHeap* m_heap;
    LockedAlloc m_classes[kNumSizeClasses];
    tvmplus::SpinLock m_rangeLock;
    const void* m_rangeStart = nullptr;
    size_t m_rangeSize = 0;
    // A run that is taken from or joins the kept ones; under m_largeLock.
    static constexpr size_t kKeptRunSlots = 32;
    // Smaller runs cost the heap little to clear and find again.
    static constexpr size_t kKeptRunMinPages = 16;
    void* takeKeptRun(size_t pages, size_t& runPages);
    bool keepRun(void* address, size_t pages);

    tvmplus::SpinLock m_largeLock;
    size_t m_largePages = 0;
    KeptFreeList<void*, kKeptRunSlots> m_keptRuns; // run bases, in pages
};

// The process FixedMalloc as C memory functions for C library code.
void* fixedMallocMalloc(size_t size);
// Refuses a count x size that overflows (the too-large abort).
void* fixedMallocCalloc(size_t count, size_t size);
void* fixedMallocRealloc(void* address, size_t size);
void fixedMallocFree(void* address);

void* libraryMallocHook(size_t size);
void* libraryCallocHook(size_t count, size_t size);
void* libraryReallocHook(void* address, size_t size);
void libraryFreeHook(void* address);

} // namespace VHgc
