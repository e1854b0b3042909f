// runtime/gc/GCHeapDecommit.cpp: giving memory back, and removing address
// ranges from the heap.
#include "runtime/gc/GCHeap.h"

#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/os/OSMemory.h"

#include <cstring>

namespace VHgc {

void GCHeap::decommit()
{
    if (!m_settings.returnMemory || !m_oomHandling)
        return;
    tvmplus::SpinLockHolder hold(m_lock);
    const size_t size = committedBlocks();
    const size_t free = freeBlockCount();
    const size_t allocated = m_numAllocated;
    const size_t hard = m_settings.hardLimit;
    const size_t soft = m_settings.softLimit;

    // 1. The target: the excess over 25 % free, or what brings the heap back
    // under a limit it passed.
    size_t target = 0;
    if (free * 100 > size * 25)
        target = (free * 100 - size * 25) / 100;
    else if (size > hard && allocated < hard)
        target = size - hard + 1;
    else if (soft != 0 && allocated < soft && size > soft)
        target = size - soft + 1;
    else
        return;
    // 2. At least a granule, never below the initial size.
    if (target < kExpansionGranule && free > kExpansionGranule)
        target = kExpansionGranule;
    if (size < target + m_settings.initialSize)
        target = size > m_settings.initialSize ? size - m_settings.initialSize : 0;

    // 3-5. Largest runs first.
    if (target == 0)
        return;
    HeapPartition& p = m_partition;
    for (int list = kNumFreeLists - 1; list >= 0 && target > 0; --list) {
        // Removing a range may need a region record; never grow for it here.
        if (!ensureRegionRecord(false))
            return;
        HeapBlock* sentinel = &p.freelists[list];
        bool restart = false;
        HeapBlock* run = sentinel->prev;
        while (run != sentinel) {
            if (!run->committed) {
                run = run->prev;
                continue;
            }
            if (!m_settings.useReservedAddressSpace) {
                // Only a run that is a whole region goes back.
                HeapRegion* region = regionFor(run->baseAddr);
                if (region->baseAddr != run->baseAddr || region->commitTop != run->endAddr()) {
                    run = run->prev;
                    continue;
                }
                removeFromFreeList(run);
                removeBlockRange(run);
                restart = true;
                break;
            }
            removeFromFreeList(run);
            if (run->size > target)
                addToFreeList(split(run, target), false);
            if (!decommitPages(run->baseAddr, run->size * kBlockSize)) {
                removeBlockRange(run);
                restart = true;
                break;
            }
            run->committed = false;
            run->dirty = false;
            if (m_settings.verbose)
                heapLog("decommitted %d page block from %p\n", int(run->size), static_cast<void*>(run->baseAddr));
            p.decommittedBlocks += run->size;
            m_numDecommitted += run->size;
            target -= run->size;

            HeapBlock* before = run->preceding();
            if (before && !before->inUse() && !before->committed) {
                removeFromFreeList(before);
                mergeWithFollowing(before);
                run = before;
            }
            HeapBlock* after = run->following();
            if (!after->isEndEntry() && !after->inUse() && !after->committed) {
                removeFromFreeList(after);
                mergeWithFollowing(run);
            }
            // List 29 keeps its decommitted runs sorted among themselves.
            HeapBlock* top = &p.freelists[kNumFreeLists - 1];
            HeapBlock* at = top->next;
            while (at != top && (at->committed || at->size < run->size))
                at = at->next;
            run->next = at;
            run->prev = at->prev;
            at->prev->next = run;
            at->prev = run;

            if (target == 0)
                break;
            run = sentinel->prev;
        }
        if (restart)
            list = kNumFreeLists; // the loop's decrement starts again at 29
    }

    // 6.
    if (m_settings.verbose)
        dumpHeapLocked();
    checkStatusReturnToNormal();
}

void GCHeap::removeBlockRange(HeapBlock* run)
{
    // A run may span contiguous regions: each part is removed on its own.
    char* base = run->baseAddr;
    char* const end = run->endAddr();
    while (base < end) {
        HeapBlock* part = entryFor(base);
        HeapRegion* region = regionFor(base);
        char* partEnd = region->commitTop < end ? region->commitTop : end;
        if (partEnd < part->endAddr())
            split(part, size_t(partEnd - base) / kBlockSize);
        removeBlock(part);
        base = partEnd;
    }
}

void GCHeap::removeBlock(HeapBlock* run)
{
    HeapPartition& p = m_partition;
    char* const base = run->baseAddr;
    const size_t blocks = run->size;
    char* const end = run->endAddr();
    if (m_settings.verbose) {
        heapLog("Removing block %p %d\n", static_cast<void*>(base), int(blocks));
        dumpRegions();
    }
    if (!run->committed) {
        p.decommittedBlocks -= blocks;
        m_numDecommitted -= blocks;
    }

    // The region loses the range.
    HeapRegion* region = regionFor(base);
    const size_t index = size_t(run - p.blocks);
    if (region->baseAddr == base && region->commitTop == end) {
        if (m_settings.verbose) {
            heapLog("unreserved region 0x%p - 0x%p (commitTop: %p)\n", static_cast<void*>(region->baseAddr),
                    static_cast<void*>(region->reserveTop), static_cast<void*>(region->commitTop));
        }
        unlinkRegion(region);
        HeapRegion copy = *region;
        releaseRegionRecord(region);
        // After a failed decommit the range is no longer ours to release.
        if (!m_settings.useReservedAddressSpace)
            releaseRegionMemory(&copy);
    } else if (region->baseAddr == base) {
        region->baseAddr = end;
        region->blockId += int64_t(blocks);
    } else if (region->commitTop <= end) {
        region->reserveTop = base;
        if (region->commitTop > base)
            region->commitTop = base;
    } else {
        HeapRegion* upper = takeRegionRecord();
        upper->baseAddr = end;
        upper->reserveTop = region->reserveTop;
        upper->commitTop = region->commitTop > end ? region->commitTop : end;
        upper->blockId = region->blockId + int64_t(size_t(end - region->baseAddr) / kBlockSize);
        upper->next = p.regions;
        p.regions = upper;
        region->reserveTop = region->commitTop = base;
    }

    // The table loses the entries, and every group still ends with exactly
    // one end entry.
    HeapBlock* before = run->preceding();
    HeapBlock* after = run->following();
    if (!before && after->isEndEntry()) {
        deleteEntries(index, blocks + 1); // the whole group goes
    } else if (!before) {
        after->sizePrevious = 0;
        deleteEntries(index, blocks);
    } else if (after->isEndEntry()) {
        deleteEntries(index, blocks);
    } else {
        // The group splits: the removed run's head becomes the lower group's
        // end entry.
        after->sizePrevious = 0;
        const size_t previousSize = run->sizePrevious;
        *run = HeapBlock{};
        run->sizePrevious = previousSize;
        deleteEntries(index + 1, blocks - 1);
    }
}

void GCHeap::deleteEntries(size_t first, size_t count)
{
    if (count == 0)
        return;
    HeapPartition& p = m_partition;
    HeapBlock* table = p.blocks;
    HeapBlock* const gapStart = table + first;
    HeapBlock* const gapEnd = table + first + count;
    std::memmove(static_cast<void*>(gapStart), gapEnd, (p.blocksLen - first - count) * sizeof(HeapBlock));
    p.blocksLen -= count;
    auto shift = [&](HeapBlock* link) { return link >= gapEnd && link < table + p.blocksLen + count ? link - count : link; };
    for (size_t i = 0; i < p.blocksLen; ++i) {
        if (table[i].prev) {
            table[i].prev = shift(table[i].prev);
            table[i].next = shift(table[i].next);
        }
    }
    for (HeapBlock& sentinel : p.freelists) {
        sentinel.prev = shift(sentinel.prev);
        sentinel.next = shift(sentinel.next);
    }
    for (HeapRegion* region = p.regions; region; region = region->next)
        if (region->blockId >= int64_t(first + count))
            region->blockId -= int64_t(count);
    m_numBlocks -= count;
}

} // namespace VHgc
