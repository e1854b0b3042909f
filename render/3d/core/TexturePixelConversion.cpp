// render/3d/core/TexturePixelConversion.cpp
#include "render/3d/core/TexturePixelConversion.h"

#include "render/3d/core/S3tcCompressor.h"
#include "render/3d/core/TextureResource.h"

#include <cstring>
#include <new>

namespace {

// Turns a rectangle of source pixels into a newly allocated buffer in the layout of the target
// format, choosing the path from the source kind and that format. convertPixelsForUpload refuses
// bad input first, then sends 16-bit sources to widen16, block formats to compressed, and the rest
// through outputBytes and convertPixel one pixel at a time. A refusal or failure on the way comes
// back as an empty ConvertedPixels, so the result has to be tested before use. copyRowsForUpload
// and flipRowsVertically work in memory the caller provides and allocate nothing.
constexpr float kChannelScale = 0.003921569f;

// Maps 0..255 onto 0..1; the scale is 1/255 rounded to a float, and 255 still comes out as exactly
// 1.0.
float channel(uint8_t c)
{
    return float(c) * kChannelScale;
}

uint16_t half(uint8_t c)
{
    const float f = channel(c);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return halfFromFloatBits(bits);
}

// Copies by memcpy because out need not be aligned for T.
template <typename T> void store(uint8_t* out, T value)
{
    std::memcpy(out, &value, sizeof value);
}

// Bytes per output pixel of the per-pixel targets of kind 1, 0 for none.
uint32_t outputBytes(uint32_t format)
{
    switch (format) {
    case 2:
        return 8;
    case 3:
        return 8;
    case 4:
        return 16;
    case 5:
        return 4;
    case 7:
        return 4;
    case 9:
    case 10:
        return 2;
    default:
        return 0;
    }
}

// p holds B, G, R, A, while the float and half-float targets are written red first. Each case must
// write exactly the byte count outputBytes gives for its format, since the caller spaces the
// pixels by it.
void convertPixel(const uint8_t* p, uint32_t format, uint8_t* out)
{
    const uint8_t b = p[0], g = p[1], r = p[2], a = p[3];
    switch (format) {
    case 2:
        store(out, half(r));
        store(out + 2, half(g));
        store(out + 4, half(b));
        store(out + 6, half(a));
        break;
    case 3:
        store(out, channel(r));
        store(out + 4, channel(g));
        break;
    case 4:
        store(out, channel(r));
        store(out + 4, channel(g));
        store(out + 8, channel(b));
        store(out + 12, channel(a));
        break;
    case 5:
        store(out, channel(r));
        break;
    case 7:
        store(out, half(r));
        store(out + 2, half(g));
        break;
    case 9:
        // Keeps the top 5, 6 and 5 bits: r 255, g 128, b 8 give 0xF800 | 0x0400 | 0x0001 = 0xFC01.
        store(out, uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
        break;
    case 10:
        // Green's high nibble already sits at bits 4 to 7, so it is masked and not shifted: a
        // 0xFF, r 0x80, g 0x4C, b 0x21 give 0xF842.
        store(out, uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | (g & 0xF0) | (b >> 4)));
        break;
    default:
        break;
    }
}

ConvertedPixels allocate(size_t length, uint32_t pitch)
{
    ConvertedPixels out;
    // A failed allocation is an empty result, not an abort.
    out.bytes.reset(new (std::nothrow) uint8_t[length]);
    if (out.bytes) {
        out.length = length;
        out.pitch = pitch;
    }
    return out;
}

ConvertedPixels compressed(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t kind,
    BackgroundThreadManager* jobs)
{
    ConvertedPixels out;
    if (!S3tcCompressor::compress(pixels, width, height, stride, kind, 0, &out.bytes, &out.length, jobs))
        return {};
    // The pitch is that of a row of 4 x 4 blocks, partial blocks counted whole: width 5 takes two
    // blocks, 32 bytes for kDxt5 and 16 otherwise.
    out.pitch = uint32_t((width + 3) / 4) * (kind == S3tcCompressor::kDxt5 ? 16 : 8);
    return out;
}

ConvertedPixels widen16(
    const uint8_t* pixels, uint32_t sourceKind, int32_t sourceStride, int32_t width, int32_t height)
{
    // An odd stride is rounded down to whole 16-bit units, 7 to 6.
    const int32_t stride = sourceStride & ~1;
    ConvertedPixels out = allocate(size_t(width) * size_t(height) * 4, uint32_t(width) * 4);
    if (!out)
        return out;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + ptrdiff_t(y) * stride;
        uint8_t* dst = out.bytes.get() + size_t(y) * out.pitch;
        for (int32_t k = 0; k < width; ++k) {
            uint16_t v;
            std::memcpy(&v, row + 2 * k, 2);
            uint8_t* o = dst + 4 * k;
            if (sourceKind == kSource565) {
                // The top bits are repeated in the freed low bits so that the full range is
                // reached: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
                const uint32_t b5 = v & 0x1F, g6 = (v >> 5) & 0x3F, r5 = v >> 11;
                o[0] = uint8_t(b5 << 3 | b5 >> 2);
                o[1] = uint8_t(g6 << 2 | g6 >> 4);
                o[2] = uint8_t(r5 << 3 | r5 >> 2);
                o[3] = 255;
            } else {
                o[0] = uint8_t((v & 0xF) << 4);
                o[1] = uint8_t(((v >> 4) & 0xF) << 4);
                o[2] = uint8_t(((v >> 8) & 0xF) << 4);
                o[3] = uint8_t(((v >> 12) & 0xF) << 4);
            }
        }
    }
    return out;
}

} // namespace

