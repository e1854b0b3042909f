// render/bitmap/filters/tests/FilterReference.h
//
// Slow references of the blur and the shadow family, written straight
// from their formulas (every window summed afresh, every edge clamped by
// index, the mask built for the whole area at once): the oracles of the
// property tests.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"

#include <cstdint>
#include <vector>

namespace filterref {

// A w × h image of 32-bit pixels, rows top-down.
struct Image {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t& at(int32_t x, int32_t y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// One pass of amount r over 8-bit values (or one channel).
std::vector<uint32_t> blurPass(const std::vector<uint32_t>& in, double r);
// passes over each row (amount bx), then over each column (amount by),
// each channel alone; an output whose alpha sum is 0 is 0.
Image blurImage(const Image& in, int32_t passes, double bx, double by);
// The same on 8-bit values, the shadow's mask.
std::vector<uint32_t> blurMask(
    const std::vector<uint32_t>& mask, int32_t w, int32_t h, int32_t passes, double bx, double by);

Image readSurface(PixelSurface& surface);
void writeSurface(PixelSurface& surface, const Image& image);

// The shadow family's apply from src (format 2) into dst (format 2, its
// prior pixels kept where the effect does not write), as one band.
bool shadowApply(const SDropShadowFilter& filter, PixelSurface& src, const SurfaceRect& srcRect,
    PixelSurface& dst, const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale,
    int32_t version);

} // namespace filterref
