// render/software/surfaces/SoftwareDisplayContext.cpp
#include "render/software/surfaces/SoftwareDisplayContext.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/gl/GLTexturedQuad.h"
#include "player/core/CorePlayer.h"
#include "player/input/View.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>

namespace {

int32_t powerOfTwoAtLeast(uint32_t size)
{
    uint32_t side = 1;
    while (side < size && side < (1u << 30))
        side <<= 1;
    return int32_t(side);
}

using Rect = EAGLContext::Rect;

bool overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect unionOf(const Rect& a, const Rect& b)
{
    return Rect { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}

// The union of count non-empty rectangles as disjoint ones, by top then
// left, into out; -1 when that takes more than limit. The rows are cut into
// bands at every top and bottom; in each band the columns of the rectangles
// crossing it make spans, overlapping ones one span (touching ones stay
// apart, so rectangles side by side keep their own heights), and a span
// the band above ended with goes on down as the same piece.
int32_t disjointPieces(const Rect* rects, int32_t count, Rect* out, int32_t limit)
{
    constexpr size_t kMax = SoftwareDisplayContext::kMaxRects + 1;
    std::array<int32_t, 2 * kMax> edges;
    size_t edgeCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        edges[edgeCount++] = rects[i].top;
        edges[edgeCount++] = rects[i].bottom;
    }
    std::sort(edges.begin(), edges.begin() + ptrdiff_t(edgeCount));
    edgeCount = size_t(std::unique(edges.begin(), edges.begin() + ptrdiff_t(edgeCount)) - edges.begin());
    struct Span {
        int32_t left, right, piece;
    };
    std::array<Span, kMax> above {}, band {};
    size_t aboveCount = 0;
    int32_t made = 0;
    for (size_t e = 0; e + 1 < edgeCount; ++e) {
        const int32_t top = edges[e];
        const int32_t bottom = edges[e + 1];
        size_t spans = 0;
        for (int32_t i = 0; i < count; ++i)
            if (rects[i].top <= top && top < rects[i].bottom)
                band[spans++] = { rects[i].left, rects[i].right, -1 };
        std::sort(band.begin(), band.begin() + ptrdiff_t(spans),
            [](const Span& a, const Span& b) { return a.left < b.left; });
        size_t merged = 0;
        for (size_t i = 0; i < spans; ++i) {
            if (merged > 0 && band[i].left < band[merged - 1].right)
                band[merged - 1].right = std::max(band[merged - 1].right, band[i].right);
            else
                band[merged++] = band[i];
        }
        // The band above's spans are by left too, so one walk matches them.
        size_t a = 0;
        for (size_t i = 0; i < merged; ++i) {
            Span& span = band[i];
            while (a < aboveCount && above[a].left < span.left)
                ++a;
            if (a < aboveCount && above[a].left == span.left && above[a].right == span.right) {
                span.piece = above[a].piece;
                out[span.piece].bottom = bottom;
                continue;
            }
            if (made == limit)
                return -1;
            span.piece = made;
            out[made++] = { span.left, top, span.right, bottom };
        }
        above = band;
        aboveCount = merged;
    }
    // Pieces are made band by band, left to right, so by top then left.
    return made;
}

} // namespace

SoftwareDisplayContext::SoftwareDisplayContext(View* view, int32_t width, int32_t height, int32_t pixelFormat,
    std::shared_ptr<EAGLContext> context, EAGLLayer* layer)
    : DisplayContext(view)
    , m_layer(layer)
    , m_playerContext(std::move(context))
{
    m_surface = makeRootSurface(width, height, uint32_t(pixelFormat));
    setUpGL(width, height);
}

SoftwareDisplayContext::~SoftwareDisplayContext()
{
    m_surface.reset();
    deleteGLObjects();
    if (m_context && EAGLContext::currentContext() == m_context.get())
        EAGLContext::setCurrentContext(nullptr);
    m_context.reset();
}

