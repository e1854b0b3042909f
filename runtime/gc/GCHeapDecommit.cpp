// runtime/gc/GCHeapDecommit.cpp: giving memory back, and removing address
// ranges from the heap.
#include "runtime/gc/GCHeap.h"

#include "runtime/gc/FixedMalloc.h"

#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/os/OSMemory.h"

#include <algorithm>
#include <cstring>

namespace VHgc {

bool GCHeap::decommit(size_t maxBlocks, bool cyclesRepeat)
{
    if (!m_settings.returnMemory || !m_oomHandling)
        return false;
    // Past a limit FixedMalloc keeps no freed large runs either.
    if (m_fixedMalloc && m_fixedMalloc->keptPages() != 0) {
        m_lock.lock();
        const size_t committed = heapSizeForLimits();
        const bool overLimit = committed > m_settings.hardLimit
            || (m_settings.softLimit != 0 && committed > m_settings.softLimit);
        m_lock.unlock();
        if (overLimit)
            m_fixedMalloc->releaseKeptRuns();
    }
    tvmplus::SpinLockHolder hold(m_lock);
    const size_t size = committedBlocks();
    const size_t free = freeBlockCount();
    const size_t allocated = m_numAllocated;
    const size_t hard = m_settings.hardLimit;
    const size_t soft = m_settings.softLimit;

    // 1. The target: the excess over 25 % free, or what brings the heap back
    // under a limit it passed. Within the limits the excess leaves the kept
    // free blocks committed as well; past a limit nothing is kept.
    //
    // The kept blocks are the setting's, or more when the last two cycles
    // each took up more between their passes: the next cycle will take
    // them again, and giving them back only makes it commit and fault
    // them in anew. A burst seen once (a screen built and let go) is not
    // kept, and the high-water mark stays where those cycles put it.
    // Setting 0 is the bare rule.
    //
    // A collector's cycles do not keep step with its program's bursts: one
    // burst (a tree built while the last one dies) may span several
    // collections, some of them only a few blocks apart, so the windows'
    // bursts swing and the smaller of two gives back what a later window
    // takes again. When the caller says its cycles repeat, the pass keeps
    // what brings the blocks in use back to the most in use in the last
    // eight windows: the heap stays committed where those cycles took it,
    // no further, and a peak eight passes old is forgotten.
    const bool overHard = size > hard && allocated < hard;
    const bool overSoft = soft != 0 && allocated < soft && size > soft;
    const size_t burst = m_peakSincePass > m_passAllocated ? m_peakSincePass - m_passAllocated : 0;
    const size_t repeated = std::min(burst, m_lastBurst);
    size_t peak = m_peakSincePass;
    for (size_t windowPeak : m_windowPeaks)
        peak = std::max(peak, windowPeak);
    const size_t refill = cyclesRepeat && peak > allocated ? peak - allocated : 0;
    const size_t setting = m_settings.keptFreeBlocks;
    const size_t kept = overHard || overSoft || setting == 0 ? 0 : std::max({ setting, repeated, refill });
    // A pass cut short by its cap goes on in a later call within the same
    // window; any other ends it, and the next cycle's burst starts here.
    // Past a limit the kept regions go as well.
    if (overHard || overSoft)
        releaseKeptRegions();
    auto endWindow = [&] {
        m_lastBurst = burst;
        std::copy_backward(
            m_windowPeaks, m_windowPeaks + kRememberedPeaks - 1, m_windowPeaks + kRememberedPeaks);
        m_windowPeaks[0] = m_peakSincePass;
        m_passAllocated = m_peakSincePass = m_numAllocated;
    };
    size_t target = 0;
    if (free * 100 > size * 25 && free > kept) {
        target = std::min((free * 100 - size * 25) / 100, free - kept);
    } else if (overHard) {
        target = size - hard + 1;
    } else if (overSoft) {
        target = size - soft + 1;
    } else {
        endWindow();
        return false;
    }
    // 2. At least a granule (when that leaves the kept blocks), never below
    // the initial size.
    if (target < kExpansionGranule && free > kExpansionGranule + kept)
        target = kExpansionGranule;
    if (size < target + m_settings.initialSize)
        target = size > m_settings.initialSize ? size - m_settings.initialSize : 0;
    const bool capped = target > maxBlocks;
    if (capped)
        target = maxBlocks;

    // 3-5. Largest runs first.
    //
    // The walk only chooses runs: each is taken off its list (so it looks in
    // use) and its pages are queued. settleDecommits then gives the queued
    // pages back in one batch, which costs one TLB flush instead of one per
    // run, and books each run in the order chosen, exactly as if it had
    // been given back on its own. Deferring the booking changes no choice:
    // the walk skips decommitted runs anyway, and a chosen run never
    // touches a later one (both were whole committed free runs, and two of
    // those are never adjacent). The queue is settled before anything that
    // looks at free neighbours (finding a block for a region record) and
    // when it is full.
    if (target == 0) {
        endWindow();
        return false;
    }
    HeapPartition& p = m_partition;
    PageRange chosen[kPageRangeBatch];
    size_t count = 0;
    bool restart = true;
    while (restart) {
        restart = false;
        for (int list = kNumFreeLists - 1; list >= 0 && target > 0; --list) {
            if (count != 0 && !p.freeRegionRecords && !p.nextRegionRecord) {
                restart = settleDecommits(chosen, count, target);
                count = 0;
                if (restart)
                    break;
            }
            // Removing a range may need a region record; never grow for it here.
            if (!ensureRegionRecord(false)) {
                endWindow();
                return false;
            }
            HeapBlock* sentinel = &p.freelists[list];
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
                chosen[count++] = PageRange { run->baseAddr, run->size * kBlockSize };
                target -= run->size;
                if (count == kPageRangeBatch) {
                    restart = settleDecommits(chosen, count, target);
                    count = 0;
                    if (restart)
                        break;
                }
                if (target == 0)
                    break;
                run = sentinel->prev;
            }
            if (restart)
                break; // the walk starts again at list 29
        }
        if (!restart && count != 0) {
            restart = settleDecommits(chosen, count, target);
            count = 0;
        }
    }

