// media/sound/PlayoutDelayEstimator.h
//
// PlayoutDelayEstimator: learns how far behind its timestamps a stream's
// audio arrives, so that the stream audio player holds back just enough
// audio to ride out the network's jitter. Arrivals are gathered in 16
// slots of 10 s of media each; a slot keeps the earliest and the latest
// lateness it saw (their spread is the jitter of that stretch) and a
// carry of spreads from before a pause. The estimate weighs the 15
// finished slots, the newest heaviest, and stays within 120..3000 ms.
#pragma once

#include <cstdint>

class PlayoutDelayEstimator {
public:
    static constexpr int kSlots = 16;
    static constexpr int32_t kSlotSpanMs = 10000;
    static constexpr int32_t kFloorMs = 120;
    static constexpr int32_t kCapMs = 3000;

    PlayoutDelayEstimator() { reset(); }

    void reset();
    // A message stamped timestamp (ms) holding durationMs of audio came in
    // at nowMs on the arrival clock.
    void recordArrival(int32_t timestamp, int32_t durationMs, int32_t nowMs);
    // A new format starts the current slot afresh.
    void restartSlot();
    // The stream paused: keep the slot's spread but measure anew after it.
    void carryOver();
    uint32_t estimate() const;

    int currentSlot() const { return m_index; }

private:
    struct Slot {
        double first;
        double max;
        double carry;
    };
    static void empty(Slot& slot);

    int m_index = 0;
    int32_t m_accumulatedMs = 0;
    Slot m_slots[kSlots];
};
