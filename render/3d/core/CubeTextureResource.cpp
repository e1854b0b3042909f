// render/3d/core/CubeTextureResource.cpp
#include "render/3d/core/CubeTextureResource.h"

#include "render/3d/core/TextureFormats.h"

#include <cstddef>

// Tracks which mip levels each cube face still lacks, one bit per level, and answers completeness
// from the union of all faces. With streamingLevels = 2, a union of 0b0011 is complete, while
// 0b0100 is not.
bool CubeTextureResource::isComplete(bool levelZeroOnly) const
{
    if (levelZeroOnly)
        return (missingAny & 1) == 0;
    return streamingLevels >= 32 || (missingAny >> streamingLevels) == 0;
}

void CubeTextureResource::markRendered(int32_t surface)
{
    if (surface < 0 || surface > 5)
        return;
    missingLevels[size_t(surface)] = 0;
    recompute();
}

void CubeTextureResource::noteDetached(int32_t surface)
{
    if (surface >= 0 && surface < 32)
        renderedFaces |= 1u << surface;
}

void CubeTextureResource::initLevels()
{
    const uint32_t n = bitLength(width);
    // Four levels give the mask 0b1111. Shifting a 32-bit value by 32 is undefined, hence the
    // separate case.
    missingLevels.fill(n >= 32 ? ~0u : (1u << n) - 1);
    recompute();
}

void CubeTextureResource::markLevelUploaded()
{
    if (uploadFace >= 0 && uploadFace < 6 && uploadLevel >= 0 && uploadLevel < 32)
        missingLevels[size_t(uploadFace)] &= ~(1u << uploadLevel);
    recompute();
}

void CubeTextureResource::recompute()
{
    missingAny = 0;
    for (uint32_t m : missingLevels)
        missingAny |= m;
    updateResidentBaseLevel(missingAny);
}

bool CubeTextureResource::upload(const uint8_t* pixels, int32_t, uint32_t, int32_t, int32_t, bool, bool)
{
    if (!pixels)
        return false;
    // No pixels are stored here; only the level's bit is cleared.
    markLevelUploaded();
    return true;
}
