// render/3d/core/IndexBuffer3DResource.cpp
#include "render/3d/core/IndexBuffer3DResource.h"

#include <algorithm>

// Narrows 16-bit or 32-bit indices to 16 bits through one shared template, tracking their value
// range even when there is no destination.
template <typename Index>
bool IndexBuffer3DResource::copyFrom(const Index* source, uint16_t* destination, int32_t count)
{
    if (count > numIndices || count < 0)
        return false;
    // A partial copy can't tell which old values it replaces, so it only widens the range; 0xFFFF
    // and 0 let the first index set both ends.
    if (count == numIndices) {
        minIndex = 0xFFFF;
        maxIndex = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        const auto index = uint16_t(source[i] & 0xFFFF);
        minIndex = std::min(minIndex, index);
        maxIndex = std::max(maxIndex, index);
        if (destination)
            destination[i] = index;
    }
    return true;
}

bool IndexBuffer3DResource::copyIndices(const uint16_t* source, uint16_t* destination, int32_t count)
{
    return copyFrom(source, destination, count);
}

bool IndexBuffer3DResource::copyIndicesFrom32(const uint32_t* source, uint16_t* destination, int32_t count)
{
    return copyFrom(source, destination, count);
}
