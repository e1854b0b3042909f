// player/core/base/PlatformCriticalSection.cpp
#include "player/core/base/PlatformCriticalSection.h"

#include <cstdio>
#include <cstdlib>

PlatformCriticalSection::PlatformCriticalSection()
{
    pthread_mutexattr_t attributes;
    const bool made = pthread_mutexattr_init(&attributes) == 0;
    m_valid = made && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0
        && pthread_mutex_init(&m_mutex, &attributes) == 0;
    if (made)
        pthread_mutexattr_destroy(&attributes);
    // A lock without its mutex would excuse every thread from exclusion:
    // the shared state it guards could not be trusted any more.
    if (!m_valid) {
        std::fputs("PlatformCriticalSection: the mutex could not be made\n", stderr);
        std::abort();
    }
}

PlatformCriticalSection::~PlatformCriticalSection()
{
    destroy();
}

void PlatformCriticalSection::rawLock()
{
    if (m_valid)
        pthread_mutex_lock(&m_mutex);
}

void PlatformCriticalSection::rawUnlock()
{
    if (m_valid)
        pthread_mutex_unlock(&m_mutex);
}

bool PlatformCriticalSection::tryRawLock()
{
    return m_valid && pthread_mutex_trylock(&m_mutex) == 0;
}

void PlatformCriticalSection::destroy()
{
    if (!m_valid)
        return;
    // Only a mutex this thread could take is unlocked again; one another
    // thread holds is not ours to unlock.
    if (pthread_mutex_trylock(&m_mutex) == 0)
        pthread_mutex_unlock(&m_mutex);
    pthread_mutex_destroy(&m_mutex);
    m_valid = false;
}
