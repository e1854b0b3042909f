// net/p2p/base/P2PTimerList.h
//
// P2PTimerList: the timers of one protocol instance, in due order. The
// session layer's subclass supplies the clock (now) and learns through
// changed whenever the earliest due time may have moved, so that it can
// ask its host for a call back; then it runs fireDueTimers.
//
// Order: by due time on the wrapping clock; timers due at the same time by
// address. The list owns a reference to each timer in it; a timer keeps
// the list as its owner after it fired or left it.
//
// Invariant: a timer's due time never changes while it is in the set
// (P2PTimer::setDue takes it out first).
#pragma once

#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PSortedSet.h"

#include <cstdint>

namespace p2p {

class P2PTimer;

class P2PTimerList : public P2PObject {
public:
    P2PTimerList();
    ~P2PTimerList() override;

    // Removes that very timer; changed when it was there.
    virtual int remove(P2PTimer* timer);
    virtual uint32_t now() const = 0;
    virtual P2PTimer* earliest() const;
    virtual void removeEarliest();
    // 0 for null or when the insert fails.
    virtual int add(P2PTimer* timer);
    // The earliest due time may have changed.
    virtual void changed() { }

    // Fires every timer due now, in order, also those a fire schedules for
    // a time not after now; answers how many fired.
    int fireDueTimers();
    // The limit when empty, 0 when the earliest is due, else the smaller of
    // its distance and the limit.
    uint32_t timeUntilNext(uint32_t limit) const;
    // 0 when empty.
    int nextDueTime(uint32_t* time) const;
    int32_t count() const { return m_timers.count(); }

private:
    P2PSortedSet m_timers;
};

} // namespace p2p
