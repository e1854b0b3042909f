// player/core/BackgroundThread.h
//
// BackgroundThread: one job thread ("BackgroundThread"). It sleeps on its
// wake event, runs the job it was given (BackgroundJobs.h) and signals its
// done event. It never runs script and never touches collected objects.
//
// busy: reserved or running a job; available: may be reserved. The
// reserving caller sets busy and clears available (under the manager's
// lock), the thread clears busy after the job, and waitForJob() sets
// available again, so a thread is handed out once per job.
#pragma once

#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"

#include <atomic>

class BackgroundThread {
public:
    // The kind word of job threads.
    static constexpr int kThreadKind = 98;

    BackgroundThread();
    // Stops the thread, waiting at most 2000 ms.
    ~BackgroundThread();
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

    // data must stay valid until waitForJob() returns.
    void startJob(int kind, void* data);
    // Waits, 100 ms at a time, while the thread runs and is busy; then the
    // thread may be reserved again.
    void waitForJob();

    bool isBusy() const { return m_busy.load(std::memory_order_acquire); }
    bool isAvailable() const { return m_available.load(std::memory_order_acquire); }
    bool isRunning() const { return m_thread.isRunning(); }
    // For the manager's reservation.
    void markReserved();
    const TSafeThread& platformThread() const { return m_thread; }

private:
    static void body(void* self);
    void run();

    int m_kind = 0;
    void* m_data = nullptr;
    TSafeThread m_thread;
    std::atomic<bool> m_shuttingDown { false };
    ThreadEvent m_wake;
    ThreadEvent m_done;
    std::atomic<bool> m_busy { false };
    std::atomic<bool> m_available { true };
};
