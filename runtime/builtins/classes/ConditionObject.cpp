// runtime/builtins/classes/ConditionObject.cpp
#include "runtime/builtins/classes/ConditionObject.h"

#include <cmath>

#include "gen/builtin/Condition.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/MutexClass.h"
#include "runtime/builtins/classes/MutexObject.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus {

// Ties a script object to a ConditionState, which may have come from another worker. The state is
// either made by ctor from a mutex or handed to forState; both go through bind, which also
// registers the object so that a later forState returns the same one. notify, notifyAll and wait
// then work on that state, after checking that the calling thread owns its mutex.
ConditionObject::ConditionObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

bool ConditionObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    // Only the mutex object needs tracing; the state is kept by the reference in m_state.
    gc->traceObjectPointer(m_mutex);
    return false;
}

void ConditionObject::ctor(MutexObject* mutex)
{
    if (!MutexClass::concurrencySupported())
        toplevel()->throwError(errors::kError1519);
    if (!mutex)
        toplevel()->throwArgumentErrorName(errors::kError2007, "mutex");
    storeField<MutexObject*>(gc(), this, &m_mutex, mutex);
    bind(new ConditionState(mutex->state()));
}

void ConditionObject::bind(ConditionState* state)
{
    m_state = FixedHeapRef<ConditionState>(state);
    toplevel()->registerSharedByteArray(state, this);
}

ConditionObject* ConditionObject::forState(Toplevel* toplevel, ConditionState* state)
{
    if (ScriptObject* found = toplevel->findSharedByteArray(state))
        return static_cast<ConditionObject*>(found);
    ClassClosure* conditionClass = builtinlib::Condition_class<ClassClosure>(toplevel);
    // The hook runs without ctor, so m_mutex is still null here and getMutex fills it from the
    // state.
    auto* object
        = static_cast<ConditionObject*>(conditionClass->ivtable()->createInstanceProc()(conditionClass));
    object->bind(state);
    return object;
}

MutexObject* ConditionObject::getMutex()
{
    if (!m_mutex)
        storeField<MutexObject*>(gc(), this, &m_mutex, MutexObject::forState(toplevel(), m_state->mutex()));
    return m_mutex;
}

void ConditionObject::checkOwner(int32_t errorId)
{
    if (!m_state->mutex()->ownedByCallingThread())
        toplevel()->throwIllegalOperationError(errorId);
}

void ConditionObject::notify()
{
    checkOwner(errors::kError1516);
    m_state->notify();
}

void ConditionObject::notifyAll()
{
    checkOwner(errors::kError1517);
    m_state->notifyAll();
}

bool ConditionObject::wait(double timeout)
{
    // Tested before ownership, so a bad timeout gives 1515 even without the mutex. -0.5 is
    // rejected although it would round up to 0; NaN compares false and passes.
    if (timeout < 0 && timeout != -1)
        toplevel()->throwArgumentError(errors::kError1515, core()->internNumber(timeout));
    checkOwner(errors::kError1518);
    // -1 stays; others round up to whole milliseconds (NaN waits no time).
    int64_t milliseconds = ConditionState::kNoLimit;
    if (timeout != -1) {
        const double up = std::ceil(timeout);
        // The negated test catches NaN, and the cap keeps the conversion within int64_t: 0.2 gives
        // 1, Infinity gives 9.0e15.
        milliseconds = !(up >= 0) ? 0 : up > 9.0e15 ? int64_t(9.0e15) : int64_t(up);
    }
    VHgc::TelemetrySpan span(core()->gc()->telemetry(), ".player.condition.wait");
    return m_state->wait(milliseconds, WorkerIsolate::of(core()), toplevel());
}

} // namespace tvmplus
