// runtime/gc/GCHeapFixedMalloc.cpp: the process's FixedMalloc lives inside
// the heap.
#include "runtime/gc/GCHeap.h"

namespace VHgc {

void GCHeap::createFixedMalloc()
{
}

size_t GCHeap::destroyFixedMalloc()
{
    return 0;
}

} // namespace VHgc
