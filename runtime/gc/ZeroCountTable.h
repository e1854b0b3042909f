// runtime/gc/ZeroCountTable.h
//
// ZeroCountTable: the RCObjects whose reference count is zero (RCObject.h).
// A reap destroys every object of the table that no scanned stack pins and
// that no field claimed in the meantime, so most short-lived objects die
// without waiting for a full collection.
//
// Layout. Positions are handed out in order; position p lives in segment
// p >> 9 at slot p & 511. A segment is one 4 KB heap block of 512 entries;
// the segment table holds up to 2048 of them (1,048,576 positions). An entry
// is an object or null (an object that left the table). Appending is a store
// at the current segment's top; leaving is one store of null.
//
//   segment table ─▶ [seg 0][seg 1] … [current] ◀─ top, limit
//
// Growth. A full segment first triggers a reap (with the stack scanned);
// only when the last one was such a reap does the table grow by a segment,
// so while reaps free little the table alternates: reap, grow, reap, grow.
//
// Reaping walks the table from the last position down. Pinned objects move
// to pinned pages (whose first slot links the next page and is counted as a
// position), which become the table's segments after the walk. Objects that
// a destructor releases during the walk enter the table at the walk's
// position and are handled by the same reap.
//
// Sweep mode (during GC::finishSweep): the current top is set to the limit,
// so every append takes the slow path, which enters only marked objects
// (the unmarked ones are being swept) into the saved sweep-mode segment.
//
// Invariants (checkInvariants):
//  1. Every segment below the current one is full; count is the position
//     the next append gets (outside sweep mode).
//  2. For every non-null entry at position p, the object is counted, not
//     sticky, has count zero, the in-table bit and position p.
//  3. With deferred reference counting off the current segment's limit is
//     its start: nothing is ever appended.
//
// Only the thread that holds the GC counts, appends and reaps; no lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "runtime/gc/GCLayout.h"

namespace VHgc {

class GC;
class GCHeap;
class RCObject;

class ZeroCountTable {
public:
    static constexpr uint32_t kSegmentEntries = 512;
    static constexpr uint32_t kMaxSegments = 2048;
    static constexpr uint32_t kMaxPositions = kSegmentEntries * kMaxSegments;

    // enabled: deferred reference counting is on.
    ZeroCountTable(GC* gc, GCHeap* heap, bool enabled);
    // Every segment, spare and pinned page and the segment table back to the heap.
    ~ZeroCountTable();
    ZeroCountTable(const ZeroCountTable&) = delete;
    ZeroCountTable& operator=(const ZeroCountTable&) = delete;

    // The object's count reached zero (or it is new): append it. Inline,
    // in RCObject.h.
    inline void enter(RCObject* object);
    // A new object (its count word not yet written) enters with a count
    // of zero: enter's work, the count word written once. Inline, in
    // RCObject.h.
    void enterNew(RCObject* object);
    // The object at position leaves the table (its slot becomes null).
    void remove(RCObject* object, uint32_t position);
    // The slow path of enter, when the current segment is full.
    void add(RCObject* object);

    // Destroys every object of the table that is not pinned: by the calling
    // thread's stack when scanStack, and by the GC's StackMemory blocks.
    void reap(bool scanStack);

    void beginSweepMode();
    void endSweepMode();
    // After an out-of-memory abort: out of sweep mode, pinned objects out of
    // the table, not reaping.
    void abandon();
    // Spare segments back to the heap (end of the final marking pause).
    void releaseSpares();

    bool isReaping() const { return m_reaping; }
    bool isEnabled() const { return m_enabled; }
    // Positions handed out (null entries included).
    uint32_t positions() const { return m_sweepMode ? m_sweepCount : m_count; }
    // Objects in the table.
    uint32_t liveEntries() const;
    uint32_t segmentCount() const { return uint32_t(m_segmentTableTop - m_segmentTable); }
    uint32_t spareCount() const;
    // Statistics of the last reap.
    uint32_t lastReapedObjects() const { return m_lastReaped; }

    // A reap lets go of what was made together in about the reverse of
    // the order it was made (a container is made after its members and
    // dies before them), so the next items of an item's size to die lie
    // just below it in its block: memory the walk would otherwise reach
    // only at the end of a chain of pointers, one miss after the other.
    // Asks for the first lines of the second and third items below (the
    // first was asked for when the items above it died), unless that
    // leaves the item's block. A guess: a prefetch never faults, and a
    // wrong one costs a line of memory traffic. Always inlined, or the
    // compiler drops the calls (it takes a function that only prefetches
    // for one without effects).
    [[gnu::always_inline]] static void prefetchItemsMadeBefore(const void* item, size_t itemSize, int lines)
    {
        const auto address = reinterpret_cast<uintptr_t>(item);
        if (3 * itemSize > (address & kGCPageMask))
            return;
        const char* second = reinterpret_cast<const char*>(address - 2 * itemSize);
        const char* third = second - itemSize;
        for (int line = 0; line < lines; ++line) {
            __builtin_prefetch(second + 64 * line, 1);
            __builtin_prefetch(third + 64 * line, 1);
        }
    }

    // Invariants 1-3 of the header comment.
    bool checkInvariants() const;

private:
    using Segment = RCObject**;

    // Inline, in RCObject.h.
    inline void append(RCObject* object, Segment& top, uint32_t& count);
    Segment slotAt(uint32_t position) const { return m_segmentTable[position >> 9] + (position & 511); }
    // While reaping a position names a slot of the table or, for an object
    // already moved, of the pinned pages.
    Segment slotWhileReaping(RCObject* object, uint32_t position) const;

    Segment takeSegment();
    void pushSpare(Segment segment);

    void pinFromStack(uintptr_t from, uintptr_t to);
    static void pinOnSpilledStack(void* stackPosition, void* table);
    void pinWord(uintptr_t word);
    void walk(uint32_t& reaped, uint64_t& reapedBytes);
    void pin(RCObject* object, uint32_t word);
    void installPinnedPages();

    GC* m_gc;
    GCHeap* m_heap;
    bool m_enabled;

    Segment* m_segmentTable; // kMaxSegments entries
    Segment* m_segmentTableTop; // the next free entry
    bool m_reaping = false;
    int32_t m_reapJustDone = 0;
    Segment m_segmentStart;
    Segment m_top;
    Segment m_limit;
    uint32_t m_count = 0;

    bool m_sweepMode = false;
    Segment m_sweepStart = nullptr;
    Segment m_sweepTop = nullptr;
    Segment m_sweepLimit = nullptr;
    uint32_t m_sweepCount = 0;

    Segment m_pinnedWrite = nullptr;
    Segment m_pinnedEnd = nullptr;
    uint32_t m_pinnedCount = 0;
    Segment m_pinnedHead = nullptr;
    Segment m_pinnedTail = nullptr;

    Segment m_spares = nullptr; // linked through their first slot

    uint32_t m_lastReaped = 0;
};

} // namespace VHgc
