// render/gpu/renderer/TextureFormats.cpp
#include "render/gpu/renderer/TextureFormats.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>

// Gives each pixel format its GL upload settings, first as a fixed table and then as a copy
// adjusted to the device. A row's position is its format index, and its uploadIndex names the row
// whose format the pixels are converted into, so adjustments to one row can affect others that
// upload through it.
const TextureFormatTable& baseTextureFormats()
{
    static const TextureFormatTable table = { {
        { GL_RGBA, 0, 0, 11, 1, 1 },
        { GL_RGBA, 0, 0, 11, 2, 1 },
        { GL_RGBA, 0, 0, 11, 4, 1 },
        { GL_RGBA, 0, 0, 11, 8, 1 },
        { GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 16, 0 },
        { GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 5, 16, 0 },
        { GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 6, 16, 0 },
        { GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 8, 16, 0 },
        { GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 8, 16, 0 },
        { GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 9, 24, 0 },
        // GL takes no RGB texture from 4-byte pixels: the ignored byte is
        // dropped by converting to 8-8-8.
        { GL_RGB, GL_RGBA, GL_UNSIGNED_BYTE, 9, 32, 1 },
        { GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 11, 32, 1 },
        { GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 12, 32, 1 },
        { GL_RGB, GL_RGBA, GL_UNSIGNED_BYTE, 9, 32, 0 },
        { GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 14, 8, 0 },
        { GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 15, 32, 0 },
        { 0, 0, 0, 16, 0, 0 },
    } };
    return table;
}

TextureFormatTable adjustedTextureFormats(bool sixteenBitTextures, bool bgraTextures)
{
    TextureFormatTable table = baseTextureFormats();
    // Only the upload target changes here; the swizzle flags of these rows are corrected by the
    // last loop.
    if (sixteenBitTextures)
        for (int32_t i :
            { kFormatPalette1, kFormatPalette2, kFormatPalette4, kFormatPalette8, kFormatBGRA, kFormatBGRAb })
            table[size_t(i)].uploadIndex = kFormatRGBA4444;
    if (bgraTextures) {
        for (int32_t i = 0; i < kTextureFormatCount; ++i) {
            TextureFormat& f = table[size_t(i)];
            // Matches the two BGRA rows alone: kFormatRGBA has no swizzle and kFormatBGRX is held
            // as GL_RGB.
            if (f.type == GL_UNSIGNED_BYTE && f.swizzle && f.internalFormat == GL_RGBA
                && f.format == GL_RGBA) {
                f.internalFormat = f.format = GL_BGRA_EXT;
                f.swizzle = 0;
            }
        }
    }
    // Read from a copy: an entry's swizzle must follow its upload entry's
    // adjusted flag, not one changed earlier in this loop.
    const TextureFormatTable adjusted = table;
    // The palette rows show why this is needed: they upload as kFormatBGRA, so once that row turns
    // to GL_BGRA_EXT their flag must drop from 1 to 0 as well.
    for (int32_t i = 0; i < kTextureFormatCount; ++i)
        table[size_t(i)].swizzle = adjusted[adjusted[size_t(i)].uploadIndex].swizzle;
    return table;
}
