// net/p2p/base/P2PTimerList.cpp
#include "net/p2p/base/P2PTimerList.h"

#include "net/p2p/base/P2PKeyFunctions.h"
#include "net/p2p/base/P2PTimer.h"

#include <cstdint>

namespace p2p {

namespace {

// Keeps timers in a sorted set whose first item is the next to fire; the queries read only that
// item. add, remove and removeEarliest change the set and then call changed, while the destructor
// empties it without that call. fireDueTimers takes the first timer out before P2PTimer::fireIfDue
// runs it, and that call may bring it back through add.
bool timerLess(const void* a, const void* b)
{
    const P2PTimer* x = static_cast<const P2PTimer*>(a);
    const P2PTimer* y = static_cast<const P2PTimer*>(b);
    // The address breaks ties, so two distinct timers never compare as equal, in step with the
    // set's equality by identity. Due times compare across the wrap: 0xfffffff0 comes before 0x10,
    // the signed difference being -32.
    if (x->dueTime() == y->dueTime())
        return uintptr_t(x) < uintptr_t(y);
    return p2pTimeBefore(x->dueTime(), y->dueTime());
}

} // namespace

P2PTimerList::P2PTimerList()
    : m_timers(timerLess, p2pEqualByIdentity, p2pRetainItem, p2pReleaseItem)
{
}

P2PTimerList::~P2PTimerList()
{
    // Timers that outlive the list (someone else holds them) must not reach
    // back into it.
    while (P2PTimer* timer = earliest()) {
        // Cleared first, since removeFirst releases the set's reference and that may destroy the
        // timer.
        timer->m_owner = nullptr;
        m_timers.removeFirst();
    }
}

int P2PTimerList::remove(P2PTimer* timer)
{
    if (!timer || !m_timers.removeExact(timer))
        return 0;
    changed();
    return 1;
}

P2PTimer* P2PTimerList::earliest() const
{
    return static_cast<P2PTimer*>(m_timers.firstItem());
}

void P2PTimerList::removeEarliest()
{
    m_timers.removeFirst();
    changed();
}

int P2PTimerList::add(P2PTimer* timer)
{
    if (!timer || !m_timers.insert(timer))
        return 0;
    changed();
    return 1;
}

int P2PTimerList::fireDueTimers()
{
    // Read once: a timer put back for a time after this reading waits for the next call, however
    // long the fires take.
    const uint32_t time = now();
    int fired = 0;
    while (P2PTimer* timer = earliest()) {
        if (p2pTimeBefore(time, timer->dueTime()))
            break;
        // The set's reference goes with removeEarliest; this one keeps the timer alive through its
        // own fire.
        timer->retain();
        removeEarliest();
        timer->fireIfDue(time);
        p2pRelease(timer);
        ++fired;
    }
    return fired;
}

uint32_t P2PTimerList::timeUntilNext(uint32_t limit) const
{
    const P2PTimer* timer = earliest();
    if (!timer)
        return limit;
    const uint32_t time = now();
    if (!p2pTimeBefore(time, timer->dueTime()))
        return 0;
    // Unsigned subtraction stays right across the wrap: due 0x10 at time 0xfffffff0 gives 32.
    const uint32_t until = timer->dueTime() - time;
    return until < limit ? until : limit;
}

int P2PTimerList::nextDueTime(uint32_t* time) const
{
    const P2PTimer* timer = earliest();
    if (!timer)
        return 0;
    if (time)
        *time = timer->dueTime();
    return 1;
}

} // namespace p2p
