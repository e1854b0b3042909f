// player/core/base/CriticalSectionLocker.h
//
// CriticalSectionLocker: holds a PlatformCriticalSection for a scope. When
// an out-of-memory abort has already released the hold (the lock's unwind
// ran while this locker was on the stack), the destructor leaves the lock
// alone, so no level is released twice.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"

class CriticalSectionLocker {
public:
    explicit CriticalSectionLocker(PlatformCriticalSection* lock)
        : m_lock(lock)
        , m_unwindCount(lock->unwindCount())
        , m_counted(lock->enter())
    {
    }
    ~CriticalSectionLocker()
    {
        if (m_counted && m_lock->unwindCount() != m_unwindCount)
            return;
        m_lock->noteReleased();
        m_lock->rawUnlock();
    }
    CriticalSectionLocker(const CriticalSectionLocker&) = delete;
    CriticalSectionLocker& operator=(const CriticalSectionLocker&) = delete;

private:
    PlatformCriticalSection* m_lock;
    uint32_t m_unwindCount;
    bool m_counted;
};
