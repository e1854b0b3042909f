// render/gpu/device/display/Stage3DGLPlane.h
//
// Stage3DGLPlane: the stage plane through which a Context3D reaches the
// screen of a GL display context. The Context3D renders straight into the
// display framebuffer; the plane binds it, gives the back-buffer viewport,
// clears the screen outside it and presents the frame itself. The plane of
// Stage3D index 0 registers with the display context, which leaves
// presenting to it while its viewport is not empty (Stage3D direct).
//
// That is so on a direct-mode display, which draws its 2D content over the
// 3D frame at the present. A GPU-mode display draws its 2D content with its
// own renderer into the same framebuffer, so there the plane is an
// underlay: the Context3D renders into a back buffer of its own, a present
// hands the plane that frame's colour texture (showTexture), and the
// display draws it at the viewport after its frame's clear and before the
// tree (drawUnderlay), then presents as without a Stage3D. The plane never
// allocates a texture of its own.
//
// Invariants:
//  1. Every operation answers false once the plane is disposed or before
//     a Context3D is attached.
//  2. attach and present run under the display context's GPU lock with
//     use 4 (present), which makes the context reset GL state before its
//     own next present.
#pragma once

#include "render/gpu/device/display/StagePlane.h"

#include <cstdint>

class DisplayGPULock;
class GLDisplayContext;
class GPURenderer2D;

// What the plane reads of the 3D API's context.
class Context3D {
public:
    virtual ~Context3D() = default;
    virtual int32_t backBufferWidth() const = 0;
    virtual int32_t backBufferHeight() const = 0;
    // Reads the back buffer into width x height pixels of rowBytes, top
    // row first (opaque: every alpha 255), under the 3D API's own guard of
    // its GL use; false when the back buffer could not be read.
    virtual bool readBackBuffer(uint8_t*, int32_t, int32_t, int32_t, bool) { return false; }
};

class PixelSurface;

class Stage3DGLPlane final : public StagePlane {
public:
    static constexpr int32_t kMaxSamples = 4;

    Stage3DGLPlane(GLDisplayContext* context, int32_t stage3DIndex);
    ~Stage3DGLPlane() override;

    // --- The plane -----------------------------------------------------------------------
    uint32_t computeStageRect(SRECT&, SRECT&, bool) override { return 0; }
    void applyGeometry() override;
    bool isDisposed() override { return m_disposed; }
    // Stores the content size and updates the geometry.
    void resizeContent(int32_t width, int32_t height);

    // --- The Context3D-surface face ------------------------------------------------------
    bool attachContext3D(Context3D* context3D);
    // Clears the Stage3D direct flag and the Context3D, then destroys the
    // plane: the caller's pointer is dead afterwards.
    void dispose();
    bool present();
    bool endFrame(bool invalidate);
    // The back buffer copied into surface (formats 1 and 2), its rows in
    // the surface's order; false when disposed, without a Context3D or for
    // another format; true too when the surface would not lock.
    bool drawToBitmapData(PixelSurface* surface);
    bool configureBackBuffer(int32_t flags, bool depthAndStencil);
    void setAntiAlias(int32_t level);
    void bindScreenFramebuffer();
    uint32_t textureTarget() const;
    bool needsPowerOfTwo() const;
    bool hasExtension(const char* name) const;
    int32_t getGLMajorVersion() const;
    DisplayGPULock& getGPULock() const;
    GLDisplayContext* getDisplayContext() const { return m_context; }
    // True on a direct-mode display; false where the display draws the
    // plane's frame under its own content.
    bool presentsDirectly() const;
    // The texture holding the last presented frame (allocated size; the
    // frame is its top-left back-buffer-sized part, top row first), drawn
    // by drawUnderlay. 0: nothing to show.
    void showTexture(uint32_t texture, int32_t width, int32_t height);
    uint32_t shownTexture() const { return m_texture; }
    // Draws the shown frame at the viewport into the renderer's current
    // frame, within its clip. False when there is nothing to draw.
    bool drawUnderlay(GPURenderer2D& renderer);
    // The viewport in GL's bottom-up coordinates of the root surface.
    int32_t viewportX() const { return m_screen.xmin; }
    int32_t viewportY() const;
    int32_t viewportWidth() const { return m_screen.xmax - m_screen.xmin; }
    int32_t viewportHeight() const { return m_screen.ymax - m_screen.ymin; }

    int32_t stage3DIndex() const { return m_index; }
    int32_t backBufferFlags() const { return m_backBufferFlags; }
    Context3D* context3D() const { return m_context3D; }
    bool presented() const { return m_presented; }

private:
    int32_t rootHeight() const;
    int32_t rootWidth() const;
    void clearOutsideViewport();

    Context3D* m_context3D = nullptr;
    GLDisplayContext* m_context;
    int32_t m_index;
    bool m_disposed = false;
    int32_t m_backBufferFlags = 0;
    bool m_presented = false;
    uint32_t m_texture = 0;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
};