std::unique_ptr<CGMemoryPixelSurface> SoftwareDisplayContext::makeRootSurface(
    int32_t width, int32_t height, uint32_t format)
{
    return std::make_unique<CGMemoryPixelSurface>(this, width, height, format, kRootSurfaceFlags, this);
}

void SoftwareDisplayContext::setUpGL(int32_t width, int32_t height)
{
    // 1. Record the size; the texture's sides are powers of two.
    m_context = m_playerContext;
    m_width = uint32_t(std::max(width, 0));
    m_height = uint32_t(std::max(height, 0));
    m_textureWidth = powerOfTwoAtLeast(m_width);
    m_textureHeight = powerOfTwoAtLeast(m_height);
    m_drawnWhole = false;
    m_copiedWhole = false;
    m_textureBehind = false;
    m_renderbufferWidth = 0;
    m_renderbufferHeight = 0;
    if (!m_context || !EAGLContext::setCurrentContext(m_context.get()))
        return;
    if (m_layer) {
        m_layer->opaque = true;
        // 2. A 32-bit layer without retained backing.
        m_layer->drawableProperties.retainedBacking = false;
        m_layer->drawableProperties.colorFormat = EAGLLayer::kRGBA8;
    }
    // 3. A framebuffer over a renderbuffer that takes the layer's storage.
    gl().glGenFramebuffers(1, &m_framebuffer);
    gl().glGenRenderbuffers(1, &m_renderbuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffer);
    m_context->renderbufferStorage(GL_RENDERBUFFER, m_layer);
    // 4. Read back the renderbuffer's size.
    gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &m_renderbufferWidth);
    gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &m_renderbufferHeight);
    // 5. A nearest-filtered texture for the surface's pixels.
    gl().glDisable(GL_BLEND);
    gl().glGenTextures(1, &m_texture);
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_textureWidth, m_textureHeight, 0, GL_BGRA_EXT,
        GL_UNSIGNED_BYTE, nullptr);
    // 6. The texture stays bound.
    gl().glViewport(0, 0, m_renderbufferWidth, m_renderbufferHeight);
}

void SoftwareDisplayContext::deleteGLObjects()
{
    if (!m_context || !EAGLContext::setCurrentContext(m_context.get()))
        return;
    if (m_texture) {
        gl().glBindTexture(GL_TEXTURE_2D, 0);
        gl().glDeleteTextures(1, &m_texture);
        m_texture = 0;
    }
    if (m_framebuffer) {
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl().glDeleteFramebuffers(1, &m_framebuffer);
        m_framebuffer = 0;
    }
    if (m_renderbuffer) {
        gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gl().glDeleteRenderbuffers(1, &m_renderbuffer);
        m_renderbuffer = 0;
    }
}

