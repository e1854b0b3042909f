// render/gpu/device/display/Stage3DGLPlane.h
//
// Stage3DGLPlane: the stage plane through which a Context3D reaches the
// screen of a GL display context. The Context3D renders straight into the
// display framebuffer; the plane binds it, gives the back-buffer viewport,
// clears the screen outside it and presents the frame itself. The plane of
// Stage3D index 0 registers with the display context, which leaves
// presenting to it while its viewport is not empty (Stage3D direct).
//
// The plane always presents directly: the composited path (a texture the
// display context would draw) is never selected, so the plane has no
// TextureProvider face and never allocates a texture.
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

// What the plane reads of the 3D API's context.
class Context3D {
public:
    virtual ~Context3D() = default;
    virtual int32_t backBufferWidth() const = 0;
    virtual int32_t backBufferHeight() const = 0;
};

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
    bool configureBackBuffer(int32_t flags, bool depthAndStencil);
    void setAntiAlias(int32_t level);
    void bindScreenFramebuffer();
    uint32_t textureTarget() const;
    bool needsPowerOfTwo() const;
    bool hasExtension(const char* name) const;
    int32_t getGLMajorVersion() const;
    DisplayGPULock& getGPULock() const;
    GLDisplayContext* getDisplayContext() const { return m_context; }
    bool presentsDirectly() const { return true; }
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
};
