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
    // What a listener is, which also says how objects answer its size
    // questions: the VM's sampling profiler is kind 1, which asks deep
    // sizes (an object counts what it reaches, an XML object its tree) and
    // estimates for storage no one reported; the memory telemetry sampler
    // is kind 2, which asks each object for its own size.
    static constexpr int32_t kSamplingProfiler = 1;
    static constexpr int32_t kMemoryTelemetry = 2;
    // The type values of reportObjectType: an address of a type record
    // (its low three bits clear), or one of these tags for the two kinds
    // that have none of their own.
    static constexpr uintptr_t kStringType = 1;
    static constexpr uintptr_t kNamespaceType = 2;

    virtual ~MemoryListener() = default;

    virtual int32_t kind() const { return 0; }

    virtual void reportAllocation(const void* item, size_t size) = 0;
    virtual void reportDeallocation(const void* item, size_t size) = 0;
    // The type of a new object, once its constructor knows it.
    virtual void reportObjectType(const void* object, uintptr_t type) = 0;
    // A new object known by a memory category's name rather than a type
    // (the XML nodes). A listener without names takes the name's address
    // as the object's type value.
    virtual void reportNamedObject(const void* object, const char* name, size_t size)
    {
        (void)size;
        reportObjectType(object, reinterpret_cast<uintptr_t>(name));
    }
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

// Whether the listener (or none) asks deep sizes and estimates.
inline bool asksDeepSizes(const MemoryListener* listener)
{
    return listener && listener->kind() == MemoryListener::kSamplingProfiler;
}

} // namespace VHgc
