// net/p2p/base/P2PRangeSet.cpp
#include "net/p2p/base/P2PRangeSet.h"

namespace p2p {

P2PRangeSet::P2PRangeSet()
    : m_ranges(p2pRetainItem, p2pReleaseItem)
{
}

void P2PRangeSet::insertRange(uint64_t low, uint64_t high, int32_t h, bool after)
{
    P2PRange* range = new P2PRange(low, high);
    m_ranges.insert(static_cast<P2PObject*>(range), h, after);
    p2pRelease(range); // the list's reference is the one that stays
}

void P2PRangeSet::addRange(uint64_t low, uint64_t high)
{
    if (high < low)
        return;
    // From the highest range down: the first that touches takes the new
    // values and then swallows every lower range it comes to touch.
    for (int32_t h = m_ranges.previousHandle(0); h > 0; h = m_ranges.previousHandle(h)) {
        P2PRange* range = rangeAt(h);
        if (range->touches(low, high)) {
            range->widen(low, high);
            for (int32_t below = m_ranges.previousHandle(h); below > 0; below = m_ranges.previousHandle(h)) {
                P2PRange* lower = rangeAt(below);
                if (!range->touches(lower->low(), lower->high()))
                    break;
                range->widen(lower->low(), lower->high());
                m_ranges.remove(below);
            }
            return;
        }
        if (range->high() < low) {
            insertRange(low, high, h, true);
            return;
        }
    }
    insertRange(low, high, 0, true);
}

void P2PRangeSet::removeRange(uint64_t low, uint64_t high)
{
    if (high < low)
        return;
    for (int32_t h = m_ranges.nextHandle(0); h > 0;) {
        const int32_t next = m_ranges.nextHandle(h);
        P2PRange* range = rangeAt(h);
        if (range->low() > high)
            return;
        if (range->high() < low) {
            h = next;
            continue;
        }
        if (range->low() < low) {
            if (range->high() > high) {
                // The removed values split the range in two.
                const uint64_t oldHigh = range->high();
                range->setHigh(low - 1);
                insertRange(high + 1, oldHigh, h, true);
                return;
            }
            range->setHigh(low - 1);
        } else if (range->high() > high) {
            range->setLow(high + 1);
            return;
        } else {
            m_ranges.remove(h);
        }
        h = next;
    }
}

bool P2PRangeSet::contains(uint64_t value) const
{
    for (int32_t h = m_ranges.nextHandle(0); h > 0; h = m_ranges.nextHandle(h)) {
        const P2PRange* range = rangeAt(h);
        if (value < range->low())
            return false;
        if (value <= range->high())
            return true;
    }
    return false;
}

void P2PRangeSet::addAll(const P2PRangeSet* other)
{
    if (!other || other == this)
        return;
    for (int32_t h = other->m_ranges.nextHandle(0); h > 0; h = other->m_ranges.nextHandle(h))
        addRange(other->rangeAt(h)->low(), other->rangeAt(h)->high());
}

void P2PRangeSet::subtract(const P2PRangeSet* other)
{
    if (other == this) {
        clear();
        return;
    }
    if (!other)
        return;
    for (int32_t h = other->m_ranges.nextHandle(0); h > 0; h = other->m_ranges.nextHandle(h))
        removeRange(other->rangeAt(h)->low(), other->rangeAt(h)->high());
}

void P2PRangeSet::addComplement(const P2PRangeSet* other)
{
    // Built apart first: other may be this very set.
    P2PRangeSet complement;
    complement.addRange(0, UINT64_MAX);
    complement.subtract(other);
    addAll(&complement);
}

void P2PRangeSet::intersect(const P2PRangeSet* other)
{
    P2PRangeSet outside;
    outside.addComplement(other);
    subtract(&outside);
}

uint64_t P2PRangeSet::lowestValue() const
{
    const P2PRange* first = firstRange();
    return first ? first->low() : 0;
}

uint64_t P2PRangeSet::highestValue() const
{
    const P2PRange* last = lastRange();
    return last ? last->high() : 0;
}

uint64_t P2PRangeSet::valueCount() const
{
    uint64_t total = 0;
    for (int32_t h = m_ranges.nextHandle(0); h > 0; h = m_ranges.nextHandle(h)) {
        const P2PRange* range = rangeAt(h);
        // Only the whole range holds 2^64 values; any other set fits.
        if (range->low() == 0 && range->high() == UINT64_MAX)
            return UINT64_MAX;
        total += range->high() - range->low() + 1;
    }
    return total;
}

int P2PRangeSet::forEachRange(RangeFunction function, void* userData) const
{
    int result = 1;
    for (int32_t h = m_ranges.nextHandle(0); h > 0; h = m_ranges.nextHandle(h)) {
        result = function(rangeAt(h)->low(), rangeAt(h)->high(), userData);
        if (!result)
            break;
    }
    return result;
}

int P2PRangeSet::forEachValue(ValueFunction function, void* userData) const
{
    for (int32_t h = m_ranges.nextHandle(0); h > 0; h = m_ranges.nextHandle(h)) {
        const P2PRange* range = rangeAt(h);
        for (uint64_t value = range->low();; ++value) {
            if (!(function(value, userData) & 1))
                return 0;
            if (value == range->high())
                break;
        }
    }
    return 1;
}

} // namespace p2p
