// net/p2p/base/P2PTimer.h
//
// P2PTimer: the library's only notion of time. Retransmission, keep-alives,
// handshake retries and group upkeep are timers on a P2PTimerList, whose
// subclass supplies the clock. Times are 32-bit clock values that wrap, so
// every comparison is on the signed difference (p2pTimeBefore).
//
// States: idle (no owner), scheduled (in its owner's set), fired (owner
// kept, out of the set; scheduleIn puts it back) and cancelled (final: it
// never fires or goes back into a list).
//
// The virtual fire(now) is the timer's work; fireIfDue(now) is the
// operation the list runs, which calls it and puts a repeating timer back.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PTimerList;

// Whether a comes before b on the wrapping clock.
inline bool p2pTimeBefore(uint32_t a, uint32_t b)
{
    return int32_t(a - b) < 0;
}

class P2PTimer : public P2PObject {
public:
    P2PTimer() = default;

    virtual void fire(uint32_t now) { (void)now; }

    uint32_t dueTime() const { return m_due; }
    int32_t interval() const { return m_interval; }
    P2PTimerList* owner() const { return m_owner; }
    bool isCancelled() const { return m_cancelled; }
    bool wasRescheduled() const { return m_rescheduled; }

    // 0 for a cancelled timer. With an owner the timer moves in the owner's
    // order (the add's result is the answer) and counts as rescheduled.
    int setDue(uint32_t time);
    void cancel();
    // 0 without an owner.
    int scheduleIn(int32_t delay);
    // 0 when the timer belongs to another list.
    int scheduleOn(P2PTimerList* list, int32_t delay);
    // 0 for a cancelled timer or a negative interval; below 1 fires once.
    int scheduleRepeatingOn(P2PTimerList* list, int32_t delay, int32_t interval);
    // 0 when cancelled or not yet due; otherwise fires and, unless the fire
    // cancelled or rescheduled it, puts a repeating timer back due at the
    // first whole interval after now.
    int fireIfDue(uint32_t now);

private:
    friend class P2PTimerList;

    uint32_t m_due = 0;
    int32_t m_interval = 0;
    P2PTimerList* m_owner = nullptr;
    bool m_cancelled = false;
    bool m_rescheduled = false;
};

} // namespace p2p
