// player/core/base/PlatformCondition.h
//
// PlatformCondition: a condition variable waited on with a
// PlatformCriticalSection held. The wait releases the section's mutex while
// it sleeps and holds it again when it returns, so a flag that the waiter
// tests in a loop is read and written only under the section.
//
// The section is recursive, but a wait releases one level only: a thread
// that holds it more than once would sleep with it still held, and nobody
// could signal. Waiters hold the section exactly once.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"

#include <pthread.h>

#include <cstdint>

class PlatformCondition {
public:
    PlatformCondition();
    ~PlatformCondition();
    PlatformCondition(const PlatformCondition&) = delete;
    PlatformCondition& operator=(const PlatformCondition&) = delete;

    // Waits with section held (taken once by the caller) until signalled
    // or until timeoutMs milliseconds have passed; -1 waits without limit.
    // False when the time ran out. Wakeups may be spurious: callers test
    // their condition in a loop.
    bool wait(PlatformCriticalSection& section, int32_t timeoutMs = -1);
    // Wakes one waiter, or every waiter.
    void signal();
    void broadcast();

private:
    pthread_cond_t m_condition;
    bool m_valid = false;
};
