// runtime/vm/core/ListImpl.cpp: the corruption stops and the growth rule
// shared by every list kind.
#include "runtime/vm/core/ListImpl.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/MemoryListener.h"

namespace tvmplus {

// Kept out of line and apart, so the stop is a recognisable frame of its
// own; nothing is reported, since the process state cannot be trusted.
[[gnu::noinline]] void crashOnCorruptList()
{
    __builtin_trap();
}

[[gnu::noinline]] void crashOnCorruptListAlias()
{
    __builtin_trap();
}

uint32_t listGrowthCapacity(uint64_t n)
{
    const uint64_t capacity = n + n / 4;
    if (capacity > UINT32_MAX)
        VHgc::abortTooLargeAllocation();
    return uint32_t(capacity);
}

void reportListStorage(VHgc::GC* gc, const void* list, bool destroyed)
{
    VHgc::MemoryListener* listener = gc ? gc->memoryListener() : VHgc::currentMemoryListener();
    if (!listener)
        return;
    if (destroyed)
        listener->reportListDestroyed(list);
    else
        listener->reportListResized(list);
}

} // namespace tvmplus
