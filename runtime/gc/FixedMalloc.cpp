// runtime/gc/FixedMalloc.cpp
#include "runtime/gc/FixedMalloc.h"

#include "runtime/gc/MemoryListenerReports.h"

#include "runtime/gc/AllocationFaults.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/FixedMallocThreadCache.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/MemProtectFreeList.h"

#include <algorithm>
#include <cstring>

namespace VHgc {

// Serves memory that callers free themselves, at two scales. A small request maps to a size class
// and pops an item from the calling thread's cache without a lock; when that fails, a slow path
// refills the cache or takes one item from the class under its lock. Anything above the largest
// class takes whole pages, from runs kept at earlier frees or else from the heap. A free tells the
// two apart by address alignment, once deferral and the teardown flag have been checked.
// Destruction must empty the caches before the classes release the blocks their items lie in.
std::atomic<bool> g_runtimeTeardown { false };

namespace {

FixedMalloc* g_fixedMalloc = nullptr;

// The thread's cache, in this file so that the fast paths reach it directly.
constinit thread_local FixedMallocThreadCache t_cache;

// Class of a request of s bytes, indexed by (s + 7) / 8.
struct SizeClassTable {
    // One slot per multiple of 8 from 0 to 2016, 253 in all; the 41 class indexes fit in a byte.
    uint8_t index[FixedMalloc::kLargestItem / 8 + 1];
    constexpr SizeClassTable()
        : index {}
    {
        int klass = 0;
        // slot * 8 is the largest request a slot covers. It only grows, so klass never has to step
        // back: slot 22 (169 to 176 bytes) stops at class 21, of 176 bytes, and slot 23 (177 to
        // 184) moves on to class 22, of 192. The loop stays inside kSizeClasses because the last
        // class equals kLargestItem.
        for (uint32_t slot = 0; slot <= FixedMalloc::kLargestItem / 8; ++slot) {
            while (FixedMalloc::kSizeClasses[klass] < slot * 8)
                ++klass;
            index[slot] = uint8_t(klass);
        }
    }
};

} // namespace

FixedMallocThreadCache& FixedMallocThreadCache::current()
{
    return t_cache;
}

// The index is unchecked, so size must not exceed kLargestItem. Class sizes are multiples of 8 and
// map back to their own class, which lets freeNow pass a block's item size.
int FixedMalloc::sizeClassIndex(size_t size)
{
    static constexpr SizeClassTable kTable;
    return kTable.index[(size + 7) / 8];
}

FixedMalloc::FixedMalloc(GCHeap* heap)
    : m_heap(heap)
{
    for (int i = 0; i < kNumSizeClasses; ++i)
        m_classes[i].alloc.init(heap, kSizeClasses[i], &m_classes[i].lock);
    g_fixedMalloc = this;
}

FixedMalloc::~FixedMalloc()
{
    // Comes first: the cached items are linked through memory in the blocks that releaseAll gives
    // back, and a cache still bound would go on handing them out.
    FixedMallocThreadCache::unbindAll(this);
    // Kept runs are heap pages that belong to no class, so releaseAll would not return them.
    releaseKeptRuns();
    for (LockedAlloc& klass : m_classes)
        klass.alloc.releaseAll();
    if (g_fixedMalloc == this)
        g_fixedMalloc = nullptr;
}

FixedMalloc* FixedMalloc::instance()
{
    return g_fixedMalloc;
}

void* FixedMalloc::alloc(size_t size, int flags)
{
    // Asked before the split by size, so that small and large requests can both be made to fail.
    if (AllocationFaults::failThisAllocation()) [[unlikely]] {
        if (flags & kCanFail)
            return nullptr;
        m_heap->abortOutOfMemory();
    }
    if (size > kLargestItem)
        return largeAlloc(size, flags);
    const int index = sizeClassIndex(size);
    FixedMallocThreadCache& cache = t_cache;
    // A cache that is unbound or bound to another FixedMalloc has no items of this one; allocSlow
    // binds it.
    if (cache.owner() == this) {
        FixedMallocThreadCache::Stack& stack = cache.stack(index);
        if (void* item = stack.top) {
            stack.top = *static_cast<void**>(item);
            // A load and a store instead of an atomic add: no other thread changes the count while
            // the cache is in use. It is atomic so that cachedBytes can read it from elsewhere.
            stack.count.store(stack.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
            if (!(flags & kZero) && !anyMemoryListener()) [[likely]] {
                *static_cast<void**>(item) = nullptr; // the link, as the class hands items out
                return item;
            }
            return handOut(item, index, flags);
        }
    }
    return allocSlow(cache, index, flags);
}

// Binds the cache if needed, then tries a refill, and otherwise takes a single item straight from
// the class. The direct path serves threads whose cache has gone, classes still warming up, and
// refills that got nothing; there the class allocator receives the caller's flags unchanged.
void* FixedMalloc::allocSlow(FixedMallocThreadCache& cache, int index, int flags)
{
    if (cache.owner() != this && !FixedMallocThreadCache::threadEnded())
        cache.bind(this);
    // The operation is counted only while the limit is 0. The one that completes the warm-up goes
    // on to refill at once.
    if (cache.owner() == this && (cache.stack(index).limit != 0 || cache.noteDirectOperation(index))
        && cache.refill(index, flags)) {
        FixedMallocThreadCache::Stack& stack = cache.stack(index);
        void* item = stack.top;
        stack.top = *static_cast<void**>(item);
        stack.count.store(stack.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return handOut(item, index, flags);
    }
    void* item;
    {
        LockedAlloc& klass = m_classes[index];
        tvmplus::SpinLockHolder hold(klass.lock);
        item = klass.alloc.alloc(flags);
    }
    // Outside the class lock: the listener may allocate.
    if (item && anyMemoryListener()) [[unlikely]]
        reportAllocation(item, kSizeClasses[index]);
    return item;
}

// Finishes an item popped from a stack. Such items hold a link in their first word and leftovers
// behind it, so kZero clears the whole class size, not just the bytes asked for: a 100-byte
// request gets 104 zero bytes.
void* FixedMalloc::handOut(void* item, int index, int flags)
{
    if (flags & kZero)
        std::memset(item, 0, kSizeClasses[index]);
    else
        *static_cast<void**>(item) = nullptr; // the link, as the class hands items out
    if (anyMemoryListener()) [[unlikely]]
        reportAllocation(item, kSizeClasses[index]);
    return item;
}

void FixedMalloc::free(void* address)
{
    if (!address)
        return;
    // Checked before the teardown flag: inside a deferral scope the address is only recorded,
    // along with the allocator it belongs to.
    if (MemProtectFreeList* deferred = MemProtectFreeList::current()) {
        deferred->add(address, this);
        return;
    }
    if (g_runtimeTeardown.load(std::memory_order_relaxed))
        return;
    freeNow(address);
}

void FixedMalloc::freeNow(void* address)
{
    // Large runs start on a page boundary and items never do, so no lookup is needed.
    if (uintptr_t(address) % 4096 == 0) {
        largeFree(address);
        return;
    }
    const FixedBlock* block = FixedBlock::of(address);
    const int index = sizeClassIndex(block->size);
    // Reported while the item still belongs to the caller; once it is on a stack it can be handed
    // out again.
    if (anyMemoryListener()) [[unlikely]]
        reportDeallocation(address, kSizeClasses[index]);
    FixedMallocThreadCache& cache = t_cache;
    if (cache.owner() == this) {
        FixedMallocThreadCache::Stack& stack = cache.stack(index);
        const uint32_t count = stack.count.load(std::memory_order_relaxed);
        if (stack.limit != 0 && count < stack.limit && cache.mayReuse(index, block)) {
            // The scrub must come before the link is written, since it may overwrite the first
            // word.
            FixedAlloc::scrubFreedItem(address, kSizeClasses[index]);
            *static_cast<void**>(address) = stack.top;
            stack.top = address;
            stack.count.store(count + 1, std::memory_order_relaxed);
            return;
        }
    }
    freeSlow(cache, index, address);
}

// Mirrors allocSlow: binds, counts the warm-up, then caches the item or frees it to the class
// under the lock. It also takes the cases the fast path declines, a full stack and an item of a
// block the thread does not own.
void FixedMalloc::freeSlow(FixedMallocThreadCache& cache, int index, void* item)
{
    if (cache.owner() != this && !FixedMallocThreadCache::threadEnded())
        cache.bind(this);
    if (cache.owner() == this && (cache.stack(index).limit != 0 || cache.noteDirectOperation(index))) {
        FixedAlloc::scrubFreedItem(item, kSizeClasses[index]);
        if (!cache.mayReuse(index, FixedBlock::of(item))) {
            cache.holdForeign(index, item);
            return;
        }
        FixedMallocThreadCache::Stack& stack = cache.stack(index);
        // Draining first makes room: with a limit of 512, a full stack drops to 256 items and this
        // one makes 257.
        if (stack.count.load(std::memory_order_relaxed) >= stack.limit)
            cache.drain(index);
        *static_cast<void**>(item) = stack.top;
        stack.top = item;
        stack.count.store(stack.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return;
    }
    tvmplus::SpinLockHolder hold(m_classes[index].lock);
    FixedAlloc::free(item);
}

void* FixedMalloc::largeAlloc(size_t size, int flags)
{
    // Rounding up to pages must still fit 32 bits: the largest request allowed becomes 1048575
    // pages, or 4294963200 bytes.
    if (uint64_t(size) > kMaxLargeAlloc)
        abortTooLargeAllocation();
    size_t pages = (size + 4095) / 4096;
    void* memory = nullptr;
    if (pages >= kKeptRunMinPages) {
        size_t runPages = 0;
        memory = takeKeptRun(pages, runPages);
        if (memory) {
            // The caller gets the whole run, so all of its pages are counted. largeFree subtracts
            // the run's real length, and counting only the pages asked for would let m_largePages
            // drift.
            pages = runPages;
            // A kept run still has its old or scrubbed contents, whereas a fresh run is cleared
            // through the heap's own flag.
            if (flags & kZero)
                std::memset(memory, 0, pages * 4096);
        }
    }
    if (!memory) {
        int heapFlags = GCHeap::kExpand;
        if (flags & kZero)
            heapFlags |= GCHeap::kZero;
        if (flags & kCanFail)
            heapFlags |= GCHeap::kCanFail;
        memory = m_heap->allocBlocks(pages, heapFlags);
    }
    if (memory) {
        {
            tvmplus::SpinLockHolder hold(m_largeLock);
            m_largePages += pages;
        }
        if (anyMemoryListener()) [[unlikely]]
            reportAllocation(memory, largeSize(memory));
    }
    return memory;
}

void FixedMalloc::largeFree(void* address)
{
    // Read while the run is still allocated; the size is needed for the report, the page count and
    // the decision to keep it.
    const size_t bytes = largeSize(address);
    if (anyMemoryListener()) [[unlikely]]
        reportDeallocation(address, bytes);
    const size_t pages = (bytes + 4095) / 4096;
    {
        tvmplus::SpinLockHolder hold(m_largeLock);
        m_largePages -= pages;
    }
    if (pages >= kKeptRunMinPages && keepRun(address, pages))
        return;
    m_heap->freeBlocks(address);
}

// Returns the best fitting run and its real length in runPages, or null, leaving runPages alone.
void* FixedMalloc::takeKeptRun(size_t pages, size_t& runPages)
{
    tvmplus::SpinLockHolder hold(m_largeLock);
    // The smallest that holds the request, and not twice its size: a much
    // larger run would hold memory the caller never uses.
    size_t best = kKeptRunSlots;
    for (size_t i = 0; i < m_keptRuns.count(); ++i) {
        const size_t have = m_keptRuns.unitsAt(i);
        // For 20 pages, runs of 20 to 39 qualify: 39 / 2 is 19, below 20, while 40 / 2 is not.
        // Among those the shortest wins, and the first of equals.
        if (have >= pages && have / 2 < pages && (best == kKeptRunSlots || have < m_keptRuns.unitsAt(best)))
            best = i;
    }
    if (best == kKeptRunSlots)
        return nullptr;
    runPages = m_keptRuns.unitsAt(best);
    return m_keptRuns.take(best);
}

// Returns false when the run alone exceeds the limit; the caller must then free it. With
// keptFreeBlocks at 0 the limit is 0 and every run is refused.
bool FixedMalloc::keepRun(void* address, size_t pages)
{
    const size_t limit = 2 * m_heap->settings().keptFreeBlocks;
    if (pages > limit)
        return false;
    // What a caller that forgets kZero would read: the pattern of freed items.
    FixedAlloc::scrubFreedItem(address, uint32_t(pages * 4096));
    // The heap lock is never taken under the large lock: runs dropped to
    // make room go back once it is let go.
    void* evicted[kKeptRunSlots];
    size_t evictedCount = 0;
    {
        tvmplus::SpinLockHolder hold(m_largeLock);
        m_keptRuns.keep(address, pages, limit, [&](void* run) { evicted[evictedCount++] = run; });
    }
    if (evictedCount)
        m_heap->freeBlockRuns(evicted, evictedCount);
    return true;
}

// Collects the runs under the large lock and frees them after it is released, in the same lock
// order as keepRun.
void FixedMalloc::releaseKeptRuns()
{
    void* released[kKeptRunSlots];
    size_t count = 0;
    {
        tvmplus::SpinLockHolder hold(m_largeLock);
        m_keptRuns.releaseAll([&](void* run) { released[count++] = run; });
    }
    if (count)
        m_heap->freeBlockRuns(released, count);
}

size_t FixedMalloc::keptPages()
{
    tvmplus::SpinLockHolder hold(m_largeLock);
    return m_keptRuns.units();
}

size_t FixedMalloc::largeSize(const void* address)
{
    return m_heap->runSize(address) * 4096;
}

size_t FixedMalloc::size(const void* address)
{
    if (uintptr_t(address) % 4096 == 0)
        return largeSize(address);
    return FixedBlock::of(address)->size;
}

// Start and size change under one lock, so a lookup never pairs a new start with an old size. A
// null start turns the range check off.
void FixedMalloc::setRegisteredRange(const void* start, size_t size)
{
    tvmplus::SpinLockHolder hold(m_rangeLock);
    m_rangeStart = start;
    m_rangeSize = size;
}

bool FixedMalloc::findBeginningAndSize(const void* address, const void*& start, size_t& size)
{
    {
        tvmplus::SpinLockHolder hold(m_rangeLock);
        const char* a = static_cast<const char*>(address);
        const char* s = static_cast<const char*>(m_rangeStart);
        if (s && a >= s && a < s + m_rangeSize) {
            start = m_rangeStart;
            size = m_rangeSize;
            return true;
        }
    }
    // Takes one class lock at a time and has dropped the last before asking the heap, as the lock
    // order requires.
    for (LockedAlloc& klass : m_classes) {
        tvmplus::SpinLockHolder hold(klass.lock);
        if (klass.alloc.ownsPointer(address)) {
            start = klass.alloc.itemStart(address);
            size = klass.alloc.itemSize();
            return true;
        }
    }
    if (void* run = m_heap->runContaining(address)) {
        // Needs the heap, so it is read before the large lock is taken.
        const size_t bytes = largeSize(run);
        {
            // A kept run is in use for the heap but free for callers. (The
            // heap lock is never taken under this one.)
            tvmplus::SpinLockHolder hold(m_largeLock);
            for (size_t i = 0; i < m_keptRuns.count(); ++i)
                if (m_keptRuns.at(i) == run)
                    return false;
        }
        start = run;
        size = bytes;
        return true;
    }
    return false;
}

void FixedMalloc::usage(size_t& asked, size_t& allocated)
{
    asked = 0;
    allocated = 0;
    for (LockedAlloc& klass : m_classes) {
        tvmplus::SpinLockHolder hold(klass.lock);
        allocated += klass.alloc.usage();
    }
    // Cached items are free for callers, though in use for their blocks.
    const size_t cached = FixedMallocThreadCache::cachedBytes(this);
    // The two figures are taken at different moments and other threads may move items in between,
    // so the difference stops at 0 instead of wrapping.
    allocated = allocated > cached ? allocated - cached : 0;
    tvmplus::SpinLockHolder hold(m_largeLock);
    allocated += m_largePages * 4096;
}

// --- C memory functions ------------------------------------------------------

void* fixedMallocMalloc(size_t size)
{
    // A size of 0 becomes 1 and yields a distinct 8-byte item, not null.
    return FixedMalloc::instance()->alloc(size ? size : 1, 0);
}

void* fixedMallocCalloc(size_t count, size_t size)
{
    // The product comes from C library callers that parse outside input: an
    // overflow must not turn into a small allocation.
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
        abortTooLargeAllocation();
    return FixedMalloc::instance()->alloc(bytes ? bytes : 1, FixedMalloc::kZero);
}

// Always moves, even when the new size would fit the old item. A size of 0 copies nothing, frees
// the old item and returns a minimal new one.
void* fixedMallocRealloc(void* address, size_t size)
{
    FixedMalloc* fm = FixedMalloc::instance();
    // Without kCanFail a failure aborts, so fresh needs no null check.
    void* fresh = fm->alloc(size ? size : 1, 0);
    if (address) {
        // This is the usable size, not the one once asked for: growing 100 bytes to 200 copies 104
        // into a 208-byte item. Bytes past the copy are not cleared.
        const size_t old = fm->size(address);
        std::memcpy(fresh, address, old < size ? old : size);
        fm->free(address);
    }
    return fresh;
}

void fixedMallocFree(void* address)
{
    // C library code may still free after the FixedMalloc is gone; such frees do nothing.
    if (FixedMalloc* fm = FixedMalloc::instance())
        fm->free(address);
}

// The library hooks only forward, so they share the handling of size 0, overflow and failure
// above.
void* libraryMallocHook(size_t size)
{
    return fixedMallocMalloc(size);
}

void* libraryCallocHook(size_t count, size_t size)
{
    return fixedMallocCalloc(count, size);
}

void* libraryReallocHook(void* address, size_t size)
{
    return fixedMallocRealloc(address, size);
}

void libraryFreeHook(void* address)
{
    fixedMallocFree(address);
}

} // namespace VHgc
