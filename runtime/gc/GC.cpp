// runtime/gc/GC.cpp: construction, destruction, allocation entry points,
// pages, external memory and usage.
#include "runtime/gc/GC.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCParallelMark.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/platform/MonotonicClock.h"

namespace VHgc {

GC::GC(GCHeap* heap, const GCInitialSettings& settings)
    : m_heap(heap)
    , m_greedy(settings.mode == GCMode::Greedy)
    , m_collectionDisabled(settings.mode == GCMode::NoCollection)
    , m_incremental(settings.mode == GCMode::Incremental)
    , m_deferredReferenceCounting(settings.deferredReferenceCounting && settings.mode != GCMode::NoCollection)
    , m_fixedMarkSlices(settings.fixedMarkSlices)
    , m_policy(this, heap, settings)
    , m_creationTicks(tvmplus::monotonicTicks())
    , m_markStack(heap)
    , m_barrierStack(heap)
    , m_stackHeld(heap)
    , m_zeroCountTable(this, heap, m_deferredReferenceCounting)
{
    // The allocators, five kinds per class, then the special ones.
    static constexpr uint32_t kKindFlags[kNumAllocatorKinds]
        = { 0, AllocHasPointers, AllocFinalized, AllocHasPointers | AllocFinalized, AllocCounted };
    for (int cls = 0; cls < kNumSizeClasses; ++cls)
        for (int kind = 0; kind < kNumAllocatorKinds; ++kind)
            m_allocators[kind][cls].init(this, cls, kKindFlags[kind], 0);
    m_special8.init(this, 0, 0, 1);
    m_special16.init(this, 1, 0, 2);
    m_largeAllocator.init(this);

    // Flag-indexed: (flags & 0x0E) >> 1; every value with AllocCounted is counted.
    m_allocatorsByFlags[0] = m_allocators[kPlain];
    m_allocatorsByFlags[1] = m_allocators[kPointers];
    m_allocatorsByFlags[2] = m_allocators[kFinalized];
    m_allocatorsByFlags[3] = m_allocators[kPointersFinalized];
    for (int i = 4; i < 8; ++i)
        m_allocatorsByFlags[i] = m_allocators[kCounted];

    // ~GC runs only for a finished constructor: an out-of-memory abort from
    // here on gives back what the body took before it leaves.
    struct UnfinishedConstruction {
        GC* gc;
        ~UnfinishedConstruction()
        {
            if (gc)
                gc->abandonConstruction();
        }
    } unfinished { this };

    // The first page for out-of-line mark bytes, and the first scratch segment.
    newBitsPage();
    pushScratchSegment(kFirstScratchSegment);

    // The shared empty weak reference: an 8-byte plain object whose target is
    // null. It doubles as the mark stacks' filler word.
    GCEnterScope enter(this); // left before an abandoned construction is undone
    m_emptyWeakRef = alloc(8, 0);
    m_markStack.setFiller(reinterpret_cast<uintptr_t>(m_emptyWeakRef));
    m_barrierStack.setFiller(reinterpret_cast<uintptr_t>(m_emptyWeakRef));

    m_heap->addGC(this);
    m_heap->addOOMListener(this);
    unfinished.gc = nullptr;
}

void GC::abandonConstruction()
{
    while (m_scratchSegment)
        popScratchSegment();
    m_heap->removeOOMListener(this);
    m_heap->removeGC(this);
    forEachSizeClassAllocator([](GCSizeClassAllocator& allocator) { allocator.destroy(); });
    m_largeAllocator.destroy();
    releaseBitsPages();
    m_pageMap.release(m_heap);
}

GC::~GC()
{
    // A marker thread whose pause ended without it may still look at the
    // mark stack on its way out.
    GCMarkerPool::waitForMarkersToLeave(this);
    // 1. Scratch segments go first: they are stack memory like any other.
    while (m_scratchSegment)
        popScratchSegment();
    // A scope still holding the GC lets go now; it finds it gone later.
    if (GCEnterScope* record = m_entryRecord) {
        record->m_gc = nullptr;
        leaveCompletely(nullptr);
    }

    // 2. No more status changes or registration.
    setRunningPresweep(false);
    m_heap->removeOOMListener(this);
    m_heap->removeGC(this);
    m_destroying = true;

    // 3. A sweep with nothing marked: every destructor runs and every block
    // goes back.
    {
        GCEnterScope enter(this);
        abandonMarking();
        finishSweep();
        sweep();
    }

    // 4. Whatever a destructor made meanwhile goes without its destructor.
    forEachSizeClassAllocator([](GCSizeClassAllocator& allocator) { allocator.destroy(); });
    m_largeAllocator.destroy();
    releaseBitsPages();
    m_pageMap.release(m_heap);

    // 5. Roots, stack memory and callbacks outlive the GC as inert objects.
    detachCallbacks();
    {
        tvmplus::SpinLockHolder hold(m_rootsLock);
        while (GCRoot* root = m_roots) {
            m_roots = root->m_next;
            root->m_gc = nullptr;
            root->m_next = root->m_prev = nullptr;
            root->m_recordedItem = nullptr;
        }
    }
    m_stackMemory = nullptr;
}

// --- Allocation -----------------------------------------------------------------

void* GC::allocSlow(size_t size, uint32_t flags)
{
    if (size == 0) // the smallest object rather than an index before the table
        return m_allocatorsByFlags[(flags & kAllocKindMask) >> 1][0].alloc(flags);
    if (size <= kMaxSmallSize)
        return m_allocatorsByFlags[(flags & kAllocKindMask) >> 1][sizeClassIndex(size)].alloc(flags);
    return allocLarge(size, flags);
}

void* GC::allocLarge(size_t size, uint32_t flags)
{
    // size + 7 must neither overflow nor reach 2^32.
    if (size >= (uint64_t(1) << 32) - 7)
        abortTooLargeAllocation();
    return m_largeAllocator.alloc((size + 7) & ~size_t(7), flags);
}

void* GC::findObjectBeginning(const void* address)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (!m_pageMap.inRange(a))
        return nullptr;
    switch (m_pageMap.kindInRange(a)) {
    case PageKind::LargeFirst: {
        const uintptr_t object = pageStart(address) + kLargeHeaderSize;
        return a >= object ? reinterpret_cast<void*>(object) : nullptr;
    }
    case PageKind::Small: {
        GCBlockHeader* block = blockHeaderOf(address);
        if (a < reinterpret_cast<uintptr_t>(block->firstItem))
            return nullptr;
        return GCSizeClassAllocator::itemContaining(block, a);
    }
    case PageKind::LargeRest: {
        uintptr_t page = pageStart(address);
        do
            page -= kGCPageSize;
        while (m_pageMap.kindOf(page) == PageKind::LargeRest);
        return reinterpret_cast<void*>(page + kLargeHeaderSize);
    }
    case PageKind::None:
        break;
    }
    return nullptr;
}

