// render/gpu/filters/tests/PaintedMap.h: a displacement map whose pixels
// a function paints, premultiplied, for the displacement tests.
#pragma once

#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/filters/DisplacementMap.h"
#include "render/bitmap/filters/tests/FilterReference.h"

#include <functional>

namespace rendertest {

// The constructor calls the colour function for each pixel, row by row, and writes the result into
// a surface the map owns, so later changes to what the function reads do not show. Nothing waits
// to be committed, and no scaled copy is offered.
class PaintedMap final : public DisplacementMap {
public:
    PaintedMap(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour)
        : m_surface(nullptr, nullptr, w, h, kSurface32Premultiplied)
    {
        // The size is multiplied as size_t, so neither dimension may be negative.
        filterref::Image image { w, h, std::vector<uint32_t>(size_t(w) * size_t(h)) };
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                image.at(x, y) = colour(x, y);
        filterref::writeSurface(m_surface, image);
    }
    void commitChanges() override { }
    int32_t width() const override { return m_surface.width(); }
    int32_t height() const override { return m_surface.height(); }
    // The pointer is to a member and lasts only as long as the map.
    PixelSurface* surface() override { return &m_surface; }
    PixelSurface* scaledSurface(int32_t, int32_t, int32_t) override { return nullptr; }

private:
    MemoryPixelSurface m_surface;
};

} // namespace rendertest
