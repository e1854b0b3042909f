// media/jpegxr/JxrMemory.cpp
#include "media/jpegxr/JxrMemory.h"

#include "runtime/gc/FixedMalloc.h"

namespace jpegxr {

// Passes the codec's blocks to and from the FixedMalloc instance, giving null for a missing heap,
// a size of zero or one above its limit.
void* jxrAlloc(uint64_t size)
{
    VHgc::FixedMalloc* heap = VHgc::FixedMalloc::instance();
    // The limit is tested in 64 bits, before the size is narrowed to size_t.
    if (!heap || size == 0 || size > VHgc::FixedMalloc::kMaxLargeAlloc)
        return nullptr;
    return heap->alloc(size_t(size), VHgc::FixedMalloc::kZero | VHgc::FixedMalloc::kCanFail);
}

void jxrFree(void* block)
{
    if (block)
        VHgc::FixedMalloc::instance()->free(block);
}

} // namespace jpegxr
