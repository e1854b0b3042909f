// render/gpu/SoftwareDisplayContext.cpp
#include "render/gpu/SoftwareDisplayContext.h"

#include <algorithm>

// Keeps a CPU surface as the root of software rendering and passes finished frames to a presenter.
// invalidateRect collects clipped rectangles in m_pending, and present hands them over with the
// surface and empties the list. resize replaces the surface and drops those rectangles.
SoftwareDisplayContext::SoftwareDisplayContext(
    View* view, int32_t width, int32_t height, Presenter* presenter)
    : DisplayContext(view)
    , m_surface(makeSurface(width, height))
    , m_presenter(presenter)
{
}

std::unique_ptr<MemoryPixelSurface> SoftwareDisplayContext::makeSurface(int32_t width, int32_t height)
{
    return std::make_unique<MemoryPixelSurface>(
        this, nullptr, width, height, kSurface32Opaque, kRootSurfaceFlags);
}

bool SoftwareDisplayContext::resize(const int32_t viewSize[2], const int32_t /*screenSize*/[2])
{
    // Built beside the old surface, which therefore survives a failed resize.
    std::unique_ptr<MemoryPixelSurface> surface = makeSurface(viewSize[0], viewSize[1]);
    if (!surface->hasPixels())
        return false;
    // Rectangles of the old surface mean nothing on the new one: the view
    // repaints it whole.
    m_pending.clear();
    m_surface = std::move(surface);
    return true;
}

void SoftwareDisplayContext::invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Summed in 64 bits so a huge width cannot overflow. With x -10 and width 50, the rectangle
    // spans 0 to 40.
    const int64_t right = std::min<int64_t>(int64_t(x) + width, m_surface->width());
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, m_surface->height());
    SurfaceRect rect { std::max(x, 0), int32_t(right), std::max(y, 0), int32_t(bottom) };
    if (!rect.isEmpty())
        m_pending.push_back(rect);
}

void SoftwareDisplayContext::present(int32_t /*flag*/)
{
    // Counts every call, even with no presenter.
    ++m_presentedFrames;
    if (m_presenter && m_surface->hasPixels())
        m_presenter->present(*m_surface, m_pending);
    m_pending.clear();
}

PixelSurface* SoftwareDisplayContext::createPixelSurface(
    int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    if (format < int32_t(kSurface16Opaque) || format > int32_t(kSurface32Premultiplied))
        return nullptr;
    auto surface
        = std::make_unique<MemoryPixelSurface>(this, nullptr, width, height, uint32_t(format), flags);
    // The caller owns the returned surface; one without pixels is freed here.
    return surface->hasPixels() ? surface.release() : nullptr;
}
