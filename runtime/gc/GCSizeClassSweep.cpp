// runtime/gc/GCSizeClassSweep.cpp: the size-class allocators' part of a
// sweep, the lazy sweep of one block, and clearing marks when a cycle is
// abandoned.
#include "runtime/gc/GCSizeClassAllocator.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"

#include <cstring>

namespace VHgc {

namespace {

// Blocks are mostly created in address order, so the block a few pages
// ahead is likely among the next few visited: asking for its header lines
// early overlaps their misses (a wrong guess costs one unused prefetch; a
// prefetch never faults).
constexpr size_t kSweepLookAhead = 4;

inline void prefetchHeaderAhead(const GCBlockHeader* block)
{
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(block) + kSweepLookAhead * kGCPageSize;
    __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64), 1);
}

inline void prefetchHeaderOf(const GCBlockHeader* block)
{
    if (!block)
        return;
    __builtin_prefetch(block, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(block) + 64, 1);
}

} // namespace

void GCSizeClassAllocator::sweep(bool deferBlocks)
{
    if (m_finalized) {
        sweepWithDestructors();
    } else {
        m_sweepCursor = m_firstBlock;
        if (!deferBlocks)
            continueSweep(SIZE_MAX);
    }
    // Set only now: a destructor above may have made a block, and that block
    // is still walked by this sweep, so it must look unswept (GCBlockHeader.h).
    m_sweptThisCycle = true;
}

bool GCSizeClassAllocator::continueSweep(size_t blockCount)
{
    const uint8_t epoch = m_gc->sweepStamp();
    for (; blockCount > 0 && m_sweepCursor; --blockCount) {
        GCBlockHeader* block = m_sweepCursor;
        prefetchHeaderAhead(block);
        m_sweepCursor = block->nextBlock();
        // Blocks made since the pause, and those an allocation or a free
        // needed first, are visited already.
        if (block->sweepEpoch != epoch)
            sweepBlockWithoutDestructors(block, epoch);
    }
    return m_sweepCursor != nullptr;
}

bool GCSizeClassAllocator::sweepBlockWithoutDestructors(GCBlockHeader* block, uint8_t epoch)
{
    block->sweepEpoch = epoch;
    // A block not stamped in this cycle holds nothing marked: its mark
    // bytes need no reading.
    if (block->markCycle == m_gc->m_markCycle && holdsLiveItem(block)) {
        // The dead items go back when the allocator next needs items.
        if (!(block->flags & kBlockAwaitingSweep)) {
            if (block->freeCount > 0)
                unlinkFromList(m_blocksWithFreeItems, block);
            pushAwaitingSweepList(block);
        }
        return true;
    }
    // Nothing lives here: the whole block goes back after the sweep.
    unlinkFromSweepLists(block);
    unlinkFromAllBlocks(block);
    m_bytesInUse -= uint64_t(m_itemsPerBlock - block->freeCount) * m_itemSize;
    m_gc->queueForRelease(block);
    return false;
}

// Whether any item of the block is marked or queued. A block's mark bytes
// hold kMarkFree wherever no item starts (createBlock fills the array), so
// the whole span from the first item's byte to the last one's can be read
// eight bytes at a time: a state is live exactly when its two low bits
// differ (Marked 01, Queued 10; Unmarked 00, Free 11).
bool GCSizeClassAllocator::holdsLiveItem(const GCBlockHeader* block) const
{
    constexpr uint64_t kLowBits = 0x0101010101010101ull;
    const uint8_t* byte = &markByteOf(block->firstItem);
    const uint8_t* const end = &markByteOf(block->blockEnd() - m_itemSize) + 1;
    for (; end - byte >= 8; byte += 8) {
        uint64_t word;
        std::memcpy(&word, byte, sizeof word);
        if ((word ^ (word >> 1)) & kLowBits)
            return true;
    }
    for (; byte < end; ++byte) {
        const uint8_t state = *byte & kMarkStateMask;
        if (state == kMarkMarked || state == kMarkQueued)
            return true;
    }
    return false;
}

