// runtime/gc/GCHeapFixedMalloc.cpp: the process's FixedMalloc lives inside
// the heap.
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/os/HeapLog.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <new>

namespace VHgc {

// Builds the FixedMalloc by placement new in raw platform memory, so destroyFixedMalloc must undo
// it in two steps, destructor then platformFree.
void GCHeap::createFixedMalloc()
{
    void* memory = tvmplus::platformAlloc(sizeof(FixedMalloc));
    if (!memory) {
        heapLog("error: failed to create initial heap: %u %u\n", 0u, 0u);
        abortOutOfMemory();
    }
    m_fixedMalloc = new (memory) FixedMalloc(this);
}

size_t GCHeap::destroyFixedMalloc()
{
    if (!m_fixedMalloc)
        return 0;
    size_t asked = 0, allocated = 0;
    // Usage is read while the object still exists; the allocated count outlives it as the return
    // value.
    m_fixedMalloc->usage(asked, allocated);
    if (m_settings.verbose)
        heapLog("Leaked %d bytes in FixedMalloc slice %d\n", int(allocated), 0);
    m_fixedMalloc->~FixedMalloc();
    tvmplus::platformFree(m_fixedMalloc);
    // With the pointer null, a repeated call returns 0 instead of destroying twice.
    m_fixedMalloc = nullptr;
    return allocated;
}

} // namespace VHgc
