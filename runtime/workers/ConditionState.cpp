// runtime/workers/ConditionState.cpp
#include "runtime/workers/ConditionState.h"

#include "runtime/workers/Aggregate.h"
#include "runtime/workers/InterruptibleWait.h"

namespace tvmplus {

ConditionState::ConditionState(MutexState* mutex)
    : m_mutex(mutex)
{
}

bool ConditionState::wait(int64_t milliseconds, WorkerIsolate* isolate, Toplevel* toplevel)
{
    bool timedOut = false;
    bool interrupted = false;
    int64_t holds = 0;
    {
        // In the condition's list before the mutex is given up, so that a
        // notify made by the next owner reaches this waiter.
        InterruptibleWait wait(m_monitor, isolate);
        holds = m_mutex->releaseAllForWait();
        wait.wait(milliseconds);
        timedOut = wait.timedOut();
        interrupted = wait.interrupted();
        // Released: resume in turn.
        while (!interrupted && !timedOut && !wait.isHead()) {
            wait.waitSlice(1);
            interrupted = wait.interrupted();
        }
    }
    if (interrupted || !m_mutex->reacquireAfterWait(isolate, holds))
        Aggregate::handleWaitInterrupt(toplevel);
    return timedOut;
}

} // namespace tvmplus
