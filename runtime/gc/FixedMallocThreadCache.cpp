// runtime/gc/FixedMallocThreadCache.cpp
#include "runtime/gc/FixedMallocThreadCache.h"

#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/platform/SpinLock.h"

namespace VHgc {

namespace {

// Every bound cache, so that usage can count them and the owner's
// destruction can unbind them. Lock order: registry, then a class lock.
tvmplus::SpinLock g_registryLock;
// Head of a doubly linked list through m_nextBound and m_prevBound, changed only under the
// registry lock.
FixedMallocThreadCache* g_bound = nullptr;

// Set once the thread's cache has been given back at the thread's end: frees
// made by later destructors of the same thread go to the classes directly.
thread_local bool t_cacheGone = false;

// Made at the first binding of a thread's cache; its destruction at the
// thread's end gives the cache back.
struct CacheReaper {
    // Stays null in a thread that never bound its cache, which then has nothing to give back.
    FixedMallocThreadCache* cache = nullptr;
    ~CacheReaper()
    {
        if (cache)
            cache->threadEnds();
    }
};
thread_local CacheReaper t_reaper;

// Stack limit in items: 128 KB worth, held between 16 and 512. Classes up to 248 bytes reach the
// cap of 512, 264 bytes gives 496 and 2016 bytes gives 65.
uint32_t limitFor(int index)
{
    const size_t items = FixedMallocThreadCache::kBytesPerClass / FixedMalloc::kSizeClasses[index];
    return uint32_t(items < 16 ? 16 : items > 512 ? 512 : items);
}

} // namespace

bool FixedMallocThreadCache::threadEnded()
{
    return t_cacheGone;
}

// The flag stops later frees in this thread from binding again. With the reaper already spent,
// nothing would return those items or take the cache off the registry.
void FixedMallocThreadCache::threadEnds()
{
    t_cacheGone = true;
    flush();
}

void FixedMallocThreadCache::link()
{
    m_prevBound = nullptr;
    m_nextBound = g_bound;
    if (g_bound)
        g_bound->m_prevBound = this;
    g_bound = this;
}

// Expects a linked cache and the registry lock held. A null m_prevBound means the cache is the
// head, so g_bound moves on.
void FixedMallocThreadCache::unlink()
{
    if (m_prevBound)
        m_prevBound->m_nextBound = m_nextBound;
    else
        g_bound = m_nextBound;
    if (m_nextBound)
        m_nextBound->m_prevBound = m_prevBound;
    m_prevBound = m_nextBound = nullptr;
}

void FixedMallocThreadCache::bind(FixedMalloc* fm)
{
    // Takes the registry lock itself and so must finish before bind acquires it.
    flush();
    // The first use of t_reaper in a thread also arranges for its destructor to run at the
    // thread's end.
    t_reaper.cache = this;
    tvmplus::SpinLockHolder hold(g_registryLock);
    m_owner = fm;
    link();
}

void FixedMallocThreadCache::flush()
{
    tvmplus::SpinLockHolder hold(g_registryLock);
    // Read under the registry lock, because unbindAll may clear the owner from another thread.
    if (!m_owner)
        return;
    for (int index = 0; index < kNumClasses; ++index) {
        giveBack(index, 0);
        giveBackForeign(index);
    }
    for (Stack& stack : m_stacks) {
        stack.limit = 0;
        stack.directOperations = 0;
        stack.ownedBlocksOnly = false;
    }
    // A record left behind could match a later block at the same address that this cache never
    // took.
    forgetOwnedBlocks();
    unlink();
    m_owner = nullptr;
}

// Drops the items without freeing them one by one. The fast paths take no lock, so no other thread
// may be using fm's caches meanwhile.
void FixedMallocThreadCache::unbindAll(FixedMalloc* fm)
{
    tvmplus::SpinLockHolder hold(g_registryLock);
    FixedMallocThreadCache* cache = g_bound;
    while (cache) {
        // Saved beforehand, since unlink clears m_nextBound.
        FixedMallocThreadCache* next = cache->m_nextBound;
        if (cache->m_owner == fm) {
            // The items' blocks go back with the owner's classes.
            for (Stack& stack : cache->m_stacks) {
                stack.top = nullptr;
                stack.count.store(0, std::memory_order_relaxed);
                stack.foreign = nullptr;
                stack.foreignCount.store(0, std::memory_order_relaxed);
                stack.limit = 0;
                stack.directOperations = 0;
                stack.ownedBlocksOnly = false;
            }
            cache->forgetOwnedBlocks();
            cache->unlink();
            cache->m_owner = nullptr;
        }
        cache = next;
    }
}

// Takes the registry lock, so the caller must hold no class lock. The counts of running threads
// can change during the walk; the sum is a snapshot, not an exact figure.
size_t FixedMallocThreadCache::cachedBytes(FixedMalloc* fm)
{
    tvmplus::SpinLockHolder hold(g_registryLock);
    size_t bytes = 0;
    for (FixedMallocThreadCache* cache = g_bound; cache; cache = cache->m_nextBound) {
        if (cache->m_owner != fm)
            continue;
        for (int index = 0; index < kNumClasses; ++index) {
            const Stack& stack = cache->m_stacks[index];
            const size_t held = size_t(stack.count.load(std::memory_order_relaxed))
                + stack.foreignCount.load(std::memory_order_relaxed);
            bytes += held * FixedMalloc::kSizeClasses[index];
        }
    }
    return bytes;
}

bool FixedMallocThreadCache::noteDirectOperation(int index)
{
    Stack& stack = m_stacks[index];
    // The first 63 operations return false; the 64th sets the limit, and with it caching begins.
    if (++stack.directOperations < kWarmUpOperations)
        return false;
    stack.limit = limitFor(index);
    // True for the classes of 8 to 56 bytes; an item of 64 bytes or more fills at least one line.
    stack.ownedBlocksOnly = FixedMalloc::kSizeClasses[index] < kLineBytes;
    return true;
}

// Called with an empty stack. The batch runs under one class lock and ends early when the class
// has no more to give. kZero is not passed on, as handOut clears the one item that leaves.
bool FixedMallocThreadCache::refill(int index, int flags)
{
    Stack& stack = m_stacks[index];
    FixedAlloc& klass = m_owner->m_classes[index].alloc;
    tvmplus::SpinLockHolder hold(m_owner->m_classes[index].lock);
    if (stack.ownedBlocksOnly)
        return refillWholeBlocks(klass, stack, flags);
    uint32_t count = stack.count.load(std::memory_order_relaxed);
    // Half the limit leaves room for frees to land on the stack before a drain is needed: 256
    // items of a 512 limit.
    const uint32_t wanted = stack.limit / 2;
    for (uint32_t taken = 0; taken < wanted; ++taken) {
        // Only the first item may create a block without may-fail: a batch
        // never turns a failure into an abort.
        void* item = klass.alloc(taken == 0 ? (flags & FixedAlloc::kCanFail) : FixedAlloc::kCanFail);
        if (!item)
            break;
        *static_cast<void**>(item) = stack.top;
        stack.top = item;
        ++count;
    }
    stack.count.store(count, std::memory_order_relaxed);
    return stack.top != nullptr;
}

bool FixedMallocThreadCache::refillWholeBlocks(FixedAlloc& klass, Stack& stack, int flags)
{
    uint32_t count = stack.count.load(std::memory_order_relaxed);
    const uint32_t wanted = stack.limit / 2;
    // Whole blocks, even past half the limit (a block never holds more than
    // the limit): a block split with another thread's cache would put both
    // threads' items in the same lines.
    for (uint32_t taken = 0; taken < wanted;) {
        // The block's free items are linked in front of stack.top, so the new top identifies the
        // block to record.
        const uint32_t got = klass.allocBlockRest(
            stack.top, taken == 0 ? (flags & FixedAlloc::kCanFail) : FixedAlloc::kCanFail);
        if (!got)
            break;
        const FixedBlock* block = FixedBlock::of(stack.top);
        // Blocks 256 pages (1 MB) apart share a slot, and the newer one wins. Items of the
        // displaced block then count as foreign when freed, which costs a trip to the class but
        // loses nothing.
        m_ownedBlocks[slotOf(block)] = block;
        taken += got;
        count += got;
    }
    stack.count.store(count, std::memory_order_relaxed);
    return stack.top != nullptr;
}

void FixedMallocThreadCache::drain(int index)
{
    giveBack(index, m_stacks[index].limit / 2);
}

// The list goes back once it reaches half the limit, so with a limit of 512 the 256th item
// triggers the batch.
void FixedMallocThreadCache::holdForeign(int index, void* item)
{
    Stack& stack = m_stacks[index];
    *static_cast<void**>(item) = stack.foreign;
    stack.foreign = item;
    const uint32_t count = stack.foreignCount.load(std::memory_order_relaxed) + 1;
    stack.foreignCount.store(count, std::memory_order_relaxed);
    if (count >= stack.limit / 2)
        giveBackForeign(index);
}

// Empties the whole list under one class lock; an empty list returns before the lock is taken.
void FixedMallocThreadCache::giveBackForeign(int index)
{
    Stack& stack = m_stacks[index];
    if (!stack.foreign)
        return;
    FixedMalloc::LockedAlloc& klass = m_owner->m_classes[index];
    tvmplus::SpinLockHolder hold(klass.lock);
    while (void* item = stack.foreign) {
        stack.foreign = *static_cast<void**>(item);
        FixedAlloc::free(item);
    }
    stack.foreignCount.store(0, std::memory_order_relaxed);
}

void FixedMallocThreadCache::forgetOwnedBlocks()
{
    for (const FixedBlock*& block : m_ownedBlocks)
        block = nullptr;
}

// Pops from the top until keep items remain, so the latest frees go back first. The owner must
// still be set, as its class lock is the one taken.
void FixedMallocThreadCache::giveBack(int index, uint32_t keep)
{
    Stack& stack = m_stacks[index];
    uint32_t count = stack.count.load(std::memory_order_relaxed);
    if (count <= keep)
        return;
    FixedMalloc::LockedAlloc& klass = m_owner->m_classes[index];
    tvmplus::SpinLockHolder hold(klass.lock);
    while (count > keep) {
        void* item = stack.top;
        // The link is read before the item is freed, because from then on its memory belongs to
        // the class.
        stack.top = *static_cast<void**>(item);
        FixedAlloc::free(item);
        --count;
    }
    stack.count.store(count, std::memory_order_relaxed);
}

} // namespace VHgc
