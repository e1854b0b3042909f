// runtime/workers/MutexState.h
//
// MutexState: the native state of a script Mutex, shared by the Mutex
// objects of every worker that received it. The lock is a recursive
// pthread mutex; the lock monitor's waiter list is the queue of threads
// waiting for it, and only its head may take the lock, so the mutex is
// first come, first served and tryLock fails while anyone waits.
//
// Invariants:
//  1. Hold count and owner are written only by the thread that holds the
//     lock; the owner is read by others (atomically) for the owner tests.
//  2. The hold count is 0 exactly when there is no owner.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "runtime/workers/AtomicRefCounted.h"
#include "runtime/workers/InterruptibleMonitor.h"

namespace tvmplus {

class Toplevel;
class WorkerIsolate;

class MutexState : public AtomicRefCounted {
public:
    MutexState();

    bool initialised() const { return m_initialised; }
    // Blocks until the calling thread holds the mutex. isolate null: the
    // wait cannot be interrupted. An interrupted wait throws (through
    // toplevel) the exit error or the script-timeout error.
    void lock(WorkerIsolate* isolate, Toplevel* toplevel);
    bool tryLock();
    // False when the calling thread is not the owner.
    bool unlock();
    bool ownedByCallingThread() const
    {
        return m_owner.load(std::memory_order_acquire) == uint64_t(pthread_self());
    }
    int64_t holdCount() const { return m_holdCount; }
    InterruptibleMonitor& lockMonitor() { return m_lockMonitor; }

    // The owner's holds, all given up (a condition wait) and taken back.
    int64_t releaseAllForWait();
    // Takes the lock again in turn after a condition wait; false when the
    // wait was interrupted (the lock is then not held).
    bool reacquireAfterWait(WorkerIsolate* isolate, int64_t holds);

protected:
    ~MutexState() override;

private:
    // Waits in line for the lock; false when interrupted.
    bool acquireInTurn(WorkerIsolate* isolate);
    void becomeOwner(int64_t holds);

    pthread_mutex_t m_lock;
    int64_t m_holdCount = 0;
    std::atomic<uint64_t> m_owner { 0 };
    bool m_initialised = false;
    InterruptibleMonitor m_lockMonitor;
};

} // namespace tvmplus
