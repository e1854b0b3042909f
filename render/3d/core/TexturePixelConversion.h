// render/3d/core/TexturePixelConversion.h
//
// The conversion of bitmap pixels into what a texture stores: 32-bit
// B, G, R, A pixels (source kind 1) into the float, half-float, packed and
// block formats, and 16-bit 5-6-5 or 4-4-4-4 pixels (kinds 9 and 10) into
// 32-bit pixels; with the row copy and vertical flip the uploads share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TextureResource;
class BackgroundThreadManager;

struct ConvertedPixels {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
    uint32_t pitch = 0;
    explicit operator bool() const { return bytes != nullptr; }
};

constexpr uint32_t kSourceBgra32 = 1;
constexpr uint32_t kSource565 = 9;
constexpr uint32_t kSource4444 = 10;

// Empty when there is no conversion for the pair (a 32-bit upload to
// "bgra" is copied with copyRowsForUpload), when the texture's compression
// mode does not ask for the block format, or when the compressor refuses.
// jobs (may be null) carries the compressor's bands.
ConvertedPixels convertPixelsForUpload(const TextureResource& texture, const uint8_t* pixels,
    uint32_t sourceKind, int32_t sourceStride, int32_t width, int32_t height, uint32_t targetFormat,
    BackgroundThreadManager* jobs);

// rows rows of width pixels, each followed by padPixels zero pixels, then
// extraRows rows of zeros; swapRedBlue exchanges bytes 0 and 2 of every
// 32-bit pixel.
void copyRowsForUpload(const uint8_t* source, uint32_t bytesPerPixel, int32_t sourceStride,
    uint32_t destinationPitch, uint32_t width, uint32_t rows, uint32_t padPixels, uint32_t extraRows,
    uint8_t* destination, bool swapRedBlue);
void flipRowsVertically(uint8_t* rows, uint32_t wordsPerRow, uint32_t rowCount, int32_t stride);

// A float's bit pattern made a half float as the uploads do it (exact for
// the channel values; the mantissa is truncated).
uint16_t halfFromFloatBits(uint32_t bits);
