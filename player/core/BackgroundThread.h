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
//
// A job is claimed once: by the thread when it wakes, or by the caller
// (takeBack) while the thread has not started it, say because its core
// is taken. A taken-back job never runs on the thread and the thread never
// reads its data; the thread, when it wakes, finds nothing to do and makes
// itself available again. It cannot be reserved before that, so a later
// job is never mistaken for the one taken back.
#pragma once

#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"

#include <atomic>
#include <cstdint>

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
    // True when the job was not started and now never will be: the caller
    // does its work itself and does not wait for the thread. False when
    // the thread started it: waitForJob() as usual.
    bool takeBack();

    bool isBusy() const { return m_busy.load(std::memory_order_acquire); }
    bool isAvailable() const { return m_available.load(std::memory_order_acquire); }
    bool isRunning() const { return m_thread.isRunning(); }
    // For the manager's reservation.
    void markReserved();
    const TSafeThread& platformThread() const { return m_thread; }

    // Called on a woken thread before it claims its job, so a test can hold
    // it as if its core were taken.
    static inline void (*s_beforeClaimHookForTesting)(BackgroundThread*) = nullptr;

private:
    static void body(void* self);
    void run();

    enum JobState : uint32_t { kNoJob, kJobWaiting, kJobRunning, kJobTakenBack };

    int m_kind = 0;
    void* m_data = nullptr;
    TSafeThread m_thread;
    std::atomic<bool> m_shuttingDown { false };
    ThreadEvent m_wake;
    ThreadEvent m_done;
    std::atomic<bool> m_busy { false };
    std::atomic<bool> m_available { true };
    std::atomic<uint32_t> m_job { kNoJob };
};
