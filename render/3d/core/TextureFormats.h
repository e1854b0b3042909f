// render/3d/core/TextureFormats.h
//
// The table of texture formats every texture of a 3D context can have, by
// format id, with the memory formula the resource accounting and the
// uploads share. The read format is what a KGAL sampler must declare to
// read a texture of that format; the block size is the edge of the
// compression block (4 for the block formats, 1 otherwise).
#pragma once

#include <cstdint>

struct TextureFormatInfo {
    const char* name;
    uint32_t bytesPerUnit; // per pixel, or per block for the block formats
    int32_t minProfile;
    bool renderable;
    uint32_t readFormat;
    uint32_t blockSize;
    uint32_t baseFormat;
};

constexpr uint32_t kTextureFormatCount = 17;

// Ids 0 and 16 (and any id beyond) are the empty row.
const TextureFormatInfo& textureFormatInfo(uint32_t format);
// The id of a format string, 0 when none has it.
uint32_t textureFormatByName(const char* name);

// Blocks (or pixels) times their bytes, plus half of that for the smaller
// levels unless noMipmaps. In 64 bits: the largest float rectangle texture
// (16384 x 16384 x 16) is 4 GiB, which in 32 bits would be accounted as 0
// and pass every memory limit.
uint64_t textureByteSize(uint32_t width, uint32_t height, uint32_t format, bool noMipmaps);
// The number of mip levels: the bit length of width | height | extra.
uint32_t mipLevelCount(uint32_t width, uint32_t height, uint32_t extra);
bool isPowerOfTwo(uint32_t n);
// Whether a texture container with block code ktfCode may be uploaded to a
// texture of format.
bool isCompatibleKtfFormat(uint32_t format, uint32_t ktfCode);
// The bit length of v (0 for 0).
uint32_t bitLength(uint32_t v);
