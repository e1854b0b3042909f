// render/bitmap/filters/SurfaceCopy.cpp
#include "render/bitmap/filters/SurfaceCopy.h"

#include "render/software/raster/Blit.h"

// Copies rectangles between surfaces through the blitter and hands kernels raw 32-bit pixel
// pointers; a null surface, empty rectangle, other format or absent pixel address ends in a plain
// return or null.
void copySurfaceRect(
    PixelSurface* src, const SurfaceRect& rect, PixelSurface* dst, int32_t x, int32_t y, bool replace)
{
    if (!src || !dst || rect.isEmpty())
        return;
    BlitSource source;
    source.initFromSurface(src);
    blitPixels(source, dst, rect, SPOINT { x, y }, nullptr, nullptr, replace, nullptr, nullptr);
}

uint32_t* surfacePixels(const PixelSurface& surface, const SurfaceRect& rect, ptrdiff_t* stride)
{
    if (surface.format() != kSurface32Opaque && surface.format() != kSurface32Premultiplied)
        return nullptr;
    int32_t bytes = 0;
    uint8_t* p = surface.pixelAddress(rect, &bytes);
    // stride stays unwritten on null, so callers must test the pointer first.
    if (!p)
        return nullptr;
    *stride = bytes / 4;
    return reinterpret_cast<uint32_t*>(p);
}
