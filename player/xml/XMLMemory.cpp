// player/xml/XMLMemory.cpp
#include "player/xml/XMLMemory.h"

#include "runtime/gc/AllocationFaults.h"
#include "runtime/gc/SystemAlloc.h"

void* xmlAllocate(size_t bytes)
{
    if (VHgc::AllocationFaults::failThisAllocation())
        return nullptr;
    return VHgc::systemAlloc(bytes, VHgc::kSystemAllocCanFail);
}

void xmlFree(void* memory)
{
    VHgc::systemFree(memory);
}
