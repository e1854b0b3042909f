// render/gpu/shapes/GeometryArray.cpp
#include "render/gpu/shapes/GeometryArray.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

namespace geometryarray {

namespace {

constexpr uint64_t kMaxElements = 0xFFFFFFFEu;
constexpr uint64_t kMaxBytes = 0xFFFFFFFFu;

} // namespace

void checkSize(uint64_t count, size_t elementSize)
{
    // count <= 0xFFFFFFFE here, so the product cannot wrap 64 bits for any
    // element kind this code uses.
    if (count > kMaxElements || count * elementSize > kMaxBytes)
        VHgc::abortTooLargeAllocation();
}

void* allocate(uint64_t count, size_t elementSize)
{
    checkSize(count, elementSize);
    return VHgc::systemAlloc(size_t(count * elementSize));
}

void release(void* items)
{
    VHgc::systemFree(items);
}

} // namespace geometryarray
