// render/software/raster/SurfacePixelOps.cpp
#include "render/software/raster/SurfacePixelOps.h"

#include "player/input/View.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/software/raster/Blit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Works directly on a surface's stored pixels. Each entry point refuses unusable input first, then
// locks a rectangle through ScopedSurfaceLock, asks for the address of that rectangle's corner and
// walks rows by the returned stride. Scrolling moves bytes of the format's pixel size, while the
// flood fill, the dissolve and the colour search read or write raw 32-bit words and so turn other
// destination formats away. Nothing is kept between calls: a dissolve continues only because its
// caller passes the returned register state back as the next seed, and a flood fill adds to the
// caller's changed rectangle.
bool is32Bit(uint32_t format)
{
    return format == kSurface32Opaque || format == kSurface32Premultiplied;
}

// The part of bounds that lies on the surface: callers may pass the size
// of what the surface shows, which need not be the surface's own.
SurfaceRect onSurface(const PixelSurface* surface, const SurfaceRect& bounds)
{
    const SurfaceRect r { std::max(bounds.xmin, 0), std::min(bounds.xmax, surface->width()),
        std::max(bounds.ymin, 0), std::min(bounds.ymax, surface->height()) };
    // Clipping can leave a minimum above its maximum. Such results all become one default
    // rectangle, so callers need only test isEmpty().
    return r.isEmpty() ? SurfaceRect {} : r;
}

// ceil(log2 n) for n >= 1.
int32_t ceilLog2(int32_t n)
{
    int32_t bits = 0;
    // 5 and 8 both give 3, and 1 gives 0. The shift is 64-bit so that the loop still ends for n
    // above 2^30.
    while ((int64_t(1) << bits) < n)
        ++bits;
    return bits;
}

} // namespace

void scrollPixels(PixelSurface* surface, int32_t dx, int32_t dy, int32_t height, int32_t width)
{
    if (!surface || (dx == 0 && dy == 0))
        return;
    // Widened before abs, because the magnitude of INT32_MIN does not fit in 32 bits.
    const int64_t rows = int64_t(height) - std::abs(int64_t(dy));
    const int64_t columns = int64_t(width) - std::abs(int64_t(dx));
    if (rows <= 0 || columns <= 0)
        return;
    // Pixels that live on the GPU are moved there: the CPU copy may be
    // older than them.
    if (IGPUCompositing* gpu = surface->gpuCompositing(); gpu && gpu->copyShifted(dx, dy, height, width))
        return;
    const uint32_t format = surface->format();
    if (format > kSurface32Premultiplied || !surface->hasPixels())
        return;
    const SurfaceRect whole { 0, width, 0, height };
    ScopedSurfaceLock lock(surface, whole);
    if (!lock.ok())
        return;
    int32_t stride = 0;
    uint8_t* top = surface->pixelAddress(whole, &stride);
    if (!top)
        return;
    const int64_t pixelSize = bytesPerSurfacePixel(format);
    // With width 10, dx = 3 copies 7 columns from column 0 to column 3, and dx = -3 copies 7
    // columns from column 3 to column 0.
    const int64_t sourceColumn = dx < 0 ? -int64_t(dx) : 0;
    const int64_t destColumn = dx > 0 ? int64_t(dx) : 0;
    const size_t rowBytes = size_t(columns * pixelSize);
    auto rowAt = [&](int64_t row) { return top + row * stride; };
    if (dy < 0) {
        // Upwards: from the top, so that no source row is overwritten
        // before it is read.
        for (int64_t k = 0; k < rows; ++k)
            std::memmove(
                rowAt(k) + destColumn * pixelSize, rowAt(k - dy) + sourceColumn * pixelSize, rowBytes);
    } else {
        // Downwards runs from the bottom for the same reason. With height 10 and dy = 2, row 9
        // takes row 7 first and row 2 takes row 0 last, while rows 0 and 1 stay. For dy = 0 source
        // and destination share a row, so the copy must be memmove.
        for (int64_t k = 0; k < rows; ++k) {
            const int64_t dest = height - 1 - k;
            std::memmove(
                rowAt(dest) + destColumn * pixelSize, rowAt(dest - dy) + sourceColumn * pixelSize, rowBytes);
        }
    }
}

namespace {

// Work still to do: columns left to right, both inclusive, were reached on row, and the
// neighbouring row at row + direction (1 or -1) has to be searched beneath or above them.
struct FillSegment {
    int32_t row, left, right, direction;
};

// The state of one flood fill: the seed colour, the pixels and the stack.
class FloodFiller {
public:
    FloodFiller(uint8_t* origin, int32_t stride, const SurfaceRect& bounds, uint32_t seedColour,
        uint32_t fillColour, SurfaceRect* changed)
        : m_origin(origin)
        , m_stride(stride)
        , m_bounds(bounds)
        , m_seed(seedColour)
        , m_fill(fillColour)
        , m_changed(changed)
    {
        m_stack.reserve(64);
    }

