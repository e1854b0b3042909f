// render/software/raster/PixelOps.h
//
// Small pixel operations shared by the rasteriser, cached surfaces, the
// filters and the bitmap-data natives. Pixels are 0xAARRGGBB words,
// premultiplied wherever alpha is present; values crossing the script
// boundary are straight alpha, converted with these.
#pragma once

#include <cstdint>

// Every channel times (factor & 0xFF) / 255, rounded: only the low byte of
// the factor counts, so 256 acts as 0.
uint32_t scalePixelByAlpha(uint32_t pixel, uint32_t factor);
// Straight alpha from premultiplied, through the 65280 / alpha reciprocals;
// 0 and opaque pixels are returned unchanged.
uint32_t unpremultiplyPixel(uint32_t pixel);
// Each destination pixel times its mask pixel's alpha / 256 (alpha 255
// keeps it, alpha 0 clears it).
void maskSpanByAlpha(uint32_t* dst, const uint32_t* mask, int32_t count);
