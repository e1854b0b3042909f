// runtime/workers/WaitMonitor.h
//
// WaitMonitor: a recursive mutex with one condition variable. Timed waits
// run against deadlines of the monotonic clock, so a change of the wall
// clock neither shortens nor stretches them.
//
// A condition wait must be made with the mutex held exactly once: a wait
// releases one level of a recursive mutex, not all of them.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace tvmplus {

class WaitMonitor {
public:
    // Stops the process with a message when the mutex or the condition
    // cannot be made: a monitor without them would fail at its first use.
    WaitMonitor();
    ~WaitMonitor();
    WaitMonitor(const WaitMonitor&) = delete;
    WaitMonitor& operator=(const WaitMonitor&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }
    pthread_mutex_t* mutex() { return &m_mutex; }

    // The caller holds the mutex.
    void wait() { pthread_cond_wait(&m_condition, &m_mutex); }
    // True when milliseconds passed without a wake (negative counts as 0).
    bool timedWait(int64_t milliseconds);
    void notify() { pthread_cond_signal(&m_condition); }
    void notifyAll() { pthread_cond_broadcast(&m_condition); }

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
};

// Holds a monitor's mutex for a scope (a plain lock, for threads that run no
// script or for leaf locks held only briefly).
class WaitMonitorLocker {
public:
    explicit WaitMonitorLocker(WaitMonitor& monitor)
        : m_monitor(monitor)
    {
        m_monitor.lock();
    }
    ~WaitMonitorLocker() { m_monitor.unlock(); }
    WaitMonitorLocker(const WaitMonitorLocker&) = delete;
    WaitMonitorLocker& operator=(const WaitMonitorLocker&) = delete;

private:
    WaitMonitor& m_monitor;
};

// Makes a recursive mutex; stops the process with a message on failure.
void initRecursiveMutex(pthread_mutex_t* mutex);

} // namespace tvmplus
