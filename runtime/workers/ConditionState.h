// runtime/workers/ConditionState.h
//
// ConditionState: the native state of a script Condition: its mutex's
// state (held for as long as the condition lives) and the monitor whose
// waiter list holds the waiting threads in arrival order. A notify
// releases the earliest waiter not yet released; a released waiter goes on
// only once it is the head of the list, so waiters resume, and queue for
// the mutex, in the order in which they began to wait.
#pragma once

#include <cstdint>

#include "runtime/workers/AtomicRefCounted.h"
#include "runtime/workers/InterruptibleMonitor.h"
#include "runtime/workers/MutexState.h"

namespace tvmplus {

class Toplevel;
class WorkerIsolate;

class ConditionState : public AtomicRefCounted {
public:
    static constexpr int64_t kNoLimit = -1;

    explicit ConditionState(MutexState* mutex);

    MutexState* mutex() const { return m_mutex.get(); }
    InterruptibleMonitor& monitor() { return m_monitor; }
    // The caller owns the mutex. Gives it up, waits for a notify or the
    // limit (milliseconds, kNoLimit for none), takes the mutex back with
    // the holds it had, and answers whether the limit passed. An
    // interrupted wait throws through toplevel without the mutex.
    bool wait(int64_t milliseconds, WorkerIsolate* isolate, Toplevel* toplevel);
    void notify() { m_monitor.notify(); }
    void notifyAll() { m_monitor.notifyAll(); }

private:
    FixedHeapRef<MutexState> m_mutex;
    InterruptibleMonitor m_monitor;
};

} // namespace tvmplus
