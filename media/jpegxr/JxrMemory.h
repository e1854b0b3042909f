// media/jpegxr/JxrMemory.h
//
// The codec's memory: zero-filled blocks from the runtime's general
// allocator in its may-fail mode, so that a size taken from a hostile file
// ends in the codec's out-of-memory code (-6) rather than in the process's
// out-of-memory abort.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jpegxr {

// Null when the block cannot be had (or its size passes what the allocator
// can represent). The block reads as zero.
void* jxrAlloc(uint64_t size);
void jxrFree(void* block);

// count elements of size bytes each; null when the product overflows.
inline void* jxrAllocArray(uint64_t count, uint64_t size)
{
    if (size != 0 && count > UINT64_MAX / size)
        return nullptr;
    return jxrAlloc(count * size);
}

} // namespace jpegxr
