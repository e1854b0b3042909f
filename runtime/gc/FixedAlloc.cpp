// runtime/gc/FixedAlloc.cpp
#include "runtime/gc/FixedAlloc.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GCHeap.h"

#include <cstdlib>
#include <cstring>

namespace VHgc {

namespace {
constexpr uint32_t kItemBytesPerBlock = 4096 - FixedBlock::kHeaderSize;
}

FixedAlloc::FixedAlloc(GCHeap* heap, uint32_t itemSize, tvmplus::SpinLock* lock)
{
    init(heap, itemSize, lock);
}

void FixedAlloc::init(GCHeap* heap, uint32_t itemSize, tvmplus::SpinLock* lock)
{
    m_heap = heap;
    m_itemSize = itemSize;
    m_itemsPerBlock = itemSize ? kItemBytesPerBlock / itemSize : 0;
    m_lock = lock;
}

FixedAlloc::~FixedAlloc()
{
    releaseAll();
}

void FixedAlloc::checkFreeLinks(FixedBlock* block)
{
    // The lists are corrupt if a neighbour does not point back: stop now.
    if ((block->prevFree && block->prevFree->nextFree != block)
        || (block->nextFree && block->nextFree->prevFree != block))
        std::abort();
}

void* FixedAlloc::alloc(int flags)
{
    if (!m_firstFree && !createBlock(flags)) {
        if (flags & kCanFail)
            return nullptr;
        abortInconsistentHeap("Failed to abort");
    }
    FixedBlock* block = m_firstFree;
    ++block->numAlloc;
    void* item = block->firstFree;
    if (item) {
        block->firstFree = *static_cast<void**>(item);
        *static_cast<void**>(item) = nullptr;
    } else {
        item = block->nextItem;
        char* next = block->nextItem + m_itemSize;
        block->nextItem = next + m_itemSize <= reinterpret_cast<char*>(block) + 4096 ? next : nullptr;
    }
    if (block->numAlloc == m_itemsPerBlock) {
        checkFreeLinks(block);
        m_firstFree = block->nextFree;
        if (m_firstFree)
            m_firstFree->prevFree = nullptr;
        block->nextFree = block->prevFree = nullptr;
    }
    if (flags & kZero)
        std::memset(item, 0, m_itemSize);
    return item;
}

uint32_t FixedAlloc::allocBlockRest(void*& list, int flags)
{
    if (!m_firstFree && !createBlock(flags)) {
        if (flags & kCanFail)
            return 0;
        abortInconsistentHeap("Failed to abort");
    }
    FixedBlock* block = m_firstFree;
    const uint32_t taken = m_itemsPerBlock - block->numAlloc;
    if (char* fresh = block->nextItem) {
        // Highest first, so that the lowest comes off the list first.
        char* item = fresh + (reinterpret_cast<char*>(block) + 4096 - fresh) / m_itemSize * m_itemSize;
        while (item != fresh) {
            item -= m_itemSize;
            *reinterpret_cast<void**>(item) = list;
            list = item;
        }
        block->nextItem = nullptr;
    }
    while (void* item = block->firstFree) {
        block->firstFree = *static_cast<void**>(item);
        *static_cast<void**>(item) = list;
        list = item;
    }
    block->numAlloc = uint16_t(m_itemsPerBlock);
    checkFreeLinks(block);
    m_firstFree = block->nextFree;
    if (m_firstFree)
        m_firstFree->prevFree = nullptr;
    block->nextFree = block->prevFree = nullptr;
    return taken;
}

void FixedAlloc::free(void* item)
{
    FixedBlock* block = FixedBlock::of(item);
    block->alloc->freeItem(block, item);
}

void FixedAlloc::freeItem(FixedBlock* block, void* item)
{
    scrubFreedItem(item, m_itemSize);
    *static_cast<void**>(item) = block->firstFree;
    block->firstFree = item;
    if (block->numAlloc == m_itemsPerBlock) {
        // It was full: it goes to the front of the blocks with free items.
        block->prevFree = nullptr;
        block->nextFree = m_firstFree;
        if (m_firstFree)
            m_firstFree->prevFree = block;
        m_firstFree = block;
    }
    if (--block->numAlloc == 0)
        freeBlock(block);
}

FixedBlock* FixedAlloc::createBlock(int flags)
{
    const int heapFlags = GCHeap::kExpand | ((flags & kCanFail) ? GCHeap::kCanFail : 0);
    if (m_lock)
        m_lock->unlock();
    void* memory = m_heap->allocBlocks(1, heapFlags);
    if (m_lock)
        m_lock->lock();
    if (!memory)
        return nullptr;
    FixedBlock* block = static_cast<FixedBlock*>(memory);
    ++m_numBlocks;
    block->firstFree = nullptr;
    block->nextItem = block->items();
    block->numAlloc = 0;
    block->size = uint16_t(m_itemSize);
    block->alloc = this;
    block->next = nullptr;
    block->prev = m_lastBlock;
    if (m_lastBlock)
        m_lastBlock->next = block;
    else
        m_firstBlock = block;
    m_lastBlock = block;
    block->prevFree = nullptr;
    block->nextFree = m_firstFree;
    if (m_firstFree)
        m_firstFree->prevFree = block;
    m_firstFree = block;
    return block;
}

void FixedAlloc::freeBlock(FixedBlock* block)
{
    checkFreeLinks(block);
    --m_numBlocks;
    if (block->prevFree)
        block->prevFree->nextFree = block->nextFree;
    else if (m_firstFree == block)
        m_firstFree = block->nextFree;
    if (block->nextFree)
        block->nextFree->prevFree = block->prevFree;
    if (block->prev)
        block->prev->next = block->next;
    else
        m_firstBlock = block->next;
    if (block->next)
        block->next->prev = block->prev;
    else
        m_lastBlock = block->prev;
    if (m_lock)
        m_lock->unlock();
    m_heap->freeBlocks(block);
    if (m_lock)
        m_lock->lock();
}

void FixedAlloc::releaseAll()
{
    while (FixedBlock* block = m_firstBlock) {
        m_firstBlock = block->next;
        m_heap->freeBlocks(block);
    }
    m_lastBlock = m_firstFree = nullptr;
    m_numBlocks = 0;
}

size_t FixedAlloc::usage() const
{
    size_t bytes = 0;
    for (const FixedBlock* block = m_firstBlock; block; block = block->next)
        bytes += size_t(block->numAlloc) * m_itemSize;
    return bytes;
}

bool FixedAlloc::ownsPointer(const void* address) const
{
    const char* a = static_cast<const char*>(address);
    for (const FixedBlock* block = *static_cast<FixedBlock* const volatile*>(&m_firstBlock); block;
         block = *static_cast<FixedBlock* const volatile*>(&block->next)) {
        const char* items = reinterpret_cast<const char*>(block) + FixedBlock::kHeaderSize;
        if (a >= items && a < items + size_t(m_itemsPerBlock) * m_itemSize)
            return true;
    }
    return false;
}

void* FixedAlloc::itemStart(const void* address) const
{
    FixedBlock* block = FixedBlock::of(address);
    const size_t offset = size_t(static_cast<const char*>(address) - block->items());
    return block->items() + offset / m_itemSize * m_itemSize;
}

} // namespace VHgc
