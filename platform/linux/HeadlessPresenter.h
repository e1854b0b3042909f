// platform/linux/HeadlessPresenter.h
//
// HeadlessPresenter: the host without a screen. Each present records the
// rectangles it was given and keeps the surface, from which the host
// takes its PNG screenshots.
#pragma once

#include "render/gpu/SoftwareDisplayContext.h"

#include <vector>

class HeadlessPresenter final : public SoftwareDisplayContext::Presenter {
public:
    void present(PixelSurface& surface, const std::vector<SurfaceRect>& rects) override
    {
        m_surface = &surface;
        m_lastRects = rects;
        ++m_presents;
    }

    // The surface last presented; null before the first present. It
    // belongs to the display context: valid until the view drops it.
    PixelSurface* surface() const { return m_surface; }
    const std::vector<SurfaceRect>& lastRects() const { return m_lastRects; }
    int32_t presents() const { return m_presents; }

private:
    PixelSurface* m_surface = nullptr;
    std::vector<SurfaceRect> m_lastRects;
    int32_t m_presents = 0;
};
