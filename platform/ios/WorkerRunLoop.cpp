// platform/ios/WorkerRunLoop.cpp
#include "platform/ios/WorkerRunLoop.h"

#include <chrono>

// Calls the target on the thread that enters run(), on a fixed timer grid and after each wake-up
// it notices, until stop(). One mutex guards the target and the flags, and the condition variable
// ends the wait early. A target must be set before run(), which otherwise returns false, as it
// does while another run() is active. No method here clears m_stopped, so a run() after stop()
// returns true without a tick.
WorkerRunLoop::~WorkerRunLoop()
{
    stop();
    std::lock_guard<std::mutex> hold(m_mutex);
    m_tick = nullptr;
}

void WorkerRunLoop::setTarget(Tick tick)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_tick = std::move(tick);
}

bool WorkerRunLoop::run()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kInterval = std::chrono::milliseconds(kIntervalMs);
    std::unique_lock<std::mutex> hold(m_mutex);
    if (!m_tick || m_running)
        return false;
    m_running = true;
    // The timer's first turn is due on entry.
    Clock::time_point due = Clock::now();
    while (!m_stopped) {
        m_condition.wait_until(hold, due, [this] { return m_stopped || m_woken; });
        if (m_stopped)
            break;
        const Clock::time_point now = Clock::now();
        const bool timerTurn = now >= due;
        if (!timerTurn && !m_woken)
            continue;
        // Wakes are not counted: several before this point, or one together with a due timer, give
        // a single tick.
        m_woken = false;
        if (timerTurn) {
            // The next fire date after now, on the timer's own grid.
            due += kInterval * ((now - due) / kInterval + 1);
        }
        // The tick may post, wake or stop this loop: it runs unlocked.
        Tick tick = m_tick;
        // The local copy keeps the running callback alive if setTarget replaces it meanwhile.
        hold.unlock();
        if (tick)
            tick();
        hold.lock();
    }
    m_running = false;
    return true;
}

void WorkerRunLoop::stop()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stopped = true;
    m_condition.notify_all();
}

void WorkerRunLoop::wake()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_woken = true;
    m_condition.notify_all();
}

bool WorkerRunLoop::stopRequested()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_stopped;
}

bool WorkerRunLoop::isRunning()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_running;
}
