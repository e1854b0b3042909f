// render/gpu/device/display/DirectDisplayContext.cpp
#include "render/gpu/device/display/DirectDisplayContext.h"

#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/GLTextureSurface.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/device/display/VideoTextureSurface.h"

#include <GLES2/gl2ext.h>

namespace {

// Nothing inside: the empty marker, or no width or height.
bool hasNoArea(const SRECT& r)
{
    return r.isEmpty() || r.xmin >= r.xmax || r.ymin >= r.ymax;
}

// Touching edges count as meeting.
bool meets(const SRECT& a, const SRECT& b)
{
    return !hasNoArea(a) && !hasNoArea(b) && a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax
        && b.ymin <= a.ymax;
}

SRECT intersection(const SRECT& a, const SRECT& b)
{
    return { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
        std::min(a.ymax, b.ymax) };
}

} // namespace

DirectDisplayContext::DirectDisplayContext(
    View* view, int32_t width, int32_t height, std::unique_ptr<GLPlatformContext> platform)
    : GLDisplayContext(view, std::move(platform))
    , m_backBuffer(std::make_unique<DirectBackBufferSurface>(this, width, height, kRootFlags))
{
}

DirectDisplayContext::~DirectDisplayContext()
{
    releaseGPUResources();
    m_backBuffer.reset();
}

PixelSurface* DirectDisplayContext::getRootSurface()
{
    return m_backBuffer.get();
}

bool DirectDisplayContext::resize(const int32_t viewSize[2], const int32_t screenSize[2])
{
    if (!resizeDisplay(screenSize))
        return false;
    if (!m_backBuffer || m_backBuffer->width() != viewSize[0] || m_backBuffer->height() != viewSize[1]
        || rebuildPending()) {
        const uint32_t flags
            = (m_backBuffer ? m_backBuffer->flags() : kRootFlags) | CGPixelSurface::kExternalPixels;
        m_backBuffer.reset();
        m_backBuffer = std::make_unique<DirectBackBufferSurface>(this, viewSize[0], viewSize[1], flags);
        m_backBuffer->createTexture();
    }
    return true;
}

PixelSurface* DirectDisplayContext::createPixelSurface(
    int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    // Worker threads make CPU surfaces without touching the GL context.
    if (std::this_thread::get_id() == m_ownerThread)
        makeCurrent();
    if (flags & kTextureSurface)
        return nullptr;
    return GLDisplayContext::createPixelSurface(width, height, format, flags);
}

PixelSurface* DirectDisplayContext::createTextureSurface(int32_t width, int32_t height, uint32_t flags)
{
    makeCurrent();
    return makeVideoTextureSurface(this, width, height, flags);
}

void DirectDisplayContext::releaseGPUResources()
{
    // The base tells the player first; the back buffer's texture and CPU
    // buffer also go with the resource list.
    if (m_backBuffer)
        m_backBuffer->releaseTexture();
    GLDisplayContext::releaseGPUResources();
}

bool DirectDisplayContext::initialize()
{
    if (!GLDisplayContext::initialize())
        return false;
    // The display target was bound before the drawable's size was known:
    // bind it again at that size, or no present could bind it.
    bindDisplayTarget(true, nullptr, true);
    return m_backBuffer && m_backBuffer->createTexture();
}

void DirectDisplayContext::beginPresent()
{
    const SRECT screen { 0, drawableWidth(), 0, drawableHeight() };
    setViewport(&screen, 1.0f);
    clear();
    m_planesDrawn = false;
    if (attachedPlane() || (stage3DPlane() && !stage3DDirect()))
        m_planesDrawn = compositeAllPlanes();
}

void DirectDisplayContext::presentContent()
{
    // 1. Lay out the screen and cover the whole drawable.
    SRECT source;
    SRECT viewport;
    getScreenLayout(&source, &viewport, nullptr, nullptr);
    const SRECT screen { 0, drawableWidth(), 0, drawableHeight() };
    setViewport(&screen, 1.0f);
    // 2. Skip the draw when no presented area meets the source.
    const DisplayList& list = view()->displayList();
    const int32_t count = list.presentCount();
    if (count > 0) {
        bool anyMeets = false;
        for (int32_t i = 0; i < count; ++i)
            anyMeets = anyMeets || meets(list.presentRect(i), source);
        if (!anyMeets)
            return;
    }
    // 3. Scaled, or nothing listed: draw the whole back buffer.
    if (!(source == viewport) || count == 0) {
        drawBackBuffer(source, viewport);
        return;
    }
    // 4. Otherwise draw only the presented areas. Over planes the back
    // buffer blends, and present rectangles may overlap: a pixel drawn
    // twice would take a half-transparent shape twice over the plane, so
    // there the parts are drawn once, as the rectangle around them (the
    // back buffer holds the whole stage, so what it adds is right too).
    SRECT around;
    for (int32_t i = 0; i < count; ++i) {
        const SRECT part = intersection(list.presentRect(i), source);
        if (hasNoArea(part))
            continue;
        if (!m_planesDrawn)
            drawBackBuffer(part, part);
        else if (hasNoArea(around))
            around = part;
        else
            around = { std::min(around.xmin, part.xmin), std::max(around.xmax, part.xmax),
                std::min(around.ymin, part.ymin), std::max(around.ymax, part.ymax) };
    }
    if (!hasNoArea(around))
        drawBackBuffer(around, around);
}

void DirectDisplayContext::drawBackBuffer(const SRECT& s, const SRECT& d)
{
    if (!m_backBuffer || !m_backBuffer->texture() || m_backBuffer->allocatedWidth() <= 0
        || m_backBuffer->allocatedHeight() <= 0 || drawableWidth() <= 0 || drawableHeight() <= 0)
        return;
    gl().glActiveTexture(GL_TEXTURE0);
    gl().glBindTexture(GL_TEXTURE_2D, m_backBuffer->texture());
    const float su = 1.0f / float(m_backBuffer->allocatedWidth());
    const float sv = 1.0f / float(m_backBuffer->allocatedHeight());
    const BlitVertex vertices[4] = {
        { float(d.xmin), float(d.ymin), float(s.xmin) * su, float(s.ymin) * sv },
        { float(d.xmax), float(d.ymin), float(s.xmax) * su, float(s.ymin) * sv },
        { float(d.xmin), float(d.ymax), float(s.xmin) * su, float(s.ymax) * sv },
        { float(d.xmax), float(d.ymax), float(s.xmax) * su, float(s.ymax) * sv },
    };
    const float projection[4]
        = { 2.0f / float(drawableWidth()), -2.0f / float(drawableHeight()), -1.0f, 1.0f };
    // Pixels in BGRA order uploaded as RGBA are swapped by the program.
    const uint32_t format = m_backBuffer->format();
    const bool swapped = m_backBuffer->textureFormat() == GL_RGBA
        && (format == kSurface32Opaque || format == kSurface32Premultiplied);
    // Over a Stage3D's own frame the painted frame's holes show it.
    drawBlitQuad(getBlitNode(), projection, vertices, nullptr, m_planesDrawn || stage3DDirect(),
        swapped ? 1 : 0, 0.0f);
}