GCSizeClassAllocator::MarkSummary GCSizeClassAllocator::summarizeMarks(const GCBlockHeader* block) const
{
    // As in holdsLiveItem: bytes where no item starts hold Free and no flag,
    // so they count as neither live nor dead.
    constexpr uint64_t kLowBits = 0x0101010101010101ull;
    static_assert(kMarkFinalizable == 0x04);
    const uint8_t* byte = &markByteOf(block->firstItem);
    const uint8_t* const end = &markByteOf(block->blockEnd() - m_itemSize) + 1;
    uint64_t live = 0;
    uint64_t dead = 0;
    uint64_t deadFinalizable = 0;
    for (; end - byte >= 8; byte += 8) {
        uint64_t word;
        std::memcpy(&word, byte, sizeof word);
        const uint64_t unmarked = ~(word | (word >> 1)) & kLowBits;
        live |= (word ^ (word >> 1)) & kLowBits;
        dead |= unmarked;
        deadFinalizable |= unmarked & (word >> 2);
    }
    for (; byte < end; ++byte) {
        const uint8_t state = *byte & kMarkStateMask;
        live |= state == kMarkMarked || state == kMarkQueued;
        dead |= state == kMarkUnmarked;
        deadFinalizable |= state == kMarkUnmarked && (*byte & kMarkFinalizable);
    }
    return { live != 0, dead != 0, deadFinalizable != 0 };
}

void GCSizeClassAllocator::sweepWithDestructors()
{
    const uint8_t epoch = m_gc->m_sweepEpoch;
    // Where a block goes once its items are known: back to the heap when
    // none lives, onto the free-items list when none died (its marks
    // cleared by clearMarks), else awaiting its lazy sweep.
    auto place = [&](GCBlockHeader* block, bool anyLive, bool anyDied, auto clearMarks) {
        block->sweepEpoch = epoch;
        if (!anyLive) {
            unlinkFromAllBlocks(block);
            m_bytesInUse -= uint64_t(m_itemsPerBlock - block->freeCount) * m_itemSize;
            m_gc->queueForRelease(block);
        } else if (!anyDied) {
            clearMarks(block);
            if (block->freeCount > 0)
                pushFreeItemsList(block);
        } else {
            pushAwaitingSweepList(block);
        }
    };
    GCBlockHeader* block = m_firstBlock;
    while (block) {
        // The next block's header and first mark bytes are asked for while
        // this one is walked (its link may still change below: a stale one
        // costs an unused prefetch, which never faults).
        prefetchHeaderOf(block->nextBlock());
        // Off both lists while its destructors run, so that their
        // allocations cannot take items from it.
        unlinkFromSweepLists(block);

        // Most blocks have no destructor to run: their dead objects were
        // destroyed and freed by the zero-count reap. Without a listener to
        // tell, the mark bytes alone, read eight at a time, decide the block,
        // and no code runs that could change the lists meanwhile.
        if (!m_gc->m_memoryListener) {
            const MarkSummary marks = summarizeMarks(block);
            if (!marks.deadFinalizable) {
                GCBlockHeader* next = block->nextBlock();
                place(block, marks.live, marks.dead, [this](GCBlockHeader* b) { clearMarksIfNoneDied(b); });
                block = next;
                continue;
            }
        }

        // Walk the items in address order: destructors of dead objects run
        // now, their memory comes back later (lazily or with the block).
        uint32_t live = 0;
        uint32_t nonFree = 0;
        MemoryListener* listener = m_gc->m_memoryListener;
        for (char* item = block->firstItem; item < block->blockEnd(); item += m_itemSize) {
            uint8_t& mark = markByteOf(item);
            const uint8_t state = mark & kMarkStateMask;
            if (state == kMarkFree)
                continue;
            ++nonFree;
            if (state == kMarkMarked || state == kMarkQueued) {
                ++live;
                continue;
            }
            if (mark & kMarkFinalizable) {
                mark &= uint8_t(~kMarkFinalizable);
                reinterpret_cast<GCFinalizedObject*>(item)->~GCFinalizedObject();
            }
            if (listener)
                listener->reportDeallocation(item, m_itemSize);
            // A destructor may have allocated the listener away.
            listener = m_gc->m_memoryListener;
        }

        // Read the successor only now: a destructor's allocation may have
        // appended blocks or released entirely free ones.
        GCBlockHeader* next = block->nextBlock();
        place(block, live > 0, live != nonFree, [this](GCBlockHeader* b) { clearBlockMarks(b); });
        block = next;
    }
}

