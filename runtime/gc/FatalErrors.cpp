// runtime/gc/FatalErrors.cpp
#include "runtime/gc/FatalErrors.h"

#include "runtime/gc/GCHeap.h"
#include "runtime/gc/os/HeapLog.h"

#include <cstdio>
#include <cstdlib>

namespace VHgc {

namespace {

[[noreturn]] void abortOnInstance()
{
    if (GCHeap* heap = GCHeap::instance())
        heap->abortOutOfMemory();
    std::fflush(stdout);
    std::abort();
}

} // namespace

void abortTooLargeAllocation()
{
    heapLog("Implementation limit exceeded: attempting to allocate too-large object\n");
    abortOnInstance();
}

void abortInconsistentHeap(const char* text)
{
    heapLog("Inconsistent heap state: %s\n", text);
    abortOnInstance();
}

} // namespace VHgc
