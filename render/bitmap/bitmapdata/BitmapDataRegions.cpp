// render/bitmap/bitmapdata/BitmapDataRegions.cpp: the core's scroll and
// its alpha-coverage hit tests.
#include "render/bitmap/bitmapdata/BitmapDataCore.h"

#include "render/software/raster/PixelOps.h"
#include "render/software/raster/SurfacePixelOps.h"

#include <algorithm>
#include <optional>

namespace {

// The area a bitmap of width x height covers at `at`, half-open; none when
// an end leaves the 32-bit range.
std::optional<SRECT> placedArea(SPOINT at, int32_t width, int32_t height)
{
    // The sums are made in 64 bits so that a far edge past INT32_MAX is noticed instead of
    // wrapping: at.x 2147483640 with width 10 gives 2147483650, so there is no area and the
    // callers report no hit.
    const int64_t right = int64_t(at.x) + width, bottom = int64_t(at.y) + height;
    if (right > INT32_MAX || bottom > INT32_MAX)
        return std::nullopt;
    return SRECT { at.x, int32_t(right), at.y, int32_t(bottom) };
}

// Empty, zero-wide and zero-high intersections are none.
std::optional<SRECT> intersection(const SRECT& a, const SRECT& b)
{
    // The larger of the near edges and the smaller of the far edges. Areas that only touch share
    // nothing: 0..10 and 10..20 give xmin 10 and xmax 10, which the next test turns away.
    const SRECT r { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
        std::min(a.ymax, b.ymax) };
    if (r.xmin >= r.xmax || r.ymin >= r.ymax)
        return std::nullopt;
    return r;
}

} // namespace

void BitmapDataCore::scroll(int32_t dx, int32_t dy)
{
    if (!pixelsValid())
        return;
    scrollPixels(m_surface, dx, dy, getHeight(), getWidth());
}

bool BitmapDataCore::hitTestRect(SPOINT at, uint32_t threshold, const SRECT& rect) const
{
    const auto placed = placedArea(at, getWidth(), getHeight());
    if (!placed)
        return false;
    const auto area = intersection(*placed, rect);
    if (!area)
        return false;
    // An opaque bitmap hits wherever it overlaps, so the threshold is not used and no pixel is
    // read.
    if (!transparent())
        return true;
    if (!pixelsValid())
        return false;
    // Alpha is the top byte of a pixel word, so comparing whole words against the shifted
    // threshold compares alphas whatever the colour: 128 becomes 0x80000000, which 0x80000000 and
    // above reach. Threshold 0 accepts every pixel, even an empty one.
    const uint32_t least = threshold << 24;
    for (int32_t y = area->ymin; y < area->ymax; ++y) {
        // The area is in the caller's space and pixelAt takes the bitmap's own, hence the
        // subtraction: at.x 5 and area xmin 8 start at column 3.
        const uint32_t* row = pixelAt(area->xmin - at.x, y - at.y);
        for (int32_t x = 0; x < area->xmax - area->xmin; ++x)
            if (row[x] >= least)
                return true;
    }
    return false;
}

bool BitmapDataCore::hitTestPoint(SPOINT at, uint32_t threshold, SPOINT point) const
{
    const auto placed = placedArea(at, getWidth(), getHeight());
    // The far edges are outside: width 10 placed at 0 takes x 0 to 9.
    if (!placed || point.x < placed->xmin || point.x >= placed->xmax || point.y < placed->ymin
        || point.y >= placed->ymax)
        return false;
    if (!transparent())
        return true;
    if (!pixelsValid())
        return false;
    // Above, not at least: a pixel of exactly the threshold's alpha hits
    // only with some colour.
    return unpremultiplyPixel(*pixelAt(point.x - at.x, point.y - at.y)) > (threshold << 24);
}

bool BitmapDataCore::hitTestBitmap(SPOINT at, uint32_t threshold, const BitmapDataCore* second,
    SPOINT secondAt, uint32_t secondThreshold) const
{
    const auto placed = placedArea(at, getWidth(), getHeight());
    const auto secondPlaced = placedArea(secondAt, second->getWidth(), second->getHeight());
    if (!placed || !secondPlaced)
        return false;
    const bool firstAlpha = transparent(), secondAlpha = second->transparent();
    if (!firstAlpha && !secondAlpha)
        return intersection(*placed, *secondPlaced).has_value();
    // The opaque bitmap fills its whole placed area, so the question becomes whether the other has
    // a pixel reaching its own threshold inside that rectangle. The opaque one's threshold plays
    // no part.
    if (!firstAlpha)
        return second->hitTestRect(secondAt, secondThreshold, *placed);
    if (!secondAlpha)
        return hitTestRect(at, threshold, *secondPlaced);
    const auto area = intersection(*placed, *secondPlaced);
    if (!area || !pixelsValid() || !second->pixelsValid())
        return false;
    const uint32_t least = threshold << 24, secondLeast = secondThreshold << 24;
    for (int32_t y = area->ymin; y < area->ymax; ++y) {
        // Both rows start at the overlap's left edge, each in its own bitmap's coordinates, so one
        // index x names the same place in both. A hit needs both pixels to pass there.
        const uint32_t* row = pixelAt(area->xmin - at.x, y - at.y);
        const uint32_t* secondRow = second->pixelAt(area->xmin - secondAt.x, y - secondAt.y);
        for (int32_t x = 0; x < area->xmax - area->xmin; ++x)
            if (row[x] >= least && secondRow[x] >= secondLeast)
                return true;
    }
    return false;
}
