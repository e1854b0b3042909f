// render/software/drawing/tests/MemorySurfaces.h: a view client that gives
// script BitmapData objects memory pixels.
#pragma once

#include "player/input/ViewClient.h"
#include "render/bitmap/core/PixelSurface.h"

namespace tvmplus::player_vm_test {

class MemorySurfaces final : public ViewClient {
public:
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override
    {
        if (!(flags & PixelSurface::kCpuAccessible))
            return nullptr;
        return new MemoryPixelSurface(this, nullptr, width, height, uint32_t(format), flags);
    }
};

} // namespace tvmplus::player_vm_test