void SoftwareDisplayContext::rectCommitted(const SurfaceRect& committed)
{
    if (committed.isEmpty())
        return;
    const auto area = [](const Rect& r) { return int64_t(r.right - r.left) * int64_t(r.bottom - r.top); };
    // Near, and joined they add no more than kRectGap rows of the screen: a
    // small rectangle just below a band of whole rows (a scroll ball under
    // a moving row, a panel over it) would otherwise widen to the band's
    // width, and drawing those pixels costs more than one more rectangle.
    // Touching ones join only when that adds nothing: they are mostly the
    // pieces of an overlap cut apart, and joining them again would draw
    // what the cut saved.
    const int64_t joinLimit = int64_t(kRectGap) * int64_t(m_width);
    const auto joins = [&](const Rect& a, const Rect& b) {
        if (b.left - a.right >= kRectGap || a.left - b.right >= kRectGap || b.top - a.bottom >= kRectGap
            || a.top - b.bottom >= kRectGap)
            return false;
        const bool touching
            = a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
        return area(unionOf(a, b)) - area(a) - area(b) <= (touching ? 0 : joinLimit);
    };
    // The new rectangle takes in every kept one it joins (and, with
    // overlaps, every one it overlaps); grown, it may meet others it
    // missed, so it goes round again.
    const auto takeIn = [&](Rect& added, Rect* kept, int32_t& count, bool overlapsToo) {
        for (bool grew = true; grew;) {
            grew = false;
            for (int32_t i = 0; i < count;) {
                const Rect& rect = kept[size_t(i)];
                const bool overlapping = overlaps(added, rect);
                if (overlapping ? !overlapsToo : !joins(added, rect)) {
                    ++i;
                    continue;
                }
                added = unionOf(added, rect);
                kept[size_t(i)] = kept[size_t(--count)];
                grew = true;
            }
        }
    };
    const Rect committedRect { committed.xmin, committed.ymin, committed.xmax, committed.ymax };
    // Overlapping rectangles are cut into disjoint pieces of their union, not
    // joined: where corners of two moving things meet, the rectangle around
    // both drew and read back a third more pixels than were committed.
    std::array<Rect, kMaxRects + 1> kept;
    std::copy(m_rects.begin(), m_rects.begin() + m_rectCount, kept.begin());
    int32_t count = m_rectCount;
    Rect added = committedRect;
    takeIn(added, kept.data(), count, false);
    kept[size_t(count++)] = added;
    std::array<Rect, kMaxRects> pieces;
    const int32_t cut = disjointPieces(kept.data(), count, pieces.data(), kMaxRects);
    if (cut >= 0) {
        m_rects = pieces;
        m_rectCount = cut;
        return;
    }
    // Too many pieces: overlapping ones are joined after all, and past
    // kMaxRects one rectangle is kept around them all.
    std::copy(m_rects.begin(), m_rects.begin() + m_rectCount, kept.begin());
    count = m_rectCount;
    added = committedRect;
    takeIn(added, kept.data(), count, true);
    kept[size_t(count++)] = added;
    if (count > kMaxRects) {
        Rect all = kept[0];
        for (int32_t i = 1; i < count; ++i)
            all = unionOf(all, kept[size_t(i)]);
        m_rects[0] = all;
        m_rectCount = 1;
        return;
    }
    std::sort(kept.begin(), kept.begin() + count,
        [](const Rect& a, const Rect& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    std::copy(kept.begin(), kept.begin() + count, m_rects.begin());
    m_rectCount = count;
}

bool SoftwareDisplayContext::presentsFromSurface() const
{
    return m_layer && !m_layer->nativeWindow() && !m_layer->presentsThroughGL && m_context && m_texture
        && m_renderbufferWidth == GLint(m_width) && m_renderbufferHeight == GLint(m_height)
        && bytesPerSurfacePixel(m_surface->format()) == 4;
}

bool SoftwareDisplayContext::takesUploads()
{
    if (!presentsFromSurface())
        return true;
    m_textureBehind = true;
    return false;
}

void SoftwareDisplayContext::presentFromSurface(const Rect* rects, int32_t count)
{
    // The lock keeps the raster's bands off the pixels while they are
    // read; the discarding unlock commits nothing.
    // Nothing taken (no pixels to read) leaves the image behind by what
    // was committed: the next copy is whole.
    bool taken = false;
    if (m_surface->lock(nullptr)) {
        if (const uint8_t* pixels = m_surface->getPixels())
            taken = m_layer->presentPixels(this, pixels, int32_t(m_width), int32_t(m_height),
                m_surface->getRowBytes(), m_copiedWhole ? rects : nullptr, count);
        m_surface->unlock(1);
    }
    m_copiedWhole = taken;
    // The renderbuffer shows none of this: a GL present after it draws
    // whole.
    m_drawnWhole = false;
}

bool SoftwareDisplayContext::uploadWholeSurface()
{
    if (!m_surface->lock(nullptr))
        return false;
    const uint8_t* pixels = m_surface->getPixels();
    // The rows lie unpadded, so the whole surface goes up as it lies.
    if (pixels)
        gl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_width), GLsizei(m_height), GL_BGRA_EXT,
            GL_UNSIGNED_BYTE, pixels);
    m_surface->unlock(1);
    return pixels != nullptr;
}

