// player/core/vm/TimerBodies.cpp: the script halves of Timer and
// SetIntervalTimer and the package functions setTimeout, setInterval,
// clearTimeout and clearInterval. The counting, the completion and the ids
// are kept here; starting, stopping and the "timer" dispatch are the
// native half's (TimerObject).
#include "gen/builtin/MethodClosure.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/SetIntervalTimer.h"
#include "gen/platform/Timer.h"
#include "gen/platform/TimerEvent.h"
#include "player/core/vm/BoundMethod.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/CallableClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <limits>

namespace tvmplus {

using platformlib::TimerDispatch;

namespace {

constexpr int32_t kTimerDelayOutOfRange = 2066;

// RangeError 2066 for a delay below 0, NaN or infinite; 0 is accepted.
void checkDelay(Toplevel* toplevel, double delay)
{
    // Every comparison with NaN is false, so delay < 0 alone would let it pass; isfinite catches
    // it together with positive infinity.
    if (delay < 0 || !std::isfinite(delay))
        toplevel->throwRangeError(kTimerDelayOutOfRange);
}

bool isRunning(Toplevel* toplevel, TimerObject* self)
{
    // The question goes through the dispatch id and not straight to the native half, so a
    // subclass's own running getter is honoured.
    return callByDispatchId(toplevel, self, TimerDispatch::running_get) == kTrueAtom;
}

ArrayObject* intervalsOf(Toplevel* toplevel)
{
    // The list is a slot of the class object, filled by SetIntervalTimer_cinit, so the timers made
    // through that class share one list and one run of ids.
    ClassClosure* type = platformlib::SetIntervalTimer_class(toplevel);
    return platformlib::SetIntervalTimerClassSlotsAccess<>(type).intervals();
}

uint32_t newIntervalTimer(
    BodyScope& s, FunctionObject* closure, double delay, bool repeats, ArrayObject* rest)
{
    ClassClosure* type = platformlib::SetIntervalTimer_class(s.toplevel());
    // argv[0] is the class as receiver and isn't counted, hence the 4 given to construct for five
    // atoms.
    Atom argv[5] = { type->toAtom(), closure ? closure->toAtom() : kNullObjectAtom, s.atom(delay),
        s.atom(repeats), rest ? rest->toAtom() : kNullObjectAtom };
    auto* timer = static_cast<TimerObject*>(atomPointer<ScriptObject>(type->construct(4, argv)));
    // The id exists only after construction, since the constructor derives it from the length of
    // intervals.
    return platformlib::SetIntervalTimerSlotsAccess<>(timer).id();
}

ArrayObject* argumentsArray(BodyScope& s, const Atom* argv, uint32_t argc)
{
    // The values are copied because the closure is called later, when the setTimeout or
    // setInterval call that owns argv has returned. With no extra arguments the result is an empty
    // array, not null.
    ArrayObject* rest = arrayClassOf(s.toplevel())->newArray();
    for (uint32_t i = 0; i < argc; ++i)
        rest->push(argv[i]);
    return rest;
}

} // namespace

// --- Timer --------------------------------------------------------------------------------

void Timer_construct(TimerObject* self, double p_delay, int32_t p_repeatCount, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::TimerSlotsAccess<> fields(self);
    // The delay is NaN while the base constructor runs and stays so if checkDelay throws; the real
    // values are stored only after the check.
    fields.setM_delay(std::numeric_limits<double>::quiet_NaN());
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    checkDelay(s.toplevel(), p_delay);
    fields.setM_repeatCount(p_repeatCount);
    fields.setM_delay(p_delay);
}

// A running timer starts over: its next tick is a whole new delay away.
void Timer_set_delay(TimerObject* self, double p_value, MethodEnv* env)
{
    BodyScope s(env);
    // Checked before it is stored, so a refused value leaves the old delay in place and a running
    // timer undisturbed.
    checkDelay(s.toplevel(), p_value);
    platformlib::TimerSlotsAccess<>(self).setM_delay(p_value);
    if (isRunning(s.toplevel(), self)) {
        callByDispatchId(s.toplevel(), self, TimerDispatch::stop);
        callByDispatchId(s.toplevel(), self, TimerDispatch::start);
    }
}

// A limit already reached stops the timer without "timerComplete".
void Timer_set_repeatCount(TimerObject* self, int32_t p_value, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::TimerSlotsAccess<> fields(self);
    // With 5 ticks counted, a new limit of 3 stops a running timer, 8 leaves it 3 more ticks, and
    // 0 removes the limit.
    fields.setM_repeatCount(p_value);
    if (isRunning(s.toplevel(), self) && p_value != 0 && fields.m_iteration() >= p_value)
        callByDispatchId(s.toplevel(), self, TimerDispatch::stop);
}

// Timer_start binds this as the native timer's callback. With a limit of 3 and 2 ticks counted,
// the count becomes 3, "timer" goes out, 3 >= 3 stops the timer and "timerComplete" follows. The
// addition is done unsigned, so the count wraps after 2147483647 and never overflows a signed int.
void Timer_tick(TimerObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    platformlib::TimerSlotsAccess<> fields(self);
    // Listeners of "timer" see currentCount counting this tick already.
    fields.setM_iteration(int32_t(uint32_t(fields.m_iteration()) + 1));
    // Count and limit are read again after this dispatch, so a listener can change the outcome: if
    // it calls reset, the count is 0 and a limit of 3 isn't reached.
    self->_timerDispatch();
    // The comparison is signed: a negative limit completes at once.
    if (fields.m_repeatCount() != 0 && fields.m_iteration() >= fields.m_repeatCount()) {
        // The stop comes before the completion event, so its listeners find the timer stopped and
        // can start it again.
        callByDispatchId(toplevel, self, TimerDispatch::stop);
        auto* eventClass = platformlib::TimerEvent_class(toplevel);
        String* type = platformlib::TimerEventClassSlotsAccess<>(eventClass).TIMER_COMPLETE();
        Atom argv[4] = { eventClass->toAtom(), s.atom(type), kFalseAtom, kFalseAtom };
        const Atom event = eventClass->construct(3, argv);
        callByDispatchId(toplevel, self, platformlib::EventDispatcherDispatch::dispatchEvent, event);
    }
}

void Timer_start(TimerObject* self, MethodEnv* env)
{
    BodyScope s(env);
    if (isRunning(s.toplevel(), self))
        return;
    // The callback is bound to self, so the native half needs no receiver of its own. The count
    // isn't cleared here: a timer stopped after 2 of 5 ticks goes on with its third.
    self->_start(platformlib::TimerSlotsAccess<>(self).m_delay(),
        boundMethod(s.toplevel(), self, TimerDispatch::tick));
}

void Timer_reset(TimerObject* self, MethodEnv* env)
{
    BodyScope s(env);
    if (isRunning(s.toplevel(), self))
        callByDispatchId(s.toplevel(), self, TimerDispatch::stop);
    // Only the count goes back to 0; delay and limit stay as they were set.
    platformlib::TimerSlotsAccess<>(self).setM_iteration(0);
}

// --- SetIntervalTimer ----------------------------------------------------------------------

void SetIntervalTimer_construct(TimerObject* self, FunctionObject* p_closure, double p_delay, bool p_repeats,
    ArrayObject* p_rest, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // An interval gets limit 0, which never completes; a timeout gets 1, so Timer_tick stops it
    // after its first tick.
    Atom base[3] = { self->toAtom(), s.atom(p_delay), s.atom(int32_t(p_repeats ? 0 : 1)) };
    // The delay is checked in the base constructor, so a bad one throws before the timer is
    // started or entered in intervals.
    callSuperConstructor(env, self->toAtom(), 2, base);
    platformlib::SetIntervalTimerSlotsAccess<> fields(self);
    fields.setClosure(p_closure);
    fields.setRest(p_rest);
    auto* eventClass = platformlib::TimerEvent_class(toplevel);
    String* timerType = platformlib::TimerEventClassSlotsAccess<>(eventClass).TIMER();
    FunctionObject* onTimer = boundMethod(toplevel, self, platformlib::SetIntervalTimerDispatch::onTimer);
    // The listener has to be in place before start. Each tick then reaches the closure through the
    // "timer" event and onTimer.
    callByDispatchId(toplevel, self, platformlib::EventDispatcherDispatch::addEventListener,
        s.atom(timerType), onTimer->toAtom());
    callByDispatchId(toplevel, self, TimerDispatch::start);
    // The id is the index in intervals plus one; entries are deleted, never
    // spliced out, so the array never shrinks and ids are not reused.
    ArrayObject* intervals = intervalsOf(toplevel);
    // The length must be read before the push: with 2 entries the timer gets id 3 and lands at
    // index 2.
    fields.setId(intervals->getLength() + 1);
    intervals->push(self->toAtom());
}

void SetIntervalTimer_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::SetIntervalTimerClassSlotsAccess<>(self).setIntervals(
        arrayClassOf(s.toplevel())->newArray());
}

