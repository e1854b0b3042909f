// runtime/gc/MemoryListenerReports.cpp
#include "runtime/gc/MemoryListenerReports.h"

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"

namespace VHgc {

namespace detail {
// Sends allocation reports to the listener of the collector that the thread's entry frame leads
// to, with a process-wide count as the cheap first test.
std::atomic<int> g_memoryListenerCount { 0 };
}

void noteMemoryListener(bool added)
{
    detail::g_memoryListenerCount.fetch_add(added ? 1 : -1, std::memory_order_relaxed);
}

MemoryListener* currentMemoryListener()
{
    EnterFrame* frame = EnterFrame::current();
    GC* gc = frame ? frame->currentGC() : nullptr;
    return gc ? gc->memoryListener() : nullptr;
}

void setMemoryListener(MemoryListener* listener)
{
    EnterFrame* frame = EnterFrame::current();
    GC* gc = frame ? frame->currentGC() : nullptr;
    if (!gc)
        return;
    MemoryListener* old = gc->memoryListener();
    // A second listener is refused, not swapped in; the first must be removed with null before
    // another can be set.
    if (listener && old)
        return;
    gc->setMemoryListener(listener);
    // Removing a listener when there is none leaves the count alone.
    if ((old != nullptr) != (listener != nullptr))
        noteMemoryListener(listener != nullptr);
}

void reportAllocation(const void* item, size_t size)
{
    if (!anyMemoryListener())
        return;
    // The count may be non-zero because of another collector's listener, so this thread's may
    // still be null.
    if (MemoryListener* listener = currentMemoryListener())
        listener->reportAllocation(item, size);
}

void reportDeallocation(const void* item, size_t size)
{
    if (!anyMemoryListener())
        return;
    if (MemoryListener* listener = currentMemoryListener())
        listener->reportDeallocation(item, size);
}

} // namespace VHgc
