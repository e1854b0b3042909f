// platform/ios/MainRunLoop.h
//
// MainRunLoop: the application's main-thread run loop on the host's clock
// (the virtual clock headless). Each turn runs, in order, the work other
// threads posted, the calls scheduled for a later turn (a delay of 0 is the
// next turn), the timers that are due, and then, when the turn is a screen
// refresh, the display links. Work added during a turn waits for the next
// one, so a call scheduled from inside script code never runs inside it.
// Everything but post() belongs to the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class MainRunLoop {
public:
    using Work = std::function<void()>;
    // 0 is no timer.
    using TimerId = uint64_t;

    // The process's main run loop.
    static MainRunLoop& main();

    // Work after delayMs (0: on the next turn); with repeatMs > 0 it repeats
    // every repeatMs after that until invalidated.
    TimerId schedule(double delayMs, Work work, double repeatMs = 0);
    // Stops a timer; harmless for one that fired, was stopped or never was.
    void invalidate(TimerId id);
    bool isValid(TimerId id) const;
    // A display link: its work runs on every screen refresh until it is
    // invalidated (the same ids as timers).
    TimerId addDisplayLink(Work work);

    // Any thread: the work runs on the next turn of the main thread.
    void post(Work work);

    // One turn at time nowMs (milliseconds of the host's clock, never
    // going back); refresh: the screen refreshes in this turn.
    void runTurn(double nowMs, bool refresh = true);
    double now() const { return m_now; }
    // A timer or a next-turn call waits.
    bool hasPending() const { return !m_timers.empty(); }

    // Forgets every timer, link and post (a new session of the host).
    void reset();

private:
    struct Timer {
        TimerId id;
        double due;
        double repeat;
        bool displayLink;
        Work work;
    };
    // Runs one timer's work, keeping it (rescheduled) when it repeats.
    void fire(TimerId id);

    std::vector<Timer> m_timers;
    TimerId m_next = 1;
    double m_now = 0;
    std::mutex m_postLock;
    std::vector<Work> m_posted;
};