// --- The quick-list budget ----------------------------------------------------------

GCSizeClassAllocator& GC::allocatorAtRotation(int position)
{
    static constexpr KindIndex kOrder[] = { kCounted, kPointers, kPointersFinalized, kPlain, kFinalized };
    return m_allocators[kOrder[position % kNumAllocatorKinds]][position / kNumAllocatorKinds];
}

void GC::reserveQuickListBytes(uint64_t bytes)
{
    // Flush other allocators' quick lists in turn until the reservation
    // leaves the budget positive. One full turn leaves every allocator with
    // at most one block's worth, which the initial budget always covers
    // with room to spare, so the loop is bounded by that turn.
    constexpr int kPositions = kNumSizeClasses * kNumAllocatorKinds;
    for (int i = 0; i < kPositions && m_quickListBudget - int64_t(bytes) <= 0; ++i) {
        allocatorAtRotation(m_quickListRotation).returnQuickList();
        m_quickListRotation = (m_quickListRotation + 1) % kPositions;
    }
    m_quickListBudget -= int64_t(bytes);
}

void GC::returnAllQuickLists()
{
    forEachSizeClassAllocator([](GCSizeClassAllocator& allocator) { allocator.returnQuickList(); });
}

// --- Pages ------------------------------------------------------------------------

