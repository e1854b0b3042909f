#include "platform/ios/ProcessorCount.h"

#include <unistd.h>

#include <atomic>

namespace {
std::atomic<int> overrideCount { 0 };

int systemCount()
{
    static const int count = [] {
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
