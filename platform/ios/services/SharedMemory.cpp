// platform/ios/services/SharedMemory.cpp
#include "platform/ios/services/SharedMemory.h"

#include "runtime/gc/FatalErrors.h"

// Allocates the segment's block once, refusing a negative size first because size_t would make it
// enormous.
_SharedMemory::_SharedMemory(int32_t id, int32_t key, int32_t size)
    : m_id(id)
    , m_key(key)
    , m_size(size)
{
    if (size < 0)
        VHgc::abortTooLargeAllocation();
    m_memory.reset(new uint8_t[size_t(size)]);
}
