// platform/ios/text/CGSurfaceClip.cpp
#include "platform/ios/text/CGSurfaceClip.h"

#include "platform/ios/text/CGContext.h"

#include <algorithm>

namespace {

// Ties a clip on a context to an object's lifetime. The constructor saves the state and narrows
// the clip; the destructor puts the state back. The context is borrowed and has to outlive the
// clip, since destruction still calls it.
class CGSurfaceClip final : public SurfaceClip {
public:
    CGSurfaceClip(CGContext* context, const SRECT& rect, int32_t originX, int32_t originY)
        : m_context(context)
    {
        // Set before the null test, so the rectangle is recorded even without a context.
        clip = rect;
        if (!m_context)
            return;
        m_context->saveGState();
        // Flipped into the context's space: y up from the bottom row.
        const double left = double(rect.xmin) - originX;
        const double right = double(rect.xmax) - originX;
        const double top = double(m_context->height()) - (double(rect.ymin) - originY);
        const double bottom = double(m_context->height()) - (double(rect.ymax) - originY);
        // The rectangle starts at its lower edge: with height 100, origin (0, 10) and rows 20 to
        // 50, top is 90 and bottom 60, giving y 60 and height 30.
        m_context->clipToRect(left, bottom, right - left, top - bottom);
    }
    ~CGSurfaceClip() override
    {
        if (m_context)
            m_context->restoreGState();
    }
    CGSurfaceClip(const CGSurfaceClip&) = delete;
    CGSurfaceClip& operator=(const CGSurfaceClip&) = delete;

private:
    CGContext* m_context;
};

} // namespace

std::unique_ptr<SurfaceClip> newSurfaceClip(const CGSurface& surface, const SRECT* rect)
{
    SRECT extent {};
    if (rect) {
        extent = *rect;
    } else if (surface.context) {
        extent.xmin = std::min(0, surface.context->width());
        extent.xmax = std::max(0, surface.context->width());
        extent.ymin = std::min(0, surface.context->height());
        extent.ymax = std::max(0, surface.context->height());
    }
    return std::make_unique<CGSurfaceClip>(surface.context, extent, surface.originX, surface.originY);
}
