// runtime/gc/GCMarkStack.cpp
#include "runtime/gc/GCMarkStack.h"

#include "runtime/gc/GCHeap.h"

#include <cstdlib>
#include <cstring>

namespace VHgc {

namespace {

// A stack without a heap (a marker thread's) takes its segments from the
// system: the heap's allocation counts towards its limits and fault
// injection, and may signal other collectors, none of which a marker
// thread may do.
uintptr_t* systemSegment()
{
    return static_cast<uintptr_t*>(std::aligned_alloc(4096, GCMarkStack::kSegmentWords * sizeof(uintptr_t)));
}

} // namespace

GCMarkStack::GCMarkStack(GCHeap* heap)
    : m_heap(heap)
{
    // The first segment may not fail: a collector without one cannot mark.
    auto* segment = heap ? static_cast<uintptr_t*>(heap->allocBlocks(1, GCHeap::kExpand | GCHeap::kZero))
                         : systemSegment();
    if (!segment)
        std::abort();
    link(segment) = nullptr;
    makeCurrent(segment, itemsOf(segment));
}

GCMarkStack::~GCMarkStack()
{
    uintptr_t* segment = m_segment;
    while (segment) {
        uintptr_t* below = link(segment);
        freeSegment(segment);
        segment = below;
    }
    if (m_spare)
        freeSegment(m_spare);
}

void GCMarkStack::freeSegment(uintptr_t* segment)
{
    if (m_heap)
        m_heap->freeBlocks(segment);
    else
        std::free(segment);
}

void GCMarkStack::makeCurrent(uintptr_t* segment, uintptr_t* top)
{
    m_segment = segment;
    m_base = itemsOf(segment);
    m_limit = segment + kSegmentWords;
    m_top = top;
}

uintptr_t* GCMarkStack::takeSegment()
{
    if (m_segmentLimit > 0 && segmentsBelow() + 2 > m_segmentLimit)
        return nullptr;
    if (uintptr_t* spare = m_spare) {
        m_spare = nullptr;
        return spare;
    }
    // Later segments may fail: the marker recovers from a failed push.
    if (!m_heap)
        return systemSegment();
    return static_cast<uintptr_t*>(
        m_heap->allocBlocks(1, GCHeap::kExpand | GCHeap::kZero | GCHeap::kCanFail | GCHeap::kNoOOMHandling));
}

void GCMarkStack::releaseSegment(uintptr_t* segment)
{
    if (!m_spare) {
        m_spare = segment;
        return;
    }
    freeSegment(segment);
}

void GCMarkStack::lockSegments()
{
    // Held by a thief for a look along the chain and an unlink: short.
    while (m_segmentLock.exchange(true, std::memory_order_acquire)) {
        while (m_segmentLock.load(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#elif defined(__aarch64__)
            asm volatile("yield");
#endif
        }
    }
}

bool GCMarkStack::pushSegment()
{
    uintptr_t* segment = takeSegment();
    if (!segment)
        return false;
    const bool stealable = m_stealable;
    if (stealable)
        lockSegments();
    savedTop(m_segment) = m_top;
    link(segment) = m_segment;
    addItemsBelow(m_top - m_base);
    addSegmentsBelow(1);
    makeCurrent(segment, itemsOf(segment));
    if (stealable)
        unlockSegments();
    return true;
}

uintptr_t* GCMarkStack::pushItem(const uintptr_t* words, size_t count)
{
    if (size_t(m_limit - m_top) < count && !pushSegment())
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        *m_top++ = words[i];
    return m_top - 1;
}

void GCMarkStack::stepDown()
{
    // A thief may be unlinking the segment below: the chain is read under
    // the lock. (The spare is the owner's alone.)
    if (m_stealable) {
        lockSegments();
        dropEmptySegments();
        unlockSegments();
        return;
    }
    if (segmentsBelow() > 0)
        dropEmptySegments();
}

void GCMarkStack::dropEmptySegments()
{
    while (m_top == m_base && segmentsBelow() > 0) {
        uintptr_t* below = link(m_segment);
        releaseSegment(m_segment);
        addSegmentsBelow(-1);
        addItemsBelow(-(savedTop(below) - itemsOf(below)));
        makeCurrent(below, savedTop(below));
    }
}

bool GCMarkStack::takeSegmentFrom(GCMarkStack& victim)
{
    if (victim.itemsBelow() == 0 || m_top != m_base || segmentsBelow() != 0)
        return false;
    if (victim.m_segmentLock.exchange(true, std::memory_order_acquire))
        return false;
    // The lowest segment with words and without a root item: the oldest
    // work, likely the largest part of the graph left to it.
    uintptr_t* taken = nullptr;
    for (uintptr_t* segment = link(victim.m_segment); segment; segment = link(segment)) {
        bool movable = savedTop(segment) != itemsOf(segment);
        for (uintptr_t* p = itemsOf(segment); p < savedTop(segment) && movable; ++p)
            movable = *p != uintptr_t(MarkItemKind::RootRest) && *p != uintptr_t(MarkItemKind::RootEnd);
        if (movable)
            taken = segment;
    }
    if (taken) {
        // Into this stack's empty current segment, which holds as many words
        // as any other; a large object's end item comes too, and clears its
        // flag here once the pieces above it are done. The emptied segment
        // stays in the victim's chain, for its owner to release as it steps
        // down: a segment of the heap's is freed by its owner only.
        const size_t words = size_t(savedTop(taken) - itemsOf(taken));
        std::memcpy(m_base, itemsOf(taken), words * sizeof(uintptr_t));
        m_top = m_base + words;
        savedTop(taken) = itemsOf(taken);
        victim.addItemsBelow(-ptrdiff_t(words));
    }
    victim.unlockSegments();
    return taken != nullptr;
}

uintptr_t* GCMarkStack::bottomSegment() const
{
    uintptr_t* segment = m_segment;
    while (link(segment))
        segment = link(segment);
    return segment;
}

void GCMarkStack::clear()
{
    uintptr_t* segment = m_segment;
    while (link(segment)) {
        uintptr_t* below = link(segment);
        freeSegment(segment);
        segment = below;
    }
    makeCurrent(segment, itemsOf(segment));
    m_itemsBelow.store(0, std::memory_order_relaxed);
    m_segmentsBelow.store(0, std::memory_order_relaxed);
    if (m_spare) {
        freeSegment(m_spare);
        m_spare = nullptr;
    }
}

void GCMarkStack::cancelRootItem(uintptr_t* recordedTop, uintptr_t rootWord)
{
    const uintptr_t rootOrigin = rootWord | 1;
    uintptr_t* segment = m_segment;
    uintptr_t* p = m_top;
    while (segment) {
        uintptr_t* base = itemsOf(segment);
        while (p > base) {
            --p;
            if (p == recordedTop) {
                p[0] = m_filler;
                p[-1] = m_filler;
                return;
            }
            if (!isMultiWordItem(*p))
                continue;
            const int words = markItemWords(*p);
            if (MarkItemKind(*p) == MarkItemKind::RootRest && p[-3] == rootOrigin) {
                for (int i = 0; i < words; ++i)
                    p[-i] = m_filler;
            }
            p -= words - 1;
        }
        segment = link(segment);
        if (segment)
            p = savedTop(segment);
    }
}

bool GCMarkStack::appendChainBelow(GCMarkStack& from)
{
    uintptr_t* fresh = from.takeSegment();
    if (!fresh)
        return false;
    savedTop(from.m_segment) = from.m_top;
    uintptr_t* chainTop = from.m_segment;
    const size_t chainWords = from.size();
    const int chainSegments = from.segmentsBelow() + 1;

    link(bottomSegment()) = chainTop;
    addItemsBelow(ptrdiff_t(chainWords));
    addSegmentsBelow(chainSegments);

    link(fresh) = nullptr;
    from.makeCurrent(fresh, itemsOf(fresh));
    from.m_itemsBelow.store(0, std::memory_order_relaxed);
    from.m_segmentsBelow.store(0, std::memory_order_relaxed);
    return true;
}

bool GCMarkStack::appendOneSegmentBelow(GCMarkStack& from)
{
    if (from.segmentsBelow() == 0)
        return false;
    uintptr_t* moved = link(from.m_segment);
    link(from.m_segment) = link(moved);
    const size_t words = size_t(savedTop(moved) - itemsOf(moved));
    from.addSegmentsBelow(-1);
    from.addItemsBelow(-ptrdiff_t(words));

    link(moved) = nullptr;
    link(bottomSegment()) = moved;
    addItemsBelow(ptrdiff_t(words));
    addSegmentsBelow(1);
    return true;
}

} // namespace VHgc
