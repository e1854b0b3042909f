// platform/ios/player/HeadlessDisplay.cpp
#include "platform/ios/player/HeadlessDisplay.h"

#include "render/gpu/device/CGPixelSurface.h"
#include "render/gpu/device/CTPlayerConfiguration.h"

HeadlessDisplay::HeadlessDisplay(std::unique_ptr<HeadlessWindow> window)
    : ViewClient(window->getBounds(), window->getBounds())
    , m_window(std::move(window))
{
}

SRECT HeadlessDisplay::getMaximumClip()
{
    return SRECT { kMaximumClip, kMaximumClip, kMaximumClip, kMaximumClip };
}

PixelSurface* HeadlessDisplay::createPixelSurface(
    int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    const int32_t engine = CTPlayerConfiguration::renderingEngineType();
    if (engine == CTPlayerConfiguration::kEngineGPU || engine == CTPlayerConfiguration::kEngineDirect)
        return nullptr;
    return createCpuPixelSurface(this, width, height, format, flags);
}
