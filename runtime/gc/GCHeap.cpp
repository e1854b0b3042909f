// runtime/gc/GCHeap.cpp: lifetime, block allocation and release, free lists.
#include "runtime/gc/GCHeap.h"

#include <algorithm>

#include "runtime/gc/AllocationFaults.h"
#include "runtime/gc/MemProtectFreeList.h"
#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/os/OSMemory.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VHgc {

namespace {
tvmplus::SpinLock g_instanceLock;
GCHeap* g_instance = nullptr;
std::atomic<uint64_t> g_heapGenerations { 0 };

// Clears a run that is being freed. Streaming stores go past the caches: a
// run that is not read again until much later does not have its old lines
// read in first, nor the program's working set evicted for it. A block that
// a sweep of a small heap has just found dead is the exception: a reap has
// most often just cleared its items, so its lines are still in the cache,
// and the next allocations take the block again soon. Streaming stores
// would send it out to memory only to read it back; ordinary stores leave
// it where it is. A heap of up to 8 MB in use mostly fits in the caches.
// Streaming stores are ordered with nothing else: publishClearedRuns must
// follow before the lock that publishes the runs is dropped.
constexpr size_t kCachedHeapBlocks = 8 * 1024 * 1024 / kBlockSize;

void clearFreedRun(void* base, size_t bytes, bool linesCached)
{
#if defined(__SSE2__)
    if (!linesCached) {
        auto* line = static_cast<__m128i*>(base);
        const __m128i zero = _mm_setzero_si128();
        for (size_t i = 0; i < bytes / 64; ++i, line += 4) {
            _mm_stream_si128(line, zero);
            _mm_stream_si128(line + 1, zero);
            _mm_stream_si128(line + 2, zero);
            _mm_stream_si128(line + 3, zero);
        }
        return;
    }
#endif
    std::memset(base, 0, bytes);
}

void publishClearedRuns()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
} // namespace

// --- Lifetime ----------------------------------------------------------------

void GCHeap::initInstanceLock()
{
    // The lock is constant-initialised; nothing to prepare.
}

void GCHeap::resetInstanceLock()
{
    g_instanceLock.reset();
}

tvmplus::SpinLock& GCHeap::instanceLock()
{
    return g_instanceLock;
}

GCHeap* GCHeap::instance()
{
    return g_instance;
}

GCHeap::GCHeap(const GCHeapSettings& settings)
    : m_pageSize(pageSize())
    , m_settings(settings)
    , m_generation(++g_heapGenerations)
{
    m_partition.heap = this;
    m_partition.index = 0;
    for (HeapBlock& sentinel : m_partition.freelists) {
        sentinel = HeapBlock {};
        sentinel.prev = sentinel.next = &sentinel;
        sentinel.committed = true;
        sentinel.dirty = true;
    }
    m_enterFrameKeyCreated = tlsCreate(&m_enterFrameKey);
    if (m_enterFrameKeyCreated)
        tlsSet(m_enterFrameKey, nullptr);
    m_deferredFreeKeyCreated = tlsCreate(&m_deferredFreeKey);
    if (m_deferredFreeKeyCreated)
        tlsSet(m_deferredFreeKey, nullptr);
}

GCHeap::~GCHeap() = default;

GCHeap* GCHeap::create(const GCHeapSettings& settings)
{
    if (g_instance)
        return nullptr;
    void* memory = tvmplus::platformAlloc(sizeof(GCHeap));
    if (!memory) {
        heapLog("error: failed to create initial heap: %u %u\n", 0u, 0u);
        std::abort();
    }
    GCHeap* heap = new (memory) GCHeap(settings);
    if (heap->m_settings.initialSize != 0) {
        heap->m_lock.lock();
        const int error = heap->expandHeap(heap->m_settings.initialSize);
        if (error != kGrowthOk) {
            heapLog("error: failed to create initial heap: %u %u\n", unsigned(error), 0u);
            heap->abortOutOfMemory();
        }
        heap->m_lock.unlock();
    }
    heap->createFixedMalloc();
    g_instance = heap;
    MemProtectFreeList::setLiveHeapGeneration(heap->m_generation);
    return heap;
}

size_t GCHeap::destroy()
{
    tvmplus::SpinLockHolder hold(g_instanceLock);
    GCHeap* heap = g_instance;
    if (!heap)
        return 0;
    const size_t leaked = heap->teardown();
    heap->~GCHeap();
    tvmplus::platformFree(heap);
    return leaked;
}

