// runtime/gc/FixedAlloc.h
//
// FixedAlloc: items of one size from 4096-byte heap blocks. A block is taken
// from the heap when no block has a free item and goes back as soon as its
// last item is freed.
//
// Invariants:
//  1. Every block is on the list of all blocks; a block is on the list of
//     blocks with free items exactly when numAlloc < itemsPerBlock.
//  2. Free items are not cleared: only their first word (the link) is
//     written, and an item is handed out with that word zero; kZero clears
//     the rest. Sanitizer builds fill freed items with kFreedItemFill, so
//     that a caller that relies on zero without asking fails its tests.
//  3. With a lock (a "locked" allocator) the caller holds it around alloc
//     and free; the allocator releases it around every call into the heap,
//     so the heap lock is never taken while it is held.
#pragma once

#include "runtime/gc/FixedBlock.h"
#include "runtime/gc/platform/SpinLock.h"

#include <cstddef>
#include <cstdint>

namespace VHgc {

class GCHeap;

class FixedAlloc {
public:
    enum Flags : int { kZero = 1, kCanFail = 2 };

    FixedAlloc() = default;
    // lock: the lock the caller holds around every call, or null.
    FixedAlloc(GCHeap* heap, uint32_t itemSize, tvmplus::SpinLock* lock = nullptr);
    ~FixedAlloc();
    FixedAlloc(const FixedAlloc&) = delete;
    FixedAlloc& operator=(const FixedAlloc&) = delete;
    void init(GCHeap* heap, uint32_t itemSize, tvmplus::SpinLock* lock);

    // One item; null only with kCanFail.
    void* alloc(int flags = 0);
    // Every free item of one block (a new block when none has free items),
    // pushed onto list (fresh ones so that they come off in address order);
    // the number taken, 0 only with kCanFail. The block is then full for this allocator, so
    // no other caller gets an item of it until one is freed back.
    uint32_t allocBlockRest(void*& list, int flags);
    // Gives an item back to the allocator that owns its block.
    static void free(void* item);
    // What freeing does to an item's bytes (nothing in optimised builds).
    static void scrubFreedItem(void* item, uint32_t size)
    {
#if defined(__SANITIZE_ADDRESS__)
        __builtin_memset(item, kFreedItemFill, size);
#else
        (void)item;
        (void)size;
#endif
    }
    static constexpr unsigned char kFreedItemFill = 0xA5;
    // Gives every block back to the heap, whatever is still in use.
    void releaseAll();

    size_t usage() const;
    bool ownsPointer(const void* address) const;
    // The start of the item that contains address (which ownsPointer).
    void* itemStart(const void* address) const;

    uint32_t itemSize() const
    {
        return m_itemSize;
    }
    uint32_t itemsPerBlock() const
    {
        return m_itemsPerBlock;
    }
    uint64_t blockCount() const
    {
        return m_numBlocks;
    }
    FixedBlock* firstFreeBlock() const
    {
        return m_firstFree;
    }

private:
    FixedBlock* createBlock(int flags);
    void freeBlock(FixedBlock* block);
    void freeItem(FixedBlock* block, void* item);
    static void checkFreeLinks(FixedBlock* block);

    GCHeap* m_heap = nullptr;
    uint32_t m_itemsPerBlock = 0;
    uint32_t m_itemSize = 0;
    FixedBlock* m_firstBlock = nullptr;
    FixedBlock* m_lastBlock = nullptr;
    FixedBlock* m_firstFree = nullptr;
    uint64_t m_numBlocks = 0;
    tvmplus::SpinLock* m_lock = nullptr; // non-null: "lock inside"
};

} // namespace VHgc
