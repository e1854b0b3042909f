// runtime/gc/MemoryListener.h
//
// MemoryListener: the hook through which the collector's allocators report
// every allocation and free, for the sampler or telemetry. A collector has at
// most one (GC::setMemoryListener); without one nothing is reported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VHgc {

class MemoryListener {
public:
    virtual ~MemoryListener() = default;

    virtual void reportAllocation(const void* item, size_t size) = 0;
    virtual void reportDeallocation(const void* item, size_t size) = 0;
    // The type of a new object, once its constructor knows it.
    virtual void reportObjectType(const void* object, uintptr_t type) = 0;
    // A hash table of the VM grew into new storage, or was destroyed.
    // Listeners that keep no per-table state ignore them.
    virtual void reportTableResized(const void* table) { (void)table; }
    virtual void reportTableDestroyed(const void* table) { (void)table; }
    // A byte store's storage was replaced, resized or freed, or the store
    // goes. Listeners that keep no per-store state ignore them.
    virtual void reportBufferChanged(const void* store) { (void)store; }
    virtual void reportBufferDestroyed(const void* store) { (void)store; }
    // A list of the VM moved to new storage (it grew, or a clear shrank
    // it), or is being destroyed.
    virtual void reportListResized(const void* list) { (void)list; }
    virtual void reportListDestroyed(const void* list) { (void)list; }
    // A safe point of the collector's own work. (An allocation's safe
    // point is its report.)
    virtual void takeDueSample() { }
};

} // namespace VHgc
