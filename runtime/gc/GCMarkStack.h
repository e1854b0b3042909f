// runtime/gc/GCMarkStack.h
//
// GCMarkStack: the marker's work list, a stack of machine words in segments
// of one 4 KB heap block each. A segment holds its saved top (valid while it
// is not the current one), the link to the segment below, and 510 item words.
//
// Items. A word whose low two bits are 0 names an object to scan (0 is
// ignored). Every other item takes several words: its top word is
// (kind << 2) | 2 and its lower words carry the low bit 1, so a walk over the
// stack can find item boundaries from the top down:
//
//   top  kind                   words, bottom to top
//    6   exact continuation     cursor << 2 | 1, object | 3, 6
//   10   interior range         origin | 1, size | 3, start | 3, 10
//   14   rest of large object   origin | 1, size | 3, start | 3, 14
//   18   rest of a root         root | 1, size | 3, start | 3, 18
//   22   end of a root          root | 1, 22
//   26   end of large object    object | 1, 26
//
// Range sizes are read back from the low 32 bits with the low two bits
// cleared. A multi-word item never straddles two segments: pushItem starts a
// new segment when the current one lacks room for the whole item.
//
// The collector has two: the mark stack, and the barrier stack that write
// barriers fill with plain object words. Whole segment chains move from the
// barrier stack to the bottom of the mark stack (appendChainBelow).
//
// A push fails only when no segment can be had; the marker then sets its
// overflow flag and recovers by rescanning marked objects.
//
// In a shared drain every marker's stack is open to theft: another marker
// may take the words of a whole segment below the current one. The owner works
// its current segment without a lock, and takes the stack's small lock only
// to step to another segment, so a marker another process has descheduled
// holds at most one segment's work from the others.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VHgc {

class GCHeap;

enum class MarkItemKind : uintptr_t {
    ExactContinuation = 6,
    InteriorRange = 10,
    LargeObjectRest = 14,
    RootRest = 18,
    RootEnd = 22,
    LargeObjectEnd = 26,
};

// Words of each multi-word item, by its top word.
inline int markItemWords(uintptr_t topWord)
{
    switch (MarkItemKind(topWord)) {
    case MarkItemKind::ExactContinuation:
        return 3;
    case MarkItemKind::InteriorRange:
    case MarkItemKind::LargeObjectRest:
    case MarkItemKind::RootRest:
        return 4;
    case MarkItemKind::RootEnd:
    case MarkItemKind::LargeObjectEnd:
        return 2;
    }
    return 1;
}

inline bool isMultiWordItem(uintptr_t word)
{
    return (word & 3) == 2;
}

// Items that hold all their work needs, so that any marker of a shared
// drain may take them: a traced large object's next step and the rest of a
// large object or of an interior range. A root's rest stays with the stack
// that holds its end item, since the root records where that lies and
// cancels the pieces above it; the end items stay too. (A large object's
// end may then come before its last piece is done elsewhere: its in-pieces
// flag matters only to an explicit free, and none runs until the drain has
// emptied every stack.)
inline bool isMovableItem(uintptr_t topWord)
{
    switch (MarkItemKind(topWord)) {
    case MarkItemKind::ExactContinuation:
    case MarkItemKind::InteriorRange:
    case MarkItemKind::LargeObjectRest:
        return true;
    case MarkItemKind::RootRest:
    case MarkItemKind::RootEnd:
    case MarkItemKind::LargeObjectEnd:
        break;
    }
    return false;
}

class GCMarkStack {
public:
    static constexpr size_t kSegmentWords = 4096 / sizeof(uintptr_t);
    static constexpr size_t kItemsPerSegment = kSegmentWords - 2; // 510

    // Takes the first segment from the heap (aborting when it has none);
    // without a heap, every segment comes from the system.
    explicit GCMarkStack(GCHeap* heap);
    ~GCMarkStack();
    GCMarkStack(const GCMarkStack&) = delete;
    GCMarkStack& operator=(const GCMarkStack&) = delete;

    // The word written over cancelled items: the collector's shared empty
    // weak reference, a marked pointer-free object that scanning ignores.
    void setFiller(uintptr_t filler) { m_filler = filler; }
    uintptr_t filler() const { return m_filler; }

    bool pushWord(uintptr_t word)
    {
        if (m_top == m_limit) [[unlikely]] {
            if (!pushSegment())
                return false;
        }
        *m_top++ = word;
        return true;
    }

