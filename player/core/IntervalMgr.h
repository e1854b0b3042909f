// player/core/IntervalMgr.h
//
// IntervalMgr: a player's interval timers (setInterval, setTimeout and the
// Timer class). The frame driver services them once per frame and the fast
// ones on ticks where no frame is due. This form holds no timers.
#pragma once

class CorePlayer;

class IntervalMgr {
public:
    explicit IntervalMgr(CorePlayer* player)
        : m_player(player)
    {
    }
    void serviceTimers() { }
    void serviceFastTimers() { }
    CorePlayer* player() const { return m_player; }

private:
    CorePlayer* m_player;
};
