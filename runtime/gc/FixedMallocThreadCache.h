// runtime/gc/FixedMallocThreadCache.h
//
// FixedMallocThreadCache: one thread's stacks of free FixedMalloc items, one
// per size class, in front of the classes' locked allocators. A thread takes
// and gives items of a class without a lock while its stack has some (or
// room); it moves half a stack at a time to or from the class under one
// acquisition of the class lock.
//
// Invariants:
//  1. A cached item counts as in use in its block (FixedAlloc::usage), so its
//     block stays with the class; FixedMalloc::usage subtracts what the caches
//     hold, so its figure is what callers hold.
//  2. A class caches for a thread only after the thread has made
//     kWarmUpOperations takes and gives of it directly: light use behaves
//     exactly as the locked allocator alone (blocks come and go with their
//     items).
//  3. A cache is bound to at most one FixedMalloc and is on the registry
//     exactly while bound. The thread's end gives the items back; the
//     FixedMalloc's destruction unbinds every cache and drops their items
//     (their blocks go back with the FixedMalloc's).
//  4. Only the owning thread changes a cache; FixedMalloc::usage reads the
//     counts of other threads' caches, under the registry lock.
//  5. For classes of items smaller than a 64-byte line, several items share
//     a line, so a refill takes whole blocks (every free item of a block,
//     which leaves the block full for the class) and notes them as the
//     thread's own. A free goes onto the stack only when its item's block is
//     one the thread owns; other items (allocated during the warm-up beside
//     other threads' items, or freed across threads) wait on a separate list
//     and go back to the class in batches. So the items a thread reuses do
//     not share lines with the items other threads reuse, and hot lines do
//     not move between cores. Larger items share at most the line between
//     two neighbours; their refills take exactly half the limit.
#pragma once

#include "runtime/gc/FixedBlock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VHgc {

class FixedMalloc;

class FixedMallocThreadCache {
public:
    static constexpr int kNumClasses = 41;
    static constexpr uint32_t kWarmUpOperations = 64;
    static constexpr size_t kBytesPerClass = 128 * 1024;
    static constexpr uint32_t kLineBytes = 64;
    // Slots of the record of owned blocks, indexed by block address.
    static constexpr size_t kOwnedBlockSlots = 256;

    struct Stack {
        void* top = nullptr; // linked through the items' first words
        std::atomic<uint32_t> count { 0 }; // written by the owner only
        uint32_t limit = 0; // 0 until the class caches for this thread
        uint32_t directOperations = 0;
        bool ownedBlocksOnly = false; // invariant 5 applies to the class
        void* foreign = nullptr; // freed items of blocks the thread does not own
        std::atomic<uint32_t> foreignCount { 0 }; // written by the owner only
    };

    // Trivially destructible, so that reaching the thread's cache is one
    // thread-local access; a separate thread-local reaper, made at binding,
    // gives the items back when the thread ends.
    constexpr FixedMallocThreadCache() = default;
    FixedMallocThreadCache(const FixedMallocThreadCache&) = delete;
    FixedMallocThreadCache& operator=(const FixedMallocThreadCache&) = delete;

    // The calling thread's cache (defined beside FixedMalloc's fast paths).
    static FixedMallocThreadCache& current();
    // The thread ends.
    void threadEnds();
    // True once the calling thread's cache has been destroyed (the thread is
    // ending); it must not be bound again.
    static bool threadEnded();

    FixedMalloc* owner() const { return m_owner; }
    Stack& stack(int index) { return m_stacks[index]; }
    // True when a freed item of block may go onto the stack of class index:
    // always for large items, else when a refill of this cache took the rest
    // of the block (a slot reused by a later block forgets the earlier one).
    bool mayReuse(int index, const FixedBlock* block) const
    {
        return !m_stacks[index].ownedBlocksOnly || m_ownedBlocks[slotOf(block)] == block;
    }

    // Binds the cache to fm, giving everything back to a previous owner.
    void bind(FixedMalloc* fm);
    // Gives every cached item back to the owner and unbinds.
    void flush();
    // The owner's destruction: forget the items and unbind every cache of fm.
    static void unbindAll(FixedMalloc* fm);
    // Bytes held by every cache of fm (for FixedMalloc::usage).
    static size_t cachedBytes(FixedMalloc* fm);

    // Counts one direct take or give of class index; true when the class
    // starts caching for this thread with it.
    bool noteDirectOperation(int index);
    // Moves up to half the limit of class index from the class into the
    // stack; false when none could be had.
    bool refill(int index, int flags);
    // Moves half the stack of class index back to the class.
    void drain(int index);
    // Keeps a freed item of a block the thread does not own for the next
    // batch that goes back to class index.
    void holdForeign(int index, void* item);

private:
    static size_t slotOf(const FixedBlock* block)
    {
        return (reinterpret_cast<uintptr_t>(block) / 4096) % kOwnedBlockSlots;
    }
    void giveBack(int index, uint32_t keep);
    void giveBackForeign(int index);
    bool refillWholeBlocks(FixedAlloc& klass, Stack& stack, int flags);
    void forgetOwnedBlocks();
    void link();
    void unlink();

    FixedMalloc* m_owner = nullptr;
    FixedMallocThreadCache* m_nextBound = nullptr; // the registry
    FixedMallocThreadCache* m_prevBound = nullptr;
    Stack m_stacks[kNumClasses];
    const FixedBlock* m_ownedBlocks[kOwnedBlockSlots] = {};
};

} // namespace VHgc