size_t GCHeap::teardown()
{
    // 1. The lists' arrays.
    m_gcs.clear();
    m_listeners.clear();

    // 2-3. FixedMalloc: what is still allocated is reported, then every
    // block goes back whatever is in use.
    const size_t leaked = destroyFixedMalloc();

    // 4. Blocks still in use other than the table and the record blocks.
    const size_t bookkeeping = m_partition.tableRunBlocks + m_partition.regionRecordBlocks;
    if (m_settings.verbose && m_numAllocated != bookkeeping && m_status != MemoryStatus::Abort
        && m_partition.blocksLen != 0) {
        for (HeapRegion* region = m_partition.regions; region; region = region->next)
            if (region->isDedicated())
                heapLog("[%d] Block 0x%zx not freed\n", int(m_partition.index), size_t(region->baseAddr));
        HeapBlock* table = m_partition.blocks;
        for (size_t i = 0; i < m_partition.blocksLen; ++i) {
            HeapBlock& entry = table[i];
            if (entry.baseAddr && entry.inUse() && reinterpret_cast<HeapBlock*>(entry.baseAddr) != table) {
                heapLog("[%d] Block 0x%zx not freed\n", int(m_partition.index), size_t(entry.baseAddr));
                printAllocationTrace(entry.allocTrace);
            }
        }
    }

    // 5. Every region goes back to the system, the kept ones first. The
    // records and the table live in the regions, so the list is copied out
    // first.
    releaseKeptRegions();
    size_t regionCount = 0;
    for (HeapRegion* region = m_partition.regions; region; region = region->next)
        ++regionCount;
    HeapRegion* copies
        = static_cast<HeapRegion*>(tvmplus::platformAlloc(regionCount * sizeof(HeapRegion) + 1));
    if (copies) {
        size_t i = 0;
        for (HeapRegion* region = m_partition.regions; region; region = region->next)
            copies[i++] = *region;
        for (i = 0; i < regionCount; ++i)
            releaseRegionMemory(&copies[i]);
        tvmplus::platformFree(copies);
    }
    m_partition.regions = nullptr;
    m_partition.blocks = nullptr;
    m_partition.blocksLen = 0;

    // 6. Forget the heap everywhere, waiting for any holder of its lock.
    if (g_instance == this) {
        g_instance = nullptr;
        MemProtectFreeList::setLiveHeapGeneration(0);
    }
    m_lock.lock();
    m_lock.unlock();
    if (m_enterFrameKeyCreated) {
        forgetHeapInCurrentFrame();
        tlsDelete(m_enterFrameKey);
        m_enterFrameKeyCreated = false;
    }
    if (m_deferredFreeKeyCreated) {
        tlsDelete(m_deferredFreeKey);
        m_deferredFreeKeyCreated = false;
    }
    return leaked;
}

void GCHeap::addClient()
{
    tvmplus::SpinLockHolder hold(g_instanceLock);
    ++m_clientCount;
}

void GCHeap::removeClient()
{
    tvmplus::SpinLockHolder hold(g_instanceLock);
    if (m_clientCount > 0)
        --m_clientCount;
}

// --- Allocation ----------------------------------------------------------------

int GCHeap::freeListIndex(size_t blocks)
{
    if (blocks <= 16)
        return int(blocks) - 1;
    if (blocks < 128)
        return int(blocks >> 3) + 13;
    return kNumFreeLists - 1;
}

