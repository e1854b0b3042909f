// render/bitmap/filters/SurfaceCopy.h
//
// The filters' use of the surface copier: rectangles copied (replace) or
// composited source-over (premultiplied) on the calling thread, clipped to
// both surfaces; and the locked pixels of a 32-bit surface.
#pragma once

#include "render/bitmap/core/PixelSurface.h"

#include <cstddef>
#include <cstdint>

// rect of src to dst at (x, y): replaced, or blended source-over.
void copySurfaceRect(
    PixelSurface* src, const SurfaceRect& rect, PixelSurface* dst, int32_t x, int32_t y, bool replace);

// Pixel (rect.xmin, rect.ymin) of a locked 32-bit surface and its row
// stride in pixels; null when unlocked or not a 32-bit format.
uint32_t* surfacePixels(const PixelSurface& surface, const SurfaceRect& rect, ptrdiff_t* stride);

// The formats the pixel kernels read and write: 32-bit, opaque or
// premultiplied.
inline bool isFilterFormat(uint32_t format)
{
    return format == kSurface32Opaque || format == kSurface32Premultiplied;
}
