// platform/ios/RunLoop.h
//
// RunLoop: what drives a player that owns a thread of its own (a worker's
// player). run() blocks its thread and calls the attached player's tick
// every interval (250 ms unless the player asks for less, as a movie's
// frame rate does), and at once when woken, until stop() is called from
// any thread. A stop that comes before run() makes run() return at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class RunLoop {
public:
    static constexpr int kIntervalMs = 250;
    using Tick = std::function<void()>;

    // The player's work for each turn of the loop; set before run().
    void attach(Tick tick);
    // The time between turns, held to 1 .. kIntervalMs; any thread.
    void setInterval(int32_t ms);
    // Runs until stopped. False when it cannot run: nothing attached, or
    // the loop already runs.
    bool run();
    void stop();
    // Asks for a turn now (messages were posted for the player).
    void wake();
    bool stopRequested();
    bool isRunning();

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    Tick m_tick;
    int32_t m_intervalMs = kIntervalMs;
    bool m_running = false;
    bool m_stopped = false;
    bool m_woken = false;
};