void SetIntervalTimer_onTimer(TimerObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::SetIntervalTimerSlotsAccess<> fields(self);
    // A null closure passes construction unnoticed; the TypeError comes only when the first tick
    // arrives.
    FunctionObject* closure = fields.closure();
    ArrayObject* rest = fields.rest();
    if (!closure)
        s.toplevel()->throwTypeError(errors::kError1009);
    // The closure runs with null as its receiver and the elements of rest as its arguments.
    closure->apply(kNullObjectAtom, rest ? rest->toAtom() : kNullObjectAtom);
    // A timeout leaves intervals after its one call.
    const uint32_t index = fields.id() - 1;
    // The list is read after the call because the closure may have cleared its own id; the entry
    // then no longer equals self and is left alone.
    ArrayObject* intervals = intervalsOf(s.toplevel());
    if (platformlib::TimerSlotsAccess<>(self).m_repeatCount() == 1 && intervals
        && intervals->getUintProperty(index) == self->toAtom())
        intervals->deleteUintProperty(index);
}

void SetIntervalTimer_clearInterval(ClassClosure* self, uint32_t p_id, MethodEnv* env)
{
    BodyScope s(env);
    ArrayObject* intervals = platformlib::SetIntervalTimerClassSlotsAccess<>(self).intervals();
    if (!intervals)
        return;
    // Unsigned: id 0 names index 4294967295, which holds nothing.
    const uint32_t index = p_id - 1;
    // An id never given out, or one cleared before, yields no timer here, and the call ends
    // without an error.
    const Atom entry = intervals->getUintProperty(index);
    if (!atomIsObject(entry) || !self->isInstance(entry))
        return;
    // Deleting the entry only empties its place in the list; without the stop the timer would go
    // on ticking.
    callByDispatchId(s.toplevel(), atomPointer<ScriptObject>(entry), TimerDispatch::stop);
    intervals->deleteUintProperty(index);
}

