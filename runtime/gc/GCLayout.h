// runtime/gc/GCLayout.h
//
// The collector's shared vocabulary: allocation flags, the per-object mark
// byte, page kinds and the sizes that fix where objects sit in their pages.
// Everything that reads an object's state (marking, sweeping, barriers,
// reference counting, the sampler) goes through these names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VHgc {

// Flags of GC::alloc. Combinations in use: 0x00, 0x01, 0x02, 0x03, 0x07,
// 0x08, 0x09, 0x0F, 0x13, 0x17, 0x1F and 0x20.
enum GCAllocFlag : uint32_t {
    AllocZero = 0x01, // large objects come from zeroed pages (small ones always do)
    AllocHasPointers = 0x02, // scanned when marked
    AllocFinalized = 0x04, // a GCFinalizedObject whose destructor runs before reuse
    AllocCounted = 0x08, // an RCObject: implies pointers and destructor
    AllocTraced = 0x10, // traced exactly through GCFinalizedObject::gcTrace; needs 0x02 or 0x08
    AllocMayFail = 0x20, // null instead of the out-of-memory abort
};

// The flag bits that choose one of the five allocator kinds of a size class.
constexpr uint32_t kAllocKindMask = AllocHasPointers | AllocFinalized | AllocCounted;

// The mark byte, one per object, in its block's mark-byte array.
//
//   bits 0-1  state: unmarked, marked, queued (on a mark stack), free
//   0x04      the destructor has still to run
//   0x08      the object has a weak reference
//   0x10      the object is traced exactly
//   0x20      cleared by an explicit free
//
// A fresh allocation's byte is freshMarkByte(flags), state unmarked; the
// flag values coincide with their mark bits on purpose.
enum GCMarkBit : uint8_t {
    kMarkStateMask = 0x03,
    kMarkUnmarked = 0,
    kMarkMarked = 1,
    kMarkQueued = 2,
    kMarkFree = 3,
    kMarkFinalizable = 0x04,
    kMarkWeakRef = 0x08,
    kMarkTraced = 0x10,
    kMarkExplicitlyFreed = 0x20,
};
constexpr uint8_t kFreshMarkMask = kMarkFinalizable | kMarkTraced;
static_assert(uint8_t(AllocFinalized) == kMarkFinalizable && uint8_t(AllocTraced) == kMarkTraced);

// The destructor and tracing bits of the flags. A counted object's
// destructor always runs in the sweep, whether or not AllocFinalized was
// given: it takes the object out of the zero-count table, whose slot would
// otherwise name freed memory.
constexpr uint8_t freshMarkByte(uint32_t flags)
{
    return uint8_t((flags & kFreshMarkMask) | ((flags & AllocCounted) ? kMarkFinalizable : 0));
}

// Two bits per 4 KB page in the page map.
enum class PageKind : uint8_t {
    None = 0, // not a page of this GC
    Small = 1, // a size-class block
    LargeRest = 2, // a continuation page of a large object
    LargeFirst = 3, // the first page of a large object
};

constexpr size_t kGCPageSize = 4096;
constexpr uintptr_t kGCPageMask = kGCPageSize - 1;

// A small block: an 88-byte header, then slack (which may hold the mark
// bytes), then the items, the last one ending exactly at the block end.
constexpr size_t kBlockHeaderSize = 88;
constexpr size_t kBlockItemSpace = kGCPageSize - kBlockHeaderSize; // 4008

// The largest object of the size-class allocators; larger ones take whole
// pages from the large-object allocator.
constexpr size_t kMaxSmallSize = 1968;
constexpr int kNumSizeClasses = 40;
constexpr int kNumAllocatorKinds = 5;

// A large object starts this far into its first page.
constexpr size_t kLargeHeaderSize = 48;

// Conservative ranges and objects are scanned in pieces of at most this many
// bytes, so one marking step never scans an unbounded range.
constexpr size_t kMarkPieceSize = 1968;

inline uintptr_t pageStart(const void* address)
{
    return reinterpret_cast<uintptr_t>(address) & ~kGCPageMask;
}

} // namespace VHgc
