// runtime/gc/ZeroCountTable.cpp: appending, growth, sweep mode and the reap.
#include "runtime/gc/ZeroCountTable.h"

#include <cstring>

#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/RCObject.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/os/ThreadStack.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/gc/platform/PlatformServices.h"

namespace VHgc {

namespace {

constexpr int kFirstBlockFlags = GCHeap::kExpand | GCHeap::kZero;
constexpr int kLaterBlockFlags = GCHeap::kExpand | GCHeap::kZero | GCHeap::kCanFail | GCHeap::kNoOOMHandling;
constexpr size_t kSegmentTableBlocks = ZeroCountTable::kMaxSegments * sizeof(void*) / kBlockSize; // 4

} // namespace

ZeroCountTable::ZeroCountTable(GC* gc, GCHeap* heap, bool enabled)
    : m_gc(gc)
    , m_heap(heap)
    , m_enabled(enabled)
{
    m_segmentTable = static_cast<Segment*>(m_heap->allocBlocks(kSegmentTableBlocks, kFirstBlockFlags));
    m_segmentTableTop = m_segmentTable;
    m_segmentStart = static_cast<Segment>(m_heap->allocBlocks(1, kFirstBlockFlags));
    *m_segmentTableTop++ = m_segmentStart;
    m_top = m_segmentStart;
    // Disabled, the limit is the start: every append goes to add(), which
    // refuses it.
    m_limit = m_enabled ? m_segmentStart + kSegmentEntries : m_segmentStart;
}

ZeroCountTable::~ZeroCountTable()
{
    for (Segment* entry = m_segmentTable; entry < m_segmentTableTop; ++entry)
        m_heap->freeBlocks(*entry);
    for (Segment page = m_pinnedHead; page;) {
        Segment next = reinterpret_cast<Segment>(page[0]);
        m_heap->freeBlocks(page);
        page = next;
    }
    releaseSpares();
    m_heap->freeBlocks(m_segmentTable);
}

// --- Appending and leaving ------------------------------------------------------

void ZeroCountTable::remove(RCObject* object, uint32_t position)
{
    // The entry made last leaves by shrinking the table: an object that is
    // stored as soon as it is made (the common case) leaves no hole for the
    // next reap to walk, and the segment fills only with objects that stay
    // at zero. (Sweep mode appends elsewhere, and a reap owns the slots.)
    if (!m_reaping && !m_sweepMode && position + 1 == m_count && m_top > m_segmentStart
        && m_top[-1] == object) [[likely]] {
        *--m_top = nullptr;
        --m_count;
        return;
    }
    Segment slot = m_reaping ? slotWhileReaping(object, position) : slotAt(position);
    if (slot)
        *slot = nullptr;
}

ZeroCountTable::Segment ZeroCountTable::slotWhileReaping(RCObject* object, uint32_t position) const
{
    // Positions below the walk's count that still hold the object are the
    // table's; every other position is a pinned page's (the walk has moved
    // the object there).
    if (position < m_count && *slotAt(position) == object)
        return slotAt(position);
    Segment page = m_pinnedHead;
    for (uint32_t i = position >> 9; page && i > 0; --i)
        page = reinterpret_cast<Segment>(page[0]);
    if (!page || (position & 511) == 0)
        return nullptr;
    return page + (position & 511);
}

void ZeroCountTable::add(RCObject* object)
{
    // 1. Nothing goes in while the table is off.
    if (!m_enabled)
        return;
    // 2. An unmarked object is being swept anyway.
    if (m_gc->isSweeping() && !GC::isMarked(object))
        return;
    // 3. During a sweep, the sweep segment takes the object while it has room.
    if (m_sweepMode && m_sweepTop < m_sweepLimit) {
        append(object, m_sweepTop, m_sweepCount);
        return;
    }
    // 4. The segment is full: reap first, unless the last full segment
    // already did (then the table grows), or the table is almost full.
    const uint32_t count = m_sweepMode ? m_sweepCount : m_count;
    if (!m_reaping && (m_reapJustDone == 0 || count + kSegmentEntries > kMaxPositions)) {
        reap(true);
        m_reapJustDone = 1;
        if (m_top < m_limit) {
            append(object, m_top, m_count);
            return;
        }
    }
    // 5. Grow; when that cannot be, the object stays out of the table and
    // only mark-sweep frees it.
    if ((m_sweepMode ? m_sweepCount : m_count) + kSegmentEntries > kMaxPositions)
        return;
    Segment segment = takeSegment();
    if (!segment)
        return;
    *m_segmentTableTop++ = segment;
    if (m_reapJustDone > 0)
        --m_reapJustDone;
    if (m_sweepMode) {
        m_sweepStart = m_sweepTop = segment;
        m_sweepLimit = segment + kSegmentEntries;
        append(object, m_sweepTop, m_sweepCount);
        return;
    }
    m_segmentStart = m_top = segment;
    m_limit = segment + kSegmentEntries;
    append(object, m_top, m_count);
}

// --- Segments -----------------------------------------------------------------------

ZeroCountTable::Segment ZeroCountTable::takeSegment()
{
    if (Segment spare = m_spares) {
        m_spares = reinterpret_cast<Segment>(spare[0]);
        spare[0] = nullptr;
        return spare;
    }
    return static_cast<Segment>(m_heap->allocBlocks(1, kLaterBlockFlags));
}

void ZeroCountTable::pushSpare(Segment segment)
{
    // A spare must read as empty when it comes back as a segment: entries
    // of a segment that was walked are stale.
    std::fill(segment, segment + kSegmentEntries, nullptr);
    segment[0] = reinterpret_cast<RCObject*>(m_spares);
    m_spares = segment;
}

void ZeroCountTable::releaseSpares()
{
    while (Segment spare = m_spares) {
        m_spares = reinterpret_cast<Segment>(spare[0]);
        m_heap->freeBlocks(spare);
    }
}

uint32_t ZeroCountTable::spareCount() const
{
    uint32_t n = 0;
    for (Segment spare = m_spares; spare; spare = reinterpret_cast<Segment>(spare[0]))
        ++n;
    return n;
}

// --- Sweep mode and abandoning --------------------------------------------------------

void ZeroCountTable::beginSweepMode()
{
    m_sweepMode = true;
    m_sweepStart = m_segmentStart;
    m_sweepTop = m_top;
    m_sweepLimit = m_limit;
    m_sweepCount = m_count;
    m_top = m_limit;
}

void ZeroCountTable::endSweepMode()
{
    if (!m_sweepMode)
        return;
    m_sweepMode = false;
    m_segmentStart = m_sweepStart;
    m_top = m_sweepTop;
    m_limit = m_sweepLimit;
    m_count = m_sweepCount;
}

void ZeroCountTable::abandon()
{
    endSweepMode();
    // Objects already moved to pinned pages leave the table: their
    // positions would name slots of pages that are spare now.
    for (Segment page = m_pinnedHead; page;) {
        Segment next = reinterpret_cast<Segment>(page[0]);
        const Segment end = page == m_pinnedTail ? m_pinnedWrite : page + kSegmentEntries;
        for (Segment slot = page + 1; slot < end; ++slot)
            if (RCObject* object = *slot)
                object->m_composite &= ~(RCObject::kInTableBit | RCObject::kPositionMask);
        pushSpare(page);
        page = next;
    }
    m_pinnedHead = m_pinnedTail = m_pinnedWrite = m_pinnedEnd = nullptr;
    m_pinnedCount = 0;
    m_reaping = false;
}

// --- The reap --------------------------------------------------------------------------

void ZeroCountTable::reap(bool scanStack)
{
    // 1. No reap during a sweep or another reap, or with the table empty.
    if (m_gc->isSweeping() || m_reaping || m_count == 0)
        return;
    m_reaping = true;
    TelemetrySpan span(m_gc->telemetry(), ".gc.Reap");
    m_gc->policy().phase(GCPolicy::kReapStart);
    const uint64_t startTicks = tvmplus::monotonicTicks();
    const size_t blocksBefore = m_gc->policy().ownedBlocks();

    // 2. Pin what the stacks reference.
    if (scanStack)
        tvmplus::runWithRegistersSpilled(&ZeroCountTable::pinOnSpilledStack, this);
    for (GCStackMemoryRoot* stack = m_gc->stackMemoryList(); stack; stack = stack->nextStackMemory()) {
        const auto from = reinterpret_cast<uintptr_t>(stack->memory());
        if (from)
            pinFromStack(from, from + stack->storedSize());
    }

    // 3. The hooks that run before a reap.
    m_gc->callPrereapHooks();

    // 4, 5. Reap the objects left in the table, then install the pinned pages.
    uint32_t reaped = 0;
    uint64_t reapedBytes = 0;
    walk(reaped, reapedBytes);
    installPinnedPages();
    m_lastReaped = reaped;

    // 6. The hooks that run after it.
    m_gc->callPostreapHooks();

    // 7. Log what the reap freed.
    if (reaped > 0 && m_heap->settings().gcStats) {
        const uint64_t now = tvmplus::monotonicTicks();
        const double perMs = double(tvmplus::monotonicTicksPerSecond()) / 1000.0;
        const size_t blocksNow = m_gc->policy().ownedBlocks();
        const uint32_t pages = blocksBefore > blocksNow ? uint32_t(blocksBefore - blocksNow) : 0;
        heapLog("[mem] DRC reaped %u objects (%u kb) freeing %u pages (%u kb) in %.2f millis (%.4f s)\n",
            reaped, uint32_t(reapedBytes / 1024), pages, pages * 4, double(now - startTicks) / perMs,
            double(now - m_gc->policy().creationTicks()) / perMs / 1000.0);
    }

    // 8. The reap is over.
    m_reaping = false;
    m_gc->policy().phase(GCPolicy::kReapEnd);
}

void ZeroCountTable::pinOnSpilledStack(void* stackPosition, void* table)
{
    const uintptr_t base = threadStackBase();
    const auto from = reinterpret_cast<uintptr_t>(stackPosition);
    if (base > from)
        static_cast<ZeroCountTable*>(table)->pinFromStack(from, base);
}

// Reads arbitrary stack words, the sanitizer's redzones among them.
__attribute__((no_sanitize_address)) void ZeroCountTable::pinFromStack(uintptr_t from, uintptr_t to)
{
    for (uintptr_t a = (from + 7) & ~uintptr_t(7); a + sizeof(uintptr_t) <= to; a += sizeof(uintptr_t))
        pinWord(*reinterpret_cast<const uintptr_t*>(a));
}

void ZeroCountTable::pinWord(uintptr_t word)
{
    // Tagged atoms count: their low three bits are the tag.
    word &= ~uintptr_t(7);
    if (!m_gc->pageMap().inRange(word))
        return;
    void* object = m_gc->findObjectBeginning(reinterpret_cast<void*>(word));
    if (!object || !pageHeaderOf(object)->counted)
        return;
    // A free item of a counted block reads as zero past its link word and
    // has no dispatch table: only a live one (count word, right after the
    // dispatch table, not zero) may be viewed as an RCObject.
    uint32_t countWord;
    std::memcpy(&countWord, static_cast<const char*>(object) + sizeof(void*), sizeof countWord);
    if (countWord == 0)
        return;
    auto* counted = static_cast<RCObject*>(static_cast<GCFinalizedObject*>(object));
    counted->m_composite |= RCObject::kPinnedBit;
}

void ZeroCountTable::walk(uint32_t& reaped, uint64_t& reapedBytes)
{
    for (;;) {
        if (m_top == m_segmentStart) {
            if (m_segmentTableTop - m_segmentTable <= 1)
                return;
            // This segment is used up; the one below is full.
            pushSpare(*--m_segmentTableTop);
            m_segmentStart = m_segmentTableTop[-1];
            m_top = m_limit = m_segmentStart + kSegmentEntries;
            continue;
        }
        RCObject* object = *--m_top;
        --m_count;
        m_gc->takeDueSample();
        if (!object)
            continue;
        const uint32_t word = object->m_composite;
        if (word & RCObject::kPinnedBit) {
            pin(object, word);
            continue;
        }
        const size_t size = GC::size(object);
        // An object's header and inline table.
        prefetchItemsMadeBefore(object, size, 2);
        object->m_composite = word & ~(RCObject::kInTableBit | RCObject::kPositionMask);
        m_gc->callReapObjectHooks(object);
        // Released fields of the dying object enter the table at the walk's
        // position, so this loop reaps them too.
        object->~RCObject();
        m_gc->freeObject(object);
        ++reaped;
        reapedBytes += size;
    }
}

void ZeroCountTable::pin(RCObject* object, uint32_t word)
{
    if (m_pinnedWrite == m_pinnedEnd) {
        Segment page = takeSegment();
        if (!page) {
            // No page: the object leaves the table; mark-sweep frees it.
            object->m_composite = word & ~(RCObject::kInTableBit | RCObject::kPositionMask);
            return;
        }
        page[0] = nullptr;
        if (m_pinnedTail)
            m_pinnedTail[0] = reinterpret_cast<RCObject*>(page);
        else
            m_pinnedHead = page;
        m_pinnedTail = page;
        m_pinnedWrite = page + 1;
        m_pinnedEnd = page + kSegmentEntries;
        ++m_pinnedCount; // the link slot
    }
    const uint32_t position = m_pinnedCount++;
    *m_pinnedWrite++ = object;
    object->m_composite = (word & ~(RCObject::kPinnedBit | RCObject::kPositionMask))
        | (position << RCObject::kPositionShift) | RCObject::kInTableBit;
}

void ZeroCountTable::installPinnedPages()
{
    // The walk left only the first segment, empty.
    Segment first = m_segmentTable[0];
    if (!m_pinnedHead) {
        m_segmentStart = m_top = first;
        m_limit = m_enabled ? first + kSegmentEntries : first;
        m_count = 0;
        return;
    }
    pushSpare(first);
    m_segmentTableTop = m_segmentTable;
    for (Segment page = m_pinnedHead; page;) {
        Segment next = reinterpret_cast<Segment>(page[0]);
        page[0] = nullptr; // the link becomes an empty entry
        *m_segmentTableTop++ = page;
        page = next;
    }
    m_segmentStart = m_pinnedTail;
    m_top = m_pinnedWrite;
    m_limit = m_pinnedEnd;
    m_count = m_pinnedCount;
    m_pinnedHead = m_pinnedTail = m_pinnedWrite = m_pinnedEnd = nullptr;
    m_pinnedCount = 0;
}

// --- Checks --------------------------------------------------------------------------------

uint32_t ZeroCountTable::liveEntries() const
{
    uint32_t live = 0;
    const uint32_t count = positions();
    for (uint32_t p = 0; p < count; ++p)
        if (*slotAt(p))
            ++live;
    return live;
}

bool ZeroCountTable::checkInvariants() const
{
    if (m_sweepMode || m_reaping)
        return false; // only checked between operations
    // 3. A table that is off holds nothing.
    if (!m_enabled && (m_limit != m_segmentStart || m_count != 0))
        return false;
    // 1. The segments and the count agree.
    const uint32_t segments = segmentCount();
    if (segments == 0 || m_segmentTableTop[-1] != m_segmentStart)
        return false;
    if (m_count != (segments - 1) * kSegmentEntries + uint32_t(m_top - m_segmentStart))
        return false;
    // 2. Every entry is a counted object at zero references, at its own position.
    for (uint32_t p = 0; p < m_count; ++p) {
        const RCObject* object = *slotAt(p);
        if (!object)
            continue;
        const uint32_t word = object->m_composite;
        if (word == 0 || (word & RCObject::kStickyBit) || (word & RCObject::kCountMask) != 1
            || !(word & RCObject::kInTableBit) || object->tablePosition() != p)
            return false;
    }
    return true;
}

} // namespace VHgc
