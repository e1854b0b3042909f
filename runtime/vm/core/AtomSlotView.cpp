// runtime/vm/core/AtomSlotView.cpp
#include "runtime/vm/core/AtomSlotView.h"

namespace tvmplus {

bool AtomSlotView::enumerableIn(uint32_t pos, bool integerPass) const
{
    if (!isLiveAt(pos))
        return false;
    const Atom key = m_atoms[pos];
    if (integerPass)
        return atomIsInt(key);
    return !atomIsInt(key) && !isMarkedAt(pos);
}

uint32_t AtomSlotView::scanFrom(uint32_t pos, bool integerPass) const
{
    // A flagged position cannot clash with a real index: capacities stay at or below 2^29 words,
    // so bit 31 is free to carry the pass.
    for (; pos < m_capacity; pos += 2)
        if (enumerableIn(pos, integerPass))
            return integerPass ? (pos | kIntegerPass) : pos;
    return kNoPosition;
}

uint32_t AtomSlotView::firstEnumerable() const
{
    const uint32_t p = scanFrom(0, true);
    return p != kNoPosition ? p : scanFrom(0, false);
}

uint32_t AtomSlotView::nextEnumerable(uint32_t position) const
{
    // kNoPosition has bit 31 set too, so it must be turned away before the flag is read.
    if (position == kNoPosition)
        return kNoPosition;
    const uint32_t pos = position & ~kIntegerPass;
    if (position & kIntegerPass) {
        // The second pass restarts at 0 because other keys may sit before the integer ones. With a
        // string at 0 and an integer at 2, the walk gives 2 (flagged), then 0.
        const uint32_t p = scanFrom(pos + 2, true);
        return p != kNoPosition ? p : scanFrom(0, false);
    }
    return scanFrom(pos + 2, false);
}

uint32_t AtomSlotView::positionOfIndex(uint32_t n) const
{
    if (n == 0)
        return kNoPosition;
    uint32_t p = firstEnumerable();
    for (uint32_t i = 1; i < n && p != kNoPosition; ++i)
        p = nextEnumerable(p);
    return p;
}

uint32_t AtomSlotView::capacityForHint(uint32_t hint)
{
    // 64 bits keep the doubling from wrapping: a hint of 2^31 + 1 ends at 2^32 and answers 0.
    uint64_t c = 2;
    while (c < hint)
        c <<= 1;
    return c <= kMaxInitialCapacity ? uint32_t(c) : 0;
}

uint32_t AtomSlotView::reinsertLiveInto(const AtomSlotView& to) const
{
    uint32_t moved = 0;
    for (uint32_t pos = 0; pos < m_capacity; pos += 2) {
        if (!isLiveAt(pos))
            continue;
        // Live keys are distinct, so this lands on an empty pair.
        const uint32_t j = to.find(m_atoms[pos]);
        to.m_atoms[j] = m_atoms[pos];
        to.m_atoms[j + 1] = m_atoms[pos + 1];
        ++moved;
    }
    return moved;
}

} // namespace tvmplus
