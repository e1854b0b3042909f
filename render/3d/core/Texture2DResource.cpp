// render/3d/core/Texture2DResource.cpp
#include "render/3d/core/Texture2DResource.h"

#include "render/3d/core/Context3DCore.h"
#include "render/3d/core/TextureFormats.h"

// Tracks which mip levels still lack data, bit i standing for level i. initLevels sets the bits
// once the size is known, uploads clear them one at a time, and rendering clears them all.
bool Texture2DResource::isValidSize() const
{
    const Context3DCore* core = context();
    const uint32_t limit = core ? uint32_t(core->maxTextureSize()) : 0;
    return width != 0 && height != 0 && width <= limit && height <= limit && formatInRange();
}

bool Texture2DResource::isComplete(bool levelZeroOnly) const
{
    if (levelZeroOnly)
        return (missingLevels & 1) == 0;
    // Ignores the streamingLevels largest levels: with 2, a mask of 0b011 counts as complete and
    // 0b100 does not. Shifting a 32-bit value by 32 is undefined, hence the first test.
    return streamingLevels >= 32 || (missingLevels >> streamingLevels) == 0;
}

void Texture2DResource::markRendered(int32_t /*surface*/)
{
    missingLevels = 0;
    residentBaseLevel = 0;
}

void Texture2DResource::initLevels()
{
    const uint32_t n = bitLength(width | height);
    missingLevels = n >= 32 ? ~0u : (1u << n) - 1;
    updateResidentBaseLevel(missingLevels);
}

void Texture2DResource::markLevelUploaded()
{
    if (uploadLevel >= 0 && uploadLevel < 32)
        missingLevels &= ~(1u << uploadLevel);
    updateResidentBaseLevel(missingLevels);
}

bool Texture2DResource::upload(const uint8_t* pixels, int32_t, uint32_t, int32_t, int32_t, bool, bool)
{
    if (!pixels)
        return false;
    markLevelUploaded();
    return true;
}
