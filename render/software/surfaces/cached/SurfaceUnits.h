// render/software/surfaces/cached/SurfaceUnits.h
//
// Conversions the cached-surface code shares: raster units and pixels
// (the raster scale is a power of two, its log the shift), and the display
// list's rectangles and the surfaces' (the same field order).
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/PixelSurface.h"

#include <algorithm>
#include <cstdint>

// log2 of a raster scale of 1, 2, 4, 8 or 16.
inline int32_t rasterShift(int32_t scale)
{
    int32_t shift = 0;
    while ((1 << shift) < scale && shift < 4)
        ++shift;
    return shift;
}

inline SurfaceRect toSurfaceRect(const SRECT& r)
{
    return SurfaceRect { r.xmin, r.xmax, r.ymin, r.ymax };
}

inline SRECT toSRECT(const SurfaceRect& r)
{
    SRECT out;
    out.xmin = r.xmin;
    out.xmax = r.xmax;
    out.ymin = r.ymin;
    out.ymax = r.ymax;
    return out;
}

inline SurfaceRect intersectSurfaceRects(const SurfaceRect& a, const SurfaceRect& b)
{
    return SurfaceRect { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
        std::min(a.ymax, b.ymax) };
}

// Raster units to the pixels they touch.
inline SurfaceRect unitsToPixels(const SRECT& r, int32_t shift)
{
    const int32_t round = (1 << shift) - 1;
    return SurfaceRect { r.xmin >> shift, int32_t((int64_t(r.xmax) + round) >> shift), r.ymin >> shift,
        int32_t((int64_t(r.ymax) + round) >> shift) };
}

// Pixels to raster units.
inline SRECT pixelsToUnits(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t shift)
{
    SRECT r;
    r.xmin = int32_t(uint32_t(x0) << shift);
    r.xmax = int32_t(uint32_t(x1) << shift);
    r.ymin = int32_t(uint32_t(y0) << shift);
    r.ymax = int32_t(uint32_t(y1) << shift);
    return r;
}
