// render/gpu/SoftwareDisplayContext.cpp
#include "render/gpu/SoftwareDisplayContext.h"

namespace {

std::unique_ptr<DisplayContext> makeSoftwareContext(int32_t width, int32_t height)
{
    auto context = std::make_unique<SoftwareDisplayContext>(width, height);
    if (!context->getPixelSurface()->hasPixels())
        return nullptr;
    return context;
}

} // namespace

SoftwareDisplayContext::SoftwareDisplayContext(int32_t width, int32_t height)
    : m_surface(std::make_unique<MemoryPixelSurface>(
        this, nullptr, width, height, kSurface32Opaque, kRootSurfaceFlags))
{
}

bool SoftwareDisplayContext::prepareFrame(int32_t rasterScale)
{
    m_rasterScale = rasterScale;
    return m_surface->hasPixels();
}

void installSoftwareDisplayContext()
{
    DisplayContext::registerFactory(DisplayContext::kSoftware, &makeSoftwareContext);
}