// --- Package functions ------------------------------------------------------------------------

uint32_t Utils_setTimeout(
    Atom, FunctionObject* p_closure, double p_delay, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    // The false makes this a one-shot timer; setInterval differs only in passing true.
    return newIntervalTimer(s, p_closure, p_delay, false, argumentsArray(s, argv, argc));
}

uint32_t Utils_setInterval(
    Atom, FunctionObject* p_closure, double p_delay, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    return newIntervalTimer(s, p_closure, p_delay, true, argumentsArray(s, argv, argc));
}

void Utils_clearTimeout(Atom, uint32_t p_id, MethodEnv* env)
{
    BodyScope s(env);
    // Timeouts and intervals take their ids from the same list, and both clear functions call the
    // same class method, so either one ends either kind.
    ClassClosure* type = platformlib::SetIntervalTimer_class(s.toplevel());
    callByDispatchId(type->vtable(), platformlib::SetIntervalTimerDispatch::class_clearInterval,
        type->toAtom(), s.atom(p_id));
}

void Utils_clearInterval(Atom, uint32_t p_id, MethodEnv* env)
{
    BodyScope s(env);
    ClassClosure* type = platformlib::SetIntervalTimer_class(s.toplevel());
    callByDispatchId(type->vtable(), platformlib::SetIntervalTimerDispatch::class_clearInterval,
        type->toAtom(), s.atom(p_id));
}

} // namespace tvmplus
