// render/3d/core/RectangleTextureResource.cpp
#include "render/3d/core/RectangleTextureResource.h"

#include "render/3d/core/Context3DCore.h"

#include <algorithm>

// Bounds both edges by the larger of the texture and back-buffer limits; without a context the
// limit is 0, so every size fails.
bool RectangleTextureResource::isValidSize() const
{
    const Context3DCore* core = context();
    const uint32_t limit
        = core ? uint32_t(std::max(core->maxTextureSize(), core->deviceMaxBackBufferSize())) : 0;
    return width != 0 && height != 0 && width <= limit && height <= limit && formatInRange() && format != 6
        && format != 8;
}
