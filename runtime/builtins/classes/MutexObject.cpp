// runtime/builtins/classes/MutexObject.cpp
#include "runtime/builtins/classes/MutexObject.h"

#include "gen/builtin/Mutex.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/MutexClass.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus {

MutexObject::MutexObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

// Matters when the object goes while its thread still holds the mutex: the state may be shared
// with other workers, who would otherwise wait on it for good. Holds are counted, so a thread that
// locked three times unlocks three times here; another thread's hold fails the ownership test and
// stays. The state is null if neither ctor nor bind ran.
MutexObject::~MutexObject()
{
    if (MutexState* state = m_state.get())
        while (state->ownedByCallingThread() && state->holdCount() > 0)
            state->unlock();
}

void MutexObject::ctor()
{
    auto* state = new MutexState();
    // Stored before the test below, so the object already owns the state when that test throws;
    // registration waits until the test has passed.
    m_state = FixedHeapRef<MutexState>(state);
    if (!state->initialised() || !MutexClass::concurrencySupported())
        toplevel()->throwError(errors::kError1520);
    toplevel()->registerSharedByteArray(state, this);
}

void MutexObject::bind(MutexState* state)
{
    m_state = FixedHeapRef<MutexState>(state);
    toplevel()->registerSharedByteArray(state, this);
}

MutexObject* MutexObject::forState(Toplevel* toplevel, MutexState* state)
{
    // The cast relies on ctor and bind, which register a MutexObject under its own state.
    if (ScriptObject* found = toplevel->findSharedByteArray(state))
        return static_cast<MutexObject*>(found);
    ClassClosure* mutexClass = builtinlib::Mutex_class<ClassClosure>(toplevel);
    auto* object = static_cast<MutexObject*>(mutexClass->ivtable()->createInstanceProc()(mutexClass));
    object->bind(state);
    return object;
}

void MutexObject::lock()
{
    m_state->lock(WorkerIsolate::of(core()), toplevel());
    // A span of no length marks the moment the lock was taken.
    VHgc::TelemetrySpan acquired(core()->gc()->telemetry(), ".player.mutex.lock");
}

bool MutexObject::tryLock()
{
    // Opened before the attempt, so it covers it, unlike lock's span.
    VHgc::TelemetrySpan span(core()->gc()->telemetry(), ".player.mutex.trylock");
    return m_state->tryLock();
}

void MutexObject::unlock()
{
    if (!m_state->unlock())
        toplevel()->throwIllegalOperationError(errors::kError1514);
}

} // namespace tvmplus
