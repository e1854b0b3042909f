// runtime/gc/GCMark.cpp: tracing, scanning, root marking, draining the mark
// stack and the rescan that recovers from a mark-stack overflow.
//
// How an object gets marked:
//   - pointer-free objects go straight to marked (nothing to scan);
//   - small objects with pointers found conservatively are scanned at once,
//     nesting at most kMarkRecursionBudget levels deep, and at most
//     kNestedScansPerStep of them for one mark-stack item or root (a binary
//     tree would otherwise be marked 2^20 objects at a time, however short
//     the slice);
//   - all others are set queued and pushed; popping one scans it.
// A push that fails leaves the object unmarked and sets the overflow flag;
// rescanMarkedObjects then scans every marked object again, which finds the
// object from its marked referrer.
#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/gc/GCParallelMark.h"
#include "runtime/gc/GCRoot.h"

#include <limits>

namespace VHgc {

namespace {

uintptr_t wordOf(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

uintptr_t kindWord(RangeKind kind)
{
    switch (kind) {
    case RangeKind::LargeObjectRest:
        return uintptr_t(MarkItemKind::LargeObjectRest);
    case RangeKind::RootRest:
        return uintptr_t(MarkItemKind::RootRest);
    case RangeKind::Interior:
    case RangeKind::Object:
        break;
    }
    return uintptr_t(MarkItemKind::InteriorRange);
}

} // namespace

bool GC::pushItem(const uintptr_t* words, size_t count, uintptr_t** recorded)
{
    uintptr_t* top = activeStack().pushItem(words, count);
    if (recorded)
        *recorded = top;
    if (!top) {
        overflowFlag() = true;
        return false;
    }
    return true;
}

// The object was unmarked when its caller looked; a marker thread may have
// claimed it since, and then has it.
void GC::setQueuedAndPush(const void* object, uint8_t& mark)
{
    if (!claimMark(mark, kMarkQueued))
        return;
    stampMarked(object);
    if (!activeStack().pushWord(wordOf(object))) [[unlikely]] {
        // Left unmarked: the rescan reaches it again from its referrer.
        __atomic_fetch_and(&mark, uint8_t(~kMarkStateMask), __ATOMIC_RELAXED);
        overflowFlag() = true;
    }
}

bool GC::pushObject(const void* object)
{
    return m_markStack.pushWord(wordOf(object));
}

// --- Exact tracing ---------------------------------------------------------------

void GC::traceUnmarkedPointer(const void* object, GCPageHeader* header, uint8_t& mark)
{
    if (!header->hasPointers) {
        if (!claimMark(mark, kMarkMarked))
            return;
        stampMarked(object);
        countPointerFree(header->itemSize);
        return;
    }
    setQueuedAndPush(object, mark);
}

// --- Conservative tracing -----------------------------------------------------------

void* GC::conservativeTarget(uintptr_t word, bool interior)
{
    return targetOfWord(word, interior);
}

// Inline in the scanning loop: most words of a range either lie outside the
// heap or point at an object already marked, and for those the two calls a
// word used to take cost more than the tests themselves.
inline __attribute__((always_inline)) void* GC::targetOfWord(uintptr_t word, bool interior)
{
    if (!m_pageMap.inRange(word))
        return nullptr;
    void* object;
    switch (m_pageMap.kindInRange(word)) {
    case PageKind::Small: {
        GCBlockHeader* block = blockHeaderOf(reinterpret_cast<void*>(word));
        const uintptr_t probe = interior ? word : word & ~uintptr_t(7);
        if (probe < wordOf(block->firstItem))
            return nullptr;
        char* item = GCSizeClassAllocator::itemContaining(block, probe);
        // From the heap and roots only the start, or the start + 8 (past a
        // virtual table), counts; tagged atoms lose their tag bits above.
        if (!interior && probe != wordOf(item) && probe != wordOf(item) + 8)
            return nullptr;
        object = item;
        break;
    }
    case PageKind::LargeFirst: {
        const uintptr_t start = pageStart(reinterpret_cast<void*>(word)) + kLargeHeaderSize;
        if (interior ? word < start : (word & ~uintptr_t(7)) != start)
            return nullptr;
        object = reinterpret_cast<void*>(start);
        break;
    }
    case PageKind::LargeRest:
        // A large object's start lies on its first page.
        if (!interior)
            return nullptr;
        object = findObjectBeginning(reinterpret_cast<void*>(word));
        break;
    case PageKind::None:
    default:
        return nullptr;
    }
    return object;
}

void GC::markConservativePointer(uintptr_t word, bool interior)
{
    markWord(word, interior);
}

inline __attribute__((always_inline)) void GC::markWord(uintptr_t word, bool interior)
{
    void* object = targetOfWord(word, interior);
    if (!object)
        return;
    GCPageHeader* header = pageHeaderOf(object);
    uint8_t& mark = *header->markByteFor(object);
    if (__atomic_load_n(&mark, __ATOMIC_RELAXED) & kMarkStateMask) [[likely]] // marked, queued, or free
        return;
    markUnmarkedTarget(object, header, mark);
}

void GC::markUnmarkedTarget(void* object, GCPageHeader* header, uint8_t& mark)
{
    if (!header->hasPointers) {
        if (!claimMark(mark, kMarkMarked))
            return;
        stampMarked(object);
        countPointerFree(header->itemSize);
        return;
    }
    int& budget = recursionBudget();
    int& nested = nestedScansLeft();
    if (!isLargeObjectStart(object) && budget > 0 && nested > 0) {
        // Claimed as queued first, so that no other marker scans it too;
        // the scan marks it.
        if (m_parallelMarking && !claimMark(mark, kMarkQueued))
            return;
        --nested;
        --budget;
        scanObject(object);
        ++budget;
        return;
    }
    setQueuedAndPush(object, mark);
}

// Not instrumented, like scanConservativeRange: an untraced object's words
// are read whatever they hold.
__attribute__((no_sanitize_address)) void GC::scanObject(void* object)
{
    GCPageHeader* header = pageHeaderOf(object);
    uint8_t& mark = *header->markByteFor(object);
    // Only this marker writes the mark now (it holds the object queued, or
    // it was unmarked on this marker's own thread): atomic accesses, since
    // others read it.
    const uint8_t markNow = __atomic_load_n(&mark, __ATOMIC_RELAXED);
    const uint8_t marked = uint8_t((markNow & ~kMarkStateMask) | kMarkMarked);
    if (!(markNow & kMarkTraced)) {
        const size_t size = header->itemSize;
        if (size > kMarkPieceSize) [[unlikely]] {
            scanConservativeRange(object, size, RangeKind::Object, object, false);
            return;
        }
        // Strings, Traits and the other untraced objects are most of what
        // is scanned conservatively, nearly all a few words long: for them
        // the general range's alignment, piece and kind tests cost as much
        // as their words. An item starts on a word and is whole words long.
        __atomic_store_n(&mark, marked, __ATOMIC_RELAXED);
        stampMarked(object);
        countConservative(size);
        const uintptr_t* word = static_cast<const uintptr_t*>(object);
        const uintptr_t* last = word + size / sizeof(uintptr_t);
        for (; word < last; ++word)
            markWord(*word, false);
        return;
    }

    __atomic_store_n(&mark, marked, __ATOMIC_RELAXED);
    stampMarked(object);
    countExact(header->itemSize);
    // An item allocated for a constructor that has not run yet (a collection
    // while its arguments are evaluated), or given back because the
    // expression threw before it ran, has no virtual table yet: it holds
    // nothing to trace.
    if (*static_cast<void* const*>(object) == nullptr) [[unlikely]]
        return;
    auto* traced = static_cast<GCFinalizedObject*>(object);
    if (!traced->gcTrace(this, 0))
        return;
    if (!isLargeObjectStart(object)) {
        for (size_t cursor = 1; traced->gcTrace(this, cursor); ++cursor) { }
        return;
    }
    // A large object continues between other marking work.
    const uintptr_t endItem[] = { wordOf(object) | 1, uintptr_t(MarkItemKind::LargeObjectEnd) };
    if (!pushItem(endItem, 2))
        return;
    largeHeaderOf(object)->scanFlags |= kLargeScanInPieces;
    const uintptr_t continuation[]
        = { (uintptr_t(1) << 2) | 1, wordOf(object) | 3, uintptr_t(MarkItemKind::ExactContinuation) };
    pushItem(continuation, 3);
}

void GC::processExactContinuation(GCMarkStack& stack)
{
    const size_t cursor = stack.at(2) >> 2;
    void* object = reinterpret_cast<void*>(stack.at(1) & ~uintptr_t(3));
    stack.pop(3);
    // The next step goes on first, so that everything this step pushes is
    // scanned before it; it is cancelled when this step was the last.
    const uintptr_t next[]
        = { ((cursor + 1) << 2) | 1, wordOf(object) | 3, uintptr_t(MarkItemKind::ExactContinuation) };
    uintptr_t* pushed = nullptr;
    pushItem(next, 3, &pushed);
    const bool more = static_cast<GCFinalizedObject*>(object)->gcTrace(this, cursor);
    if (!more && pushed) {
        const uintptr_t filler = stack.filler();
        pushed[0] = filler;
        pushed[-1] = filler;
        pushed[-2] = filler;
    }
}

// Reads arbitrary words of roots and stacks, including the sanitizer's
// poisoned stack redzones: the scan itself must not be instrumented.
__attribute__((no_sanitize_address)) void GC::scanConservativeRange(
    const void* start, size_t size, RangeKind kind, const void* origin, bool interior)
{
    // Only aligned words are scanned.
    uintptr_t first = (wordOf(start) + 7) & ~uintptr_t(7);
    const uintptr_t end = wordOf(start) + size;
    if (first >= end)
        return;
    size_t bytes = size_t(end - first) & ~size_t(7);

    if (bytes > kMarkPieceSize) {
        const uintptr_t restStart = first + kMarkPieceSize;
        const uintptr_t restSize = bytes - kMarkPieceSize;
        if (kind == RangeKind::Object) {
            // An object seen for the first time: its end item clears the
            // in-pieces flag once every piece is done.
            const uintptr_t endItem[] = { wordOf(origin) | 1, uintptr_t(MarkItemKind::LargeObjectEnd) };
            if (pushItem(endItem, 2)) {
                largeHeaderOf(origin)->scanFlags |= kLargeScanInPieces;
                const uintptr_t rest[] = { wordOf(origin) | 1, restSize | 3, restStart | 3,
                    uintptr_t(MarkItemKind::LargeObjectRest) };
                pushItem(rest, 4);
            }
        } else {
            const uintptr_t rest[] = { wordOf(origin) | 1, restSize | 3, restStart | 3, kindWord(kind) };
            pushItem(rest, 4);
        }
        bytes = kMarkPieceSize;
    }

    if (kind == RangeKind::Object) {
        uint8_t& mark = markByte(origin);
        __atomic_store_n(&mark,
            uint8_t((__atomic_load_n(&mark, __ATOMIC_RELAXED) & ~kMarkStateMask) | kMarkMarked),
            __ATOMIC_RELAXED);
        stampMarked(origin);
    }
    countConservative(bytes);
    const uintptr_t* word = reinterpret_cast<const uintptr_t*>(first);
    const uintptr_t* last = reinterpret_cast<const uintptr_t*>(first + bytes);
    for (; word < last; ++word)
        markWord(*word, interior);
}

// --- Roots -----------------------------------------------------------------------------

void GC::markRoots(bool drainAfterEach, int pass)
{
    tvmplus::SpinLockHolder hold(m_rootsLock);
    ++m_markWorkDepth;
    if (pass == 0) {
        traceObjectPointer(m_emptyWeakRef);
        traceObjectPointer(m_extraRoot);
    }
    for (GCRoot* root = m_roots; root; root = root->m_next) {
        m_nestedScansLeft = kNestedScansPerStep;
        if (root->isExactlyTraced()) {
            for (size_t cursor = 0; root->gcTrace(this, cursor); ++cursor) { }
        } else if (int(root->hasComputedSize()) == pass && root->m_memory) {
            const size_t size = root->scanSize();
            if (size > kMarkPieceSize) {
                // Record where the root's pieces end, so that changing the
                // root cancels them; an older record is stale now.
                cancelRootItem(root);
                const uintptr_t endItem[] = { wordOf(root) | 1, uintptr_t(MarkItemKind::RootEnd) };
                pushItem(endItem, 2, &root->m_recordedItem);
            }
            scanConservativeRange(root->m_memory, size, RangeKind::RootRest, root, false);
        }
        if (drainAfterEach)
            drainMarkStack();
    }
    --m_markWorkDepth;
}

// --- Draining ----------------------------------------------------------------------------

void GC::processMarkItem(GCMarkStack& stack)
{
    nestedScansLeft() = kNestedScansPerStep;
    const uintptr_t top = stack.peek();
    if (!isMultiWordItem(top)) {
        stack.pop(1);
        if (top && top != stack.filler())
            scanObject(reinterpret_cast<void*>(top));
        return;
    }
    switch (MarkItemKind(top)) {
    case MarkItemKind::ExactContinuation:
        processExactContinuation(stack);
        return;
    case MarkItemKind::InteriorRange:
    case MarkItemKind::LargeObjectRest:
    case MarkItemKind::RootRest: {
        const void* origin = reinterpret_cast<const void*>(stack.at(3) & ~uintptr_t(3));
        const size_t size = size_t(uint32_t(stack.at(2)) & ~uint32_t(3));
        const void* start = reinterpret_cast<const void*>(stack.at(1) & ~uintptr_t(3));
        stack.pop(4);
        const RangeKind kind = MarkItemKind(top) == MarkItemKind::InteriorRange ? RangeKind::Interior
            : MarkItemKind(top) == MarkItemKind::RootRest                       ? RangeKind::RootRest
                                                                                : RangeKind::LargeObjectRest;
        scanConservativeRange(start, size, kind, origin, kind == RangeKind::Interior);
        return;
    }
    case MarkItemKind::RootEnd: {
        auto* root = reinterpret_cast<GCRoot*>(stack.at(1) & ~uintptr_t(3));
        stack.pop(2);
        root->m_recordedItem = nullptr;
        return;
    }
    case MarkItemKind::LargeObjectEnd: {
        void* object = reinterpret_cast<void*>(stack.at(1) & ~uintptr_t(3));
        stack.pop(2);
        largeHeaderOf(object)->scanFlags &= uint8_t(~kLargeScanInPieces);
        return;
    }
    }
    // An unknown top word cannot be produced by this file; drop it rather
    // than loop on it.
    stack.pop(1);
}

void GC::drainMarkStack()
{
    while (!m_markStack.isEmpty())
        markItems(std::numeric_limits<int>::max());
}

void GC::markItems(int count)
{
    ++m_markWorkDepth;
    markItemsFrom(m_markStack, count);
    --m_markWorkDepth;
}

void GC::markItemsFrom(GCMarkStack& stack, int count)
{
    // Scanning an object stalls on its first read. A popped object waits a
    // few turns in a small ring, its first lines asked for as it enters,
    // so its miss overlaps the scans of those before it. Every object taken
    // into the ring is scanned before this returns and each counts as the
    // item it was, so what is marked and how many items a call handles do
    // not change; only the order among the few waiting does. Multi-word
    // items wait until the ring is empty, so they keep their stack order.
    //
    // An entering object asks for its first kLinesAsked lines, not two: a
    // table's atoms run past its second line, and objects made together
    // (a parsed record's table, arrays and strings) sit together in their
    // blocks and are marked soon after one another: on parsed JSON six
    // lines took 8-16 % off the marking's time, eight no more. A prefetch
    // never faults, so lines past the object or its page cost only the
    // asking. The loop is unrolled, its count and test costing more than
    // the prefetches; not a fold expression, which the compiler drops
    // whole, prefetches and all.
    constexpr size_t kRing = 8;
    constexpr size_t kLinesAsked = 6;
    void* ring[kRing];
    size_t head = 0;
    size_t waiting = 0;
    int& nested = nestedScansLeft();
    for (;;) {
        while (waiting < kRing && count > 0 && !stack.isEmpty()) {
            const uintptr_t top = stack.peek();
            if (isMultiWordItem(top))
                break;
            stack.pop(1);
            --count;
            if (!top || top == stack.filler())
                continue;
#pragma GCC unroll 8
            for (size_t line = 0; line < kLinesAsked; ++line)
                __builtin_prefetch(reinterpret_cast<const void*>(top + line * 64));
            ring[(head + waiting++) % kRing] = reinterpret_cast<void*>(top);
        }
        if (waiting > 0) {
            void* object = ring[head];
            head = (head + 1) % kRing;
            --waiting;
            nested = kNestedScansPerStep;
            scanObject(object);
            continue;
        }
        if (count <= 0 || stack.isEmpty())
            break;
        --count;
        processMarkItem(stack);
    }
}

// --- Overflow recovery ----------------------------------------------------------------------

void GC::rescanMarkedObjects()
{
    ++m_overflowRescans;
    markRoots(true, 0);
    ++m_markWorkDepth;
    for (int cls = 0; cls < kNumSizeClasses; ++cls) {
        for (KindIndex kind : { kCounted, kPointers, kPointersFinalized }) {
            m_allocators[kind][cls].forEachMarkedItem([&](char* item) {
                scanObject(item);
                drainMarkStack();
            });
        }
    }
    m_largeAllocator.forEach([&](GCLargeObjectHeader* header) {
        if (header->hasPointers && (header->markByte & kMarkStateMask) == kMarkMarked) {
            scanObject(header->object());
            drainMarkStack();
        }
    });
    --m_markWorkDepth;
}

// --- Moving barrier work ------------------------------------------------------------------------

void GC::moveBarrierStackToMarkStack()
{
    if (m_barrierStack.isEmpty())
        return;
    if (m_markStack.appendChainBelow(m_barrierStack))
        return;
    // No segment for the barrier stack: move just its top object and let
    // the rescan find the rest.
    m_markStackOverflow = true;
    const uintptr_t word = m_barrierStack.peek();
    m_barrierStack.pop(1);
    if (!m_markStack.pushWord(word) && word && !isMultiWordItem(word))
        markByte(reinterpret_cast<void*>(word)) &= uint8_t(~kMarkStateMask);
}

void GC::moveOneBarrierSegment()
{
    m_markStack.appendOneSegmentBelow(m_barrierStack);
}

} // namespace VHgc
