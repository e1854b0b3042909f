// render/gpu/device/display/GLWindowSurface.cpp
#include "render/gpu/device/display/GLWindowSurface.h"

GLWindowSurface::GLWindowSurface(GPUDisplayContext* context, int32_t width, int32_t height, uint32_t flags)
    : GLRenderTargetSurface(context, width, height, flags)
{
}

GLWindowSurface::~GLWindowSurface() = default;

bool GLWindowSurface::readPixelsInto(PixelSurface& copy)
{
    // The read writes width() x height() pixels of four bytes straight into the copy's memory,
    // stepping by its row bytes, so size and pixel width must match exactly.
    if (copy.width() != width() || copy.height() != height() || bytesPerSurfacePixel(copy.format()) != 4)
        return false;
    uint8_t* pixels = copy.getPixels();
    return pixels && readPixels(pixels, copy.getRowBytes(), 0, 0, width(), height());
}
