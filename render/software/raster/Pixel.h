// render/software/raster/Pixel.h
//
// The intermediate pixel every fill produces: 64 bits, four 16-bit lanes
// (blue, green, red, alpha from the low end), each 0..255 and premultiplied
// by alpha. Seen as two 32-bit words: word 0 = green << 16 | blue, word 1 =
// alpha << 16 | red, so two channels multiply in one 32-bit product. Spans
// are processed in chunks of at most kSpanChunk pixels.
#pragma once

#include "render/bitmap/core/WordFill.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using IPixel = uint64_t;

constexpr int kSpanChunk = 256;

inline uint32_t pixelBlue(IPixel p)
{
    return uint32_t(p) & 0xffff;
}
inline uint32_t pixelGreen(IPixel p)
{
    return uint32_t(p >> 16) & 0xffff;
}
inline uint32_t pixelRed(IPixel p)
{
    return uint32_t(p >> 32) & 0xffff;
}
inline uint32_t pixelAlpha(IPixel p)
{
    return uint32_t(p >> 48) & 0xffff;
}

inline IPixel makePixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return IPixel(blue & 0xffff) | IPixel(green & 0xffff) << 16 | IPixel(red & 0xffff) << 32
        | IPixel(alpha & 0xffff) << 48;
}

// 0xAARRGGBB from the low 8 bits of each lane, and back.
inline uint32_t packPixel(IPixel p)
{
    return (pixelAlpha(p) & 0xff) << 24 | (pixelRed(p) & 0xff) << 16 | (pixelGreen(p) & 0xff) << 8
        | (pixelBlue(p) & 0xff);
}

inline IPixel unpackPixel(uint32_t argb)
{
    return makePixel((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, argb >> 24);
}

// Source-over: per 32-bit half, dst := src + (dst * (256 - src alpha)) >> 8,
// every lane kept to its low 8 bits.
inline IPixel sourceOver(IPixel src, IPixel dst)
{
    const uint64_t k = 256 - (pixelAlpha(src) & 0xff);
    const uint64_t lo = ((uint64_t(uint32_t(dst)) * k) >> 8) & 0x00ff00ff;
    const uint64_t hi = ((uint64_t(uint32_t(dst >> 32)) * k) >> 8) & 0x00ff00ff;
    return (src + (lo | hi << 32)) & 0x00ff00ff00ff00ffull;
}

// div255(x) = (x + (x >> 8) + 1) >> 8, the rounded division of the blends.
inline int32_t div255(int32_t x)
{
    return (x + (x >> 8) + 1) >> 8;
}

// The bit shift of a channel selector's byte in an ARGB word (1 red, 2 green,
// 4 blue, 8 alpha); -1 for anything but a single channel.
inline int32_t argbChannelShift(uint32_t selector)
{
    switch (selector) {
    case 1:
        return 16;
    case 2:
        return 8;
    case 4:
        return 0;
    case 8:
        return 24;
    default:
        return -1;
    }
}

void unpackPixels(const uint32_t* src, IPixel* dst, int32_t count);
void packPixels(const IPixel* src, uint32_t* dst, int32_t count);
