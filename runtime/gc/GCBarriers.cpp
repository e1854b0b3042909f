// runtime/gc/GCBarriers.cpp: the slow halves of the write barriers, and the
// word moves inside one object.
//
// Why a barrier: incremental marking lets the program run between slices.
// The marking invariant (GC.h) says a marked object's fields have all been
// scanned; a pointer stored into such an object afterwards would never be
// seen, and its target would be swept while reachable. The barrier restores
// the invariant by making the container queued again (state 1 → 2) and
// putting it where the marker looks next, the barrier stack. Unmarked and
// queued containers need nothing: their fields will still be scanned.
#include "runtime/gc/GC.h"

#include <algorithm>
#include <cstring>

namespace VHgc {

void GC::markingBarrierSlow(const void* container)
{
    uint8_t& mark = markByte(container);
    if ((mark & kMarkStateMask) != kMarkMarked)
        return;
    mark = uint8_t((mark & ~kMarkStateMask) | kMarkQueued);
    barrierRequeue(container);
}

void GC::markingBarrierOnField(const void* field)
{
    // findObjectBeginning walks back over a large object's continuation
    // pages and finds the item of a small block. The field lies inside an
    // object of this GC (the caller's obligation), so it finds one.
    if (const void* container = findObjectBeginning(field))
        markingBarrierSlow(container);
}

void GC::barrierRequeue(const void* object)
{
    uint8_t& mark = markByte(object);
    // 1. Nothing is rescanned during the sweep: the object stays marked.
    if (m_sweeping) {
        mark = uint8_t((mark & ~kMarkStateMask) | kMarkMarked);
        return;
    }
    // 2. Queue the object for rescanning, on either stack.
    const uintptr_t word = reinterpret_cast<uintptr_t>(object);
    if (m_barrierStack.pushWord(word) || m_markStack.pushWord(word)) [[likely]]
        return;
    // 3. Unmarked, it is reached again by the rescan of its marked
    // referrers that the overflow flag forces in the final pause.
    mark &= uint8_t(~kMarkStateMask);
    m_markStackOverflow = true;
}

void GC::writeBarrierAnyAddress(const void* address)
{
    if (!m_marking)
        return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (!m_pageMap.inRange(a) || m_pageMap.kindInRange(a) == PageKind::None)
        return;
    if (const void* object = findObjectBeginning(address))
        markingBarrierSlow(object);
}

void GC::requeueBeforeMove(const void* container)
{
    // Only objects scanned in pieces can have a moved word land in a piece
    // already scanned; a small object is scanned whole, so moving words
    // inside it hides nothing.
    if (!m_marking || !isLargeObjectStart(container))
        return;
    GCPageHeader* header = pageHeaderOf(container);
    if (header->hasPointers && header->itemSize > kMarkPieceSize)
        markingBarrierSlow(container);
}

void GC::movePointers(void* container, size_t to, size_t from, size_t count, bool zeroVacated)
{
    if (to == from || count == 0)
        return;
    requeueBeforeMove(container);
    auto* words = static_cast<uintptr_t*>(container);
    std::memmove(words + to, words + from, count * sizeof(uintptr_t));
    if (!zeroVacated)
        return;
    // Vacated: the source words the destination did not cover.
    if (to < from)
        std::fill(words + std::max(from, to + count), words + from + count, uintptr_t(0));
    else
        std::fill(words + from, words + std::min(to, from + count), uintptr_t(0));
}

void GC::reversePointers(void* container, size_t at, size_t count)
{
    if (count < 2)
        return;
    requeueBeforeMove(container);
    auto* words = static_cast<uintptr_t*>(container) + at;
    std::reverse(words, words + count);
}

} // namespace VHgc
