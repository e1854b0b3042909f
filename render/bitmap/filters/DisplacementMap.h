// render/bitmap/filters/DisplacementMap.h
//
// The map bitmap of a displacement filter, as the filter reads it: a
// bitmap data core seen through the few operations apply needs. Script
// bitmap data sits above the filters, so it hands the filter an object of
// this interface; clones share it.
#pragma once

#include "render/bitmap/core/PixelSurface.h"

#include <cstdint>

class DisplacementMap {
public:
    virtual ~DisplacementMap() = default;
    // Brings the map's own pixels up to date with its backing.
    virtual void commitChanges() = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // The pixels at the map's own size; null when it has none.
    virtual PixelSurface* surface() = 0;
    // A copy scaled to width × height at the given raster scale; null when
    // it cannot be made. Owned by the map.
    virtual PixelSurface* scaledSurface(int32_t width, int32_t height, int32_t rasterScale) = 0;
};
