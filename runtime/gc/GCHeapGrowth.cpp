// runtime/gc/GCHeapGrowth.cpp: growing the heap, dedicated regions and region
// records.
//
// The block table lives in heap blocks, as an in-use run. When a growth needs
// more entries than the table's run holds, the new table is placed at the
// start of the new memory, the old entries are moved there and every
// free-list link into the old table is rebased; the old run is then freed.
// In reserved address space the old table's pages are moved, not copied:
// a growth of a large heap would otherwise copy megabytes while the
// program waits.
#include "runtime/gc/GCHeap.h"

#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/os/OSMemory.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace VHgc {

namespace {

constexpr size_t kLargePageBlocks = kOSLargePageSize / kBlockSize;

size_t roundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

size_t blocksForEntries(size_t entries)
{
    return (entries * sizeof(HeapBlock) + kBlockSize - 1) / kBlockSize;
}

HeapBlock* rebase(HeapBlock* link, HeapBlock* oldTable, size_t oldLength, HeapBlock* newTable)
{
    if (link >= oldTable && link < oldTable + oldLength)
        return newTable + (link - oldTable);
    return link;
}

// The table moves to table (tableBlocks blocks at the start of new memory):
// its entries, and every free-list link into it. True when the old table's
// pages moved, which leaves its run reading as zero (and filled again).
bool moveTable(HeapPartition& p, bool ownMappings, HeapBlock* oldTable, size_t oldLength, HeapBlock* table,
    size_t tableBlocks)
{
    // The old table's pages move whole when they are our own mappings:
    // the kernel moves page entries instead of copying megabytes. The rest
    // of the new table is written at once, so its pages come in one call.
    const size_t oldBlocks = p.tableRunBlocks;
    const size_t movedBlocks = ownMappings && pageSize() == kBlockSize && oldBlocks != 0
            && oldBlocks <= tableBlocks && movePages(oldTable, table, oldBlocks * kBlockSize)
        ? oldBlocks
        : 0;
    char* const rest = reinterpret_cast<char*>(table) + movedBlocks * kBlockSize;
    populatePages(rest, (tableBlocks - movedBlocks) * kBlockSize);
    // The old run is left with fresh zero pages and no memory; it goes back
    // clean, and a run handed out holds its memory, as every other does.
    if (movedBlocks)
        populatePages(oldTable, movedBlocks * kBlockSize);
    if (!movedBlocks)
        std::memcpy(static_cast<void*>(table), oldTable, oldLength * sizeof(HeapBlock));
    // Only free runs link to each other: walk the lists, not every entry.
    for (HeapBlock& sentinel : p.freelists) {
        sentinel.prev = rebase(sentinel.prev, oldTable, oldLength, table);
        sentinel.next = rebase(sentinel.next, oldTable, oldLength, table);
        for (HeapBlock* run = sentinel.next; run != &sentinel; run = run->next) {
            run->prev = rebase(run->prev, oldTable, oldLength, table);
            run->next = rebase(run->next, oldTable, oldLength, table);
        }
    }
    for (HeapBlock*& first : p.firstOfSize)
        if (first)
            first = rebase(first, oldTable, oldLength, table);
    return movedBlocks != 0;
}

} // namespace

void GCHeap::noteHighWater()
{
    const size_t bytes = committedBlocks() * kBlockSize;
    if (bytes > m_highWater)
        m_highWater = bytes;
}

