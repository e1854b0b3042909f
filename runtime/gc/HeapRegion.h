// runtime/gc/HeapRegion.h
//
// HeapRegion: one reserved address range of the page heap. Records live in
// heap blocks set aside for them (GCHeap::takeRegionRecord).
#pragma once

#include <cstdint>

namespace VHgc {

struct HeapRegion {
    HeapRegion* next; // the partition's list, newest first
    char* baseAddr;
    char* reserveTop; // end of the reservation
    char* commitTop; // end of the committed part; never above reserveTop
    // Index in the block table of the entry for baseAddr; -1 for a dedicated
    // region (one large allocation), which has no table entries.
    int64_t blockId;

    bool isDedicated() const { return blockId == -1; }
    bool contains(const void* address) const
    {
        return static_cast<const char*>(address) >= baseAddr
            && static_cast<const char*>(address) < reserveTop;
    }
};

} // namespace VHgc
