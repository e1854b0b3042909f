// render/software/raster/SurfacePixelOps.h
//
// Whole-pixel operations on the pixels of one surface: scrolling in place,
// the scanline flood fill, the shift-register pixel dissolve and the
// colour bounds search. BitmapData's members do the argument checks,
// colour premultiplication and change marking around them.
//
// Each operation first asks the surface whether it has pixels and locks
// the rectangle it works on; a refusal or a failed lock changes nothing.
// Pixels are addressed from the top image row down.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/PixelSurface.h"

#include <cstdint>

class View;

// Locks rect of surface for the scope; ok() is false when the lock failed
// (or surface is null), and then nothing is unlocked.
class ScopedSurfaceLock {
public:
    ScopedSurfaceLock(PixelSurface* surface, const SurfaceRect& rect)
        : m_surface(surface)
        , m_locked(surface && surface->lock(&rect))
    {
    }
    ~ScopedSurfaceLock()
    {
        if (m_locked)
            m_surface->unlock();
    }
    ScopedSurfaceLock(const ScopedSurfaceLock&) = delete;
    ScopedSurfaceLock& operator=(const ScopedSurfaceLock&) = delete;
    bool ok() const { return m_locked; }

private:
    PixelSurface* m_surface;
    bool m_locked;
};

// Moves the content by (dx, dy) whole pixels; pixels the moved area does
// not cover keep their old values. A surface with a GPU face is moved on
// the GPU when the face can. Nothing for a 0 move, a move of the whole
// size or more, or a format without a byte size.
void scrollPixels(PixelSurface* surface, int32_t dx, int32_t dy, int32_t height, int32_t width);

// Fills the 4-connected region of pixels of the seed's stored word around
// (x, y), within bounds (minimum inclusive, maximum exclusive), with argb
// (alpha forced on an opaque surface). Every filled pixel is united into
// *changed. True when a pixel changed. A segment stack that would need
// more than kFloodFillStackSize entries ends the fill where it is.
inline constexpr int32_t kFloodFillStackSize = 16000;
bool floodFill(PixelSurface* surface, const SurfaceRect& bounds, int32_t x, int32_t y, uint32_t argb,
    SurfaceRect* changed);

// The maximal-length tap mask of an n-bit Galois register (n 2 to 32; 0
// otherwise).
uint32_t dissolveTapMask(int32_t bits);

// Writes pseudo-random pixels of sourceRect (clipped against both
// surfaces) at destPoint: the source's pixel, or fill when source and
// destination are one surface. count pixels are written after the first
// one, or fewer when the register's full period ends first. A source of
// another format than the destination's is read through a temporary copy
// that view makes (none without a view: nothing happens). The register
// state after the last step, or seed unchanged when nothing was done.
uint32_t pixelDissolve(PixelSurface* source, const SurfaceRect& sourceRect, PixelSurface* dest,
    SPOINT destPoint, uint32_t seed, uint32_t count, uint32_t fill, View* view);

// The bounds, relative to bounds' origin, of the pixels p of bounds with
// ((p & mask) == argb) == findColour (on an opaque surface both with alpha
// 0xFF); 0, 0, 0, 0 without a match. False when the pixels cannot be read.
bool getColorBoundsRect(PixelSurface* surface, const SurfaceRect& bounds, uint32_t mask, uint32_t argb,
    SurfaceRect* out, bool findColour);
