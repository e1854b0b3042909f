// platform/ios/player/CTPlayerTimerGlue.h
//
// CTPlayerTimerGlue: the player's own play and network timers and the tick
// they run. The device's frames come from the stage view's display timer
// through CTPlayer::doPlayFromDisplayLink, which runs the same tick; the
// glue's own timers exist for players that load a movie by URL, and
// nothing in the application starts the play timer.
//
// The tick: inside the player entry, the player's frame work; then, the
// first time it finds a stage view, that view's didLoad; then the sockets'
// pending events and the clock-driven sound output's step to the present.
// killTimers is final: after it no tick or network step does anything,
// even from a timer started again.
//
// A timer here is its interval and whether it runs; the device's run loop
// fires it (fire* below), on the main thread like every call of the glue.
#pragma once

#include <cstdint>

class CTPlayer;

class CTPlayerTimerGlue {
public:
    explicit CTPlayerTimerGlue(CTPlayer* player)
        : m_player(player)
    {
    }
    ~CTPlayerTimerGlue()
    {
        stopPlayTimer();
        stopNetworkTimer();
    }
    CTPlayerTimerGlue(const CTPlayerTimerGlue&) = delete;
    CTPlayerTimerGlue& operator=(const CTPlayerTimerGlue&) = delete;

    // A repeating timer of milliseconds / 1000 seconds in place of the
    // running one.
    bool startPlayTimerWithMilliseconds(int32_t milliseconds);
    // A repeating 10 ms timer in place of the running one.
    bool startNetworkTimer();
    void stopPlayTimer() { m_playInterval = 0; }
    void stopNetworkTimer() { m_networkInterval = 0; }
    void killTimers();

    // Seconds between the timer's firings; 0 when it does not run.
    double playTimerInterval() const { return m_playInterval; }
    double networkTimerInterval() const { return m_networkInterval; }
    bool didKillTimers() const { return m_didKillTimers; }

    // The clock-driven sound output's step to a time on the player's
    // clock, which the host's audio layer installs at start-up.
    using SoundClockStep = void (*)(int32_t nowMs);
    static void setSoundClockStep(SoundClockStep step);
    static SoundClockStep soundClockStep();

    // What a firing runs (the argument the device passes is not used).
    void doPlay();
    void doNetwork();
    // The run loop's firing of a running timer.
    void firePlayTimer()
    {
        if (m_playInterval > 0)
            doPlay();
    }
    void fireNetworkTimer()
    {
        if (m_networkInterval > 0)
            doNetwork();
    }

private:
    CTPlayer* m_player;
    double m_playInterval = 0;
    double m_networkInterval = 0;
    bool m_didKillTimers = false;
};
