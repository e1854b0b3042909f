// runtime/workers/WaitMonitor.cpp
#include "runtime/workers/WaitMonitor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tvmplus {

namespace {

// Wraps a recursive pthread mutex and a condition variable that measures time on the monotonic
// clock. A failing setup call in initRecursiveMutex() or the constructor prints its name and error
// number and aborts, so callers get no error to handle.
[[noreturn]] void stopOnFailure(const char* what, int error)
{
    std::fprintf(stderr, "wait monitor: %s failed (error %d)\n", what, error);
    std::abort();
}

} // namespace

void initRecursiveMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attributes;
    if (const int error = pthread_mutexattr_init(&attributes))
        stopOnFailure("pthread_mutexattr_init", error);
    if (const int error = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE))
        stopOnFailure("pthread_mutexattr_settype", error);
    if (const int error = pthread_mutex_init(mutex, &attributes))
        stopOnFailure("pthread_mutex_init", error);
    pthread_mutexattr_destroy(&attributes);
}

WaitMonitor::WaitMonitor()
{
    initRecursiveMutex(&m_mutex);
    pthread_condattr_t attributes;
    if (const int error = pthread_condattr_init(&attributes))
        stopOnFailure("pthread_condattr_init", error);
    // Must be the clock that timedWait() reads its deadline from.
    if (const int error = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC))
        stopOnFailure("pthread_condattr_setclock", error);
    if (const int error = pthread_cond_init(&m_condition, &attributes))
        stopOnFailure("pthread_cond_init", error);
    pthread_condattr_destroy(&attributes);
}

WaitMonitor::~WaitMonitor()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

// The caller holds the mutex. False can also follow a spurious wake, so callers must test their
// condition again.
bool WaitMonitor::timedWait(int64_t milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += time_t(milliseconds / 1000);
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000L;
    // pthread_cond_timedwait needs nanoseconds below one second. At 10.7 s, 1500 ms gives 11 s and
    // 1200000000 ns, carried to 12 s and 200000000 ns. Both addends are below a second, so one
    // carry is enough.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_cond_timedwait(&m_condition, &m_mutex, &deadline) == ETIMEDOUT;
}

} // namespace tvmplus
