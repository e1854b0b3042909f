// runtime/gc/GCSizeClassAllocator.cpp: blocks, the slow allocation path, the
// quick-list budget and explicit frees. Sweeping is in GCSizeClassSweep.cpp.
#include "runtime/gc/GCSizeClassAllocator.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"

#include <cstdlib>
#include <cstring>

namespace VHgc {

void GCSizeClassAllocator::init(GC* gc, int classIndex, uint32_t kindFlags, uint8_t blockKind)
{
    const GCSizeClass& c = kSizeClasses[classIndex];
    m_gc = gc;
    m_classIndex = classIndex;
    m_itemSize = c.size;
    m_itemsPerBlock = c.itemsPerBlock;
    m_shift = c.shift;
    m_markBytesPerBlock = c.markBytesPerBlock;
    m_indexMultiplier = c.indexMultiplier;
    m_indexShift = c.indexShift;
    m_counted = kindFlags & AllocCounted;
    m_hasPointers = m_counted || (kindFlags & AllocHasPointers);
    m_finalized = m_counted || (kindFlags & AllocFinalized);
    // Pointer-free objects keep their mark bytes out of their blocks, so
    // marking them never touches their pages.
    m_markBytesInline = m_hasPointers && c.markBytesFitInline;
    m_blockKind = blockKind;
    // Every allocator starts with one block's worth of quick-list quota.
    m_gc->reserveQuickListBytes(uint64_t(m_itemsPerBlock) * m_itemSize);
    m_quotaLeft = int32_t(m_itemsPerBlock);
    m_quotaReserved = int32_t(m_itemsPerBlock);
}

void GCSizeClassAllocator::destroy()
{
    m_quickList = nullptr;
    m_sweepCursor = nullptr;
    while (m_firstBlock) {
        GCBlockHeader* block = m_firstBlock;
        unlinkFromSweepLists(block);
        unlinkFromAllBlocks(block);
        releaseBlock(block);
    }
    m_bytesInUse = 0;
}

// --- Lists ---------------------------------------------------------------------

[[noreturn]] static void corruptBlockList()
{
    // A neighbour that does not point back means the heap's own memory was
    // overwritten; nothing that follows could be trusted.
    std::abort();
}

void GCSizeClassAllocator::pushFreeItemsList(GCBlockHeader* block)
{
    block->listPrev = nullptr;
    block->listNext = m_blocksWithFreeItems;
    if (m_blocksWithFreeItems)
        m_blocksWithFreeItems->listPrev = block;
    m_blocksWithFreeItems = block;
}

void GCSizeClassAllocator::pushAwaitingSweepList(GCBlockHeader* block)
{
    block->flags |= kBlockAwaitingSweep;
    block->listPrev = nullptr;
    block->listNext = m_awaitingSweep;
    if (m_awaitingSweep)
        m_awaitingSweep->listPrev = block;
    m_awaitingSweep = block;
}

void GCSizeClassAllocator::unlinkFromList(GCBlockHeader*& head, GCBlockHeader* block)
{
    GCBlockHeader* prev = block->listPrev;
    GCBlockHeader* next = block->listNext;
    if ((prev ? prev->listNext : head) != block || (next && next->listPrev != block))
        corruptBlockList();
    if (prev)
        prev->listNext = next;
    else
        head = next;
    if (next)
        next->listPrev = prev;
    block->listPrev = nullptr;
    block->listNext = nullptr;
}

bool GCSizeClassAllocator::onFreeItemsList(const GCBlockHeader* block) const
{
    // A block is on the free-items list exactly when it has free items and
    // does not await sweep (invariant 1 of GCBlockHeader.h).
    return !(block->flags & kBlockAwaitingSweep) && block->freeCount > 0;
}

void GCSizeClassAllocator::unlinkFromSweepLists(GCBlockHeader* block)
{
    if (block->flags & kBlockAwaitingSweep) {
        unlinkFromList(m_awaitingSweep, block);
        block->flags &= uint8_t(~kBlockAwaitingSweep);
    } else if (block->freeCount > 0) {
        unlinkFromList(m_blocksWithFreeItems, block);
    }
}

void GCSizeClassAllocator::appendToAllBlocks(GCBlockHeader* block)
{
    block->next = nullptr;
    block->prev = m_lastBlock;
    if (m_lastBlock)
        m_lastBlock->next = block;
    else
        m_firstBlock = block;
    m_lastBlock = block;
    m_occupiedItems += m_itemsPerBlock - block->freeCount;
}

void GCSizeClassAllocator::unlinkFromAllBlocks(GCBlockHeader* block)
{
    GCBlockHeader* prev = block->prev;
    GCBlockHeader* next = block->nextBlock();
    if ((prev ? prev->nextBlock() : m_firstBlock) != block || (next ? next->prev : m_lastBlock) != block)
        corruptBlockList();
    if (prev)
        prev->next = next;
    else
        m_firstBlock = next;
    if (next)
        next->prev = prev;
    else
        m_lastBlock = prev;
    if (block == m_sweepCursor)
        m_sweepCursor = next;
    block->next = nullptr;
    block->prev = nullptr;
    m_occupiedItems -= m_itemsPerBlock - block->freeCount;
}

// --- Blocks ----------------------------------------------------------------------

bool GCSizeClassAllocator::createBlock(bool mayFail)
{
    uint8_t* bits = nullptr;
    if (!m_markBytesInline)
        bits = m_gc->allocBits(m_classIndex);
    void* page = m_gc->allocBlock(1, m_partition, PageKind::Small, true, mayFail);
    if (!page) {
        if (bits)
            m_gc->freeBits(bits, m_classIndex);
        return false;
    }

    auto* block = static_cast<GCBlockHeader*>(page);
    block->kind = m_blockKind;
    block->shift = uint8_t(m_shift);
    block->hasPointers = m_hasPointers;
    block->counted = m_counted;
    block->itemSize = m_itemSize;
    block->gc = m_gc;
    block->allocator = this;
    block->markBytes = bits ? bits : reinterpret_cast<uint8_t*>(block) + kBlockHeaderSize;
    block->flags = 0;
    // Not marked in this cycle yet.
    block->markCycle = uint8_t(m_gc->m_markCycle - 1);
    // A block made during the sweep of an allocator not yet swept must look
    // unswept, so that objects allocated in it are marked to survive.
    const uint8_t epoch = m_gc->m_sweepEpoch;
    block->sweepEpoch = m_gc->m_sweeping && m_sweptThisCycle ? epoch : uint8_t(epoch ^ 1);

    block->firstItem = block->blockEnd() - size_t(m_itemsPerBlock) * m_itemSize;
    block->freeCount = uint16_t(m_itemsPerBlock);
    appendToAllBlocks(block);
    // Link the items in address order; the page came zeroed. Every new block
    // runs this loop, so its bounds are held in locals (the link stores could
    // alias the fields) and the listener, when there is one, is told in a
    // loop of its own, in the same order.
    char* const first = block->firstItem;
    char* const last = block->blockEnd() - m_itemSize;
    const size_t itemSize = m_itemSize;
    void* next = nullptr;
    for (char* item = last; item >= first; item -= itemSize) {
        *reinterpret_cast<void**>(item) = next;
        next = item;
    }
    if (MemoryListener* listener = m_gc->m_memoryListener) [[unlikely]] {
        for (char* item = last; item >= first; item -= itemSize)
            listener->reportDeallocation(item, itemSize);
    }
    block->freeItems = next;
    std::memset(block->markBytes, kMarkFree, m_markBytesPerBlock);
    pushFreeItemsList(block);
    return true;
}

void GCSizeClassAllocator::releaseBlock(GCBlockHeader* block)
{
    releaseMarkBytes(block);
    m_gc->freeBlockPages(block, 1, m_partition);
}

void GCSizeClassAllocator::releaseMarkBytes(GCBlockHeader* block)
{
    if (!m_markBytesInline)
        m_gc->freeBits(block->markBytes, m_classIndex);
}

// --- Allocation -----------------------------------------------------------------

void GCSizeClassAllocator::reserveQuota()
{
    m_gc->reserveQuickListBytes(uint64_t(m_itemsPerBlock) * m_itemSize);
    m_quotaLeft += int32_t(m_itemsPerBlock);
    m_quotaReserved += int32_t(m_itemsPerBlock);
}

void* GCSizeClassAllocator::failInjected(uint32_t flags)
{
    if (flags & AllocMayFail)
        return nullptr;
    m_gc->heap()->abortOutOfMemory();
}

void* GCSizeClassAllocator::allocSlow(uint32_t flags)
{
    GCBlockHeader* block;
    // Blocks where everything survived give no items: after sweeping this
    // many in one allocation, a new block serves it, so that one allocation
    // never sweeps a whole long-lived heap. The rest are swept by later
    // allocations and by the collector's sweep slices before marking.
    int sweepsLeft = kLazySweepsPerAllocation;
    for (;;) {
        // A sweep that goes on after its pause visits a block before any of
        // its items is taken, and such a visit counts as a lazy sweep.
        while (m_blocksWithFreeItems && awaitsVisit(m_blocksWithFreeItems) && sweepsLeft > 0) {
            --sweepsLeft;
            sweepBlockWithoutDestructors(m_blocksWithFreeItems, m_gc->sweepStamp());
        }
        while (!m_blocksWithFreeItems || awaitsVisit(m_blocksWithFreeItems)) {
            if (m_awaitingSweep && !m_gc->m_sweeping && sweepsLeft > 0) {
                --sweepsLeft;
                lazySweepBlock(m_awaitingSweep);
                continue;
            }
            if (!createBlock(flags & AllocMayFail)) {
                // Leave the GC as it was: the allocation did not happen.
                m_bytesInUse -= m_itemSize;
                m_gc->m_policy.returnBudget(m_itemSize);
                return nullptr;
            }
        }
        block = m_blocksWithFreeItems;
        if (m_quotaLeft >= int32_t(block->freeCount))
            break;
        // Reserving may flush quick lists, which may release blocks (this
        // one too, when it is entirely free): look again afterwards.
        reserveQuota();
    }

    // The block's whole free list becomes the quick list.
    unlinkFromList(m_blocksWithFreeItems, block);
    m_quickList = block->freeItems;
    m_quotaLeft -= int32_t(block->freeCount);
    m_occupiedItems += block->freeCount;
    block->freeItems = nullptr;
    block->freeCount = 0;

    void* item = takeFromQuickList(flags);
    if (m_gc->m_greedy || m_gc->m_sweeping) {
        // During a sweep, an object in a block the sweep has still to visit
        // must survive it. Greedy mode and sweeps keep no quick lists.
        if (m_gc->m_sweeping && !m_gc->m_allocatorSweepDone && block->sweepEpoch != m_gc->m_sweepEpoch) {
            markByteOf(item) = uint8_t((markByteOf(item) & ~kMarkStateMask) | kMarkMarked);
            block->markCycle = m_gc->m_markCycle;
        }
        returnQuickList();
    }
    return item;
}

void GCSizeClassAllocator::returnQuickList()
{
    void* item = m_quickList;
    m_quickList = nullptr;
    while (item) {
        void* next = *static_cast<void**>(item);
        GCBlockHeader* block = blockHeaderOf(item);
        if (block->freeCount == 0 && !(block->flags & kBlockAwaitingSweep))
            pushFreeItemsList(block);
        *static_cast<void**>(item) = block->freeItems;
        block->freeItems = item;
        ++block->freeCount;
        --m_occupiedItems;
        item = next;
    }
    if (m_quotaReserved > int32_t(m_itemsPerBlock)) {
        m_gc->returnQuickListBytes(uint64_t(m_quotaReserved - int32_t(m_itemsPerBlock)) * m_itemSize);
        m_quotaReserved = int32_t(m_itemsPerBlock);
    }
    m_quotaLeft = m_quotaReserved;

    // Blocks that became entirely free go back to the heap. Only blocks with
    // free items can be; those awaiting sweep wait for their sweep.
    GCBlockHeader* block = m_blocksWithFreeItems;
    while (block) {
        GCBlockHeader* next = block->listNext;
        if (block->freeCount == m_itemsPerBlock) {
            unlinkFromList(m_blocksWithFreeItems, block);
            unlinkFromAllBlocks(block);
            releaseBlock(block);
        }
        block = next;
    }
}

// --- Explicit free -----------------------------------------------------------------

void GCSizeClassAllocator::free(void* item)
{
    uint8_t& mark = markByteOf(item);
    const uint8_t state = mark & kMarkStateMask;
    if (state == kMarkFree)
        return; // already free: a second free must not put it on a list twice

    MemoryListener* listener = m_gc->m_memoryListener;
    const bool reclaimNow = listener && (!m_gc->m_marking || (!m_gc->m_sweeping && state != kMarkQueued));
    if (reclaimNow) [[unlikely]] {
        freeReclaiming(item, mark, listener);
        return;
    }
    // Only clear it; the next sweep reclaims the memory. Objects with a
    // virtual table keep their first word so that a marker that still
    // holds the object can read it safely. (Apart from the reclaiming
    // path, which needs many more registers: without a memory listener
    // every object a reap destroys is freed here.) The clearing comes
    // last, so that it is a jump rather than a call.
    const size_t keep = (mark & (kMarkFinalizable | kMarkTraced)) ? sizeof(void*) : 1;
    mark = uint8_t((mark & ~kMarkFinalizable) | kMarkExplicitlyFreed);
    if (mark & kMarkWeakRef) [[unlikely]] {
        clearFreedWithWeakRef(item, keep);
        return;
    }
    std::memset(static_cast<char*>(item) + keep, 0, m_itemSize - keep);
}

void GCSizeClassAllocator::clearFreedWithWeakRef(void* item, size_t keep)
{
    // The removal reads the mark byte and the address, never the bytes.
    m_gc->removeWeakRef(item, true);
    std::memset(static_cast<char*>(item) + keep, 0, m_itemSize - keep);
}

void GCSizeClassAllocator::freeReclaiming(void* item, uint8_t& mark, MemoryListener* listener)
{
    GCBlockHeader* block = blockHeaderOf(item);
    // The running sweep visits the block first; a block it finds dead goes
    // back whole, this item with it.
    if (awaitsVisit(block) && !sweepBlockWithoutDestructors(block, m_gc->sweepStamp()))
        return;
    listener->reportDeallocation(item, m_itemSize);
    const bool hadWeakRef = mark & kMarkWeakRef;
    mark = kMarkFree | kMarkExplicitlyFreed;
    m_bytesInUse -= m_itemSize;
    if (hadWeakRef)
        m_gc->removeWeakRef(item, true);
    std::memset(item, 0, m_itemSize);

    if (block->flags & kBlockAwaitingSweep) {
        // The block's own free list takes it, and the block is swept now
        // (which releases it when nothing in it lives any more).
        *static_cast<void**>(item) = block->freeItems;
        block->freeItems = item;
        ++block->freeCount;
        --m_occupiedItems;
        lazySweepBlock(block);
        return;
    }
    *static_cast<void**>(item) = m_quickList;
    m_quickList = item;
    if (block->flags == 0)
        m_gc->m_policy.returnBudget(m_itemSize);
    if (--m_quotaLeft <= 0)
        reserveQuota();
}

// --- Read-outs and checks -------------------------------------------------------------

uint64_t GCSizeClassAllocator::occupiedBytes() const
{
    const int64_t items = int64_t(m_occupiedItems) + int64_t(m_quotaLeft) - int64_t(m_quotaReserved);
    return items > 0 ? uint64_t(items) * m_itemSize : 0;
}

size_t GCSizeClassAllocator::blockCount() const
{
    size_t count = 0;
    for (const GCBlockHeader* block = m_firstBlock; block; block = block->nextBlock())
        ++count;
    return count;
}

size_t GCSizeClassAllocator::quickListLength() const
{
    size_t count = 0;
    for (void* item = m_quickList; item; item = *static_cast<void**>(item))
        ++count;
    return count;
}

bool GCSizeClassAllocator::checkBlocks() const
{
    size_t onFreeList = 0;
    size_t awaiting = 0;
    uint64_t occupied = 0;
    const GCBlockHeader* previous = nullptr;
    for (const GCBlockHeader* block = m_firstBlock; block; block = block->nextBlock()) {
        if (block->prev != previous || block->allocator != this || block->gc != m_gc)
            return false;
        previous = block;
        occupied += m_itemsPerBlock - block->freeCount;
        // Invariant 2: the free list matches the count, every item on it is
        // free and zero past its link.
        size_t count = 0;
        for (void* item = block->freeItems; item; item = *static_cast<void**>(item)) {
            if (blockHeaderOf(item) != block || (markByteOf(item) & kMarkStateMask) != kMarkFree)
                return false;
            const char* bytes = static_cast<const char*>(item);
            for (size_t i = sizeof(void*); i < m_itemSize; ++i)
                if (bytes[i] != 0)
                    return false;
            if (++count > m_itemsPerBlock)
                return false;
        }
        if (count != block->freeCount)
            return false;
        if (block->flags & kBlockAwaitingSweep)
            ++awaiting;
        else if (block->freeCount > 0)
            ++onFreeList;
    }
    if (previous != m_lastBlock || occupied != m_occupiedItems)
        return false;
    // Invariant 1: the two lists hold exactly the blocks that belong there.
    size_t listed = 0;
    for (const GCBlockHeader* block = m_blocksWithFreeItems; block; block = block->listNext) {
        if (!onFreeItemsList(block) || block->allocator != this)
            return false;
        ++listed;
    }
    if (listed != onFreeList)
        return false;
    listed = 0;
    for (const GCBlockHeader* block = m_awaitingSweep; block; block = block->listNext) {
        if (!(block->flags & kBlockAwaitingSweep) || block->allocator != this)
            return false;
        ++listed;
    }
    if (listed != awaiting)
        return false;
    // Invariant 3: quick-list items are free and belong to this allocator.
    for (void* item = m_quickList; item; item = *static_cast<void**>(item)) {
        if (blockHeaderOf(item)->allocator != this || (markByteOf(item) & kMarkStateMask) != kMarkFree)
            return false;
    }
    return int32_t(quickListLength()) == m_quotaReserved - m_quotaLeft;
}

} // namespace VHgc
