// render/3d/core/TextureFormats.cpp
#include "render/3d/core/TextureFormats.h"

#include <cstring>
#include <iterator>

namespace {

// The row position is the format id, so rows can't be reordered. The empty rows have block size 0,
// which textureByteSize relies on.
constexpr TextureFormatInfo kFormats[kTextureFormatCount] = {
    { nullptr, 0, 0, false, 0, 0, 0 },
    { "bgra", 4, 0, true, 0, 1, 1 },
    { "rgbaHalfFloat", 8, 3, true, 0, 1, 2 },
    { "rgFloat", 8, 2, true, 5, 1, 3 },
    { "rgbaFloat", 16, 2, true, 0, 1, 4 },
    { "rFloat", 4, 2, true, 4, 1, 5 },
    { "compressed", 8, 0, false, 1, 4, 6 },
    { "rgHalfFloat", 4, 2, true, 5, 1, 7 },
    { "compressedAlpha", 16, 0, false, 2, 4, 8 },
    { "bgrPacked565", 2, 0, true, 0, 1, 9 },
    { "bgraPacked4444", 2, 0, true, 0, 1, 10 },
    { "bgraSRGB", 4, 2, false, 0, 1, 1 },
    { "compressedSRGB", 8, 2, false, 1, 4, 6 },
    { "compressedAlphaSRGB", 16, 2, false, 2, 4, 8 },
    { "compressedYCoCgAlpha", 16, 2, false, 6, 4, 14 },
    { "compressedYCoCgAlphaSRGB", 16, 2, false, 6, 4, 14 },
    { nullptr, 0, 0, false, 0, 0, 0 },
};

} // namespace

const TextureFormatInfo& textureFormatInfo(uint32_t format)
{
    return format < kTextureFormatCount ? kFormats[format] : kFormats[0];
}

uint32_t textureFormatByName(const char* name)
{
    // Null is tested on both sides because strcmp can't take it and the empty rows have no name.
    for (uint32_t id = 0; id < kTextureFormatCount; ++id)
        if (name && kFormats[id].name && std::strcmp(kFormats[id].name, name) == 0)
            return id;
    return 0;
}

uint64_t textureByteSize(uint32_t width, uint32_t height, uint32_t format, bool noMipmaps)
{
    const TextureFormatInfo& info = textureFormatInfo(format);
    const uint64_t b = info.blockSize;
    // Empty rows would otherwise divide by zero below.
    if (b == 0)
        return 0;
    // Rounds partial blocks up: 5 x 5 in format 6 is 2 x 2 blocks of 8 bytes, 32, or 48 with
    // mipmaps. The 64-bit b widens the whole product.
    const uint64_t size = ((width + b - 1) / b) * ((height + b - 1) / b) * info.bytesPerUnit;
    return noMipmaps ? size : size + size / 2;
}

uint32_t bitLength(uint32_t v)
{
    uint32_t n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

uint32_t mipLevelCount(uint32_t width, uint32_t height, uint32_t extra)
{
    // The OR has the same top bit as the largest operand, so 256 x 64 gives 9 levels.
    return bitLength(width | height | extra);
}

bool isPowerOfTwo(uint32_t n)
{
    // Clearing the lowest set bit leaves nothing for a power of two; 0 passes as well.
    return (n & (n - 1)) == 0;
}

bool isCompatibleKtfFormat(uint32_t format, uint32_t ktfCode)
{
    switch (format) {
    // Each sRGB format shares the codes of its base format in the table.
    case 1:
    case 11:
        return ktfCode == 0 || ktfCode == 1;
    case 6:
    case 12:
        return ktfCode == 2 || ktfCode == 3 || ktfCode == 12;
    case 8:
    case 13:
        return ktfCode == 4 || ktfCode == 5 || ktfCode == 13;
    default:
        return false;
    }
}
