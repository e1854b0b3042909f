// render/software/surfaces/SoftwareDisplayContext.h
//
// SoftwareDisplayContext: the display context of software rendering. The
// display list rasterises each frame on the CPU into the root surface, a
// bitmap-context surface in main memory; each finished band of rows goes
// into a GL ES 1 texture of the same content when the surface is unlocked
// (the surface's commit), and present draws that texture as one quad over
// the stage layer and presents the layer's renderbuffer.
//
// The texture has power-of-two sides covering the surface; the quad
// samples the surface's part of it (u = width / texture width, v = height
// / texture height), row 0 of the surface at the top of the screen.
//
// A headless layer (no window) has no display to draw for: unless it asks
// for the GL present (EAGLLayer::presentsThroughGL), the commits upload
// nothing and present copies the committed rectangles from the surface
// straight into the layer's image, the bytes the draw and read-back below
// give; the first present, and any after a resize or another's present to
// the layer, copies the whole surface.
//
// The renderbuffer keeps its pixels between presents, so once the quad
// was drawn whole, a present draws (and a headless layer reads back) only
// the rectangles committed since the last one, when the renderbuffer has
// the surface's size; the pixels are those of a whole draw. The committed
// rectangles are kept as a few disjoint ones, each uploaded, drawn under its
// own scissor and read back alone, so the still pixels beside and between
// changed places cost nothing. A renderbuffer of another size is drawn and
// read whole.
//
// The GL ES 1 context is the player's, referenced from GL set-up on (the
// player keeps it for later contexts), the layer the stage view's. Without a
// context the surface is still painted, and nothing is shown.
//
// Invariant: between GL set-up and the next GL call of someone else on
// the context, the screen texture stays bound; commit and present rely on
// it.
#pragma once

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/gpu/device/CGPixelSurface.h"
#include "render/software/surfaces/DisplayContext.h"

#include <array>
#include <cstdint>
#include <memory>

class EAGLLayer;

class SoftwareDisplayContext final : public DisplayContext, public CGSurfaceOwner {
public:
    // Root surface flags: render target (0x4000), rows committed to the
    // owner's texture (0x800), CPU memory (0x100).
    static constexpr uint32_t kRootSurfaceFlags = 0x4900;

    // A root surface of width x height in pixelFormat; the view client
    // then calls createSurfaceBitmap and drops the context when it fails.
    SoftwareDisplayContext(View* view, int32_t width, int32_t height, int32_t pixelFormat,
        std::shared_ptr<EAGLContext> context, EAGLLayer* layer);
    ~SoftwareDisplayContext() override;

    PixelSurface* getRootSurface() override { return m_surface.get(); }
    int32_t getContextKind() override { return kSoftware; }
    // A new root surface of viewSize in the old pixel format and the GL
    // objects for it; false (the view drops the context) when the new
    // surface has no memory.
    bool resize(const int32_t viewSize[2], const int32_t screenSize[2]) override;
    void invalidateRect(int32_t, int32_t, int32_t, int32_t) override { }
    void present(int32_t flag) override;
    // Null unless flags ask for CPU memory (0x100) and the memory can be
    // had.
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;

    void releaseSurfaceBitmap() { m_surface->releaseBitmapContext(); }
    bool createSurfaceBitmap() { return m_surface->createBitmapContext(); }

    // The screen texture's size and the GL names (0 before GL set-up).
    int32_t textureWidth() const { return m_textureWidth; }
    int32_t textureHeight() const { return m_textureHeight; }
    GLuint texture() const { return m_texture; }
    // The texture coordinates of the surface's far corner.
    float textureU() const { return float(m_width) / float(m_textureWidth); }
    float textureV() const { return float(m_height) / float(m_textureHeight); }

    // The context committed rectangles go to.
    EAGLContext* screenContext() override { return m_context.get(); }
    void rectCommitted(const SurfaceRect& rect) override;
    bool takesUploads() override;

    // Overlapping rectangles are cut into disjoint pieces of their union;
    // touching ones are kept as one only when that adds no pixel. Others
    // fewer than kRectGap pixels apart across and down are kept as one
    // when that adds no more than kRectGap rows of the screen's width: a
    // rectangle's upload, scissor, draw and read-back cost more than the
    // few pixels between, not more than a wide band's worth (some 5 us a
    // row of 1136 through the system's driver on one core). Past kMaxRects
    // pieces the overlapping ones are joined instead, and past kMaxRects
    // rectangles one is kept around them all; a frame commits up to
    // RenderTarget::kMaxPaintRects pieces, where its pixels changed, so as
    // many are kept apart.
    static constexpr int32_t kRectGap = 16;
    static constexpr int32_t kMaxRects = 16;
    using Rect = EAGLContext::Rect;
    // The rectangles committed since the last present, disjoint, by top
    // then left; no more than kMaxRects.
    int32_t changedRectCount() const { return m_rectCount; }
    const Rect* changedRects() const { return m_rects.data(); }

private:
    std::unique_ptr<CGMemoryPixelSurface> makeRootSurface(int32_t width, int32_t height, uint32_t format);
    void setUpGL(int32_t width, int32_t height);
    void deleteGLObjects();
    // Whether present copies the surface into the layer's image: a headless
    // layer that asks for no GL present, storage one for one with a surface
    // of 32 bits a pixel.
    bool presentsFromSurface() const;
    void presentFromSurface(const Rect* rects, int32_t count);
    // The surface's pixels into the screen texture, bound; false when it
    // has none.
    bool uploadWholeSurface();

    std::shared_ptr<EAGLContext> m_context;
    EAGLLayer* m_layer;
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffer = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    GLuint m_texture = 0;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    GLint m_renderbufferWidth = 0;
    GLint m_renderbufferHeight = 0;
    // The quad was drawn whole on the renderbuffer since it took storage;
    // the surface rectangles committed since the last present, by top then
    // left, each at least kRectGap pixels from every other across or down.
    bool m_drawnWhole = false;
    std::array<Rect, kMaxRects> m_rects {};
    // The whole surface was copied into the layer's image since GL set-up;
    // commits went to the layer and not the texture since it last took the
    // whole surface.
    bool m_copiedWhole = false;
    bool m_textureBehind = false;
    int32_t m_rectCount = 0;
    std::unique_ptr<CGMemoryPixelSurface> m_surface;
    // The context to take at GL set-up, as the player gave it.
    std::shared_ptr<EAGLContext> m_playerContext;
};
