// render/bitmap/codecs/PngFormat.h: what the PNG decoder and encoder share
// of the file format: the signature, chunk names and the Paeth predictor.
#pragma once

#include <cstdint>
#include <cstdlib>

inline constexpr uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

constexpr uint32_t pngChunkType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16
        | uint32_t(uint8_t(name[2])) << 8 | uint8_t(name[3]);
}
inline constexpr uint32_t kPngIHDR = pngChunkType("IHDR");
inline constexpr uint32_t kPngIDAT = pngChunkType("IDAT");
inline constexpr uint32_t kPngIEND = pngChunkType("IEND");

// The predictor of filter type 4: of left, above and upper left, the one
// nearest to left + above - upper left, ties in that order.
inline uint8_t pngPaeth(int left, int above, int upperLeft)
{
    const int p = left + above - upperLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - above);
    const int pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc)
        return uint8_t(left);
    return uint8_t(pb <= pc ? above : upperLeft);
}
