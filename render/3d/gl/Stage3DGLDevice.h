// render/3d/gl/Stage3DGLDevice.h
//
// Stage3DGLDevice: the GL device of one Stage3D, the face through which its
// 3D context reaches the GL context it shares with the display context. It
// lives exactly as long as its 3D context: unregistering the context
// destroys the device, and with it the Stage3D plane it draws through.
//
// The device holds the ownership record of the shared GL context, the lost
// flag and the plane. A device without a plane (a headless one) works on
// whatever GL context is current and has no surface to present to.
//
// Invariants:
//  1. Once lost, a device stays lost: beginGL fails, hasExtension answers
//     false, present and readback do nothing.
//  2. beginGL fails while no 3D context is registered.
#pragma once

#include "render/3d/gl/GLContextOwnership.h"

#include <cstdint>
#include <string>

class Context3D;
class GLContext3D;
class Stage3DGLPlane;

class Stage3DGLDevice {
public:
    // The plane (may be null) is disposed with the device.
    explicit Stage3DGLDevice(Stage3DGLPlane* plane);
    virtual ~Stage3DGLDevice();
    Stage3DGLDevice(const Stage3DGLDevice&) = delete;
    Stage3DGLDevice& operator=(const Stage3DGLDevice&) = delete;

    // --- Registration ------------------------------------------------------------------------
    bool registerContext3D(GLContext3D* context, Context3D* surfaceSource);
    // Forgets the context and destroys the device: the caller's pointer is
    // dead afterwards.
    void unregisterContext3D(GLContext3D* context);
    GLContext3D* context3D() const { return m_context; }

    // --- GL use --------------------------------------------------------------------------------
    GLContextOwnership& ownershipRecord() { return m_ownership; }
    bool isValid() const { return true; }
    bool isLost() const;
    // Context loss as the platform reports it; never undone.
    void setLost() { m_lost = true; }
    // False while the application runs in the background.
    bool applicationActive() const;
    // The script frame running on the device's player; null when no script
    // code runs (or the device has no player).
    const void* runningScriptFrame() const;
    bool beginGL(bool switched);
    void endGL() { }
    void releaseGL() { }
    bool prepareDelete() { return true; }

    // --- What the device offers ------------------------------------------------------------
    // The GL ES major version of the context (2 or 3).
    int32_t majorVersion() const;
    // A whole space-separated token of GL_EXTENSIONS.
    bool hasExtension(const char* name) const;
    // The device's model name, when it has one; this device has none.
    bool modelName(std::string& name) const;
    uint32_t backBufferTextureTarget() const;
    bool needsPowerOfTwoTargets() const;
    // A headless device has no surface: its back buffer is a framebuffer.
    // Nor has a plane the display draws under its own content: the frame
    // it shows is a texture of the back buffer.
    bool drawsToSurface() const;

    // --- The surface -------------------------------------------------------------------------
    bool bindSurfaceFramebuffer();
    bool configureSurface(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil);
    bool setSurfaceSamples(int32_t antiAlias);
    bool present(void* displayList);
    // The Stage3D viewport inside the surface in GL pixels (y from the bottom).
    int32_t viewportX() const;
    int32_t viewportY() const;
    int32_t viewportWidth() const;
    int32_t viewportHeight() const;
    Stage3DGLPlane* plane() const { return m_plane; }

private:
    Stage3DGLPlane* m_plane;
    GLContext3D* m_context = nullptr;
    GLContextOwnership m_ownership;
    bool m_lost = false;
    bool m_marginsCleared = false;
    int32_t m_surfaceWidth = 0;
    int32_t m_surfaceHeight = 0;
};
