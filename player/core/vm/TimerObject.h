// player/core/vm/TimerObject.h
//
// TimerObject: an instance of vexa.utils.Timer, the native half: the
// security context of the code that made it, the running timer (none when
// stopped) and the closure it was started with.
//
// Invariants:
//  1. m_timer is set exactly while the timer is in the player's timers and
//     links back to this object.
#pragma once

// The generated shells of the platform classes build on what these give.
#include "gen/platform/Timer.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

class SecurityContext;

namespace tvmplus {

class TimerTimer;

class TimerObject final : public EventDispatcherObject {
public:
    TimerObject(VTable* vtable, ScriptObject* delegate);
    ~TimerObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives --------------------------------------------------------------
    // Starts a repeating timer of delay ms calling closure, unless running.
    void _start(double delay, FunctionObject* closure);
    // The "timer" event on this object (no bubbling, not cancelable).
    void _timerDispatch();
    // Stops the timer: it is finished and forgotten.
    void stop();
    bool getRunning() { return m_timer != nullptr; }

    Atom closure() const { return m_closure; }
    TimerTimer* runningTimer() const { return m_timer; }
    // The timer finished on its own (its owner was cancelled).
    void forgetTimer() { m_timer = nullptr; }

private:
    SecurityContext* m_securityContext = nullptr;
    TimerTimer* m_timer = nullptr;
    Atom m_closure = kNullObjectAtom; // counted

public:
    // The script half's delay, repeat count and tick count.
    platformlib::TimerSlots m_slots {};
};

} // namespace tvmplus