int GCHeap::expandHeap(size_t count)
{
    HeapPartition& p = m_partition;
    const bool firstGrowth = p.blocks == nullptr;
    const bool recordSlotLeft = p.freeRegionRecords || p.nextRegionRecord;
    const size_t recordBlocks = recordSlotLeft ? 0 : 1;

    // 1-2. The ask, grown by the blocks of a new table (and a record block)
    // until it no longer changes. The very first growth of a heap with an
    // initial size takes them out of the ask itself.
    const size_t baseAsk = roundUp(count, kExpansionGranule);
    size_t ask = baseAsk;
    size_t tableBlocks = 0;
    for (;;) {
        const size_t need = blocksForEntries(p.blocksLen + ask + 1);
        const bool moves = firstGrowth || need > p.tableRunBlocks;
        tableBlocks = moves ? need : 0;
        if (firstGrowth && m_settings.initialSize != 0)
            break;
        const size_t next = roundUp(baseAsk + tableBlocks + recordBlocks, kExpansionGranule);
        if (next == ask)
            break;
        ask = next;
    }
    const bool tableMoves = tableBlocks != 0;
    if (tableBlocks + recordBlocks >= ask)
        return kNoAddressSpace; // cannot happen for asks of 32 blocks and more

    // 3. The hard limit.
    const size_t size = heapSizeForLimits();
    if (size + ask > m_settings.hardLimit || size + ask < size)
        return kHardLimit;

    // 4-6. The memory: page-aligned, inside or after the newest region, or a
    // new region at a random place.
    char* memory = nullptr;
    bool pageAligned = false;
    char* reservation = nullptr; // a new region record is made for it
    size_t reservedBlocks = 0;
    size_t committedInReservation = 0;
    if (!m_settings.useReservedAddressSpace) {
        memory = static_cast<char*>(allocPageAligned(ask * kBlockSize));
        if (!memory)
            return kPageAlignedAllocFailed;
        pageAligned = true;
        reservation = memory;
        reservedBlocks = committedInReservation = ask;
    } else {
        HeapRegion* newest = nullptr;
        for (HeapRegion* region = p.regions; region && !newest; region = region->next)
            if (!region->isDedicated())
                newest = region;
        if (newest && newest->commitTop < newest->reserveTop) {
            const size_t available = size_t(newest->reserveTop - newest->commitTop) / kBlockSize;
            if (available >= ask) {
                if (!commitPages(newest->commitTop, ask * kBlockSize))
                    return kCommitInRegionFailed;
                memory = newest->commitTop;
                newest->commitTop += ask * kBlockSize;
            } else {
                const size_t missing = ask - available;
                size_t blocks = ask <= kRegionReserveBlocks - 1 ? kRegionReserveBlocks : missing;
                char* next = static_cast<char*>(reservePages(newest->reserveTop, blocks * kBlockSize));
                if (!next && blocks != missing) {
                    blocks = missing;
                    next = static_cast<char*>(reservePages(newest->reserveTop, blocks * kBlockSize));
                }
                if (next) {
                    if (!commitPages(newest->commitTop, available * kBlockSize)) {
                        releasePages(next, blocks * kBlockSize);
                        return kCommitOldRegionFailed;
                    }
                    if (!commitPages(next, missing * kBlockSize)) {
                        decommitPages(newest->commitTop, available * kBlockSize);
                        releasePages(next, blocks * kBlockSize);
                        return kCommitContiguousFailed;
                    }
                    memory = newest->commitTop;
                    newest->commitTop = newest->reserveTop;
                    reservation = next;
                    reservedBlocks = blocks;
                    committedInReservation = missing;
                }
            }
        }
        if (!memory) {
            size_t blocks = ask <= kRegionReserveBlocks - 1 ? kRegionReserveBlocks : ask;
            char* fresh = static_cast<char*>(reservePages(nullptr, blocks * kBlockSize));
            if (!fresh && blocks != ask) {
                blocks = ask;
                fresh = static_cast<char*>(reservePages(nullptr, blocks * kBlockSize));
            }
            if (!fresh)
                return kNoAddressSpace;
            if (!commitPages(fresh, ask * kBlockSize)) {
                releasePages(fresh, blocks * kBlockSize);
                return kCommitNewRegionFailed;
            }
            memory = reservation = fresh;
            reservedBlocks = blocks;
            committedInReservation = ask;
        }
    }

    // 7. Record the new memory in the table.
    HeapBlock* const oldTable = p.blocks;
    const size_t oldLength = p.blocksLen;
    bool contiguous = false;
    if (oldLength != 0) {
        HeapBlock* endEntry = &oldTable[oldLength - 1];
        HeapBlock* lastRun = endEntry - endEntry->sizePrevious;
        contiguous = lastRun->endAddr() == memory;
    }
    HeapBlock* table = oldTable;
    bool oldTableReadsZero = false;
    if (tableMoves) {
        table = reinterpret_cast<HeapBlock*>(memory);
        if (oldLength != 0)
            oldTableReadsZero
                = moveTable(p, m_settings.useReservedAddressSpace, oldTable, oldLength, table, tableBlocks);
        else
            populatePages(memory, tableBlocks * kBlockSize);
    }
    const size_t headIndex = contiguous ? oldLength - 1 : oldLength;
    const size_t previousSize = contiguous ? table[oldLength - 1].sizePrevious : 0;
    std::memset(static_cast<void*>(&table[headIndex]), 0, (ask + 1) * sizeof(HeapBlock));
    HeapBlock* run = &table[headIndex];
    run->baseAddr = memory;
    run->size = ask;
    run->sizePrevious = previousSize;
    run->committed = true;
    run->dirty = pageAligned;
    table[headIndex + ask].sizePrevious = ask; // the group's new end entry
    const size_t newLength = headIndex + ask + 1;
    p.blocks = table;
    p.blocksLen = newLength;
    m_numBlocks += newLength - oldLength;

    // 8. The table and the record block come off the front of the new run.
    if (tableMoves) {
        HeapBlock* rest = split(run, tableBlocks);
        p.allocatedBlocks += tableBlocks;
        m_numAllocated += tableBlocks;
        p.tableRunBlocks = tableBlocks;
        run = rest;
    }
    if (recordBlocks) {
        HeapBlock* rest = split(run, 1);
        p.nextRegionRecord = reinterpret_cast<HeapRegion*>(run->baseAddr);
        p.regionRecordBlocks += 1;
        p.allocatedBlocks += 1;
        m_numAllocated += 1;
        run = rest;
    }

    // 10. A new reservation gets a region record (after 8, so that a record
    // block set aside by this growth can hold it).
    if (reservation) {
        HeapRegion* region = takeRegionRecord();
        region->baseAddr = reservation;
        region->reserveTop = reservation + reservedBlocks * kBlockSize;
        region->commitTop = reservation + committedInReservation * kBlockSize;
        region->blockId = int64_t(headIndex + size_t(reservation - memory) / kBlockSize);
        region->next = p.regions;
        p.regions = region;
    }
    addToFreeList(run, false);

    // 9. The old table's run is free now: clean when its pages moved (they
    // read as zero), else dirty. A dirty run makes every free run it merges
    // with dirty, and each block then taken from those is cleared again.
    if (tableMoves && oldTable) {
        HeapBlock* old = entryFor(oldTable);
        const size_t oldBlocks = old->size;
        p.allocatedBlocks -= oldBlocks;
        m_numAllocated -= oldBlocks;
        old->dirty = !oldTableReadsZero;
        addToFreeList(old, !oldTableReadsZero);
    }

    if (m_settings.verbose) {
        if (reservation)
            heapLog("reserved new region, %p - %p %s\n", static_cast<void*>(reservation),
                static_cast<void*>(reservation + reservedBlocks * kBlockSize),
                contiguous ? "contiguous" : "non-contiguous");
        heapLog("heap expanded by %d pages\n", int(ask));
        dumpRegions();
    }
    // 11. Record the heap's new high-water mark.
    noteHighWater();
    return kGrowthOk;
}

