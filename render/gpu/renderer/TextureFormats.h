// render/gpu/renderer/TextureFormats.h
//
// The sixteen pixel formats pixels arrive in (the bitmap formats, video
// and glyph formats) and, per format, the GL format its texture holds and
// the format it is uploaded as. The renderer copies the table at
// initialisation and adjusts it to the device (16-bit textures, BGRA).
#pragma once

#include <array>
#include <cstdint>

struct TextureFormat {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    // The format the pixels are converted into for upload.
    uint32_t uploadIndex;
    uint8_t bitsPerPixel;
    // The texture holds red and blue swapped (the shader swaps them back).
    uint8_t swizzle;
};

inline constexpr int32_t kTextureFormatCount = 16;
// Pixel format indices.
enum TextureFormatIndex : int32_t {
    kFormatPalette1 = 0,
    kFormatPalette2 = 1,
    kFormatPalette4 = 2,
    kFormatPalette8 = 3,
    kFormatRGBA4444 = 4,
    kFormatRGBA5551 = 5,
    kFormatRGBA5551b = 6,
    kFormatRGB555 = 7,
    kFormatRGB565 = 8,
    kFormatRGB888 = 9,
    kFormatBGRX = 10,
    kFormatBGRA = 11,
    kFormatBGRAb = 12,
    kFormatRGBX = 13,
    kFormatAlpha8 = 14,
    kFormatRGBA = 15,
    kFormatNone = 16,
};

using TextureFormatTable = std::array<TextureFormat, kTextureFormatCount + 1>;

// The table as the device would need it without adjustments.
const TextureFormatTable& baseTextureFormats();

// The device's table: with 16-bit textures the palette and 32-bit BGRA
// formats upload as 4-4-4-4; with BGRA textures the swizzled 32-bit
// formats keep BGRA in GL instead; every swizzle flag then follows its
// upload format.
TextureFormatTable adjustedTextureFormats(bool sixteenBitTextures, bool bgraTextures);
