// render/bitmap/codecs/CoreWriteLock.h: holds a core's write lock for a
// scope, so every way out of a decode unlocks.
#pragma once

#include "render/bitmap/core/SBitmapCore.h"

class CoreWriteLock {
public:
    explicit CoreWriteLock(SBitmapCore* core)
        : m_core(core)
    {
        m_core->lockBits(true);
    }
    ~CoreWriteLock() { m_core->unlockBits(); }
    CoreWriteLock(const CoreWriteLock&) = delete;
    CoreWriteLock& operator=(const CoreWriteLock&) = delete;

private:
    SBitmapCore* m_core;
};
