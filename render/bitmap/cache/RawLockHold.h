// render/bitmap/cache/RawLockHold.h: holds a PlatformCriticalSection for a
// scope without counting the hold in an abort frame, for the bitmap code's
// short holds under which nothing can abort (the cache's purge walk, a
// core's decode flags).
#pragma once

#include "player/core/base/PlatformCriticalSection.h"

class RawLockHold {
public:
    explicit RawLockHold(PlatformCriticalSection& lock)
        : m_lock(lock)
    {
        m_lock.rawLock();
    }
    ~RawLockHold() { m_lock.rawUnlock(); }
    RawLockHold(const RawLockHold&) = delete;
    RawLockHold& operator=(const RawLockHold&) = delete;

private:
    PlatformCriticalSection& m_lock;
};
