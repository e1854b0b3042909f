// net/p2p/base/P2PTimer.cpp
#include "net/p2p/base/P2PTimer.h"

#include "net/p2p/base/P2PTimerList.h"

namespace p2p {

int P2PTimer::setDue(uint32_t time)
{
    if (m_cancelled)
        return 0;
    if (!m_owner) {
        m_due = time;
        return 1;
    }
    // The set is ordered by due time: the timer leaves it before its key
    // changes and comes back after.
    retain();
    P2PTimerList* owner = m_owner;
    owner->remove(this);
    m_due = time;
    const int added = owner->add(this);
    m_rescheduled = true;
    release();
    return added;
}

void P2PTimer::cancel()
{
    m_cancelled = true;
    if (m_owner)
        m_owner->remove(this);
}

int P2PTimer::scheduleIn(int32_t delay)
{
    return m_owner ? scheduleOn(m_owner, delay) : 0;
}

int P2PTimer::scheduleOn(P2PTimerList* list, int32_t delay)
{
    if (!list || (m_owner && m_owner != list))
        return 0;
    const bool hadOwner = m_owner != nullptr;
    const int set = setDue(list->now() + uint32_t(delay));
    if (hadOwner || !set)
        return set;
    if (!list->add(this))
        return 0;
    m_owner = list;
    return 1;
}

int P2PTimer::scheduleRepeatingOn(P2PTimerList* list, int32_t delay, int32_t interval)
{
    if (m_cancelled || interval < 0)
        return 0;
    m_interval = interval;
    return scheduleOn(list, delay);
}

int P2PTimer::fireIfDue(uint32_t now)
{
    if (m_cancelled || p2pTimeBefore(now, m_due))
        return 0;
    m_rescheduled = false;
    fire(now);
    if (m_interval < 1 || m_cancelled || m_rescheduled)
        return 1;
    // Whole intervals until the due time lies after now, counted rather
    // than stepped so that a timer far behind costs no more.
    const uint32_t late = now - m_due;
    m_due += (late / uint32_t(m_interval) + 1) * uint32_t(m_interval);
    if (P2PTimerList* owner = m_owner) {
        m_owner = nullptr;
        if (owner->add(this))
            m_owner = owner;
    }
    return 1;
}

} // namespace p2p
