// text/fonts/FontEngine.cpp
#include "text/fonts/FontEngine.h"

#include <cstdlib>
#include <cstring>

namespace fontengine {

namespace {

void* heapAlloc(FontAllocator*, size_t size)
{
    // malloc may return null for a size of zero, which fontAlloc would take for a failure, so one
    // byte is requested instead.
    return std::malloc(size ? size : 1);
}
void* heapRealloc(FontAllocator*, void* block, size_t size)
{
    return std::realloc(block, size ? size : 1);
}
void heapFree(FontAllocator*, void* block)
{
    std::free(block);
}

FontAllocator gHeapAllocator = { heapAlloc, heapRealloc, heapFree, nullptr };

} // namespace

FontAllocator* fontHeapAllocator()
{
    return &gHeapAllocator;
}

void* fontAlloc(FontAllocator* allocator, FontStatus* status, size_t size, FontModule module)
{
    // A null allocator is reported as out of memory, just like a failed allocation.
    void* block = allocator ? allocator->alloc(allocator, size) : nullptr;
    if (!block)
        fontSetError(status, fontErrorCode(FontErrorNoMemory, module, 1));
    return block;
}

void* fontAllocZeroed(FontAllocator* allocator, FontStatus* status, size_t size, FontModule module)
{
    void* block = fontAlloc(allocator, status, size, module);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void fontFree(FontAllocator* allocator, void* block)
{
    if (allocator && block)
        allocator->free(allocator, block);
}

int32_t fontDefaultMetric(int32_t unitsPerEm, int32_t k)
{
    // The em size gets 11 fraction bits, shifted as unsigned so that no signed overflow occurs.
    // For 1000 and k = 1023, fix11Mul gives 1023000, and the final rounding gives 500.
    const int32_t scaled = int32_t(uint32_t(unitsPerEm) << 11);
    return int32_t((int64_t(fix11Mul(scaled, k)) + 1024) >> 11);
}

} // namespace fontengine
