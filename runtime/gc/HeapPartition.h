// runtime/gc/HeapPartition.h
//
// HeapPartition: the page heap's regions, block table and free lists. The
// heap has exactly one; allocators name it by index 0.
#pragma once

#include "runtime/gc/HeapBlock.h"
#include "runtime/gc/HeapRegion.h"

#include <cstddef>
#include <cstdint>

namespace VHgc {

class GCHeap;

constexpr int kNumFreeLists = 30;

struct HeapPartition {
    GCHeap* heap = nullptr;
    uint32_t index = 0;
    HeapRegion* freeRegionRecords = nullptr; // reused before new slots
    HeapRegion* nextRegionRecord = nullptr; // next slot in the record block; null when used up
    HeapRegion* regions = nullptr;
    HeapBlock* blocks = nullptr; // the block table
    size_t blocksLen = 0; // entries
    size_t tableRunBlocks = 0; // size of the in-use run that holds the table
    size_t decommittedBlocks = 0;
    size_t regionRecordBlocks = 0;
    // Sentinels heading circular doubly linked lists; marked committed and
    // dirty so that no search ever takes them.
    HeapBlock freelists[kNumFreeLists];
    size_t largeBlocks = 0; // in dedicated regions
    size_t allocatedBlocks = 0;

    // Index over the free lists, so that finding and inserting a run does
    // not walk them (GCHeap::insertIntoFreeList, GCHeap::findFreeBlock).
    // On lists 15 to 28 the committed runs stand sorted by size, newest
    // first among equal sizes (each is inserted before the first run of
    // equal or larger size); firstOfSize[s] is the first committed run of
    // size s on its list, null when there is none (sizes 16 to 127).
    // decommittedOnList counts the decommitted runs of each list: a list
    // without any is sorted as a whole.
    static constexpr size_t kIndexedSizes = 128;
    HeapBlock* firstOfSize[kIndexedSizes] = {};
    uint32_t decommittedOnList[kNumFreeLists] = {};
    // The committed runs of each list, and a bit for each list that has one:
    // a search skips the empty lists without looking at them.
    uint32_t committedOnList[kNumFreeLists] = {};
    uint32_t listsWithCommitted = 0;
    static_assert(kNumFreeLists <= 32);
    // Bit s is set exactly when firstOfSize[s] is, so that the least size
    // from some size on that has a committed run is one bit search, not a
    // look at every entry (setFirstOfSize keeps the two together).
    uint64_t sizesWithRun[kIndexedSizes / 64] = {};

    void setFirstOfSize(size_t size, HeapBlock* run)
    {
        firstOfSize[size] = run;
        const uint64_t bit = uint64_t(1) << (size % 64);
        if (run)
            sizesWithRun[size / 64] |= bit;
        else
            sizesWithRun[size / 64] &= ~bit;
    }
    // The least size >= from (below kIndexedSizes) with a committed run on
    // the sorted lists; kIndexedSizes when there is none.
    size_t leastSizeWithRunFrom(size_t from) const
    {
        for (size_t word = from / 64; word < kIndexedSizes / 64; ++word) {
            const uint64_t bits
                = sizesWithRun[word] & (word == from / 64 ? ~uint64_t(0) << (from % 64) : ~uint64_t(0));
            if (bits)
                return word * 64 + size_t(__builtin_ctzll(bits));
        }
        return kIndexedSizes;
    }
};

} // namespace VHgc
