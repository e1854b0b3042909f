// player/core/BackgroundThreadManager.h
//
// BackgroundThreadManager: the process's job threads, one per processor up
// to 16, none on a one-processor device. A caller reserves idle threads,
// starts a band of its work on each (BackgroundThread::startJob), does one
// band itself and waits for each reserved thread in turn.
#pragma once

#include "player/core/BackgroundThread.h"

#include <array>
#include <cstdint>
#include <memory>

class CTGlobals;

class BackgroundThreadManager {
public:
    static constexpr int kMaxThreads = 16;

    explicit BackgroundThreadManager(CTGlobals* globals);
    ~BackgroundThreadManager();
    BackgroundThreadManager(const BackgroundThreadManager&) = delete;
    BackgroundThreadManager& operator=(const BackgroundThreadManager&) = delete;

    // Up to wanted idle threads, in order, over all threads or (includeLast
    // false) all but the last; each is marked reserved and stored in out.
    // With out null the idle threads are only counted. 0 when disabled.
    int32_t reserveThreads(int32_t wanted, BackgroundThread** out, bool includeLast);

    bool isDisabled() const { return m_disabled; }
    int32_t threadCount() const { return m_threadCount; }
    BackgroundThread* thread(int index) const { return m_threads[size_t(index)].get(); }
    // "DisableMulticoreRenderer": while set, reservations answer 0.
    void setSingleCore(bool flag) { m_singleCore = flag; }

private:
    bool m_disabled = true;
    std::array<std::unique_ptr<BackgroundThread>, kMaxThreads> m_threads;
    int32_t m_threadCount = 1;
    CTGlobals* m_globals;
    bool m_singleCore = false;
};
