// render/software/raster/PixelOps.cpp
#include "render/software/raster/PixelOps.h"

namespace {

// 65280 / i, so (r x channel + 127) >> 8 undoes a premultiplication.
struct Reciprocals {
    uint32_t values[256];
    constexpr Reciprocals()
        : values()
    {
        // Starting at 1 avoids a division by zero and leaves entry 0 at zero, so a pixel with
        // alpha 0 but non-zero colour unpremultiplies to colour 0.
        for (uint32_t i = 1; i < 256; ++i)
            values[i] = 65280 / i;
    }
};
constexpr Reciprocals kReciprocal255;

} // namespace

uint32_t scalePixelByAlpha(uint32_t pixel, uint32_t factor)
{
    const uint32_t f = factor & 0xFF;
    if (f == 0)
        return 0;
    if (f == 255)
        return pixel;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t p = ((pixel >> shift) & 0xFF) * f;
        // The inner shift turns the division by 256 into one by 255. Channel 200 with factor 128
        // gives p = 25600, then (25600 + 100 + 128) >> 8 = 100.
        result |= (((p + ((p + 127) >> 8) + 128) >> 8) & 0xFF) << shift;
    }
    return result;
}

uint32_t unpremultiplyPixel(uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    if (pixel == 0 || alpha == 255)
        return pixel;
    const uint32_t r = kReciprocal255.values[alpha];
    uint32_t result = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // A channel above its alpha (not premultiplied) would pass 255.
        const uint32_t channel = (r * ((pixel >> shift) & 0xFF) + 127) >> 8;
        result |= (channel > 255 ? 255 : channel) << shift;
    }
    return result;
}

void maskSpanByAlpha(uint32_t* dst, const uint32_t* mask, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t m = mask[i] >> 24;
        if (m == 255)
            continue;
        if (m == 0) {
            dst[i] = 0;
            continue;
        }
        const uint32_t p = dst[i];
        // Two channels share each product. As m is at most 254 here, a product stays within 16
        // bits and cannot carry into its neighbour. The second pair is shifted down first, so its
        // products land in their own bytes.
        dst[i] = (((p & 0x00FF00FF) * m >> 8) & 0x00FF00FF) | (((p >> 8) & 0x00FF00FF) * m & 0xFF00FF00);
    }
}
