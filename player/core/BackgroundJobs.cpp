/*
 * Keeps a process-wide table of job functions indexed directly by kind, published with release
 * stores and read with acquire loads, so any thread may look up or run a job without a lock.
 */
#include "player/core/BackgroundJobs.h"

#include <atomic>

namespace {

std::atomic<BackgroundJobFunction> g_jobs[kLastBackgroundJobKind + 1];

} // namespace

bool registerBackgroundJob(int kind, BackgroundJobFunction function)
{
    // Slot 0 of the array stays unused, and kind 5 can never gain a function.
    if (kind < kFirstBackgroundJobKind || kind > kLastBackgroundJobKind || kind == 5)
        return false;
    g_jobs[kind].store(function, std::memory_order_release);
    return true;
}

BackgroundJobFunction registeredBackgroundJob(int kind)
{
    if (kind < kFirstBackgroundJobKind || kind > kLastBackgroundJobKind)
        return nullptr;
    return g_jobs[kind].load(std::memory_order_acquire);
}

void runBackgroundJob(int kind, void* data)
{
    if (kind < kFirstBackgroundJobKind || kind > kLastBackgroundJobKind)
        return;
    if (BackgroundJobFunction function = g_jobs[kind].load(std::memory_order_acquire))
        function(data);
}

void runSelfDescribedJob(void* data)
{
    auto* job = static_cast<SelfDescribedJob*>(data);
    if (job && job->run)
        job->run(data);
}
