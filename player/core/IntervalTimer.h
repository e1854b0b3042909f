// player/core/IntervalTimer.h
//
// IntervalTimer: one timer of a player's IntervalMgr (setInterval,
// setTimeout, the Timer class). Subclasses say what firing does; the base
// keeps the schedule:
//
//  - plain: a timer is due at its last due time plus its interval;
//  - 60 Hz grid (the player's timersOn60HzGrid): the effective interval is
//    at least 16.666666666666668 ms, and a timer faster than the frame rate
//    fires on a fixed pattern of 60 Hz ticks (tickPattern), on the frame
//    itself when its tick is the frame's.
//
// A due time more than two effective intervals from the clock is brought
// back near the clock keeping its phase, so a late tick fires a timer once,
// never in a burst.
//
// Invariants:
//  1. A finished timer never fires again; the manager's next per-frame pass
//     deletes it.
//  2. The owner is kept complemented: nothing scanning the timer takes it
//     for a reference, and it is only ever compared.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace VHgc {
class GCRoot;
}

class CorePlayer;
class SecurityContext;

class IntervalTimer {
public:
    static constexpr double kTickInterval = 16.666666666666668; // 60 Hz
    static constexpr int kPatternLength = 32;

    IntervalTimer(bool repeats, CorePlayer* player, const void* owner, SecurityContext* securityContext,
        double interval);
    virtual ~IntervalTimer();
    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;

    // --- What firing does (subclasses) ------------------------------------------
    virtual void fire() = 0;
    // A timer whose target is gone finishes here.
    virtual void checkTarget() { }
    // A deferred call the timer made has completed.
    virtual void callCompleted() { }
    // The owner's timers are being cancelled.
    virtual void ownerCancelled() { }

    // --- Schedule -------------------------------------------------------------------
    // Due time of the current period from the player's clock; the first call
    // starts the period now.
    void schedule();
    double nextDue() const;
    // interval, or at least one 60 Hz tick on the grid.
    double effectiveInterval() const;
    bool firesOnTick(int index) const { return m_tickPattern[size_t(index)] != 0; }

    double interval() const { return m_interval; }
    double baseTime() const { return m_baseTime; }
    bool repeats() const { return m_repeats; }
    bool finished() const { return m_finished; }
    void finish() { m_finished = true; }
    bool isOwnedBy(const void* owner) const { return m_owner == ~reinterpret_cast<uintptr_t>(owner); }
    SecurityContext* securityContext() const { return m_securityContext; }
    CorePlayer* player() const { return m_player; }
    int32_t generation() const { return m_generation; }
    void setGeneration(int32_t pass) { m_generation = pass; }
    // The pass that last looked at the timer (a pass looks once).
    int32_t visitedPass() const { return m_visitedPass; }
    void setVisitedPass(int32_t pass) { m_visitedPass = pass; }

private:
    bool onGrid() const;

    double m_interval;
    CorePlayer* m_player;
    uintptr_t m_owner;
    double m_baseTime = 0;
    bool m_finished = false;
    bool m_repeats;
    SecurityContext* m_securityContext; // rooted while the timer lives
    std::unique_ptr<VHgc::GCRoot> m_root;
    int32_t m_generation = 0;
    int32_t m_visitedPass = -1;
    std::array<uint8_t, kPatternLength> m_tickPattern {};
    double m_alignedDueTime = 0;
    bool m_alignedToFrame = false;
    bool m_scheduled = false;
};
