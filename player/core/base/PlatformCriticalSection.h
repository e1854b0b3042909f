// player/core/base/PlatformCriticalSection.h
//
// PlatformCriticalSection: the player's recursive lock over a POSIX
// recursive mutex, released by an out-of-memory abort (CriticalSectionBase).
// Guards what other threads share with a player: its message queue, sound
// completions, activity counters and media thread list.
#pragma once

#include "player/core/base/CriticalSectionBase.h"

#include <pthread.h>

class PlatformCriticalSection : public CriticalSectionBase {
public:
    PlatformCriticalSection();
    ~PlatformCriticalSection() override;

    void rawLock() override;
    void rawUnlock() override;
    // Destroys the mutex (once); the lock is unusable afterwards.
    void destroy();

    bool isValid() const { return m_valid; }
    // For tests and diagnostics: whether another thread could take it now.
    bool tryRawLock();

private:
    // PlatformCondition waits on the mutex itself.
    friend class PlatformCondition;

    pthread_mutex_t m_mutex;
    bool m_valid = false;
};
