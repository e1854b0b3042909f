// runtime/gc/GCBlockHeader.h
//
// The headers at the start of every page that holds collected objects. No
// object carries a header of its own: its size, kind, collector and mark byte
// are all found through the header of the page it starts in.
//
//   small block (4 KB, aligned):  GCBlockHeader | slack | items ... | end
//   large object (whole pages):   GCLargeObjectHeader | object ...
//
// Both start with GCPageHeader, so code that knows only an object's start
// reads its collector, size and mark byte the same way for either:
//
//   header  = object & ~4095
//   mark    = header->markBytes[(object & 4095) >> header->shift]
//
// A large object has shift 12, so its index is always 0 and markBytes points
// at the header's own byte. In a small block, items are at least 2^shift
// bytes apart, so no two items share an index.
#pragma once

#include "runtime/gc/GCLayout.h"

#include <cstdint>

namespace VHgc {

class GC;

// GCPageHeader::shift of a large object; small items have less.
constexpr uint8_t kLargeObjectShift = 12;

// The fields shared by both headers, in this order.
struct GCPageHeader {
    uint8_t kind; // 0 ordinary, 1 the special 8-byte, 2 the special 16-byte allocator
    uint8_t shift; // largest k with 2^k <= item size; 12 for a large object
    uint8_t hasPointers; // 0 or 1
    uint8_t counted; // 0 or 1
    uint32_t itemSize; // bytes of one item; a large object's usable size
    GC* gc; // the owning collector
    void* allocator; // GCSizeClassAllocator* or GCLargeAllocator*
    void* next; // the allocator's list of all its blocks or large objects
    uint8_t* markBytes; // the mark-byte array

    uint8_t* markByteFor(const void* object) const
    {
        return markBytes + ((reinterpret_cast<uintptr_t>(object) & kGCPageMask) >> shift);
    }
};

// Flags of a small block.
enum GCBlockFlag : uint8_t {
    kBlockAwaitingSweep = 0x01, // on the allocator's awaiting-sweep list
    kBlockHadWeakRef = 0x02, // some object of the block has or had a weak reference
};

// A size-class block. Invariants (GCSizeClassAllocator checks them in the
// tests through checkBlocks):
//  1. The block is on at most one of its allocator's two lists: blocks with
//     free items (freeCount > 0, not awaiting sweep) or blocks awaiting sweep.
//  2. freeCount is the length of freeItems; every item on it has mark state
//     free and reads as zero except its first word (the link).
//  3. Items handed to a quick list are counted neither in freeCount nor as
//     live; their mark state stays free until they are allocated.
struct GCBlockHeader : GCPageHeader {
    GCBlockHeader* prev; // the allocator's list of all blocks, creation order
    void* freeItems; // items freed by sweeping, linked through their first word
    GCBlockHeader* listPrev; // the free-items or awaiting-sweep list
    GCBlockHeader* listNext;
    uint16_t freeCount;
    uint8_t flags; // GCBlockFlag
    uint8_t sweepEpoch; // bit 0: the GC's epoch when the block was last swept
    // The marking cycle (GC::markCycle, modulo 256) in which an item of the
    // block was last marked or queued: a block whose value is not the
    // current cycle's holds no live item, and the sweep need not read its
    // mark bytes. Every place that marks a small item stamps it.
    uint8_t markCycle;
    char* firstItem;

    GCBlockHeader* nextBlock() const { return static_cast<GCBlockHeader*>(next); }
    char* blockEnd() const { return reinterpret_cast<char*>(const_cast<GCBlockHeader*>(this)) + kGCPageSize; }
};

// Bits of GCLargeObjectHeader::scanFlags.
enum GCLargeScanFlag : uint8_t {
    kLargeScanInPieces = 0x01, // an end-of-large-object item is on the mark stack
};

struct GCLargeObjectHeader : GCPageHeader {
    uint8_t markByte;
    uint8_t scanFlags;

    GCLargeObjectHeader* nextLarge() const { return static_cast<GCLargeObjectHeader*>(next); }
    void* object() const
    {
        return reinterpret_cast<char*>(const_cast<GCLargeObjectHeader*>(this)) + kLargeHeaderSize;
    }
    // Pages of the run: the object and its header.
    size_t pageCount() const { return (size_t(itemSize) + kLargeHeaderSize) / kGCPageSize; }
};

static_assert(sizeof(GCPageHeader) == 40);
static_assert(sizeof(GCBlockHeader) == kBlockHeaderSize);
static_assert(sizeof(GCLargeObjectHeader) <= kLargeHeaderSize);

inline GCPageHeader* pageHeaderOf(const void* object)
{
    return reinterpret_cast<GCPageHeader*>(pageStart(object));
}

inline GCBlockHeader* blockHeaderOf(const void* item)
{
    return reinterpret_cast<GCBlockHeader*>(pageStart(item));
}

// True for the start of a large object: it sits 48 bytes into a page, where
// no small item can start (items fill a block from its end and the header
// takes the first 88 bytes).
inline bool isLargeObjectStart(const void* object)
{
    return (reinterpret_cast<uintptr_t>(object) & kGCPageMask) == kLargeHeaderSize;
}

inline GCLargeObjectHeader* largeHeaderOf(const void* object)
{
    return reinterpret_cast<GCLargeObjectHeader*>(reinterpret_cast<uintptr_t>(object) - kLargeHeaderSize);
}

} // namespace VHgc
