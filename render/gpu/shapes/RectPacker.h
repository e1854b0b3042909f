// render/gpu/shapes/RectPacker.h
//
// RectPacker: places rectangles (glyph bitmaps) on one atlas page of fixed
// size. The free space is a list of free rectangles sorted by area, largest
// first; a request takes the smallest free rectangle it fits, which is cut
// guillotine-style into the placed rectangle and at most two leftover
// strips. Strips narrower than 8 pixels are thrown away. The packer tracks
// the bounds of everything placed: the part of the page a texture must
// hold.
//
// Invariants:
//  1. The free list is sorted by area, largest first; equal areas keep the
//     order they were inserted in.
//  2. Free and placed rectangles never overlap and lie inside the page.
//  3. Every record, free or placed, comes from the packer's pool and is
//     valid until the next reset.
//  4. The used bounds start as (0, 0, 0, 0), not empty: the page's origin
//     is always inside them.
#pragma once

#include "render/gpu/shapes/RecordPool.h"

#include <cstdint>

struct PackRect {
    PackRect* previous;
    PackRect* next;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int64_t area;
};

// {xmin, xmax, ymin, ymax}, maxima exclusive.
struct PackBounds {
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
    bool operator==(const PackBounds&) const = default;
};

using PackRectPool = RecordPool<PackRect>;

class RectPacker {
public:
    static constexpr int32_t kMinStrip = 8;

    RectPacker() = default;
    RectPacker(const RectPacker&) = delete;
    RectPacker& operator=(const RectPacker&) = delete;

    // One free rectangle of the whole page; false when no record can be
    // had.
    bool reset(int32_t width, int32_t height);
    // The placed rectangle, exactly width x height, or null.
    PackRect* allocate(int32_t width, int32_t height);
    // Gives back every free rectangle that reaches the used bounds' right
    // or bottom edge: space a texture of the used size cannot hold.
    void dropOutside();

    const PackBounds& usedBounds() const { return m_used; }
    int32_t usedWidth() const { return m_used.xmax - m_used.xmin; }
    int32_t usedHeight() const { return m_used.ymax - m_used.ymin; }
    // Free rectangles in list order.
    const PackRect* firstFree() const { return m_free; }
    const PackRectPool& pool() const { return m_pool; }

private:
    void insertFree(int32_t x, int32_t y, int32_t width, int32_t height);
    void unlink(PackRect* rect);
    void split(PackRect* rect, int32_t width, int32_t height);

    PackRect* m_free = nullptr;
    PackBounds m_used;
    PackRectPool m_pool;
    int32_t m_pageWidth = 0;
};
