// player/core/base/PlatformCriticalSection.cpp
#include "player/core/base/PlatformCriticalSection.h"

PlatformCriticalSection::PlatformCriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    m_valid = pthread_mutex_init(&m_mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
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