    // Pushes count words (bottom first) into one segment. Returns the address
    // of the top word, or null when no segment could be had.
    uintptr_t* pushItem(const uintptr_t* words, size_t count);

    bool isEmpty()
    {
        if (m_top == m_base) [[unlikely]]
            stepDown();
        return m_top == m_base;
    }
    // The top word; the stack is not empty.
    uintptr_t peek() const { return m_top[-1]; }
    // Pops count words of the current segment (an item never straddles).
    void pop(size_t count)
    {
        m_top -= count;
        if (m_top == m_base) [[unlikely]]
            stepDown();
    }
    // The word count words below the top (0 is the top).
    uintptr_t at(size_t depth) const { return m_top[-1 - ptrdiff_t(depth)]; }

    // Total words on the stack, all segments.
    size_t size() const { return itemsBelow() + size_t(m_top - m_base); }
    int segmentsBelow() const { return m_segmentsBelow.load(std::memory_order_relaxed); }
    // Words in the segments below the current one.
    size_t itemsBelow() const { return m_itemsBelow.load(std::memory_order_relaxed); }

    // Opens the stack to takeSegmentFrom (a marker thread's, for one shared
    // drain) or closes it again; only while no other thread may take.
    void setStealable(bool stealable) { m_stealable = stealable; }
    // With this stack empty: moves into it the words of the lowest segment
    // below victim's current one that holds no root item (those stay with
    // the stack whose root recorded them). victim is another marker's
    // stealable stack. False when it has none to give or its owner is
    // stepping between segments.
    bool takeSegmentFrom(GCMarkStack& victim);

    // Drops every word: keeps the bottom segment, releases the others and
    // the spare.
    void clear();

    // Overwrites with the filler every rest-of-root item of root above the
    // recorded end-of-root item, then that item itself (see GCRoot).
    void cancelRootItem(uintptr_t* recordedTop, uintptr_t rootWord);

    // Moves every segment of from below this stack's chain; from gets a fresh
    // (empty) current segment. False, with nothing moved, when from cannot
    // get one.
    bool appendChainBelow(GCMarkStack& from);
    // Moves the segment just below from's current one below this stack's
    // chain. False when from has no segment below its current one.
    bool appendOneSegmentBelow(GCMarkStack& from);

    // Tests: with a limit, a push that would need more than maxSegments
    // segments in all fails as if the heap had no block.
    void setSegmentLimitForTesting(int maxSegments) { m_segmentLimit = maxSegments; }
    int segmentLimitForTesting() const { return m_segmentLimit; }

private:
    // Segment words: [0] saved top, [1] link to the segment below.
    static uintptr_t*& savedTop(uintptr_t* segment) { return reinterpret_cast<uintptr_t*&>(segment[0]); }
    static uintptr_t*& link(uintptr_t* segment) { return reinterpret_cast<uintptr_t*&>(segment[1]); }
    static uintptr_t* itemsOf(uintptr_t* segment) { return segment + 2; }

    bool pushSegment();
    void stepDown();
    void dropEmptySegments();
    void lockSegments();
    void unlockSegments() { m_segmentLock.store(false, std::memory_order_release); }
    void addItemsBelow(ptrdiff_t words)
    {
        m_itemsBelow.store(size_t(ptrdiff_t(itemsBelow()) + words), std::memory_order_relaxed);
    }
    void addSegmentsBelow(int segments)
    {
        m_segmentsBelow.store(segmentsBelow() + segments, std::memory_order_relaxed);
    }
    uintptr_t* takeSegment();
    void releaseSegment(uintptr_t* segment);
    void freeSegment(uintptr_t* segment);
    void makeCurrent(uintptr_t* segment, uintptr_t* top);
    uintptr_t* bottomSegment() const;

    uintptr_t* m_base = nullptr;
    uintptr_t* m_top = nullptr;
    uintptr_t* m_limit = nullptr;
    uintptr_t* m_segment = nullptr;
    // Written only under the segment lock while the stack is stealable, but
    // read without it (a size for sharing, a thief's look for work).
    std::atomic<size_t> m_itemsBelow { 0 };
    std::atomic<int> m_segmentsBelow { 0 };
    bool m_stealable = false;
    std::atomic<bool> m_segmentLock { false };
    uintptr_t* m_spare = nullptr;
    uintptr_t m_filler = 0;
    GCHeap* m_heap;
    int m_segmentLimit = 0; // 0: none
};

} // namespace VHgc