void GCSizeClassAllocator::clearBlockMarks(GCBlockHeader* block)
{
    for (char* item = block->firstItem; item < block->blockEnd(); item += m_itemSize)
        markByteOf(item) &= uint8_t(~kMarkStateMask);
    for (void* item = block->freeItems; item; item = *static_cast<void**>(item))
        markByteOf(item) |= kMarkFree;
}

bool GCSizeClassAllocator::clearMarksIfNoneDied(GCBlockHeader* block)
{
    constexpr uint64_t kLowBits = 0x0101010101010101ull;
    uint8_t* const first = &markByteOf(block->firstItem);
    uint8_t* const end = &markByteOf(block->blockEnd() - m_itemSize) + 1;
    const size_t words = size_t(end - first) / 8;
    // An item died where its state is Unmarked (00); bytes between items
    // hold Free (11).
    for (size_t i = 0; i < words; ++i) {
        uint64_t word;
        std::memcpy(&word, first + 8 * i, sizeof word);
        if (~(word | (word >> 1)) & kLowBits)
            return false;
    }
    for (uint8_t* byte = first + 8 * words; byte < end; ++byte)
        if ((*byte & kMarkStateMask) == kMarkUnmarked)
            return false;
    // Marked (01) and Queued (10) become Unmarked; Free and the flag bits stay.
    for (size_t i = 0; i < words; ++i) {
        uint64_t word;
        std::memcpy(&word, first + 8 * i, sizeof word);
        const uint64_t live = (word ^ (word >> 1)) & kLowBits;
        word &= ~(live * uint64_t(kMarkStateMask));
        std::memcpy(first + 8 * i, &word, sizeof word);
    }
    for (uint8_t* byte = first + 8 * words; byte < end; ++byte)
        if ((*byte & kMarkStateMask) != kMarkFree)
            *byte &= uint8_t(~kMarkStateMask);
    return true;
}

bool GCSizeClassAllocator::lazySweepBlock(GCBlockHeader* block)
{
    unlinkFromList(m_awaitingSweep, block);
    block->flags &= uint8_t(~kBlockAwaitingSweep);
    // The common case in a long-lived heap: every item survived.
    if (!clearMarksIfNoneDied(block))
        freeDeadItems(block);

    if (block->freeCount == m_itemsPerBlock) {
        unlinkFromAllBlocks(block);
        releaseBlock(block);
        return true;
    }
    if (block->freeCount > 0)
        pushFreeItemsList(block);
    return false;
}

void GCSizeClassAllocator::freeDeadItems(GCBlockHeader* block)
{
    MemoryListener* listener = m_gc->m_memoryListener;
    uint64_t freedBytes = 0;
    for (char* item = block->firstItem; item < block->blockEnd(); item += m_itemSize) {
        uint8_t& mark = markByteOf(item);
        const uint8_t state = mark & kMarkStateMask;
        if (state == kMarkFree)
            continue;
        if (state != kMarkUnmarked) {
            mark &= uint8_t(~kMarkStateMask);
            continue;
        }
        if (listener)
            listener->reportDeallocation(item, m_itemSize);
        std::memset(item, 0, m_itemSize);
        mark = kMarkFree;
        *reinterpret_cast<void**>(item) = block->freeItems;
        block->freeItems = item;
        ++block->freeCount;
        --m_occupiedItems;
        freedBytes += m_itemSize;
    }
    m_bytesInUse -= freedBytes;
}

void GCSizeClassAllocator::finishLazySweeps()
{
    while (m_awaitingSweep)
        lazySweepBlock(m_awaitingSweep);
}

void GCSizeClassAllocator::lazySweepBlocks(int count)
{
    for (; count > 0 && m_awaitingSweep; --count)
        lazySweepBlock(m_awaitingSweep);
}

void GCSizeClassAllocator::clearAllMarks()
{
    finishLazySweeps();
    for (GCBlockHeader* block = m_firstBlock; block; block = block->nextBlock())
        clearBlockMarks(block);
}

} // namespace VHgc
