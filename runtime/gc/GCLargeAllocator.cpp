// runtime/gc/GCLargeAllocator.cpp
#include "runtime/gc/GCLargeAllocator.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"

#include <cstring>

namespace VHgc {

// The budget is charged and any collection work runs before pages are taken, so no half-built
// object exists while the collector works.
void* GCLargeAllocator::alloc(size_t size, uint32_t flags)
{
    if (size >= kTooLarge)
        abortTooLargeAllocation();
    // A request of 5000 bytes needs 5048 with the header, so 2 pages; usable is then 8192 − 48 =
    // 8144, and that full amount is what the budget, listener and totals count.
    const size_t pages = pagesFor(size);
    const size_t usable = pages * kGCPageSize - kLargeHeaderSize;
    if (m_gc->m_policy.drawBudget(usable))
        m_gc->collectionWork();

    const bool zero = flags & (AllocZero | AllocHasPointers);
    void* page = m_gc->allocBlock(pages, m_partition, PageKind::LargeFirst, zero, flags & AllocMayFail);
    if (!page) {
        // Undoes the charge made above, since no object came of it.
        m_gc->m_policy.returnBudget(usable);
        return nullptr;
    }

    auto* header = static_cast<GCLargeObjectHeader*>(page);
    header->kind = 0;
    header->shift = kLargeObjectShift;
    header->hasPointers = (flags & (AllocHasPointers | AllocCounted)) != 0;
    header->counted = (flags & AllocCounted) != 0;
    // The size check at the top keeps this within 32 bits.
    header->itemSize = uint32_t(usable);
    header->gc = m_gc;
    header->allocator = this;
    header->markBytes = &header->markByte;
    header->scanFlags = 0;
    uint8_t mark = freshMarkByte(flags);
    // An object made during a sweep that has not reached the large objects
    // yet must survive it. Once the large sweep has started (or is over), a
    // new object is not visited again and stays unmarked, so that the next
    // cycle scans it.
    if (m_gc->m_sweeping && !m_sweptThisCycle)
        mark |= kMarkMarked;
    header->markByte = mark;

    void* object = header->object();
    if (MemoryListener* listener = m_gc->m_memoryListener)
        listener->reportAllocation(object, usable);
    // While the sweep walks the list, a destructor's new object waits on its
    // own list, so that the walk cannot meet it.
    GCLargeObjectHeader*& list = m_sweeping ? m_bornDuringSweep : m_objects;
    header->next = list;
    list = header;
    m_totalBytes += usable;
    return object;
}

void GCLargeAllocator::unlink(GCLargeObjectHeader* header)
{
    // Walks the addresses of the links, so removing the head needs no special case. The cost grows
    // with the list's length, and a header that is not found leaves the list unchanged.
    GCLargeObjectHeader** link = &m_objects;
    while (*link && *link != header)
        link = reinterpret_cast<GCLargeObjectHeader**>(&(*link)->next);
    if (*link)
        *link = header->nextLarge();
    header->next = nullptr;
}

void GCLargeAllocator::free(void* object)
{
    GCLargeObjectHeader* header = largeHeaderOf(object);
    uint8_t& mark = header->markByte;
    const uint8_t state = mark & kMarkStateMask;
    // Freeing an object already in the free state does nothing.
    if (state == kMarkFree)
        return;
    MemoryListener* listener = m_gc->m_memoryListener;
    const bool busy = state == kMarkQueued || (header->scanFlags & kLargeScanInPieces);
    // Without a listener the pages are never given back here. With one, they are given back
    // outside marking, or during marking if no sweep runs and the object is neither queued nor
    // being scanned in pieces.
    const bool reclaimNow = listener && (!m_gc->m_marking || (!m_gc->m_sweeping && !busy));
    if (!reclaimNow) {
        // Only clear it; the next sweep reclaims the pages.
        const size_t keep = (mark & (kMarkFinalizable | kMarkTraced)) ? sizeof(void*) : 1;
        std::memset(static_cast<char*>(object) + keep, 0, header->itemSize - keep);
        // With the finalizable bit gone, the sweep will not run a destructor on the zeroed
        // contents.
        mark = uint8_t((mark & ~kMarkFinalizable) | kMarkExplicitlyFreed);
        if (mark & kMarkWeakRef)
            m_gc->removeWeakRef(object, true);
        return;
    }

    const size_t usable = header->itemSize;
    m_gc->m_policy.returnBudget(usable);
    listener->reportDeallocation(object, usable);
    if (mark & kMarkWeakRef)
        m_gc->removeWeakRef(object, true);
    mark = kMarkFree | kMarkExplicitlyFreed;
    // The header lies in the pages being released, so it must leave the list first.
    unlink(header);
    m_totalBytes -= usable;
    m_gc->freeBlockPages(header, header->pageCount(), m_partition);
}

void GCLargeAllocator::sweep()
{
    m_sweeping = true;
    // Set before the walk, so that objects allocated by destructors start unmarked, as the next
    // cycle needs.
    m_sweptThisCycle = true;
    GCLargeObjectHeader** link = &m_objects;
    while (GCLargeObjectHeader* header = *link) {
        uint8_t& mark = header->markByte;
        const uint8_t state = mark & kMarkStateMask;
        // A queued object was reached but not yet scanned, so it survives like a marked one.
        if (state == kMarkMarked || state == kMarkQueued) {
            mark &= uint8_t(~kMarkStateMask);
            link = reinterpret_cast<GCLargeObjectHeader**>(&header->next);
            continue;
        }
        *link = header->nextLarge();
        // The object is already off the list here, and link stays put because it now leads to the
        // successor.
        if (mark & kMarkFinalizable) {
            mark &= uint8_t(~kMarkFinalizable);
            static_cast<GCFinalizedObject*>(header->object())->~GCFinalizedObject();
        }
        if (MemoryListener* listener = m_gc->m_memoryListener)
            listener->reportDeallocation(header->object(), header->itemSize);
        m_totalBytes -= header->itemSize;
        m_gc->queueForRelease(header);
    }
    *link = m_bornDuringSweep; // the walk ended at the list's tail
    // If nothing survived, link still addresses m_objects, so the side list becomes the whole
    // list.
    m_bornDuringSweep = nullptr;
    m_sweeping = false;
}

void GCLargeAllocator::clearAllMarks()
{
    for (GCLargeObjectHeader* header = m_objects; header; header = header->nextLarge()) {
        header->markByte &= uint8_t(~kMarkStateMask);
        // Forgets a scan in pieces cut short by the abandoned cycle; otherwise free would still
        // take the object for busy.
        header->scanFlags = 0;
    }
}

void GCLargeAllocator::destroy()
{
    while (GCLargeObjectHeader* header = m_objects) {
        // The successor is read before the pages holding the header go.
        m_objects = header->nextLarge();
        m_totalBytes -= header->itemSize;
        m_gc->freeBlockPages(header, header->pageCount(), m_partition);
    }
}

} // namespace VHgc
