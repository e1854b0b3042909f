// render/software/surfaces/DisplayContext.cpp: the base's own answers.
#include "render/software/surfaces/DisplayContext.h"

#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/surfaces/DisplayGPULock.h"

#include <cmath>

namespace {

// getSupportedColourSpace's codes; a code plus 16 is the full-range form.
constexpr int32_t kColourSpaceCodes[] = { 0, 16, 1, 17, 2, 18, 3, 19, 6 };

bool isEmptyStrip(const SRECT& r)
{
    return r.xmin >= r.xmax || r.ymin >= r.ymax;
}

} // namespace

// The lock receives this before any derived part exists, so its constructor must not rely on the
// context's virtual operations. m_view is declared earlier than m_gpuLock and is already set by
// then.
DisplayContext::DisplayContext(View* view)
    : m_view(view)
    , m_gpuLock(std::make_unique<DisplayGPULock>(this))
{
}

// Defined here, where DisplayGPULock is a complete type; the header only declares it, and
// unique_ptr could not delete it there.
DisplayContext::~DisplayContext() = default;

bool DisplayContext::needsResize(const int32_t viewSize[2], const int32_t /*screenSize*/[2])
{
    if (m_resizePending)
        return true;
    PixelSurface* surface = getRootSurface();
    // Without a surface only a resize can make one.
    if (!surface)
        return true;
    return surface->width() != viewSize[0] || surface->height() != viewSize[1];
}

// Takes the smaller of the two scales. A stage of 800 x 600 on 1920 x 1080 compares 2.4 with 1.8,
// so the height limits: F = 1440, x0 = 240, and the result spans 240 to 1680.
SRECT DisplayContext::letterboxViewport(
    int32_t width, int32_t height, int64_t stageWidth, int64_t stageHeight, bool* heightLimits)
{
    // Single precision, as the comparison is specified.
    const float sx = float(width) / float(stageWidth);
    // Equal scales count as limited by height; F then equals the width and both side strips come
    // out empty.
    const bool byHeight = sx >= float(height) / float(stageHeight);
    if (heightLimits)
        *heightLimits = byHeight;
    if (byHeight) {
        const int32_t F = int32_t(std::lrintf(float(height) / float(stageHeight) * float(stageWidth)));
        // The division truncates, so an odd leftover pixel goes to the right strip: 481 spare
        // columns split into 240 and 241.
        const int32_t x0 = (width - F) / 2;
        return SRECT { x0, x0 + F, 0, height };
    }
    const int32_t F = int32_t(std::lrintf(sx * float(stageHeight)));
    const int32_t y0 = (height - F) / 2;
    return SRECT { 0, width, y0, y0 + F };
}

int32_t DisplayContext::getScreenLayout(
    SRECT* source, SRECT* viewport, SRECT borders[2], int32_t screenSize[2])
{
    // 1. Not letterboxed: the root surface, whole.
    if (!m_view->isFullScreen()) {
        PixelSurface* surface = getRootSurface();
        const int32_t w = surface ? surface->width() : 0;
        const int32_t h = surface ? surface->height() : 0;
        *source = *viewport = SRECT { 0, w, 0, h };
        if (screenSize) {
            screenSize[0] = w;
            screenSize[1] = h;
        }
        return 0;
    }
    // 2. Letterboxed onto the device's screen.
    int32_t screen[2];
    m_view->viewPixelSize(screen);
    const int32_t W = screen[0];
    const int32_t H = screen[1];
    if (screenSize) {
        screenSize[0] = W;
        screenSize[1] = H;
    }
    const SRECT stage = m_view->stageContentRect();
    const int64_t A = stage.isEmpty() ? 0 : int64_t(stage.xmax) - stage.xmin;
    const int64_t B = stage.isEmpty() ? 0 : int64_t(stage.ymax) - stage.ymin;
    // letterboxViewport divides by both sizes, so an empty stage must leave here; it gets the
    // whole screen and no borders.
    if (A <= 0 || B <= 0) {
        *source = *viewport = SRECT { 0, W, 0, H };
        return 0;
    }
    // 3. Fit the stage's aspect inside the screen.
    *source = SRECT { 0, int32_t(A), 0, int32_t(B) };
    bool heightLimits = false;
    *viewport = letterboxViewport(W, H, A, B, &heightLimits);
    const SRECT& v = *viewport;
    const SRECT first = heightLimits ? SRECT { 0, v.xmin, 0, H } : SRECT { 0, W, 0, v.ymin };
    const SRECT second = heightLimits ? SRECT { v.xmax, W, 0, H } : SRECT { 0, W, v.ymax, H };
    // A caller without a border array gets 0 even when strips exist.
    if (!borders)
        return 0;
    // 4. An empty first strip gives its slot to the second, which is
    // written either way but counted only when it is not empty.
    int32_t count = 0;
    if (!isEmptyStrip(first))
        borders[count++] = first;
    // count is 0 or 1 here, so this write stays within the two slots.
    borders[count] = second;
    if (!isEmptyStrip(second))
        ++count;
    return count;
}

bool DisplayContext::getSupportedColourSpace(int32_t index, int32_t* code)
{
    // The cast turns a negative index into a huge one, so one comparison rejects both ends.
    if (uint32_t(index) >= std::size(kColourSpaceCodes))
        return false;
    *code = kColourSpaceCodes[index];
    return true;
}

void DisplayContext::setPendingFlags(bool resizePending, bool rebuildPending)
{
    m_resizePending = resizePending;
    m_rebuildPending = rebuildPending;
}

// The rectangle is copied, the target only pointed to. Without a rectangle the previous one stays
// stored, so readers must check hasRect first.
void DisplayContext::setCompositingTarget(IGPUCompositing* target, int32_t rasterScale, const SRECT* rect)
{
    m_current.target = target;
    m_current.scale = rasterScale;
    m_current.hasRect = rect != nullptr;
    if (rect)
        m_current.rect = *rect;
}

bool DisplayContext::isBlocked() const
{
    return !m_view->client().canDraw();
}

// Type 2 gives 2 or, with the flag, 18; the fallback 5 cannot collide with 0..3 or 16..19.
int32_t DisplayContext::formatCode(int32_t type, bool flag)
{
    if (type < 0 || type > 3)
        return 5;
    return flag ? 16 + type : type;
}
