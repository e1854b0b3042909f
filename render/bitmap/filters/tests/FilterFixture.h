// render/bitmap/filters/tests/FilterFixture.h: surfaces, random content
// and the placement of a filter's output for the filter tests.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/tests/FilterReference.h"

#include <cstdint>
#include <memory>
#include <random>

namespace filtertest {

inline std::unique_ptr<MemoryPixelSurface> surface(
    int32_t w, int32_t h, uint32_t format = kSurface32Premultiplied)
{
    return std::make_unique<MemoryPixelSurface>(nullptr, nullptr, w, h, format);
}

// A premultiplied pixel; transparent, opaque and translucent alike.
inline uint32_t randomPixel(std::mt19937& random)
{
    const uint32_t kind = random() % 4;
    const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
    uint32_t p = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8)
        p |= (alpha ? random() % (alpha + 1) : 0) << shift;
    return p;
}

inline void fillRandom(PixelSurface& s, std::mt19937& random)
{
    filterref::Image image { s.width(), s.height(), std::vector<uint32_t>(size_t(s.width()) * s.height()) };
    for (uint32_t& p : image.px)
        p = randomPixel(random);
    filterref::writeSurface(s, image);
}

inline void fillSolid(PixelSurface& s, uint32_t colour)
{
    s.fillRect({ 0, s.width(), 0, s.height() }, colour);
}

// Where apply writes the output of srcRect: the generated rectangle, the
// destination surface that holds exactly it, and the dstRect to pass.
struct OutputPlacement {
    SurfaceRect generated;
    SurfaceRect dstRect;
    int32_t width = 0, height = 0;
};
inline OutputPlacement placeOutput(const SBitmapFilter& f, const SurfaceRect& srcRect,
    const SurfaceRect& srcBounds, const FilterScale& scale = {})
{
    OutputPlacement p;
    SurfaceRect probe;
    f.generateRect(srcBounds, srcRect, &p.generated, 1, scale);
    f.generateRect(srcBounds, { 0, 100, 0, 100 }, &probe, 1, scale);
    const auto* shadow = dynamic_cast<const SDropShadowFilter*>(&f);
    const int32_t gx = shadow && shadow->inner ? 0 : -probe.xmin,
                  gy = shadow && shadow->inner ? 0 : -probe.ymin;
    p.width = rectWidth(p.generated);
    p.height = rectHeight(p.generated);
    p.dstRect = { -gx, p.width - gx, -gy, p.height - gy };
    return p;
}

} // namespace filtertest