void* GCHeap::allocBlocks(size_t count, int flags, size_t alignment)
{
    if (count == 0)
        return nullptr; // nothing to hand out; never a reason to abort
    if (alignment == 0)
        alignment = 1;
    const bool canFail = flags & kCanFail;
    if (AllocationFaults::failThisAllocation()) [[unlikely]] {
        if (canFail)
            return nullptr;
        abortOutOfMemory();
    }
    m_lock.lock();
    const bool savedHandling = m_oomHandling;
    if (flags & kNoOOMHandling)
        m_oomHandling = false;

    bool zero = flags & kZero;
    void* base = allocRun(count, flags & kExpand, zero, alignment);
    if (!base) {
        sendFreeMemorySignal(count);
        zero = flags & kZero;
        base = allocRun(count, flags & kExpand, zero, alignment);
    }
    if (!base) {
        if (!canFail) {
            m_oomHandling = savedHandling;
            abortOutOfMemory();
        }
        m_oomHandling = savedHandling;
        m_lock.unlock();
        return nullptr;
    }

    m_partition.allocatedBlocks += count;
    m_numAllocated += count;
    m_peakSincePass = std::max(m_peakSincePass, m_numAllocated);
    if (m_oomHandling)
        checkLimitsAfterAlloc();
    m_oomHandling = savedHandling;
    // A run that may fail goes back at once when the heap is past a limit.
    // The sizes are read under the lock: other threads grow the heap.
    if (canFail) {
        const size_t size = heapSizeForLimits();
        const bool overSoft = m_settings.softLimit != 0 && size > m_settings.softLimit;
        if (m_status == MemoryStatus::SoftLimit || overSoft || size > m_settings.hardLimit) {
            freeBlocksLocked(base);
            publishClearedRuns();
            m_lock.unlock();
            return nullptr;
        }
    }
    m_lock.unlock();

    if (zero)
        std::memset(base, 0, count * kBlockSize);
    return base;
}

void* GCHeap::allocRun(size_t count, bool expand, bool& zero, size_t alignment)
{
    if (HeapBlock* run = findFreeBlock(count, zero, alignment)) {
        run->allocTrace = captureAllocationTrace();
        return run->baseAddr;
    }
    if (!expand)
        return nullptr;

    const size_t size = heapSizeForLimits();
    const bool overHard = size + count > m_settings.hardLimit || size + count < size;
    const bool overSoft = m_settings.softLimit != 0 && size + count > m_settings.softLimit;
    if (overHard || overSoft)
        sendFreeMemorySignal(count);
    const size_t after = heapSizeForLimits();
    if (after + count > m_settings.hardLimit || after + count < after)
        return nullptr; // the soft limit never stops a growth

    if (count >= kDedicatedRegionBlocks && m_settings.useReservedAddressSpace) {
        return allocLargeRegion(count, alignment, zero);
    }
    // Room for the alignment gap too, so the retry below always fits.
    expandHeap(count + alignment - 1);
    if (HeapBlock* run = findFreeBlock(count, zero, alignment)) {
        run->allocTrace = captureAllocationTrace();
        return run->baseAddr;
    }
    return nullptr;
}

size_t GCHeap::alignmentGap(const HeapBlock* run, size_t alignment) const
{
    if (alignment <= 1)
        return 0;
    const size_t blockNumber = reinterpret_cast<uintptr_t>(run->baseAddr) / kBlockSize;
    return (alignment - blockNumber % alignment) % alignment;
}

HeapBlock* GCHeap::allocCommittedBlock(HeapBlock* run, size_t count, bool& zero, size_t alignment)
{
    const size_t gap = alignmentGap(run, alignment);
    if (gap != 0) {
        HeapBlock* rest = split(run, gap);
        addToFreeList(run, false);
        run = rest;
    }
    if (run->size > count)
        addToFreeList(split(run, count), false);
    if (!run->dirty)
        zero = false; // clean pages read as zero already
    return run;
}

