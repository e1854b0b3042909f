// player/core/base/TMutex.h
//
// TMutex: a recursive lock that owns its PlatformCriticalSection, for
// members that want a lock of their own (a list that other threads add
// themselves to). Holds are taken for a scope (TMutex::Hold), so an
// out-of-memory abort that releases the section's holds is never followed
// by a second release.
#pragma once

#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"

class TMutex {
public:
    TMutex() = default;
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    PlatformCriticalSection& section() { return m_section; }

    class Hold {
    public:
        explicit Hold(TMutex& mutex)
            : m_locker(&mutex.m_section)
        {
        }

    private:
        CriticalSectionLocker m_locker;
    };

private:
    PlatformCriticalSection m_section;
};