    // Pixel (x, y) in surface coordinates; the origin is bounds' corner.
    uint32_t* at(int32_t x, int32_t y) const
    {
        return reinterpret_cast<uint32_t*>(
            m_origin + int64_t(y - m_bounds.ymin) * m_stride + int64_t(x - m_bounds.xmin) * 4);
    }
    // Checks the column only. The caller must already know that y is in bounds, or at() would
    // address memory outside the locked rectangle.
    bool isSeed(int32_t x, int32_t y) const
    {
        return x >= m_bounds.xmin && x < m_bounds.xmax && *at(x, y) == m_seed;
    }
    void fill(int32_t x, int32_t y)
    {
        *at(x, y) = m_fill;
        SurfaceRect& c = *m_changed;
        // The first pixel has to set the rectangle outright, since uniting with an empty one at 0,
        // 0 would stretch it to the corner.
        if (c.isEmpty()) {
            c = SurfaceRect { x, x + 1, y, y + 1 };
            return;
        }
        c.xmin = std::min(c.xmin, x);
        c.xmax = std::max(c.xmax, x + 1);
        c.ymin = std::min(c.ymin, y);
        c.ymax = std::max(c.ymax, y + 1);
    }
    bool rowInBounds(int64_t row) const { return row >= m_bounds.ymin && row < m_bounds.ymax; }
    // False when the stack is full: the fill ends.
    bool push(int32_t row, int32_t left, int32_t right, int32_t direction)
    {
        if (m_stack.size() >= size_t(kFloodFillStackSize))
            return false;
        m_stack.push_back(FillSegment { row, left, right, direction });
        return true;
    }

    // Scanline fill with an explicit stack. A popped segment fills the matching runs on its
    // neighbour row, pushes each run onwards, and pushes back in the opposite direction the parts
    // that may open onto unvisited pixels of the row it came from. It ends only if the fill colour
    // differs from the seed, because a filled pixel must stop matching.
    void run(int32_t x, int32_t y)
    {
        // Starts from an imaginary segment on the row above, so that the first row searched is y
        // itself. That row may lie outside the bounds, which is why pushes back towards s.row test
        // it first.
        if (!push(y - 1, x, x, 1))
            return;
        while (!m_stack.empty()) {
            const FillSegment s = m_stack.back();
            m_stack.pop_back();
            const int32_t row = s.row + s.direction;
            if (!rowInBounds(row))
                continue;
            // Leftwards from the segment's left end.
            int32_t px = s.left;
            while (isSeed(px, row)) {
                fill(px, row);
                --px;
            }
            int32_t runStart;
            if (px < s.left) {
                runStart = px + 1;
                // s.left itself is included on purpose. For the starting segment this is what
                // sends the fill upwards: filling (x, y) alone pushes (y, x, x, -1), which
                // searches row y - 1.
                if (rowInBounds(s.row) && !push(row, runStart, s.left, -s.direction))
                    return;
                px = s.left + 1;
            } else {
                // Nothing on the left: the first seed pixel after it.
                px = s.left + 1;
                while (px <= s.right && !isSeed(px, row))
                    ++px;
                runStart = px;
                if (px > s.right)
                    continue;
            }
            // Each run may reach past the segment's right end.
            do {
                while (isSeed(px, row)) {
                    fill(px, row);
                    ++px;
                }
                // The pushed segment will search the row after this one, two steps from s.row, so
                // it is dropped here if that row is out of bounds.
                if (rowInBounds(int64_t(s.row) + 2 * int64_t(s.direction))
                    && !push(row, runStart, px - 1, s.direction))
                    return;
                // The run went past the parent's right end, so the columns beyond it were not
                // covered on the parent's row. For a parent of 4 to 6 and a run ending at 9,
                // columns 7 to 9 are searched backwards.
                if (px > s.right + 1 && rowInBounds(s.row) && !push(row, s.right + 1, px - 1, -s.direction))
                    return;
                // px stands on a pixel that does not match, so the search for another run under
                // the same parent starts one further on.
                ++px;
                while (px <= s.right && !isSeed(px, row))
                    ++px;
                runStart = px;
            } while (px <= s.right);
        }
    }

private:
    uint8_t* m_origin;
    int32_t m_stride;
    SurfaceRect m_bounds;
    uint32_t m_seed;
    uint32_t m_fill;
    SurfaceRect* m_changed;
    std::vector<FillSegment> m_stack;
};

} // namespace

