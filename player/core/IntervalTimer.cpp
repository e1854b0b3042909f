// player/core/IntervalTimer.cpp
#include "player/core/IntervalTimer.h"

#include <algorithm>
#include <cmath>

#include "player/core/CorePlayer.h"
#include "runtime/gc/GCRoot.h"

namespace {

// A 60 Hz tick index of a time in ms; times are the player's clock, far
// inside the range.
double tickOf(double ms)
{
    return std::trunc(ms * 0.06);
}

int patternIndex(double tick)
{
    // fmod keeps the sign of the tick: 35 gives slot 3, while -1 stays -1 and becomes slot 31.
    const double wrapped = std::fmod(tick, double(IntervalTimer::kPatternLength));
    return int(wrapped < 0 ? wrapped + IntervalTimer::kPatternLength : wrapped);
}

} // namespace

IntervalTimer::IntervalTimer(
    bool repeats, CorePlayer* player, const void* owner, SecurityContext* securityContext, double interval)
    : m_interval(interval)
    , m_player(player)
    , m_owner(~reinterpret_cast<uintptr_t>(owner))
    , m_repeats(repeats)
    , m_securityContext(securityContext)
{
    if (m_securityContext)
        m_root = std::make_unique<VHgc::GCRoot>(player->gc(), &m_securityContext, sizeof m_securityContext);
    // The pattern: the ticks on which an accumulator of effective intervals
    // runs out.
    const double e = effectiveInterval();
    // For 40 ms the accumulator runs out on ticks 2, 4 and 7 first; the overshoot is carried over,
    // so the gaps average 2.4 ticks. An interval of 600 ms marks no tick at all.
    double accumulator = e;
    for (int i = 0; i < kPatternLength; ++i) {
        accumulator -= kTickInterval;
        if (accumulator <= 0) {
            m_tickPattern[size_t(i)] = 1;
            accumulator += e;
        }
    }
    schedule();
}

IntervalTimer::~IntervalTimer() = default;

bool IntervalTimer::onGrid() const
{
    return m_player->timersOn60HzGrid();
}

double IntervalTimer::effectiveInterval() const
{
    return onGrid() ? std::max(m_interval, kTickInterval) : m_interval;
}

double IntervalTimer::nextDue() const
{
    if (onGrid()) {
        const double e = std::max(m_interval, kTickInterval);
        // The aligned time is the one schedule worked out under the same comparison of interval
        // and frame interval.
        return m_player->frameInterval() > e ? m_alignedDueTime : m_baseTime + e;
    }
    return m_baseTime + m_interval;
}

void IntervalTimer::schedule()
{
    const double now = double(m_player->clock());
    const double e = effectiveInterval();
    if (!m_scheduled) {
        m_baseTime = now;
    } else {
        // The new period starts at the old due time, not at the clock, so lateness does not add
        // up. It must be read before the aligned due time is overwritten below.
        m_baseTime = nextDue();
        if (e > 0 && (m_baseTime + 2 * e < now || m_baseTime - 2 * e > now)) {
            // With a due time of 1000, an interval of 100 and the clock at 1450, r is -50, then
            // 50, and the base becomes 1500, still on the old phase.
            double r = std::fmod(m_baseTime - now, e);
            if (r < 0)
                r += e;
            m_baseTime = now + r;
        }
    }
    if (e < m_player->frameInterval()) {
        const double nextFrame = m_player->frameDueTime();
        // The extra millisecond keeps a base lying right on a tick from rounding down to the one
        // before: 50 ms is tick 3, so the search starts at 4.
        const double first = tickOf(m_baseTime + 1) + 1;
        const double frameTick = tickOf(nextFrame);
        int i = 0;
        while (i < kPatternLength && !m_tickPattern[size_t(patternIndex(first + i))])
            ++i;
        const double due = first + i;
        m_alignedToFrame = due == frameTick;
        // With tick 4 due and a frame at 80 ms, also tick 4, the timer is due at 80 instead of
        // 66.67.
        m_alignedDueTime = m_alignedToFrame ? nextFrame : due * kTickInterval;
    }
    m_scheduled = true;
}
