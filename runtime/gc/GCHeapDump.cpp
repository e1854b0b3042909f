// runtime/gc/GCHeapDump.cpp: the verbose heap map and the consistency
// checker.
#include "runtime/gc/GCHeap.h"

#include "runtime/gc/os/HeapLog.h"

#include <algorithm>
#include <cstring>

namespace VHgc {

namespace {

// Prints count copies of one character, in pieces that the log's 1023
// characters never cut.
void logRepeated(char character, size_t count)
{
    // One hundred characters and the terminator. A count of 250 goes out as pieces of 100, 100 and
    // 50, and a count of 0 logs nothing.
    char piece[101];
    while (count > 0) {
        const size_t n = std::min<size_t>(count, 100);
        std::memset(piece, character, n);
        piece[n] = '\0';
        heapLog("%s", piece);
        count -= n;
    }
}

} // namespace

// For callers that do not hold m_lock; decommit already holds it and calls dumpHeapLocked
// directly.
void GCHeap::dumpHeap()
{
    tvmplus::SpinLockHolder hold(m_lock);
    dumpHeapLocked();
}

void GCHeap::dumpHeapLocked()
{
    if (!m_settings.verbose)
        return;
    heapLog("Heap representation format: \n");
    heapLog("region base address - commitTop/reserveTop\n");
    heapLog("[0 == free, 1 == committed, - = uncommitted]*\n");
    heapLog("PARTITION %d\n", int(m_partition.index));
    dumpRegions();
    // Summed over the whole region list, while the total in dumpRegions covers only the regions it
    // prints, at most 256.
    unsigned long long reserved = 0;
    for (HeapRegion* region = m_partition.regions; region; region = region->next)
        reserved += size_t(region->reserveTop - region->baseAddr);
    heapLog("Total heap reservation: %llu bytes\n", reserved);
}

// Reads the regions and the block table without locking, so m_lock must be held. The region list
// is in no address order (removeBlock puts an upper part at its front), so the pointers are sorted
// in a stack array and the list stays as it is.
void GCHeap::dumpRegions()
{
    HeapRegion* sorted[256];
    size_t count = 0;
    for (HeapRegion* region = m_partition.regions; region && count < 256; region = region->next)
        sorted[count++] = region;
    std::sort(sorted, sorted + count, [](HeapRegion* a, HeapRegion* b) { return a->baseAddr < b->baseAddr; });
    unsigned long long total = 0;
    for (size_t r = 0; r < count; ++r) {
        HeapRegion* region = sorted[r];
        const unsigned long long bytes = size_t(region->reserveTop - region->baseAddr);
        total += bytes;
        heapLog("0x%p -  0x%p/0x%p [%llu]\n", static_cast<void*>(region->baseAddr),
            static_cast<void*>(region->commitTop), static_cast<void*>(region->reserveTop), bytes);
        if (region->isDedicated()) {
            // One large allocation, in use from its commit start on.
            logRepeated('1', size_t(region->commitTop - region->baseAddr) / kBlockSize);
        } else {
            char* address = region->baseAddr;
            while (address < region->commitTop) {
                // A run may span contiguous regions, so the address can lie inside a run and the
                // run can end past this region. With 4 of a run's 10 blocks here, this line shows
                // 4 marks and the next region's line the other 6.
                HeapBlock* head = headEntryFor(address);
                char* runEnd = std::min(head->endAddr(), region->commitTop);
                const char mark = head->inUse() ? '1' : head->committed ? '0' : '-';
                logRepeated(mark, size_t(runEnd - address) / kBlockSize);
                address = runEnd;
            }
        }
        logRepeated('-', size_t(region->reserveTop - region->commitTop) / kBlockSize);
        heapLog("\n");
    }
    heapLog("%llu bytes reserved\n", total);
}

// Changes nothing and stops at the first mismatch. The table is walked first, then the free lists,
// and the totals of both are compared at the end. The lock also keeps out the middle of a decommit
// pass, when chosen runs are off their lists but not counted as allocated.
bool GCHeap::checkConsistency()
{
    tvmplus::SpinLockHolder hold(m_lock);
    const HeapPartition& p = m_partition;
    const HeapBlock* table = p.blocks;
    size_t inUse = 0, decommitted = 0, freeRuns = 0;
    size_t i = 0;
    while (i < p.blocksLen) {
        // One group: runs, then one end entry.
        size_t expectedPrevious = 0;
        bool previousFreeCommitted = false;
        for (;;) {
            if (i >= p.blocksLen)
                return false;
            const HeapBlock& entry = table[i];
            // Runs of 3 and 5 blocks give sizePrevious 0, 3 and, in the end entry, 5. The 0 marks
            // the start of a group.
            if (entry.sizePrevious != expectedPrevious)
                return false;
            if (entry.isEndEntry()) {
                if (entry.size != 0 || entry.prev || entry.next)
                    return false;
                ++i;
                break;
            }
            // A size of 0 would keep the walk on the same entry. The bound leaves room for the end
            // entry: a run of 4 at index 0 needs at least 5 entries.
            if (entry.size == 0 || i + entry.size >= p.blocksLen)
                return false;
            // Only a run's head entry carries data; the rest stay blank.
            for (size_t k = 1; k < entry.size; ++k)
                if (table[i + k].baseAddr || table[i + k].size || table[i + k].prev)
                    return false;
            if (!entry.committed)
                decommitted += entry.size;
            if (entry.inUse()) {
                inUse += entry.size;
                previousFreeCommitted = false;
            } else {
                ++freeRuns;
                if (entry.prev->next != &entry || entry.next->prev != &entry)
                    return false;
                if (entry.committed && previousFreeCommitted)
                    return false; // two free committed neighbours were not merged
                previousFreeCommitted = entry.committed;
            }
            if (i + entry.size < p.blocksLen && !table[i + entry.size].isEndEntry()
                && table[i + entry.size].baseAddr != entry.endAddr())
                return false;
            expectedPrevious = entry.size;
            i += entry.size;
        }
    }
    size_t listed = 0;
    const HeapBlock* firstSeen[HeapPartition::kIndexedSizes] = {};
    for (int list = 0; list < kNumFreeLists; ++list) {
        const HeapBlock* sentinel = &p.freelists[list];
        uint32_t decommittedHere = 0;
        uint32_t listedHere = 0;
        size_t lastCommittedSize = 0;
        for (const HeapBlock* run = sentinel->next; run != sentinel; run = run->next) {
            ++listed;
            ++listedHere;
            // The range is tested first, so a stray link is rejected before its entry is read.
            if (run < table || run >= table + p.blocksLen || run->inUse() || run->list != list)
                return false;
            // Committed runs are listed by size, but a decommitted run of any size may stand on
            // the last list, where bookDecommitted puts it.
            if (freeListIndex(run->size) != list && !(list == kNumFreeLists - 1 && !run->committed))
                return false;
            if (!run->committed) {
                ++decommittedHere;
                continue;
            }
            // The index: committed runs of the sorted lists stand in size
            // order, and firstOfSize names the first of each size.
            if (list >= 15 && run->size < lastCommittedSize)
                return false;
            lastCommittedSize = run->size;
            if (list >= 15 && run->size < HeapPartition::kIndexedSizes && !firstSeen[run->size])
                firstSeen[run->size] = run;
        }
        if (decommittedHere != p.decommittedOnList[list])
            return false;
        const uint32_t committedHere = listedHere - decommittedHere;
        if (committedHere != p.committedOnList[list]
            || bool((p.listsWithCommitted >> list) & 1) != (committedHere != 0))
            return false;
    }
    for (size_t size = 0; size < HeapPartition::kIndexedSizes; ++size) {
        // Size 70, for example, is bit 6 of word 1.
        const bool bit = (p.sizesWithRun[size / 64] >> (size % 64)) & 1;
        if (firstSeen[size] != p.firstOfSize[size] || bit != (firstSeen[size] != nullptr))
            return false;
    }
    // Large blocks count as allocated but have no table entries, hence the sum. A run kept by
    // keepLostRun still balances: it looks in use and was added to m_numAllocated.
    return listed == freeRuns && inUse + m_numLargeBlocks == m_numAllocated && decommitted == m_numDecommitted
        && p.blocksLen == m_numBlocks;
}

} // namespace VHgc