void* GCHeap::allocLargeRegion(size_t count, size_t alignment, bool& zero)
{
    if (!ensureRegionRecord(true))
        return nullptr;
    HeapRegion kept {};
    if (char* start = takeKeptRegion(count, alignment, kept)) {
        HeapRegion* region = takeRegionRecord();
        region->baseAddr = kept.baseAddr;
        region->reserveTop = kept.reserveTop;
        region->commitTop = kept.commitTop;
        region->blockId = -1;
        region->next = m_partition.regions;
        m_partition.regions = region;
        m_partition.largeBlocks += count;
        m_numLargeBlocks += count;
        return start;
    }
    size_t reserved = count;
    char* reservation = nullptr;
    if (count < kLargePageBlocks) {
        reservation = static_cast<char*>(reservePages(nullptr, count * kBlockSize));
        if (!reservation)
            return nullptr;
        if (alignment > 1 && (uintptr_t(reservation) / kBlockSize) % alignment != 0) {
            releasePages(reservation, count * kBlockSize);
            reservation = nullptr;
        }
    } else {
        // A region of a large page or more starts on a large-page boundary,
        // so that the system can back all of it but its tail with large
        // pages (commitRegionPages). A random place almost never is one, so
        // the reservation has room for the start to move from the first.
        alignment = std::lcm(std::max<size_t>(alignment, 1), kLargePageBlocks);
    }
    char* start = reservation;
    if (!reservation) {
        reserved = count + alignment - 1;
        reservation = static_cast<char*>(reservePages(nullptr, reserved * kBlockSize));
        if (!reservation)
            return nullptr;
        const size_t blockNumber = uintptr_t(reservation) / kBlockSize;
        start = reservation + ((alignment - blockNumber % alignment) % alignment) * kBlockSize;
    }
    zero = false; // a fresh region reads as zero
    // The region is one allocation's memory, handed out now: its pages are
    // filled in one call rather than faulted in one by one, in large pages
    // where the system has them.
    if (!commitRegionPages(start, count * kBlockSize)) {
        releasePages(reservation, reserved * kBlockSize);
        return nullptr;
    }
    HeapRegion* region = takeRegionRecord();
    region->baseAddr = reservation;
    region->reserveTop = reservation + reserved * kBlockSize;
    region->commitTop = start + count * kBlockSize;
    region->blockId = -1;
    region->next = m_partition.regions;
    m_partition.regions = region;
    m_partition.largeBlocks += count;
    m_numLargeBlocks += count;
    noteHighWater();
    return start;
}