uint16_t halfFromFloatBits(uint32_t bits)
{
    // Moves the exponent bias from 127 to 15 by an addition that wraps in 16 bits: 1.0f is
    // 0x3F800000, shifted 0x1FC00, plus 0x4000 is 0x23C00, cut to 0x3C00. Zero needs its own case,
    // as it would otherwise become 0x4000, which is 2.0.
    return bits == 0 ? 0 : uint16_t((bits >> 13) + 0x4000);
}

ConvertedPixels convertPixelsForUpload(const TextureResource& texture, const uint8_t* pixels,
    uint32_t sourceKind, int32_t sourceStride, int32_t width, int32_t height, uint32_t targetFormat,
    BackgroundThreadManager* jobs)
{
    if (!pixels || width <= 0 || height <= 0)
        return {};
    if ((sourceKind == kSource565 || sourceKind == kSource4444) && targetFormat == 1)
        return widen16(pixels, sourceKind, sourceStride, width, height);
    if (sourceKind != kSourceBgra32)
        return {};
    if (targetFormat == 6 || targetFormat == 12)
        return texture.compressionMode() == 1 ? compressed(pixels, sourceStride, width, height, 1, jobs)
                                              : ConvertedPixels {};
    if (targetFormat == 8 || targetFormat == 13)
        return texture.compressionMode() == 16 ? compressed(pixels, sourceStride, width, height, 5, jobs)
                                               : ConvertedPixels {};
    const uint32_t bytes = outputBytes(targetFormat);
    if (bytes == 0)
        return {};
    // The product is formed in 64 bits: 32768 x 32768 pixels of 4 bytes would be 0 in 32 bits, but
    // here exceed the limit and are refused.
    const uint64_t total = uint64_t(width) * uint64_t(height) * bytes;
    if (total > 0xFFFFFFFEull)
        return {};
    ConvertedPixels out = allocate(size_t(total), uint32_t(width) * bytes);
    if (!out)
        return out;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + ptrdiff_t(y) * sourceStride;
        uint8_t* dst = out.bytes.get() + size_t(y) * out.pitch;
        for (int32_t x = 0; x < width; ++x)
            convertPixel(row + 4 * x, targetFormat, dst + size_t(x) * bytes);
    }
    return out;
}

void copyRowsForUpload(const uint8_t* source, uint32_t bytesPerPixel, int32_t sourceStride,
    uint32_t destinationPitch, uint32_t width, uint32_t rows, uint32_t padPixels, uint32_t extraRows,
    uint8_t* destination, bool swapRedBlue)
{
    // The swap below runs on the copied row, so the source stays untouched. destination needs room
    // for rowBytes + padBytes in its last row too.
    const size_t rowBytes = size_t(width) * bytesPerPixel, padBytes = size_t(padPixels) * bytesPerPixel;
    for (uint32_t y = 0; y < rows; ++y) {
        std::memcpy(destination, source, rowBytes);
        if (swapRedBlue && bytesPerPixel == 4)
            for (size_t i = 0; i < rowBytes; i += 4)
                std::swap(destination[i], destination[i + 2]);
        std::memset(destination + rowBytes, 0, padBytes);
        source += sourceStride;
        destination += destinationPitch;
    }
    for (uint32_t y = 0; y < extraRows; ++y) {
        std::memset(destination, 0, rowBytes + padBytes);
        destination += destinationPitch;
    }
}

void flipRowsVertically(uint8_t* rows, uint32_t wordsPerRow, uint32_t rowCount, int32_t stride)
{
    const size_t bytes = size_t(wordsPerRow) * 4;
    // Stops at half the count, so the middle row of an odd count stays: of 5 rows, 0 swaps with 4
    // and 1 with 3.
    for (uint32_t i = 0; i < rowCount / 2; ++i) {
        uint8_t* a = rows + ptrdiff_t(i) * stride;
        uint8_t* b = rows + ptrdiff_t(rowCount - 1 - i) * stride;
        for (size_t k = 0; k < bytes; ++k)
            std::swap(a[k], b[k]);
    }
}
