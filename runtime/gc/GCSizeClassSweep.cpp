// runtime/gc/GCSizeClassSweep.cpp: the size-class allocators' part of a
// sweep, the lazy sweep of one block, and clearing marks when a cycle is
// abandoned.
#include "runtime/gc/GCSizeClassAllocator.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"

#include <cstring>

namespace VHgc {

void GCSizeClassAllocator::sweep()
{
    if (m_finalized)
        sweepWithDestructors();
    else
        sweepWithoutDestructors();
    // Set only now: a destructor above may have made a block, and that block
    // is still walked by this sweep, so it must look unswept (GCBlockHeader.h).
    m_sweptThisCycle = true;
}

void GCSizeClassAllocator::sweepWithoutDestructors()
{
    const uint8_t epoch = m_gc->m_sweepEpoch;
    GCBlockHeader* block = m_firstBlock;
    while (block) {
        GCBlockHeader* next = block->nextBlock();
        block->sweepEpoch = epoch;
        bool anyMarked = false;
        for (char* item = block->firstItem; item < block->blockEnd(); item += m_itemSize) {
            const uint8_t state = markByteOf(item) & kMarkStateMask;
            if (state == kMarkMarked || state == kMarkQueued) {
                anyMarked = true;
                break;
            }
        }
        if (anyMarked) {
            // The dead items go back when the allocator next needs items.
            if (!(block->flags & kBlockAwaitingSweep)) {
                if (block->freeCount > 0)
                    unlinkFromList(m_blocksWithFreeItems, block);
                pushAwaitingSweepList(block);
            }
        } else {
            // Nothing lives here: the whole block goes back after the sweep.
            unlinkFromSweepLists(block);
            unlinkFromAllBlocks(block);
            m_bytesInUse -= uint64_t(m_itemsPerBlock - block->freeCount) * m_itemSize;
            block->listNext = m_gc->m_blocksToRelease;
            m_gc->m_blocksToRelease = block;
        }
        block = next;
    }
}

void GCSizeClassAllocator::sweepWithDestructors()
{
    const uint8_t epoch = m_gc->m_sweepEpoch;
    GCBlockHeader* block = m_firstBlock;
    while (block) {
        // Off both lists while its destructors run, so that their
        // allocations cannot take items from it.
        unlinkFromSweepLists(block);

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
        block->sweepEpoch = epoch;
        if (live == 0) {
            unlinkFromAllBlocks(block);
            m_bytesInUse -= uint64_t(m_itemsPerBlock - block->freeCount) * m_itemSize;
            block->listNext = m_gc->m_blocksToRelease;
            m_gc->m_blocksToRelease = block;
        } else if (live == nonFree) {
            // Nothing died: no lazy sweep is needed.
            clearBlockMarks(block);
            if (block->freeCount > 0)
                pushFreeItemsList(block);
        } else {
            pushAwaitingSweepList(block);
        }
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

bool GCSizeClassAllocator::lazySweepBlock(GCBlockHeader* block)
{
    unlinkFromList(m_awaitingSweep, block);
    block->flags &= uint8_t(~kBlockAwaitingSweep);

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
        freedBytes += m_itemSize;
    }
    m_bytesInUse -= freedBytes;

    if (block->freeCount == m_itemsPerBlock) {
        unlinkFromAllBlocks(block);
        releaseBlock(block);
        return true;
    }
    if (block->freeCount > 0)
        pushFreeItemsList(block);
    return false;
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
