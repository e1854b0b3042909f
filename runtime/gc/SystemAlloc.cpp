// runtime/gc/SystemAlloc.cpp
#include "runtime/gc/SystemAlloc.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <cstring>

namespace VHgc {

// Gets memory from the platform and, when that fails, goes through the heap's out-of-memory steps
// before trying again.
void* systemAlloc(size_t size, int flags)
{
    void* memory = tvmplus::platformAlloc(size);
    // With kSystemAllocCanFail the body never runs, so a first failure goes straight back to the
    // caller as null.
    for (int attempt = 0; !memory && !(flags & kSystemAllocCanFail); ++attempt) {
        GCHeap* heap = GCHeap::instance();
        if (!heap)
            abortInconsistentHeap("Failed to abort");
        // Attempt 0 asks the listeners; attempt 1 aborts and never returns.
        heap->releaseMemoryForRetry(size, attempt);
        memory = tvmplus::platformAlloc(size);
    }
    // Clearing after the loop covers memory from the retry too.
    if (memory && (flags & kSystemAllocZero))
        std::memset(memory, 0, size);
    return memory;
}

void systemFree(void* address)
{
    tvmplus::platformFree(address);
}

void* systemAllocAlias(size_t size, int flags)
{
    return systemAlloc(size, flags);
}

void systemFreeAlias2(void* address)
{
    systemFree(address);
}

} // namespace VHgc
