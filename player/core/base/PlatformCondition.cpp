// player/core/base/PlatformCondition.cpp
#include "player/core/base/PlatformCondition.h"

#include <cerrno>
#include <ctime>

PlatformCondition::PlatformCondition()
{
    // Timed waits measure against the monotonic clock, so a change of the
    // wall clock neither shortens nor stretches them.
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    m_valid = pthread_cond_init(&m_condition, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
}

PlatformCondition::~PlatformCondition()
{
    if (m_valid)
        pthread_cond_destroy(&m_condition);
}

bool PlatformCondition::wait(PlatformCriticalSection& section, int32_t timeoutMs)
{
    if (!m_valid || !section.m_valid)
        return false;
    if (timeoutMs < 0)
        return pthread_cond_wait(&m_condition, &section.m_mutex) == 0;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_cond_timedwait(&m_condition, &section.m_mutex, &deadline) != ETIMEDOUT;
}

void PlatformCondition::signal()
{
    if (m_valid)
        pthread_cond_signal(&m_condition);
}

void PlatformCondition::broadcast()
{
    if (m_valid)
        pthread_cond_broadcast(&m_condition);
}
