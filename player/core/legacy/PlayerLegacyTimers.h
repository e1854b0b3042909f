// player/core/legacy/PlayerLegacyTimers.h
//
// PlayerLegacyTimers: setInterval, setTimeout and clearInterval of the
// older script generation, on the player's interval timers.
#pragma once

struct LegacyNativeCall;
class CorePlayer;

class PlayerLegacyTimers {
public:
    explicit PlayerLegacyTimers(CorePlayer& player)
        : m_player(player)
    {
    }
    PlayerLegacyTimers(const PlayerLegacyTimers&) = delete;
    PlayerLegacyTimers& operator=(const PlayerLegacyTimers&) = delete;

    // setInterval (mode 0), clearInterval (1) and setTimeout (2) on the
    // player's interval timers: setInterval(function, interval, args...) or
    // setInterval(object, "method", interval, args...) answer the new
    // timer's id (nothing without enough arguments or access to the
    // target); clearInterval(id) finishes the timer unless its content may
    // not be reached from the caller's.
    void legacyTimerNative(LegacyNativeCall& call, int mode);
    enum : int { kSetInterval = 0, kClearInterval = 1, kSetTimeout = 2 };

private:
    CorePlayer& m_player;
};