bool GCHeap::ensureRegionRecord(bool mayGrow)
{
    HeapPartition& p = m_partition;
    if (p.freeRegionRecords || p.nextRegionRecord)
        return true;
    bool zero = false;
    HeapBlock* block = findFreeBlock(1, zero, 1);
    if (block) {
        p.nextRegionRecord = reinterpret_cast<HeapRegion*>(block->baseAddr);
        p.regionRecordBlocks += 1;
        p.allocatedBlocks += 1;
        m_numAllocated += 1;
        return true;
    }
    if (!mayGrow)
        return false;
    // A growth sets a record block aside when no slot is left.
    return expandHeap(1) == kGrowthOk && (p.freeRegionRecords || p.nextRegionRecord);
}

HeapRegion* GCHeap::takeRegionRecord()
{
    HeapPartition& p = m_partition;
    HeapRegion* record = p.freeRegionRecords;
    if (record) {
        p.freeRegionRecords = record->next;
        return record;
    }
    record = p.nextRegionRecord;
    // The next record is taken only if it fits entirely inside its block.
    const uintptr_t blockEnd = (uintptr_t(record) & ~uintptr_t(kBlockSize - 1)) + kBlockSize;
    HeapRegion* next = record + 1;
    p.nextRegionRecord = uintptr_t(next + 1) <= blockEnd ? next : nullptr;
    return record;
}

void GCHeap::releaseRegionRecord(HeapRegion* region)
{
    region->next = m_partition.freeRegionRecords;
    m_partition.freeRegionRecords = region;
}

void GCHeap::unlinkRegion(HeapRegion* region)
{
    for (HeapRegion** link = &m_partition.regions; *link; link = &(*link)->next) {
        if (*link == region) {
            *link = region->next;
            return;
        }
    }
}

bool GCHeap::keepRegion(const HeapRegion& region, char* start, size_t blocks)
{
    // Twice the kept free blocks, as FixedMalloc keeps its freed large runs:
    // the regions of a whole cycle's dead large objects come back at once.
    const size_t budget = 2 * m_settings.keptFreeBlocks;
    if (budget == 0 || blocks > budget || !m_settings.returnMemory || m_status != MemoryStatus::Normal)
        return false;
    // The heap with the region still in it, as it stays when kept.
    const size_t size = heapSizeForLimits() + blocks;
    if (size > m_settings.hardLimit || (m_settings.softLimit != 0 && size > m_settings.softLimit))
        return false;
    m_keptRegions.keep(
        { region.baseAddr, region.reserveTop, start }, blocks, budget, [](const KeptRegion& old) {
            releasePages(old.reservation, size_t(old.reserveTop - old.reservation));
        });
    return true;
}

char* GCHeap::takeKeptRegion(size_t count, size_t alignment, HeapRegion& region)
{
    // The newest first: the size freed last is the likeliest to be asked for.
    for (size_t i = m_keptRegions.count(); i-- > 0;) {
        const KeptRegion& k = m_keptRegions.at(i);
        if (m_keptRegions.unitsAt(i) != count
            || (alignment > 1 && (uintptr_t(k.start) / kBlockSize) % alignment != 0))
            continue;
        region.baseAddr = k.reservation;
        region.reserveTop = k.reserveTop;
        region.commitTop = k.start + count * kBlockSize;
        return m_keptRegions.take(i).start;
    }
    return nullptr;
}

void GCHeap::releaseKeptRegions()
{
    m_keptRegions.releaseAll(
        [](const KeptRegion& k) { releasePages(k.reservation, size_t(k.reserveTop - k.reservation)); });
}

void GCHeap::releaseRegionMemory(HeapRegion* region)
{
    if (region->isDedicated() || m_settings.useReservedAddressSpace)
        releasePages(region->baseAddr, size_t(region->reserveTop - region->baseAddr));
    else
        freePageAligned(region->baseAddr);
}

} // namespace VHgc
