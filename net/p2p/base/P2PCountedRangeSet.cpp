// net/p2p/base/P2PCountedRangeSet.cpp
#include "net/p2p/base/P2PCountedRangeSet.h"

#include "net/p2p/base/P2PRangeSet.h"

namespace p2p {

namespace {

// Counts additions per value by splitting ranges where an added range begins or ends, and reports
// those counts for a wanted set of ranges. addRange walks the ascending list once, moving a start
// value upwards as parts of the input are counted. countsOf walks the wanted and the counted
// ranges side by side and hands each stretch to emit, which settles who owns the new piece.
void emit(P2PList* output, uint64_t low, uint64_t high, int32_t count)
{
    P2PCountedRange* piece = new P2PCountedRange(low, high, count);
    if (output->append(static_cast<P2PObject*>(piece)) < 0 || piece->referenceCount() > 1)
        p2pRelease(piece); // not taken, or the list holds a reference of its own
}

} // namespace

P2PCountedRangeSet::P2PCountedRangeSet()
    : m_ranges(p2pRetainItem, p2pReleaseItem)
{
}

void P2PCountedRangeSet::insertRange(uint64_t low, uint64_t high, int32_t count, int32_t h, bool after)
{
    P2PCountedRange* range = new P2PCountedRange(low, high, count);
    // Stored as a P2PObject pointer, the type rangeAt casts back through.
    m_ranges.insert(static_cast<P2PObject*>(range), h, after);
    p2pRelease(range); // the list's reference is the one that stays
}

void P2PCountedRangeSet::addRange(uint64_t low, uint64_t high)
{
    if (high < low)
        return;
    uint64_t start = low; // the lowest value not yet counted
    for (int32_t h = m_ranges.nextHandle(0); h > 0; h = m_ranges.nextHandle(h)) {
        P2PCountedRange* range = rangeAt(h);
        // Copied before the range is changed: the pieces split off below must carry the old bounds
        // and the old count.
        const uint64_t a = range->low();
        const uint64_t b = range->high();
        const int32_t count = range->count();
        if (b < start)
            continue;
        // The rest of the input lies in the gap before this range, so it becomes a range of its
        // own with count 1.
        if (high < a) {
            insertRange(start, high, 1, h, false);
            return;
        }
        if (start < a)
            insertRange(start, a - 1, 1, h, false);
        // Splits off the part below start with its old count. Adding [15, 25] to [10, 20] counted
        // once leaves [10, 14] at 1, makes [15, 20] 2, and then adds [21, 25] at 1 after the loop.
        if (a < start) {
            insertRange(a, start - 1, count, h, false);
            range->setLow(start);
        }
        range->addOne();
        if (high < b) {
            range->setHigh(high);
            // The part above high keeps the old count: adding [12, 14] to [10, 20] counted once
            // ends as [10, 11] at 1, [12, 14] at 2 and [15, 20] at 1.
            insertRange(high + 1, b, count, h, true);
            return;
        }
        // Counted up to its last value: going on would count an empty
        // range [b + 1, high] before the next range, and b + 1 wraps to 0
        // at the top value.
        if (high == b)
            return;
        start = b + 1;
    }
    if (start <= high)
        insertRange(start, high, 1, 0, false);
}

void P2PCountedRangeSet::addAll(const P2PRangeSet* other)
{
    if (!other)
        return;
    const P2PList& ranges = other->ranges();
    for (int32_t h = ranges.nextHandle(0); h > 0; h = ranges.nextHandle(h)) {
        const P2PRange* range = static_cast<const P2PRange*>(static_cast<P2PObject*>(ranges.itemAt(h)));
        addRange(range->low(), range->high());
    }
}

void P2PCountedRangeSet::countsOf(const P2PRangeSet* ranges, P2PList* output) const
{
    if (!ranges || !output)
        return;
    const P2PList& wanted = ranges->ranges();
    // Kept across the wanted ranges and never moved back, which relies on both lists ascending.
    int32_t counted = m_ranges.nextHandle(0);
    for (int32_t h = wanted.nextHandle(0); h > 0; h = wanted.nextHandle(h)) {
        const P2PRange* range = static_cast<const P2PRange*>(static_cast<P2PObject*>(wanted.itemAt(h)));
        uint64_t start = range->low();
        const uint64_t end = range->high();
        for (;;) {
            while (counted > 0 && rangeAt(counted)->high() < start)
                counted = m_ranges.nextHandle(counted);
            // No counted range overlaps what is left. The handle stays put, as its range may
            // overlap a later wanted one.
            if (counted <= 0 || rangeAt(counted)->low() > end) {
                emit(output, start, end, 0);
                break;
            }
            const P2PCountedRange* piece = rangeAt(counted);
            // With [10, 19] counted twice and [5, 25] wanted, this emits [5, 9] at 0; then follow
            // [10, 19] at 2 and [20, 25] at 0.
            if (piece->low() > start) {
                emit(output, start, piece->low() - 1, 0);
                start = piece->low();
            }
            const uint64_t overlapEnd = piece->high() < end ? piece->high() : end;
            emit(output, start, overlapEnd, piece->count());
            // No wanted value can follow the top one, and adding 1 to it would wrap to 0.
            if (overlapEnd == UINT64_MAX)
                return;
            if (overlapEnd == end)
                break; // the counted range may reach into the next wanted one
            start = overlapEnd + 1;
            counted = m_ranges.nextHandle(counted);
        }
    }
}

} // namespace p2p
