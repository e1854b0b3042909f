/*
 * Creates the job threads once, at construction, and hands out idle ones under the globals' spin
 * lock, so two callers never reserve the same thread.
 */
#include "player/core/BackgroundThreadManager.h"

#include "platform/ios/ProcessorCount.h"
#include "player/core/platform/CTGlobals.h"

#include <algorithm>
#include <atomic>

BackgroundThreadManager::BackgroundThreadManager(CTGlobals* globals)
    : m_globals(globals)
{
    int count = std::max(processorCount(), 1);
    // With one processor no thread is made and m_disabled stays true, while threadCount() still
    // answers 1.
    if (count < 2) {
        m_threadCount = count;
        return;
    }
    m_threadCount = std::min(count, kMaxThreads);
    for (int i = 0; i < m_threadCount; ++i)
        m_threads[size_t(i)] = std::make_unique<BackgroundThread>();
    m_disabled = false;
}

BackgroundThreadManager::~BackgroundThreadManager() = default;

int32_t BackgroundThreadManager::reserveThreads(int32_t wanted, BackgroundThread** out, bool includeLast)
{
    if (m_disabled || m_singleCore)
        return 0;
    tvmplus::SpinLockHolder hold(m_globals->spinLock());
    int32_t n = std::min(wanted, m_threadCount);
    if (n <= 0)
        return 0;
    // With 4 threads, 8 wanted and includeLast false, n is 4 but scan is 3, so at most 3 are
    // returned.
    int32_t scan = includeLast ? m_threadCount : m_threadCount - 1;
    int32_t counted = 0;
    for (int32_t i = 0; i < scan && counted < n; ++i) {
        BackgroundThread* thread = m_threads[size_t(i)].get();
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!thread || thread->isBusy() || !thread->isAvailable())
            continue;
        // Counting alone changes no flag, so the same threads may be gone by a later reservation.
        if (out) {
            thread->markReserved();
            out[counted] = thread;
        }
        ++counted;
    }
    std::atomic_thread_fence(std::memory_order_release);
    return counted;
}