    // 6. Log the heap, settle the memory status and close the window.
    if (m_settings.verbose)
        dumpHeapLocked();
    checkStatusReturnToNormal();
    if (!capped)
        endWindow();
    return capped;
}

// Gives back the pages of the runs a decommit pass chose, then books each
// run. A run whose pages could not be given back may no longer be mapped:
// its range leaves the heap, its blocks count towards the target again, and
// the caller restarts the walk (the return value says so).
bool GCHeap::settleDecommits(const PageRange* chosen, size_t count, size_t& target)
{
    bool given[kPageRangeBatch];
    for (size_t i = 0; i < count;) {
        const size_t done = decommitPageRanges(chosen + i, count - i);
        std::fill(given + i, given + i + done, true);
        i += done;
        if (i < count)
            given[i++] = false;
    }
    bool removed = false;
    for (size_t i = 0; i < count; ++i) {
        // Looked up by address: a removal moves the table entries behind it.
        HeapBlock* run = entryFor(chosen[i].start);
        if (given[i]) {
            bookDecommitted(run);
            continue;
        }
        target += run->size;
        // Cutting the range out of a region may need a region record, and
        // an earlier removal may have used the last one.
        if (ensureRegionRecord(false))
            removeBlockRange(run);
        else
            keepLostRun(run);
        removed = true;
    }
    return removed;
}

void GCHeap::bookDecommitted(HeapBlock* run)
{
    HeapPartition& p = m_partition;
    run->committed = false;
    run->dirty = false;
    if (m_settings.verbose)
        heapLog("decommitted %d page block from %p\n", int(run->size), static_cast<void*>(run->baseAddr));
    p.decommittedBlocks += run->size;
    m_numDecommitted += run->size;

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
    run->list = uint8_t(kNumFreeLists - 1);
    ++p.decommittedOnList[kNumFreeLists - 1];
    linkBefore(run, at);
}

// A run in an unknown state that cannot leave the table for want of a
// region record: it stays off the free lists, counted as allocated, so that
// nothing hands it out again; the heap goes on with less memory.
void GCHeap::keepLostRun(HeapBlock* run)
{
    m_partition.allocatedBlocks += run->size;
    m_numAllocated += run->size;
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
        *run = HeapBlock {};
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
    auto shift = [&](HeapBlock* link) {
        return link >= gapEnd && link < table + p.blocksLen + count ? link - count : link;
    };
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
    for (HeapBlock*& first : p.firstOfSize)
        if (first)
            first = shift(first);
    for (HeapRegion* region = p.regions; region; region = region->next)
        if (region->blockId >= int64_t(first + count))
            region->blockId -= int64_t(count);
    m_numBlocks -= count;
}

} // namespace VHgc
