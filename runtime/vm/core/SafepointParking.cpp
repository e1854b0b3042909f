// runtime/vm/core/SafepointParking.cpp
#include "runtime/vm/core/SafepointParking.h"

namespace tvmplus {

namespace {

std::atomic<SafepointRecordLookup> g_lookup { nullptr };

} // namespace

void setSafepointRecordLookup(SafepointRecordLookup lookup)
{
    g_lookup.store(lookup);
}

SafepointRecordAccess* currentSafepointRecord()
{
    const SafepointRecordLookup lookup = g_lookup.load();
    return lookup ? lookup() : nullptr;
}

void parkAtSafepoint(SafepointRecordAccess* record, void* stackPosition)
{
    // 1. Where a conservative scan of this stack must start.
    record->setStackPosition(stackPosition);
    // 2. From here on the requesting thread counts this thread as parked;
    //    the fences keep the stack position and every earlier store before
    //    the flag.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    record->parkedFlag().store(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // 3. The requesting thread holds the mutex until the safepoint is over.
    record->lockCoordinator();
    // 4.-6. Back to running; wake whoever waits for a change of states.
    record->parkedFlag().store(0, std::memory_order_seq_cst);
    record->broadcastCoordinator();
    record->unlockCoordinator();
}

} // namespace tvmplus
