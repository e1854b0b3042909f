// platform/linux/FramePacer.h
//
// FramePacer: when the window's loop runs its next frame, on the loop's
// clock (milliseconds). Frames fall due one player frame interval apart,
// counted from the first, so that whole-millisecond clocks do not drift a
// 30 fps movie to 29; a loop that falls more than a frame behind (a stall)
// starts counting again from then, rather than running the missed frames
// in a burst.
#pragma once

#include <cstdint>

class FramePacer {
public:
    // Milliseconds until the next frame is due at now; 0 when it is due.
    uint64_t wait(uint64_t now) const;
    // A frame ran at now; interval (ms) is the player's frame interval,
    // kept within 1 ms and a minute.
    void ran(uint64_t now, double interval);

private:
    bool m_started = false;
    double m_due = 0;
};