bool floodFill(PixelSurface* surface, const SurfaceRect& given, int32_t x, int32_t y, uint32_t argb,
    SurfaceRect* changed)
{
    if (!surface || !surface->hasPixels() || !is32Bit(surface->format()))
        return false;
    const SurfaceRect bounds = onSurface(surface, given);
    if (bounds.isEmpty())
        return false;
    if (x < bounds.xmin || x >= bounds.xmax || y < bounds.ymin || y >= bounds.ymax)
        return false;
    // Done before the comparison with the seed, so that an opaque pixel already holding the colour
    // counts as equal.
    if (surface->format() == kSurface32Opaque)
        argb |= 0xFF000000u;
    ScopedSurfaceLock lock(surface, bounds);
    if (!lock.ok())
        return false;
    int32_t stride = 0;
    uint8_t* origin = surface->pixelAddress(bounds, &stride);
    if (!origin)
        return false;
    // The caller's rectangle is set aside and cleared so that the result reflects this fill alone;
    // the two are united at the end.
    const SurfaceRect before = *changed;
    *changed = SurfaceRect {};
    FloodFiller filler(origin, stride, bounds, 0, argb, changed);
    const uint32_t seed = *filler.at(x, y);
    // Filling with the seed's own colour would leave every pixel matching, and run() relies on
    // filled pixels no longer matching.
    if (seed == argb) {
        *changed = before;
        return false;
    }
    FloodFiller(origin, stride, bounds, seed, argb, changed).run(x, y);
    const bool any = !changed->isEmpty();
    if (!before.isEmpty()) {
        if (!any)
            *changed = before;
        else
            *changed
                = SurfaceRect { std::min(before.xmin, changed->xmin), std::max(before.xmax, changed->xmax),
                      std::min(before.ymin, changed->ymin), std::max(before.ymax, changed->ymax) };
    }
    return any;
}

uint32_t dissolveTapMask(int32_t bits)
{
    static constexpr uint32_t kMasks[33]
        = { 0, 0, 0x3, 0x6, 0xC, 0x14, 0x30, 0x60, 0xB8, 0x110, 0x240, 0x500, 0xCA0, 0x1B00, 0x3500, 0x6000,
              0xB400, 0x12000, 0x20400, 0x72000, 0x90000, 0x140000, 0x300000, 0x420000, 0xD80000, 0x1200000,
              0x3880000, 0x7200000, 0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000 };
    return bits >= 2 && bits <= 32 ? kMasks[bits] : 0;
}

uint32_t pixelDissolve(PixelSurface* source, const SurfaceRect& sourceRect, PixelSurface* dest,
    SPOINT destPoint, uint32_t seed, uint32_t count, uint32_t fill, View* view)
{
    if (!source || !dest || !source->hasPixels() || !dest->hasPixels())
        return seed;
    // 1. Clip the rectangles.
    SurfaceRect src, dst;
    if (!clipBlitRects(source->width(), source->height(), dest->width(), dest->height(), sourceRect,
            destPoint, &src, &dst))
        return seed;
    // 2. A 32-bit destination; a source of another format is converted first.
    const uint32_t format = dest->format();
    if (!is32Bit(format))
        return seed;
    const bool sameSurface = source == dest;
    // Declared ahead of the locks, so it is destroyed after them and the temporary surface is
    // still alive when sourceLock unlocks it.
    std::unique_ptr<PixelSurface> converted;
    PixelSurface* from = source;
    if (!sameSurface && source->format() != format) {
        if (!view)
            return seed;
        const int32_t w = src.xmax - src.xmin, h = src.ymax - src.ymin;
        converted.reset(view->createPixelSurface(w, h, int32_t(format), PixelSurface::kCpuAccessible));
        if (!converted || !converted->hasPixels())
            return seed;
        BlitSource blit;
        blit.initFromSurface(source);
        const bool copied = blitPixels(
            blit, converted.get(), src, SPOINT { 0, 0 }, nullptr, nullptr, true, nullptr, nullptr);
        blit.release();
        if (!copied)
            return seed;
        from = converted.get();
        // The temporary holds just the clipped part, so reading now starts at its own corner.
        src = SurfaceRect { 0, w, 0, h };
    }
    // 3. Bit counts for the sides and the register's taps; the fill is opaque on an opaque surface.
    const int32_t width = dst.xmax - dst.xmin, height = dst.ymax - dst.ymin;
    const int32_t xBits = ceilLog2(width), yBits = ceilLog2(height);
    // A side of one pixel needs no bits, so a rectangle one pixel wide or high is left untouched.
    if (xBits == 0 || yBits == 0)
        return seed;
    const uint32_t mask = dissolveTapMask(xBits + yBits);
    if (mask == 0)
        return seed;
    if (format == kSurface32Opaque)
        fill |= 0xFF000000u;

    ScopedSurfaceLock destLock(dest, dst);
    if (!destLock.ok())
        return seed;
    // On a single surface there is nothing to read, and the null pointer makes this lock a no-op
    // whose ok() is false, hence the sameSurface test below.
    ScopedSurfaceLock sourceLock(sameSurface ? nullptr : from, src);
    if (!sameSurface && !sourceLock.ok())
        return seed;
    int32_t destStride = 0, sourceStride = 0;
    uint8_t* destOrigin = dest->pixelAddress(dst, &destStride);
    const uint8_t* sourceOrigin = sameSurface ? nullptr : from->pixelAddress(src, &sourceStride);
    if (!destOrigin || (!sameSurface && !sourceOrigin))
        return seed;
    auto write = [&](uint32_t column, uint32_t row) {
        uint32_t* to = reinterpret_cast<uint32_t*>(destOrigin + int64_t(row) * destStride) + column;
        *to = sameSurface
            ? fill
            : reinterpret_cast<const uint32_t*>(sourceOrigin + int64_t(row) * sourceStride)[column];
    };
    // 4. The first pixel, which the register never visits.
    write(0, 0);
    // 5. The register visits every non-zero state once per period, so
    // (0, 0) never comes again; a request beyond the rectangle ends with
    // the period.
    const uint64_t period = (uint64_t(1) << (xBits + yBits)) - 1;
    const uint32_t columnMask = (uint32_t(1) << xBits) - 1;
    // Zero would stay zero under the step below, so it is replaced by the mask. For a 2 by 2
    // rectangle the mask is 3 and the states run 3, 2, 1, which write (1, 1), (0, 1) and (1, 0)
    // after the initial (0, 0).
    uint32_t state = seed ? seed : mask;
    uint32_t written = 0;
    for (uint64_t step = 0; written < count && step < period; ++step) {
        const uint32_t column = state & columnMask;
        const uint32_t row = uint32_t(uint64_t(state) >> xBits);
        // Sides are rounded up to powers of two, so some states fall outside and are skipped
        // without counting. At 5 by 3 there are 3 column bits: state 12 writes column 4 of row 1,
        // state 13 means column 5 and is passed over.
        if (column < uint32_t(width) && row < uint32_t(height)) {
            write(column, row);
            ++written;
        }
        state = (state >> 1) ^ ((state & 1) ? mask : 0);
    }
    return state;
}