HeapBlock* GCHeap::createCommittedBlock(HeapBlock* candidate, size_t count, size_t alignment)
{
    // A commit the system refuses gives null with the runs back on the free
    // lists as they were, so that the caller grows the heap or answers out
    // of memory instead of handing out pages that cannot be written.
    const size_t need = count + alignmentGap(candidate, alignment);
    removeFromFreeList(candidate);
    if (candidate->size >= need) {
        // Single blocks (the size classes' new blocks) come in streams: a
        // long decommitted run gives them a granule committed in one call,
        // and the next ones then come from the committed free list (clean,
        // so not zeroed again) instead of a commit each. Longer requests,
        // and the rest of the run, stay as exact as before.
        const size_t head = count == 1 && alignment <= 1 ? std::max(need, kExpansionGranule) : need;
        if (candidate->size > head && candidate->size > kExpansionGranule)
            addToFreeList(split(candidate, head), false);
        if (!commitBlock(candidate, candidate->committed ? 0 : candidate->size)) {
            addToFreeList(candidate, false);
            return nullptr;
        }
        return candidate;
    }

    // Several adjacent free runs, the candidate first.
    const bool commitWhole = m_settings.commitMergedRunsWhole;
    size_t decommittedInRun = 0;
    if (!candidate->committed) {
        if (commitWhole) {
            decommittedInRun += candidate->size;
        } else if (!commitBlock(candidate, candidate->size)) {
            addToFreeList(candidate, false);
            return nullptr;
        }
    }
    bool dirty = candidate->committed && candidate->dirty;
    while (candidate->size < need) {
        HeapBlock* next = candidate->following();
        removeFromFreeList(next);
        if (next->committed) {
            dirty = dirty || next->dirty;
        } else {
            const size_t missing = need - candidate->size;
            if (next->size > missing && next->size > kExpansionGranule)
                addToFreeList(split(next, missing), false);
            if (commitWhole) {
                decommittedInRun += next->size;
            } else if (!commitBlock(next, next->size)) {
                addToFreeList(next, false);
                candidate->dirty = dirty;
                addToFreeList(candidate, false);
                return nullptr;
            }
        }
        mergeWithFollowing(candidate);
    }
    if (commitWhole && !commitBlock(candidate, decommittedInRun)) {
        returnRefusedRun(candidate, decommittedInRun);
        return nullptr;
    }
    candidate->dirty = dirty;
    return candidate;
}

bool GCHeap::commitBlock(HeapBlock* run, size_t decommittedInRun)
{
    // Committing memory that is already committed changes nothing, so a
    // merged run may be committed in one call. The run is about to be handed
    // out, so its memory comes now rather than a page fault at a time.
    if (!recommitPages(run->baseAddr, run->size * kBlockSize))
        return false;
    if (m_settings.verbose) {
        heapLog("recommitted %d pages\n", int(run->size));
        dumpRegions();
    }
    m_partition.decommittedBlocks -= decommittedInRun;
    m_numDecommitted -= decommittedInRun;
    run->committed = true;
    run->dirty = kNewlyCommittedPagesAreDirty;
    return true;
}

// A merged run whose one commit was refused holds committed and decommitted
// parts (the latter still counted decommitted): its memory is given back
// whole, and it is one decommitted free run again.
void GCHeap::returnRefusedRun(HeapBlock* run, size_t decommittedInRun)
{
    m_partition.decommittedBlocks -= decommittedInRun;
    m_numDecommitted -= decommittedInRun;
    const PageRange range { run->baseAddr, run->size * kBlockSize };
    if (decommitPageRanges(&range, 1) == 1) {
        bookDecommitted(run);
        return;
    }
    run->committed = true; // counted with the lost runs, not the decommitted ones
    keepLostRun(run);
}

// --- Release -------------------------------------------------------------------

void GCHeap::freeBlocks(void* address, bool keepOOMHandling)
{
    if (!address)
        return;
    m_lock.lock();
    const bool savedHandling = m_oomHandling;
    m_oomHandling = savedHandling && keepOOMHandling;
    freeBlocksLocked(address);
    publishClearedRuns();
    m_oomHandling = savedHandling;
    m_lock.unlock();
}

void GCHeap::freeBlockRuns(void* const* addresses, size_t count, bool justSwept)
{
    m_lock.lock();
    for (size_t i = 0; i < count; ++i)
        if (addresses[i])
            freeBlocksLocked(addresses[i], justSwept);
    publishClearedRuns();
    m_lock.unlock();
}

void GCHeap::freeBlocksLocked(void* address, bool justSwept)
{
    HeapRegion* region = regionFor(address);
    if (region && region->isDedicated()) {
        const size_t size = size_t(region->commitTop - static_cast<char*>(address)) / kBlockSize;
        m_partition.allocatedBlocks -= size;
        m_numAllocated -= size;
        m_partition.largeBlocks -= size;
        m_numLargeBlocks -= size;
        unlinkRegion(region);
        HeapRegion copy = *region;
        releaseRegionRecord(region);
        // Released whole: the memory goes back and reads as zero if it is
        // ever mapped again. Kept, it is not cleared: a request for zeroed
        // memory that takes it clears it then (allocRun).
        if (!keepRegion(copy, static_cast<char*>(address), size))
            releaseRegionMemory(&copy);
        return;
    }
    HeapBlock* run = region ? entryFor(address) : nullptr;
    if (!run || run->baseAddr != address || !run->inUse()) {
        // Not a run that allocBlocks handed out: the caller's bookkeeping is
        // corrupt, and going on would corrupt the heap's.
        heapLog("error: freeBlocks of %p, which is not an allocated run\n", address);
        std::abort();
    }
    const bool linesCached = justSwept && run->size == 1 && m_numAllocated <= kCachedHeapBlocks;
    clearFreedRun(run->baseAddr, run->size * kBlockSize, linesCached);
    m_partition.allocatedBlocks -= run->size;
    m_numAllocated -= run->size;
    // Cleared, so it goes back clean: a zeroed request that gets it would
    // otherwise clear it a second time. A dirty neighbour it merges with
    // still makes the merged run dirty.
    run->dirty = false;
    addToFreeList(run, false);
}

