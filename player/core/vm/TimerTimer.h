// player/core/vm/TimerTimer.h
//
// TimerTimer: the interval timer behind a running Timer object. Firing
// calls the closure the Timer was started with (no arguments; a plain
// function's receiver is the global of its own scope, a method closure's
// its own object) inside an exception frame: an error is reported as
// uncaught with the Timer as origin and the timer goes on.
//
// The timer keeps its Timer object alive (a root and a counted reference)
// while it is linked: a
// running Timer fires whether or not script code still refers to it, and
// nothing the timer calls can be half collected. stop, the owner's cancel
// and the object's end unlink it.
#pragma once

#include <memory>

#include "player/core/IntervalTimer.h"

namespace tvmplus {

class TimerObject;

class TimerTimer final : public IntervalTimer {
public:
    TimerTimer(TimerObject* object, CorePlayer* player, const void* owner, SecurityContext* securityContext,
        double interval);
    ~TimerTimer() override;

    void fire() override;
    // Calls the Timer's "clearArrayEntry" of namespace "vexa.utils" when it
    // has one.
    void ownerCancelled() override;

    TimerObject* object() const { return m_object; }
    // Lets go of the Timer object and finishes.
    void detach();
    // The Timer object is being destroyed: forgotten without touching it.
    void objectDied();

private:
    TimerObject* m_object; // rooted and counted while set
    std::unique_ptr<VHgc::GCRoot> m_objectRoot;
};

} // namespace tvmplus