void SoftwareDisplayContext::present(int32_t)
{
    VHgc::TelemetrySpan span(view()->player()->gc()->telemetry(), ".rend.screen");
    // What was committed waits in the texture, or in the surface itself;
    // drawing or copying it is only for whoever reads the layer, and
    // nobody reads this frame.
    if (m_layer && m_layer->presentsUnread && !m_layer->nativeWindow()) {
        m_layer->presentSkipped = true;
        return;
    }
    if (presentsFromSurface()) {
        presentFromSurface(m_rects.data(), m_rectCount);
        m_rectCount = 0;
        return;
    }
    // 1. Make the context current; a stale texture is refilled first.
    if (!m_context || !m_texture || !EAGLContext::setCurrentContext(m_context.get()))
        return;
    // Commits went to the layer alone: the texture takes the whole surface
    // again before it is drawn.
    if (m_textureBehind && uploadWholeSurface()) {
        m_textureBehind = false;
        m_drawnWhole = false;
    }
    // Only the committed rectangles differ from what the renderbuffer
    // shows, where its pixels are the surface's one for one; else all of
    // it.
    const bool onlyChanged
        = m_drawnWhole && m_renderbufferWidth == GLint(m_width) && m_renderbufferHeight == GLint(m_height);
    std::array<Rect, kMaxRects> rects = m_rects;
    int32_t count = m_rectCount;
    if (!onlyChanged) {
        rects[0] = { 0, 0, int32_t(m_width), int32_t(m_height) };
        count = m_height > 0 ? 1 : 0;
    }
    m_rectCount = 0;
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    if (count > 0) {
        if (onlyChanged)
            gl().glEnable(GL_SCISSOR_TEST);
        gl().glClearColor(0, 0, 0, 1);
        // 2., 3. Row 0 of the surface at the top of the screen; the
        // projection is left as it is.
        const GLfloat u = textureU();
        const GLfloat v = textureV();
        static const GLfloat kCorners[] = { -1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0 };
        const GLfloat texels[] = { 0, 0, u, 0, 0, v, u, v };
        for (int32_t i = 0; i < count; ++i) {
            // Row 0 at the top: the rows are counted from GL's bottom row.
            const Rect& rect = rects[size_t(i)];
            if (onlyChanged)
                gl().glScissor(
                    rect.left, GLint(m_height) - rect.bottom, rect.right - rect.left, rect.bottom - rect.top);
            // The quad replaces every pixel of the viewport, so a clear
            // under it changes no byte. A whole draw still clears (a
            // driver clears a whole framebuffer without touching its
            // pixels); within a scissor a clear is one more pass over the
            // rectangle's pixels, a sixth of a shop frame on one core.
            if (!onlyChanged)
                gl().glClear(GL_COLOR_BUFFER_BIT);
            drawTexturedQuad(3, kCorners, texels);
        }
        if (onlyChanged)
            gl().glDisable(GL_SCISSOR_TEST);
        m_drawnWhole = true;
    }
    // The arrays are off again; the depth buffer's content is not kept.
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    gl().glDiscardFramebufferEXT(GL_FRAMEBUFFER, 1, &depth);
    // 5. Present the changed rectangles, or all of it.
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    if (onlyChanged)
        m_context->presentRenderbuffer(GL_RENDERBUFFER, rects.data(), count);
    else
        m_context->presentRenderbuffer(GL_RENDERBUFFER);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool SoftwareDisplayContext::resize(const int32_t viewSize[2], const int32_t[2])
{
    // 1., 2. Replace the root surface with one of the new size.
    const uint32_t format = m_surface->format();
    m_surface.reset();
    m_surface = makeRootSurface(viewSize[0], viewSize[1], format);
    // 3. The layer follows the view, so its storage takes the new size.
    deleteGLObjects();
    if (m_layer)
        m_layer->setPixelSize(viewSize[0], viewSize[1]);
    setUpGL(viewSize[0], viewSize[1]);
    // 4. Give the new surface its drawing context.
    return m_surface->createBitmapContext();
}

PixelSurface* SoftwareDisplayContext::createPixelSurface(
    int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    return createCpuPixelSurface(this, width, height, format, flags);
}