// --- Free lists (the index: GCHeapFreeLists.cpp) ------------------------------

void GCHeap::addToFreeList(HeapBlock* run, bool makeDirty)
{
    if (run->committed) {
        HeapBlock* before = run->preceding();
        if (before && !before->inUse() && before->committed) {
            removeFromFreeList(before);
            before->dirty = before->dirty || run->dirty;
            mergeWithFollowing(before);
            run = before;
        }
        HeapBlock* after = run->following();
        if (!after->isEndEntry() && !after->inUse() && after->committed) {
            removeFromFreeList(after);
            run->dirty = run->dirty || after->dirty;
            mergeWithFollowing(run);
        }
    }
    if (makeDirty)
        run->dirty = true;
    insertIntoFreeList(run);
}

HeapBlock* GCHeap::split(HeapBlock* run, size_t headBlocks)
{
    HeapBlock* tail = run + headBlocks;
    tail->baseAddr = run->baseAddr + headBlocks * kBlockSize;
    tail->size = run->size - headBlocks;
    tail->sizePrevious = headBlocks;
    tail->prev = tail->next = nullptr;
    tail->committed = run->committed;
    tail->dirty = run->dirty;
    tail->allocTrace = nullptr;
    tail->following()->sizePrevious = tail->size;
    run->size = headBlocks;
    return tail;
}

void GCHeap::mergeWithFollowing(HeapBlock* run)
{
    HeapBlock* next = run->following();
    run->size += next->size;
    *next = HeapBlock {}; // an interior entry again
    run->following()->sizePrevious = run->size;
}

// --- Lookups -------------------------------------------------------------------

HeapRegion* GCHeap::regionFor(const void* address) const
{
    for (HeapRegion* region = m_partition.regions; region; region = region->next)
        if (region->contains(address) && static_cast<const char*>(address) < region->commitTop)
            return region;
    return nullptr;
}

HeapBlock* GCHeap::entryFor(const void* address) const
{
    HeapRegion* region = regionFor(address);
    if (!region || region->isDedicated())
        return nullptr;
    const size_t offset = size_t(static_cast<const char*>(address) - region->baseAddr) / kBlockSize;
    return &m_partition.blocks[size_t(region->blockId) + offset];
}

HeapBlock* GCHeap::headEntryFor(const void* address) const
{
    HeapBlock* entry = entryFor(address);
    if (!entry)
        return nullptr;
    while (!entry->baseAddr)
        --entry; // interior entries lie between their head and the next head
    return entry;
}

size_t GCHeap::runSize(const void* address)
{
    tvmplus::SpinLockHolder hold(m_lock);
    HeapRegion* region = regionFor(address);
    if (!region)
        return 0;
    if (region->isDedicated()) {
        const char* start = static_cast<const char*>(address);
        if (uintptr_t(start) % kBlockSize != 0)
            return 0;
        return size_t(region->commitTop - start) / kBlockSize;
    }
    HeapBlock* entry = entryFor(address);
    return entry->baseAddr == address && entry->inUse() ? entry->size : 0;
}

void* GCHeap::runContaining(const void* address)
{
    tvmplus::SpinLockHolder hold(m_lock);
    HeapBlock* head = headEntryFor(address);
    return head && head->inUse() ? head->baseAddr : nullptr;
}

size_t GCHeap::freeRunsOnList(int index)
{
    tvmplus::SpinLockHolder hold(m_lock);
    size_t runs = 0;
    HeapBlock* sentinel = &m_partition.freelists[index];
    for (HeapBlock* run = sentinel->next; run != sentinel; run = run->next)
        ++runs;
    return runs;
}

} // namespace VHgc
