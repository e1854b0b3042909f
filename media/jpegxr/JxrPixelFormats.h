// media/jpegxr/JxrPixelFormats.h
//
// The 79 pixel formats a file may declare, by their position in the table
// (the pixel-format index the whole codec interface speaks in; 80 = none).
// Each row gives the GUID's last byte (the 15 before it are shared), the
// colour format and bit depth the codestream must declare, and the channel
// count including alpha.
#pragma once

#include <cstdint>

namespace jpegxr {

// Colour formats of the codestream's output (its OUTPUT_CLR_FMT values).
enum JxrColorFormat : int32_t {
    kYOnly = 0,
    kYuv420 = 1,
    kYuv422 = 2,
    kYuv444 = 3,
    kCmyk = 4,
    kCmykDirect = 5,
    kNComponent = 6,
    kRgb = 7,
    kRgbe = 8,
};

// Bit depths (OUTPUT_BITDEPTH values).
enum JxrBitDepth : int32_t {
    kBd1White1 = 0,
    kBd8 = 1,
    kBd16 = 2,
    kBd16S = 3,
    kBd16F = 4,
    kBd32S = 6,
    kBd32F = 7,
    kBd5 = 8,
    kBd10 = 9,
    kBd565 = 10,
    kBd1Black1 = 15,
};

struct JxrPixelFormat {
    uint8_t guidLastByte;
    uint8_t colorFormat;
    uint8_t bitDepth;
    uint8_t channels;
    bool alpha;
};

constexpr int kJxrPixelFormatCount = 79;
constexpr int kJxrNoPixelFormat = 80;
constexpr uint8_t kJxrPixelFormatGuidPrefix[15]
    = { 0x24, 0xC3, 0xDD, 0x6F, 0x03, 0x4E, 0xFE, 0x4B, 0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9 };

const JxrPixelFormat& jxrPixelFormat(int index);
// The table index of a 16-byte GUID; kJxrNoPixelFormat when none matches.
int jxrPixelFormatIndexOf(const uint8_t* guid);
void jxrPixelFormatGuid(int index, uint8_t guid[16]);

} // namespace jpegxr
