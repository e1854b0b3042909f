// platform/ios/WorkerRunLoop.h
//
// WorkerRunLoop: what drives a player that owns a thread of its own (a
// worker's player). run() blocks its thread and calls the target's tick at
// once and then every 250 ms, as a repeating timer fires (a turn missed
// while the tick ran long is skipped, not caught up), and at once when
// woken (messages were posted for the player), until stop() is called
// from any thread. A stop that comes before run() takes effect as the
// loop is entered: run() then returns before any tick.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class WorkerRunLoop {
public:
    static constexpr int kIntervalMs = 250;
    using Tick = std::function<void()>;

    WorkerRunLoop() = default;
    // Stops the loop and forgets the target.
    ~WorkerRunLoop();
    WorkerRunLoop(const WorkerRunLoop&) = delete;
    WorkerRunLoop& operator=(const WorkerRunLoop&) = delete;

    // The player's work for each turn (its frame); an empty one makes the
    // turns do nothing.
    void setTarget(Tick tick);
    // Runs until stopped. False when it cannot run: no target, or the
    // loop already runs.
    bool run();
    void stop();
    // Asks for a turn now, outside the timer's.
    void wake();
    bool stopRequested();
    bool isRunning();

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    Tick m_tick;
    bool m_running = false;
    bool m_stopped = false;
    bool m_woken = false;
};
