// platform/ios/MainRunLoop.cpp
#include "platform/ios/MainRunLoop.h"

#include <algorithm>
#include <utility>

MainRunLoop& MainRunLoop::main()
{
    static MainRunLoop loop;
    return loop;
}

MainRunLoop::TimerId MainRunLoop::schedule(double delayMs, Work work, double repeatMs)
{
    const TimerId id = m_next++;
    m_timers.push_back(
        { id, m_now + std::max(0.0, delayMs), std::max(0.0, repeatMs), false, std::move(work) });
    return id;
}

MainRunLoop::TimerId MainRunLoop::addDisplayLink(Work work)
{
    const TimerId id = m_next++;
    m_timers.push_back({ id, m_now, 0, true, std::move(work) });
    return id;
}

void MainRunLoop::invalidate(TimerId id)
{
    std::erase_if(m_timers, [id](const Timer& timer) { return timer.id == id; });
}

bool MainRunLoop::isValid(TimerId id) const
{
    return std::any_of(m_timers.begin(), m_timers.end(), [id](const Timer& timer) { return timer.id == id; });
}

void MainRunLoop::post(Work work)
{
    std::lock_guard lock(m_postLock);
    m_posted.push_back(std::move(work));
}

void MainRunLoop::fire(TimerId id)
{
    auto it
        = std::find_if(m_timers.begin(), m_timers.end(), [id](const Timer& timer) { return timer.id == id; });
    if (it == m_timers.end())
        return;
    // The work may schedule or invalidate timers (itself among them): it
    // runs from a copy, after the timer's own bookkeeping.
    Work work = it->work;
    if (it->displayLink) {
        // Kept: it runs on every refresh.
    } else if (it->repeat > 0) {
        // A late timer fires once and takes up its grid again.
        while (it->due <= m_now)
            it->due += it->repeat;
    } else {
        m_timers.erase(it);
    }
    work();
}

void MainRunLoop::runTurn(double nowMs, bool refresh)
{
    m_now = std::max(m_now, nowMs);
    std::vector<Work> posted;
    {
        std::lock_guard lock(m_postLock);
        posted.swap(m_posted);
    }
    for (Work& work : posted)
        work();
    // What is due now, in the order it falls due (then the order it was
    // made); what this turn schedules waits for the next.
    std::vector<std::pair<double, TimerId>> due;
    std::vector<TimerId> links;
    for (const Timer& timer : m_timers) {
        if (timer.displayLink)
            links.push_back(timer.id);
        else if (timer.due <= m_now)
            due.emplace_back(timer.due, timer.id);
    }
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [when, id] : due)
        fire(id);
    if (!refresh)
        return;
    for (TimerId id : links)
        fire(id);
}

void MainRunLoop::reset()
{
    m_timers.clear();
    m_now = 0;
    std::lock_guard lock(m_postLock);
    m_posted.clear();
}
