// runtime/gc/os/ThreadPrimitives.cpp
#include "runtime/gc/os/ThreadPrimitives.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace VHgc {

// Wraps pthread keys, threads and condition variables, mostly by turning a zero result into true.
// The timed wait converts a relative time-out into an absolute deadline, and waitCondition chooses
// between it and the untimed wait, inverting its answer so that true means the time did not run
// out.
bool tlsCreate(TlsKey* key)
{
    return pthread_key_create(key, nullptr) == 0;
}

int tlsDelete(TlsKey key)
{
    return pthread_key_delete(key);
}

void* tlsGet(TlsKey key)
{
    return pthread_getspecific(key);
}

bool tlsSet(TlsKey key, void* value)
{
    return pthread_setspecific(key, value) == 0;
}

int processorsAvailable()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // If the affinity mask cannot be read, one processor is reported, so callers never see zero.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 1;
    const int count = CPU_COUNT(&allowed);
    return count > 0 ? count : 1;
}

bool threadStart(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* argument)
{
    return pthread_create(thread, attributes, entry, argument) == 0;
}

bool threadDetach(pthread_t thread)
{
    return pthread_detach(thread) == 0;
}

bool threadAttrInit(pthread_attr_t* attributes)
{
    return pthread_attr_init(attributes) == 0;
}

bool threadAttrSetStackSize(pthread_attr_t* attributes, size_t bytes)
{
    return pthread_attr_setstacksize(attributes, bytes) == 0;
}

int condWait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    return pthread_cond_wait(condition, mutex);
}

bool condWaitTimed(pthread_cond_t* condition, pthread_mutex_t* mutex, unsigned milliseconds)
{
    // The wait is relative; the system's timed wait takes an absolute time
    // on the condition's clock (the realtime clock by default).
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += time_t(milliseconds / 1000);
    // For 2500 milliseconds this adds 2 seconds above and 500,000,000 nanoseconds here.
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000;
    // Both addends are below one second, so a single carry is enough; the timed wait rejects a
    // nanosecond field of 1,000,000,000 or more.
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    // A signal, a spurious wake-up and an error all give false, so the caller must recheck its
    // predicate under the mutex.
    return pthread_cond_timedwait(condition, mutex, &deadline) == ETIMEDOUT;
}

int condBroadcast(pthread_cond_t* condition)
{
    return pthread_cond_broadcast(condition);
}

int condSignal(pthread_cond_t* condition)
{
    return pthread_cond_signal(condition);
}

bool waitCondition(pthread_cond_t* condition, pthread_mutex_t* mutex, unsigned milliseconds)
{
    // Tested first, because the timed path would take this value as a finite wait of about 49.7
    // days.
    if (milliseconds == kWaitForever) {
        condWait(condition, mutex);
        return true;
    }
    return !condWaitTimed(condition, mutex, milliseconds);
}

void signalCondition(pthread_cond_t* condition)
{
    condSignal(condition);
}

void broadcastCondition(pthread_cond_t* condition)
{
    condBroadcast(condition);
}

} // namespace VHgc
