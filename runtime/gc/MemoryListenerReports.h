// runtime/gc/MemoryListenerReports.h
//
// The allocation reports of the allocators that serve every collector at
// once (FixedMalloc, the VM's lists): they go to the memory listener of the
// calling thread's current collector, the one its entry frame names.
//
// Allocators test anyMemoryListener() first: one load while no listener is
// installed, which is the common case. The count covers the listeners
// installed through setMemoryListener below (and by whoever notes theirs
// with noteMemoryListener); a listener set on a collector directly hears
// only that collector's own allocations.
#pragma once

#include <atomic>
#include <cstddef>

namespace VHgc {

class MemoryListener;

namespace detail {
extern std::atomic<int> g_memoryListenerCount;
}

// True while some collector has a listener.
inline bool anyMemoryListener()
{
    return detail::g_memoryListenerCount.load(std::memory_order_relaxed) != 0;
}
// Counts a listener coming (added) or going.
void noteMemoryListener(bool added);

// The calling thread's current collector's listener, or null.
MemoryListener* currentMemoryListener();
// Installs listener on the calling thread's current collector when it has
// none; null removes the one it has. Without a current collector, nothing.
void setMemoryListener(MemoryListener* listener);

// Tell the current listener, when there is one.
void reportAllocation(const void* item, size_t size);
void reportDeallocation(const void* item, size_t size);

} // namespace VHgc
