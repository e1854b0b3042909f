/*
 * Runs one thread that sleeps until startJob() or the destructor signals it, then claims a job and
 * reports back through flags and the done event. The atomic job state decides whether the thread
 * or the caller does the work: both try to move it from waiting, and just one succeeds. A caller
 * reserves first, then starts, then either takes the job back or waits.
 */
#include "player/core/BackgroundThread.h"

#include "player/core/BackgroundJobs.h"

BackgroundThread::BackgroundThread()
    : m_thread(kThreadKind)
{
    m_thread.start(body, this, "BackgroundThread");
}

BackgroundThread::~BackgroundThread()
{
    m_shuttingDown.store(true, std::memory_order_release);
    m_wake.signal();
    m_thread.requestStop();
    m_thread.waitForStop(2000);
}

void BackgroundThread::body(void* self)
{
    static_cast<BackgroundThread*>(self)->run();
}

void BackgroundThread::run()
{
    if (m_thread.isStopRequested())
        return;
    while (true) {
        if (m_shuttingDown.load(std::memory_order_acquire))
            return;
        m_wake.wait(-1);
        m_busy.store(true, std::memory_order_release);
        if (s_beforeClaimHookForTesting) [[unlikely]]
            s_beforeClaimHookForTesting(this);
        uint32_t state = kJobWaiting;
        // On success state keeps kJobWaiting; on failure it receives the value found, which the
        // branches below test.
        if (!m_job.compare_exchange_strong(state, kJobRunning, std::memory_order_acq_rel)
            && state == kJobTakenBack) {
            // The caller did the work and waits for nobody: the thread
            // hands itself back. The job's state is cleared first, so a
            // later reservation's job is never taken for this one.
            m_job.store(kNoJob, std::memory_order_release);
            m_busy.store(false, std::memory_order_release);
            m_available.store(true, std::memory_order_release);
        } else {
            // During shutdown a claimed job is skipped, but its waiter is still signalled.
            if (state == kJobWaiting && !m_shuttingDown.load(std::memory_order_acquire))
                runBackgroundJob(m_kind, m_data);
            m_job.store(kNoJob, std::memory_order_release);
            m_busy.store(false, std::memory_order_release);
            m_done.signal();
        }
        if (m_thread.isStopRequested())
            return;
    }
}

void BackgroundThread::startJob(int kind, void* data)
{
    m_kind = kind;
    m_data = data;
    // A done signal left from an earlier job must be cleared before this one can finish.
    m_done.reset();
    // The release store publishes the kind and data written above to the claiming thread.
    m_job.store(kJobWaiting, std::memory_order_release);
    m_wake.signal();
}

bool BackgroundThread::takeBack()
{
    uint32_t state = kJobWaiting;
    return m_job.compare_exchange_strong(state, kJobTakenBack, std::memory_order_acq_rel);
}

void BackgroundThread::waitForJob()
{
    while (m_thread.isRunning() && isBusy())
        m_done.wait(100);
    m_available.store(true, std::memory_order_release);
}

void BackgroundThread::markReserved()
{
    m_busy.store(true, std::memory_order_release);
    m_available.store(false, std::memory_order_release);
}
