// runtime/workers/SafepointAware.h
//
// Blocking that never holds up a safepoint: a thread that runs script (its
// current record is unsafe) blocks as a safe region. It saves its
// registers and stack position, counts as safe while blocked, and on
// waking takes the manager's lock before it counts as unsafe again, so it
// cannot run script while a safepoint task runs. Threads without a record,
// or whose record is already safe, block plainly.
//
// Every blocking lock or wait of the worker machinery goes through these.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace tvmplus {

class WaitMonitor;

void safepointAwareLock(pthread_mutex_t* mutex);
// The caller holds the monitor's mutex once.
void safepointAwareWait(WaitMonitor& monitor);
// True when the time passed without a wake.
bool safepointAwareTimedWait(WaitMonitor& monitor, int64_t milliseconds);

// Holds a mutex for a scope, taken safepoint-aware.
class SafepointAwareLocker {
public:
    explicit SafepointAwareLocker(pthread_mutex_t* mutex)
        : m_mutex(mutex)
    {
        safepointAwareLock(mutex);
    }
    ~SafepointAwareLocker() { pthread_mutex_unlock(m_mutex); }
    SafepointAwareLocker(const SafepointAwareLocker&) = delete;
    SafepointAwareLocker& operator=(const SafepointAwareLocker&) = delete;

private:
    pthread_mutex_t* m_mutex;
};

} // namespace tvmplus
