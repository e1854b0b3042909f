// media/sound/PlayoutDelayEstimator.cpp
#include "media/sound/PlayoutDelayEstimator.h"

#include <algorithm>
#include <limits>

// Keeps arrival lateness per slot in a ring and turns the spreads into one delay. An infinite
// first marks a slot without arrivals, which recordArrival() and estimate() both test.
// recordArrival() fills the slot at m_index and moves on once enough media has gone by, while
// estimate() reads the other slots.
void PlayoutDelayEstimator::empty(Slot& slot)
{
    slot.first = std::numeric_limits<double>::infinity();
    slot.max = 0;
    slot.carry = 0;
}

void PlayoutDelayEstimator::reset()
{
    for (Slot& slot : m_slots)
        empty(slot);
    m_index = 0;
    m_accumulatedMs = 0;
}

// The spread runs from the slot's first arrival up to its latest: lateness 50, then 90, gives 40.
// The constant offset cancels out in that difference.
void PlayoutDelayEstimator::recordArrival(int32_t timestamp, int32_t durationMs, int32_t nowMs)
{
    // Offset so that lateness stays positive whatever the two clocks' origins.
    const double lateness = double(nowMs) - double(timestamp) + 4294967295.0;
    Slot& slot = m_slots[m_index];
    if (slot.first == std::numeric_limits<double>::infinity()) {
        slot.first = lateness;
        slot.max = lateness;
    } else {
        slot.max = std::max(slot.max, lateness);
        // A spread this large is a clock jump, not jitter: forget the slot.
        if (slot.max - slot.first + slot.carry > 2147483647.0) {
            empty(slot);
            m_accumulatedMs = 0;
        }
    }
    m_accumulatedMs += std::max(durationMs, 0);
    // The span must be exceeded, so with 20 ms messages the 501st moves on. The slot moved to is
    // the oldest, and it is emptied for reuse.
    if (m_accumulatedMs > kSlotSpanMs) {
        m_index = (m_index + 1) % kSlots;
        empty(m_slots[m_index]);
        m_accumulatedMs = 0;
    }
}

void PlayoutDelayEstimator::restartSlot()
{
    m_accumulatedMs = 0;
    empty(m_slots[m_index]);
}

// Arrivals after the pause set first and max anew but leave carry alone, so spreads of 80 before
// and 50 after count as 130.
void PlayoutDelayEstimator::carryOver()
{
    Slot& slot = m_slots[m_index];
    if (slot.first != std::numeric_limits<double>::infinity())
        slot.carry += slot.max - slot.first;
    slot.max = 0;
    slot.first = std::numeric_limits<double>::infinity();
}

uint32_t PlayoutDelayEstimator::estimate() const
{
    // Fibonacci weights 1, 2, 3, 5 ... 987 from the oldest slot to the newest.
    double weighted = 0;
    double total = 0;
    double previous = 1;
    double weight = 1;
    // Step 1 is the oldest slot and step 15 the newest finished one; the current slot is left out.
    // The weights total 2,582, so a newest slot of 500 ms among slots at 120 gives 265.
    for (int step = 1; step < kSlots; ++step) {
        const Slot& slot = m_slots[(m_index + step) % kSlots];
        double value = kFloorMs;
        if (slot.first != std::numeric_limits<double>::infinity())
            value = std::max(slot.max - slot.first + slot.carry, double(kFloorMs));
        weighted += weight * value;
        total += weight;
        const double next = weight + previous;
        previous = weight;
        weight = next;
    }
    const double mean = std::max(weighted / total, double(kFloorMs));
    return std::min(uint32_t(std::min(mean, 4294967295.0)), uint32_t(kCapMs));
}
