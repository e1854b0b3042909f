// runtime/gc/GCSizeClassAllocator.h
//
// GCSizeClassAllocator: hands out the items of one size class and kind
// (plain, pointers, finalized, pointers and finalized, counted) from 4 KB
// blocks (GCBlockHeader.h).
//
// Where free items are:
//  - the quick list: items ready to hand out, linked through their first
//    word, possibly from many blocks. The fast path pops it.
//  - a block's own free list (freeItems, freeCount): items freed by sweeping
//    or returned from the quick list. The slow path takes a whole block's
//    list as the new quick list.
// The GC's quick-list budget bounds the bytes that all quick lists together
// may hold: quotaReserved counts the items this allocator has reserved,
// quotaLeft those of them not now on its quick list.
//
// Block lists: all blocks in creation order (next/prev), and each block on at
// most one of: blocks with free items, blocks awaiting sweep (a block with
// marked items after a sweep, swept lazily when the allocator needs items).
// Every unlink checks that the neighbours point back; a broken list is heap
// corruption and ends the process.
//
// Sweep epochs: a sweep gives every block it visits the GC's current epoch
// (bit 0) and flips the GC's epoch when all allocators are done. A block
// whose epoch differs from the GC's during a sweep has not been swept yet in
// this cycle, so an object allocated in it then is marked to survive that
// sweep. The incremental cycle's own pause only notes where the walk of an
// allocator without destructors starts (m_sweepCursor); the steps after it
// visit the blocks, stamping the epoch of before the flip (GC::sweepStamp),
// and any block an allocation or a free needs first is visited then.
#pragma once

#include "runtime/gc/GCBlockHeader.h"
#include "runtime/gc/GCSizeClasses.h"

#include <cstddef>
#include <cstdint>

namespace VHgc {

class GC;
class MemoryListener;

class GCSizeClassAllocator {
public:
    // Lazy sweeps one allocation does at most before it takes a new block.
    static constexpr int kLazySweepsPerAllocation = 32;

    GCSizeClassAllocator() = default;
    GCSizeClassAllocator(const GCSizeClassAllocator&) = delete;
    GCSizeClassAllocator& operator=(const GCSizeClassAllocator&) = delete;

    // kindFlags: the allocation flags that chose this allocator (& 0x0E);
    // blockKind: 0 ordinary, 1 and 2 for the special 8- and 16-byte ones.
    void init(GC* gc, int classIndex, uint32_t kindFlags, uint8_t blockKind);
    // Gives every block back to the heap, without destructors. The GC has
    // already swept everything.
    void destroy();

    // The fast path is inline in GC.h (it draws on the GC's budget).
    inline void* alloc(uint32_t flags);
    // Explicit free of one item of this allocator.
    void free(void* item);
    // An allocation the fault-injection mode chose to fail: null when the
    // caller may take a failure, else the out-of-memory abort.
    [[gnu::noinline]] void* failInjected(uint32_t flags);

    // --- Sweeping (GCSizeClassSweep.cpp) --------------------------------------
    // The sweep at the end of a cycle. deferBlocks: an allocator without
    // destructors only notes where its walk starts, and continueSweep visits
    // the blocks after the pause.
    void sweep(bool deferBlocks = false);
    // Visits at most blockCount blocks that the sweep has still to visit;
    // true while some are left.
    bool continueSweep(size_t blockCount);
    bool sweepContinues() const { return m_sweepCursor != nullptr; }
    // A block the running sweep has not visited yet: its mark bytes are the
    // last cycle's, so nothing may be taken from it or freed into it before
    // the visit.
    inline bool awaitsVisit(const GCBlockHeader* block) const;
    // Sweeps one block awaiting sweep; true when the block was released.
    bool lazySweepBlock(GCBlockHeader* block);
    // Lazily sweeps every block awaiting sweep.
    void finishLazySweeps();
    // Lazily sweeps at most count blocks awaiting sweep.
    void lazySweepBlocks(int count);
    // Clears the state bits of every mark byte of every block (abandoning a
    // cycle), lazily sweeping those that await it first.
    void clearAllMarks();
    // Calls visit(item) for every marked item (the overflow rescan).
    template <class Visit> void forEachMarkedItem(Visit&& visit);
    // Returns every item of the quick list to its block's free list, gives
    // back quota beyond one block's worth and releases the blocks that became
    // entirely free.
    void returnQuickList();
    // Releases a block that left the allocator's lists: its mark bytes back
    // to their free list, its page back to the heap.
    void releaseBlock(GCBlockHeader* block);
    // The first part of that, for a caller that gives the page back itself.
    void releaseMarkBytes(GCBlockHeader* block);

    // --- Read-outs ----------------------------------------------------------------
    uint32_t itemSize() const { return m_itemSize; }
    uint32_t itemsPerBlock() const { return m_itemsPerBlock; }
    int classIndex() const { return m_classIndex; }
    bool hasPointers() const { return m_hasPointers; }
    bool isFinalized() const { return m_finalized; }
    bool isCounted() const { return m_counted; }
    bool markBytesInline() const { return m_markBytesInline; }
    uint64_t bytesInUse() const { return m_bytesInUse; }
    // Exact occupied bytes: items neither free in their block nor on the quick list.
    uint64_t occupiedBytes() const;
    size_t blockCount() const;
    GCBlockHeader* firstBlock() const { return m_firstBlock; }
    GCBlockHeader* blocksAwaitingSweep() const { return m_awaitingSweep; }
    GCBlockHeader* blocksWithFreeItems() const { return m_blocksWithFreeItems; }
    size_t quickListLength() const;
    void setSweptThisCycle(bool swept) { m_sweptThisCycle = swept; }
    bool sweptThisCycle() const { return m_sweptThisCycle; }

