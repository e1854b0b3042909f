// runtime/workers/ProcessorCount.cpp
#include "runtime/workers/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>

namespace tvmplus {

namespace {

std::atomic<int32_t> g_override { 0 };

} // namespace

int32_t processorCount()
{
    if (const int32_t count = g_override.load(std::memory_order_relaxed))
        return count;
    // The processors this process may run on, where the system says.
    cpu_set_t allowed;
    const long online = sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0
        ? CPU_COUNT(&allowed)
        : sysconf(_SC_NPROCESSORS_ONLN);
    return online < 2 ? 1 : online > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(online);
}

void setProcessorCountForTesting(int32_t count)
{
    g_override.store(count < 0 ? 0 : count, std::memory_order_relaxed);
}

} // namespace tvmplus
