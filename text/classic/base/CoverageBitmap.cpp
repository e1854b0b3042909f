// text/classic/base/CoverageBitmap.cpp
#include "text/classic/base/CoverageBitmap.h"

#include "runtime/gc/SystemAlloc.h"

#include <cstring>

CoverageBitmap* CoverageBitmap::create(uint32_t kind, uint32_t width, uint32_t height, uint32_t infoCount)
{
    if (kind > kFourBytes || width > 0xFFFF || height > 0xFFFF || infoCount > 0xFFFF)
        return nullptr;
    // At most 65535^2 x 4 bytes: a 64-bit size, never wrapped.
    const uint64_t pixelBytes = uint64_t(width) * height * (kind == kFourBytes ? 4 : 1);
    const uint64_t infoBytes = 4 * uint64_t(infoCount);
    const uint64_t total = sizeof(CoverageBitmap) + infoBytes + pixelBytes;
    auto* bitmap = static_cast<CoverageBitmap*>(VHgc::systemAlloc(size_t(total), VHgc::kSystemAllocZero));
    uint8_t* after = reinterpret_cast<uint8_t*>(bitmap + 1);
    bitmap->kind = uint16_t(kind);
    bitmap->width = uint16_t(width);
    bitmap->height = uint16_t(height);
    bitmap->infoCount = uint16_t(infoCount);
    bitmap->info = infoCount ? reinterpret_cast<uint32_t*>(after) : nullptr;
    bitmap->pixels = after + infoBytes;
    bitmap->refCount = 1;
    return bitmap;
}

void CoverageBitmap::release(CoverageBitmap* bitmap)
{
    if (bitmap && --bitmap->refCount <= 0)
        VHgc::systemFree(bitmap);
}
