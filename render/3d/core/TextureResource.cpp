// render/3d/core/TextureResource.cpp
#include "render/3d/core/TextureResource.h"

#include "render/3d/core/Context3DCore.h"
#include "render/3d/core/TextureFormats.h"

// Keeps a texture's format, byte accounting and resident level consistent as its state changes.
// Mode 0 replaces the block format with a plain one, 11 for an sRGB variant and 1 otherwise; other
// modes leave the format alone.
void TextureResource::setCompressionMode(uint32_t mode)
{
    m_compressionMode = mode;
    if (mode != 0)
        return;
    // An sRGB variant's base format differs from itself; it falls back to
    // the sRGB pixels.
    const bool srgb = textureFormatInfo(format).baseFormat != format;
    format = srgb ? 11 : 1;
}

// Zeroing the size at the end makes a second call do nothing, so the bytes are returned once.
void TextureResource::releaseTextureMemory()
{
    Context3DCore* core = context();
    if (m_memorySize == 0 || !core)
        return;
    core->releaseResource(kind(), m_memorySize);
    if (m_countedCompressed) {
        const uint32_t k = kind();
        core->releaseCompressedTextureBytes(k == kResourceTexture ? 0
                : k == kResourceCubeTexture                       ? 1
                                                                  : 2,
            m_memorySize);
    }
    m_memorySize = 0;
}

void TextureResource::updateResidentBaseLevel(uint32_t missing)
{
    // With 4 streaming levels, missing 0b00101 gives 3 and 0b10000 gives -1. From 32 levels on the
    // shift is skipped, being undefined for a 32-bit mask.
    const int32_t s = streamingLevels;
    if (s == 0)
        residentBaseLevel = 0;
    else if (s >= 32 ? false : (missing >> s) != 0)
        residentBaseLevel = -1;
    else
        residentBaseLevel = int32_t(bitLength(missing));
}

bool TextureResource::upload(const uint8_t*, int32_t, uint32_t, int32_t, int32_t, bool, bool)
{
    return false;
}
