// player/display/MorphInterpolation.cpp
#include "player/display/MorphInterpolation.h"

#include <cmath>

// Blends the start and end values of a morph shape. The scalar function does the fixed-point
// arithmetic, and the point, rectangle, colour and packed-colour functions pass it each component
// in turn; a matrix does the same except for its linear part in float form. Ratio 0 gives the
// start exactly and 65536 the end exactly, so at 65535 a large delta still falls short: a delta of
// 65536 moves by 65535.
int32_t interpolateValue(int32_t start, int32_t end, uint32_t ratio)
{
    // The difference of two int32 values can need 33 bits, so it is widened before subtracting.
    const int64_t delta = int64_t(end) - start;
    // The shift rounds halves upwards: at ratio 32768 a delta of 5 adds 3 and a delta of -5 adds
    // -2. The sum is unsigned so that it wraps instead of overflowing.
    return int32_t(uint32_t(start) + uint32_t((int64_t(ratio) * delta + 0x8000) >> 16));
}

SPOINT interpolatePoint(SPOINT start, SPOINT end, uint32_t ratio)
{
    return SPOINT { interpolateValue(start.x, end.x, ratio), interpolateValue(start.y, end.y, ratio) };
}

SRECT interpolateRect(const SRECT& start, const SRECT& end, uint32_t ratio)
{
    // When both are empty the result is end.
    if (start.isEmpty() || end.isEmpty())
        return start.isEmpty() ? end : start;
    return SRECT { interpolateValue(start.xmin, end.xmin, ratio),
        interpolateValue(start.xmax, end.xmax, ratio), interpolateValue(start.ymin, end.ymin, ratio),
        interpolateValue(start.ymax, end.ymax, ratio) };
}

void interpolateColor(
    const ColorChannels& start, const ColorChannels& end, uint32_t ratio, ColorChannels* out)
{
    out->red = uint16_t(interpolateValue(start.red, end.red, ratio));
    out->green = uint16_t(interpolateValue(start.green, end.green, ratio));
    out->blue = uint16_t(interpolateValue(start.blue, end.blue, ratio));
    out->alpha = uint16_t(interpolateValue(start.alpha, end.alpha, ratio));
}

uint32_t interpolateARGB(uint32_t start, uint32_t end, uint32_t ratio)
{
    if (ratio == 0)
        return start;
    // Past 65536 a byte would overshoot its end and wrap under the mask: 0 to 255 at 131072 gives
    // 510, kept as 254.
    if (ratio >= 65536)
        return end;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t a = int32_t((start >> shift) & 0xff);
        const int32_t b = int32_t((end >> shift) & 0xff);
        out |= (uint32_t(interpolateValue(a, b, ratio)) & 0xff) << shift;
    }
    return out;
}

void interpolateMatrix(const MATRIX& start, const MATRIX& end, uint32_t ratio, bool floatForm, MATRIX* out)
{
    // Working on a copy lets out be the same object as start or end.
    MATRIX m = start;
    if (floatForm) {
        const double r = double(ratio) / 65536.0;
        auto lerp = [r](int32_t a, int32_t b) {
            const double v = double(a) + (double(b) - double(a)) * r;
            // Under the default rounding mode halves go to the even value, so 0 to 5 at one half
            // gives 2 here and 3 in the fixed form.
            return int32_t(std::lrint(v));
        };
        m.a = lerp(start.a, end.a);
        m.b = lerp(start.b, end.b);
        m.c = lerp(start.c, end.c);
        m.d = lerp(start.d, end.d);
    } else {
        m.a = interpolateValue(start.a, end.a, ratio);
        m.b = interpolateValue(start.b, end.b, ratio);
        m.c = interpolateValue(start.c, end.c, ratio);
        m.d = interpolateValue(start.d, end.d, ratio);
    }
    m.tx = interpolateValue(start.tx, end.tx, ratio);
    m.ty = interpolateValue(start.ty, end.ty, ratio);
    *out = m;
}
