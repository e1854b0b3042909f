// media/sound/SoundCounter.h
//
// SoundCounter: the samples a legacy sound object's channels have played,
// which the mixer's threads add to while the player's thread reads it. A
// channel reaches its counter through its legacyTracker; one process-wide
// spin lock guards every counter and every channel's link to one, so a
// counter that goes (its object collected) is first unlinked from its
// channels and never touched after.
#pragma once

#include <cstdint>

class CSoundChannel;

class SoundCounter {
public:
    int64_t get() const;
    void set(int64_t samples);
    // From the mixer: the channel's newly played samples, when it still
    // has a counter.
    static void add(CSoundChannel* channel, int32_t samples);
    // Links the channel to counter (null unlinks it).
    static void link(CSoundChannel* channel, SoundCounter* counter);

private:
    int64_t m_samples = 0;
};
