// platform/ios/RunLoop.cpp
#include "platform/ios/RunLoop.h"

#include <algorithm>
#include <chrono>

// Turns the calling thread into a loop that waits on a condition variable and runs the attached
// tick after each wait. Other threads steer it through flags guarded by one mutex.
void RunLoop::attach(Tick tick)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_tick = std::move(tick);
}

bool RunLoop::run()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    if (!m_tick || m_running)
        return false;
    m_running = true;
    while (!m_stopped) {
        // The flags are tested before sleeping, so a wake that came during a tick is not lost.
        m_condition.wait_for(
            hold, std::chrono::milliseconds(m_intervalMs), [this] { return m_stopped || m_woken; });
        if (m_stopped)
            break;
        // Cleared before the tick, so a wake during it brings another turn; several wakes before
        // it share one.
        m_woken = false;
        // The tick may post, wake or stop this loop: it runs unlocked.
        Tick tick = m_tick;
        hold.unlock();
        tick();
        hold.lock();
    }
    m_running = false;
    return true;
}

void RunLoop::setInterval(int32_t ms)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_intervalMs = std::clamp(ms, int32_t(1), int32_t(kIntervalMs));
    m_condition.notify_all();
}

void RunLoop::stop()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    // Stays set, so a later run() returns true without a tick.
    m_stopped = true;
    m_condition.notify_all();
}

void RunLoop::wake()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_woken = true;
    m_condition.notify_all();
}

bool RunLoop::stopRequested()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_stopped;
}

bool RunLoop::isRunning()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_running;
}
