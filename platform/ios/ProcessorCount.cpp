#include "platform/ios/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<int> overrideCount { 0 };

int systemCount()
{
    // The processors this process may run on: a process pinned to two of
    // many gets two, so it does not plan its threads for the rest.
    static const int count = [] {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            return CPU_COUNT(&allowed);
        long online = sysconf(_SC_NPROCESSORS_ONLN);
        return online < 1 ? 1 : static_cast<int>(online);
    }();
    return count;
}
} // namespace

int processorCount()
{
    int forced = overrideCount.load(std::memory_order_relaxed);
    return forced > 0 ? forced : systemCount();
}

void setProcessorCountForTesting(int count)
{
    overrideCount.store(count < 0 ? 0 : count, std::memory_order_relaxed);
}