bool getColorBoundsRect(PixelSurface* surface, const SurfaceRect& given, uint32_t mask, uint32_t argb,
    SurfaceRect* out, bool findColour)
{
    *out = SurfaceRect {};
    if (!surface || !surface->hasPixels() || !is32Bit(surface->format()))
        return false;
    const SurfaceRect bounds = onSurface(surface, given);
    if (bounds.isEmpty())
        return false;
    if (surface->format() == kSurface32Opaque) {
        mask |= 0xFF000000u;
        argb |= 0xFF000000u;
    }
    ScopedSurfaceLock lock(surface, bounds);
    if (!lock.ok())
        return false;
    int32_t stride = 0;
    const uint8_t* origin = surface->pixelAddress(bounds, &stride);
    if (!origin)
        return false;
    const int32_t width = bounds.xmax - bounds.xmin, height = bounds.ymax - bounds.ymin;
    auto row = [&](int32_t y) { return reinterpret_cast<const uint32_t*>(origin + int64_t(y) * stride); };
    // Bits of argb outside mask make the equality impossible, so then nothing matches when
    // findColour is true and every pixel does when it is false.
    auto matches = [&](uint32_t p) { return ((p & mask) == argb) == findColour; };
    // The first matching row from the top, with its first match.
    int32_t top = -1, left = width, right = -1;
    for (int32_t y = 0; y < height && top < 0; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (matches(row(y)[x])) {
                top = y;
                left = x;
                break;
            }
    if (top < 0)
        return true;
    // The last matching row from the bottom, scanned from the right.
    int32_t bottom = top;
    // Stops short of the top row, which is known to match. If no lower row does, bottom stays
    // equal to top and right stays -1 for the last pass to settle.
    for (int32_t y = height - 1; y > top; --y) {
        for (int32_t x = width - 1; x >= 0; --x)
            if (matches(row(y)[x])) {
                bottom = y;
                right = x;
                break;
            }
        if (bottom != top)
            break;
    }
    // The leftmost and rightmost matches between them.
    for (int32_t y = top; y <= bottom; ++y) {
        const uint32_t* p = row(y);
        // Only columns outside the current extent are tested, so the rectangle can grow but never
        // shrink.
        for (int32_t x = 0; x < left; ++x)
            if (matches(p[x])) {
                left = x;
                break;
            }
        for (int32_t x = width - 1; x > right; --x)
            if (matches(p[x])) {
                right = x;
                break;
            }
    }
    // Relative to the bounds the caller gave.
    const int32_t dx = bounds.xmin - given.xmin, dy = bounds.ymin - given.ymin;
    *out = SurfaceRect { left + dx, right + 1 + dx, top + dy, bottom + 1 + dy };
    return true;
}
