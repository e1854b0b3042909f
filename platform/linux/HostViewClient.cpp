// platform/linux/HostViewClient.cpp
#include "platform/linux/HostViewClient.h"

#include "platform/linux/WindowPresenter.h"

HostViewClient::HostViewClient(int32_t width, int32_t height, WindowPresenter* window)
    : ViewClient(width, height)
    , m_window(window)
{
}

DisplayContext* HostViewClient::createDisplayContext(
    View& view, bool useGPU, int32_t, const int32_t size[2], const int32_t[2])
{
    if (useGPU)
        return nullptr;
    return new SoftwareDisplayContext(&view, size[0], size[1], this);
}

void HostViewClient::present(PixelSurface& surface, const std::vector<SurfaceRect>& rects)
{
    m_headless.present(surface, rects);
    if (m_window)
        m_window->present(surface, rects);
}