    // The item of a block that contains address, which lies at or above the
    // block's first item.
    static char* itemContaining(GCBlockHeader* block, uintptr_t address)
    {
        auto* allocator = static_cast<GCSizeClassAllocator*>(block->allocator);
        const uintptr_t offset = address - reinterpret_cast<uintptr_t>(block->firstItem);
        const uintptr_t index = (offset * allocator->m_indexMultiplier) >> allocator->m_indexShift;
        return block->firstItem + index * allocator->m_itemSize;
    }

    // Walks the block lists and free lists and checks the invariants of
    // GCBlockHeader.h; false when one is broken.
    bool checkBlocks() const;

private:
    friend class GC;

    void* allocSlow(uint32_t flags);
    // free's part with a memory listener: the item goes back at once.
    [[gnu::noinline]] void freeReclaiming(void* item, uint8_t& mark, MemoryListener* listener);
    // free's clearing of an object that has a weak reference, which goes
    // first. Apart, so that free itself needs no registers kept.
    [[gnu::noinline]] void clearFreedWithWeakRef(void* item, size_t keep);
    void* takeFromQuickList(uint32_t flags);
    bool createBlock(bool mayFail);
    void reserveQuota();

    // One block of a sweep without destructors: a block with a live item
    // awaits its lazy sweep, any other joins the GC's blocks to release
    // (false).
    bool sweepBlockWithoutDestructors(GCBlockHeader* block, uint8_t epoch);
    void sweepWithDestructors();
    void clearBlockMarks(GCBlockHeader* block);

    // Doubly linked lists, checked on unlink.
    void pushFreeItemsList(GCBlockHeader* block);
    void pushAwaitingSweepList(GCBlockHeader* block);
    void unlinkFromList(GCBlockHeader*& head, GCBlockHeader* block);
    bool onFreeItemsList(const GCBlockHeader* block) const;
    void appendToAllBlocks(GCBlockHeader* block);
    void unlinkFromAllBlocks(GCBlockHeader* block);
    // Takes the block off whichever of the two lists holds it.
    void unlinkFromSweepLists(GCBlockHeader* block);

    // Clears the marks of a block none of whose items died, eight bytes at a
    // time; false (nothing changed) when one did.
    bool clearMarksIfNoneDied(GCBlockHeader* block);
    // The slow part of a lazy sweep: dead items go on the block's free list.
    void freeDeadItems(GCBlockHeader* block);
    // Whether any item of the block is marked or queued.
    bool holdsLiveItem(const GCBlockHeader* block) const;
    // What the mark bytes of a block hold: a marked or queued item, an
    // unmarked one, an unmarked one whose destructor has still to run.
    struct MarkSummary {
        bool live;
        bool dead;
        bool deadFinalizable;
    };
    MarkSummary summarizeMarks(const GCBlockHeader* block) const;
    uint8_t& markByteOf(const void* item) const
    {
        return blockHeaderOf(item)->markBytes[(reinterpret_cast<uintptr_t>(item) & kGCPageMask) >> m_shift];
    }

    GCBlockHeader* m_firstBlock = nullptr;
    GCBlockHeader* m_lastBlock = nullptr;
    GCBlockHeader* m_blocksWithFreeItems = nullptr;
    GCBlockHeader* m_awaitingSweep = nullptr;
    // The next block, in creation order, of a sweep that goes on after the
    // final pause; null when the sweep visited them all.
    GCBlockHeader* m_sweepCursor = nullptr;
    void* m_quickList = nullptr;
    int32_t m_quotaLeft = 0;
    int32_t m_quotaReserved = 0;
    uint32_t m_itemSize = 0;
    uint32_t m_itemsPerBlock = 0;
    uint64_t m_bytesInUse = 0;
    // The sum over the blocks of (items per block - free count), kept as the
    // counts change: the policy reads the occupancy at the end of every
    // sweep, and walking the blocks for it cost as much as the sweep itself.
    uint64_t m_occupiedItems = 0;
    uint32_t m_shift = 0;
    uint32_t m_markBytesPerBlock = 0;
    int32_t m_classIndex = 0;
    int32_t m_partition = 0;
    bool m_markBytesInline = false;
    uint8_t m_blockKind = 0;
    uint16_t m_indexMultiplier = 0;
    uint16_t m_indexShift = 0;
    bool m_hasPointers = false;
    bool m_counted = false;
    bool m_finalized = false;
    bool m_sweptThisCycle = false;
    GC* m_gc = nullptr;
};

template <class Visit> void GCSizeClassAllocator::forEachMarkedItem(Visit&& visit)
{
    for (GCBlockHeader* block = m_firstBlock; block; block = block->nextBlock()) {
        for (char* item = block->firstItem; item < block->blockEnd(); item += m_itemSize) {
            if ((markByteOf(item) & kMarkStateMask) == kMarkMarked)
                visit(item);
        }
    }
}

} // namespace VHgc