void* GC::allocBlock(size_t pageCount, int partition, PageKind kind, bool zero, bool mayFail)
{
    int flags = GCHeap::kExpand;
    if (zero)
        flags |= GCHeap::kZero;
    if (mayFail)
        flags |= GCHeap::kCanFail;
    // Dead blocks that the last sweep left go back first, where the new one
    // most likely comes from; a large object takes everything left, since
    // it needs a contiguous run.
    if ((m_blocksToRelease || m_largeToRelease) && !m_sweeping)
        releaseSweptMemory(pageCount == 1 ? kReleaseBatchPerNewBlock : SIZE_MAX);
    void* page = m_heap->allocBlocks(pageCount, flags);
    if (!page)
        return nullptr;
    m_policy.addOwnedBlocks(pageCount);
    m_pageMap.setPageKinds(m_heap, page, 1, kind);
    if (kind == PageKind::LargeFirst && pageCount > 1)
        m_pageMap.setPageKinds(
            m_heap, static_cast<char*>(page) + kGCPageSize, pageCount - 1, PageKind::LargeRest);
    return page;
}

void GC::freeBlockPages(void* firstPage, size_t pageCount, int partition)
{
    if (pageCount == 0)
        pageCount = m_heap->runSize(firstPage);
    forgetBlockPages(firstPage, pageCount);
    m_heap->freeBlocks(firstPage);
}

void GC::forgetBlockPages(const void* firstPage, size_t pageCount)
{
    m_pageMap.clearPageKinds(firstPage, pageCount);
    m_policy.removeOwnedBlocks(pageCount);
}

// --- External memory and usage -------------------------------------------------------

void GC::addExternalAllocation(size_t bytes, int kind)
{
    if (kind != 0 && kind != 1)
        return;
    m_externalBytes[kind] += bytes;
    m_policy.addExternal(bytes);
    if (m_policy.drawBudget(bytes))
        collectionWork();
}

void GC::removeExternalAllocation(size_t bytes, int kind)
{
    if (kind != 0 && kind != 1)
        return;
    // Never below zero: a caller that removes more than it added has a bug,
    // but the collector's accounting must stay sane.
    if (bytes > m_externalBytes[kind])
        bytes = m_externalBytes[kind];
    m_externalBytes[kind] -= bytes;
    m_policy.removeExternal(bytes);
    m_policy.returnBudget(bytes);
}

uint64_t GC::getBytesInUse() const
{
    uint64_t total = m_largeAllocator.totalBytes();
    const_cast<GC*>(this)->forEachSizeClassAllocator(
        [&](const GCSizeClassAllocator& allocator) { total += allocator.occupiedBytes(); });
    return total;
}

uint64_t GC::getAllocatedBytes() const
{
    uint64_t total = m_largeAllocator.totalBytes();
    const_cast<GC*>(this)->forEachSizeClassAllocator(
        [&](const GCSizeClassAllocator& allocator) { total += allocator.bytesInUse(); });
    return total;
}

bool GC::checkBlocks() const
{
    bool ok = true;
    const_cast<GC*>(this)->forEachSizeClassAllocator(
        [&](const GCSizeClassAllocator& allocator) { ok = ok && allocator.checkBlocks(); });
    return ok;
}

// --- Heap status ------------------------------------------------------------------------

void GC::memoryStatusChange(MemoryStatus oldStatus, MemoryStatus newStatus)
{
    if (newStatus != MemoryStatus::FreeMemoryRequest || m_destroying)
        return;
    if (m_lock.isHeldByCurrentThread()) {
        collect(true, true);
        return;
    }
    // Another thread's request: only when the GC is free now, and without
    // scanning this stack, which holds none of the owner's objects.
    GCEnterScope enter(this, GCEnterScope::kTryOnly);
    if (enter.entered())
        collect(false, true);
}

} // namespace VHgc
