// runtime/workers/MutexState.cpp
#include "runtime/workers/MutexState.h"

#include "runtime/workers/Aggregate.h"
#include "runtime/workers/InterruptibleWait.h"

namespace tvmplus {

// Tracks ownership on top of a pthread mutex that an owner locks just once: nested locks only
// raise m_holdCount. lock() and reacquireAfterWait() queue through acquireInTurn() and then record
// the owner, while unlock() and releaseAllForWait() clear the owner, free the pthread mutex and
// wake the queue, in that order.
MutexState::MutexState()
{
    initRecursiveMutex(&m_lock);
    m_initialised = true;
}

MutexState::~MutexState()
{
    if (m_initialised)
        pthread_mutex_destroy(&m_lock);
}

void MutexState::becomeOwner(int64_t holds)
{
    m_owner.store(uint64_t(pthread_self()), std::memory_order_release);
    m_holdCount = holds;
}

bool MutexState::acquireInTurn(WorkerIsolate* isolate)
{
    InterruptibleWait wait(m_lockMonitor, isolate);
    for (;;) {
        // The head may still find the lock held; it then sleeps until a release notifies the
        // monitor.
        if (wait.isHead() && pthread_mutex_trylock(&m_lock) == 0)
            return true;
        wait.rearm();
        wait.wait(InterruptibleWait::kNoLimit);
        if (wait.interrupted())
            return false;
    }
}

void MutexState::lock(WorkerIsolate* isolate, Toplevel* toplevel)
{
    if (ownedByCallingThread()) {
        ++m_holdCount;
        return;
    }
    if (!acquireInTurn(isolate))
        Aggregate::handleWaitInterrupt(toplevel);
    becomeOwner(1);
}

bool MutexState::tryLock()
{
    if (ownedByCallingThread()) {
        ++m_holdCount;
        return true;
    }
    // A waiting thread is never overtaken.
    if (m_lockMonitor.hasWaiters() || pthread_mutex_trylock(&m_lock) != 0)
        return false;
    becomeOwner(1);
    return true;
}

bool MutexState::unlock()
{
    if (!ownedByCallingThread())
        return false;
    if (--m_holdCount > 0)
        return true;
    // Cleared before the unlock: afterwards the next owner may already have stored its id, and a
    // late 0 would erase it.
    m_owner.store(0, std::memory_order_release);
    pthread_mutex_unlock(&m_lock);
    // The head waiter may take it now.
    m_lockMonitor.notifyAll();
    return true;
}

int64_t MutexState::releaseAllForWait()
{
    // With three nested holds this returns 3, one pthread unlock frees the lock, and
    // reacquireAfterWait() later puts the 3 back.
    const int64_t holds = m_holdCount;
    m_holdCount = 0;
    m_owner.store(0, std::memory_order_release);
    pthread_mutex_unlock(&m_lock);
    m_lockMonitor.notifyAll();
    return holds;
}

bool MutexState::reacquireAfterWait(WorkerIsolate* isolate, int64_t holds)
{
    if (!acquireInTurn(isolate))
        return false;
    becomeOwner(holds);
    return true;
}

} // namespace tvmplus
