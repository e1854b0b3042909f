// media/video/gl/GLFramebufferChain.h
//
// GLFramebufferChain: what a render surface draws into. Up to three
// framebuffers with their renderbuffers and textures, built for one size,
// quality class and target kind, and a short plan of resolve steps that
// turn what was drawn (multisampled or supersampled) into the final
// image: the window's colour buffer for the main chain, a texture for
// offscreen ones.
//
// Setters only record; a setter whose value differs from what the last
// build used marks the chain dirty, and the next bind rebuilds it, reusing
// every GL object that still fits (offscreen objects grow, never shrink,
// and are padded to multiples of 32 so small size changes reuse them).
//
// Invariants after a successful build:
//  1. framebufferCount <= 3, textureCount <= 3; a framebuffer texture index
//     equal to textureCount is the external texture, a step destination
//     equal to framebufferCount is the window's framebuffer (name 0).
//  2. The objects named in framebuffers, textures and renderbuffers (but
//     kind 1, the platform's) are owned by the chain and deleted only in
//     release.
//  3. A failed build leaves the chain released and dirty.
#pragma once

#include "media/video/gl/GLRenderSurface.h"
#include "platform/ios/gl/GLEntryPoints.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>

class GLDeviceBase;

class GLFramebufferChain {
public:
    enum RenderbufferKind : int32_t {
        kColour = 0,
        kPlatformColour = 1,
        kDepth16 = 2,
        kStencil8 = 3,
        kDepth24Stencil8 = 4,
        kCoverage = 5,
        kSingleColour = 6,
        kRenderbufferKinds = 7,
    };
    enum StepKind : int32_t { kStepBlit = 0, kStepResolveAPPLE = 1, kStepCopy = 2, kStepDraw = 3 };
    struct ResolveStep {
        int32_t kind = kStepBlit;
        int32_t source = -1;
        int32_t destination = -1;
        int32_t texture = -1;
    };
    struct Size {
        int32_t width = 0;
        int32_t height = 0;
    };
    struct RenderbufferSize {
        int32_t width = 0;
        int32_t height = 0;
        int32_t colourSamples = 0;
        int32_t coverageSamples = 0;
    };

    explicit GLFramebufferChain(GLRenderSurface* surface);
    virtual ~GLFramebufferChain();
    GLFramebufferChain(const GLFramebufferChain&) = delete;
    GLFramebufferChain& operator=(const GLFramebufferChain&) = delete;

    // Deletes every GL object the chain owns, all framebuffers in one call
    // after the surface heard of each; the platform's colour buffer is only
    // forgotten. The chain is dirty after it; a second release makes no GL
    // call.
    virtual void release();
    // Resource-list queries: always restorable, no memory of its own.
    virtual bool ready() { return true; }
    virtual int32_t size() { return 0; }

    // --- Setters -------------------------------------------------------------------------
    void setMainSize(int32_t width, int32_t height);
    void setOffscreenSize(int32_t width, int32_t height);
    // The final target is texture; direct: drawn into as a texture.
    void setExternalTexture(GLuint texture, int32_t width, int32_t height, bool direct);
    void setQuality(int32_t qualityClass);
    void setPlain(bool plain);
    void setDepthStencil(bool depthStencil);
    void setCopyBackRect(const SRECT& rect);
    void markDirty(bool dirty);
    void setMainSamples(int32_t samples);

    // --- Work ------------------------------------------------------------------------------
    // Rebuilds when dirty, binds the first framebuffer and (when asked)
    // sets the viewport to rect or to the render size.
    bool bind(const SRECT* rect, bool setViewport);
    // Carries what was drawn in rect (null: the whole size) to the final
    // target.
    bool resolve(const SRECT* rect);
    // filterMode 2: GL_LINEAR, else GL_NEAREST.
    bool bindResultTexture(GLenum unit, int32_t filterMode);
    bool attachPlatformRenderbuffer(GLuint renderbuffer, bool force);
    void detachColour();

    // --- What the last build made -----------------------------------------------------------
    bool dirty() const { return m_dirty; }
    bool isMain() const { return m_isMain; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t resolvedWidth() const { return m_resolvedWidth; }
    int32_t resolvedHeight() const { return m_resolvedHeight; }
    int32_t renderWidth() const { return m_renderWidth; }
    int32_t renderHeight() const { return m_renderHeight; }
    float scale() const { return m_scale; }
    bool builtPlain() const { return m_plainBuilt; }
    int32_t framebufferCount() const { return m_framebufferCount; }
    int32_t textureCount() const { return m_textureCount; }
    GLuint framebuffer(int32_t index) const { return m_framebuffers[index]; }
    GLuint texture(int32_t index) const { return m_textures[index]; }
    GLuint renderbuffer(int32_t kind) const { return m_renderbuffers[kind]; }
    Size textureSize(int32_t index) const { return m_textureSizes[index]; }
    RenderbufferSize renderbufferSize(int32_t kind) const { return m_renderbufferSizes[kind]; }
    int32_t resolveStepCount() const { return m_resolveStepCount; }
    const ResolveStep& resolveStep(int32_t index) const { return m_resolveSteps[index]; }
    GLRenderSurface* renderSurface() const { return m_renderSurface; }

protected:
    // listed false: the chain stays off the surface's list of GPU
    // resources, for a subclass that is a node of that list itself.
    GLFramebufferChain(GLRenderSurface* surface, bool listed);

private:
    void setTargetSize(bool main, int32_t width, int32_t height);
    bool rebuild();
    bool buildObjects();
    bool ensureRenderbuffer(int32_t kind, int32_t colourSamples, int32_t coverageSamples, bool exactFit);
    bool ensureTexture(int32_t index, Size wanted, bool exact);
    bool attachColours();
    void bindIndex(GLenum target, int32_t index, bool force);
    void drawStep(const SRECT& r, const SRECT& rs, int32_t texture);
    bool buildBlitProgram();
    void discardAfterRead(int32_t source);
    GLuint textureAt(int32_t index) const;
    void copyInto(const SRECT& rs);

    GLDeviceBase* m_device;
    GLRenderSurface* m_renderSurface;
    bool m_listed = true;
    bool m_dirty = true;
    bool m_isMain = false;
    bool m_externalIsTexture = false;
    bool m_textureTarget = false;
    GLuint m_externalTexture = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_resolvedWidth = 0;
    int32_t m_resolvedHeight = 0;
    int32_t m_renderWidth = 0;
    int32_t m_renderHeight = 0;
    float m_scale = 1.0f;
    int32_t m_qualityRequested = 0;
    int32_t m_qualityBuilt = -1;
    bool m_plainRequested = false;
    bool m_plainBuilt = false;
    bool m_depthStencilRequested = false;
    bool m_depthStencilBuilt = false;
    bool m_copyBackPending = false;
    SRECT m_copyBackRect;
    int32_t m_framebufferCount = 0;
    int32_t m_textureCount = 0;
    int32_t m_framebufferTexture[3] = { -1, -1, -1 };
    GLuint m_framebuffers[3] = {};
    GLuint m_textures[3] = {};
    GLuint m_renderbuffers[kRenderbufferKinds] = {};
    Size m_textureSizes[3];
    RenderbufferSize m_renderbufferSizes[kRenderbufferKinds];
    ResolveStep m_resolveSteps[2];
    int32_t m_resolveStepCount = 0;
    bool m_platformTarget = false;
    GLint m_textureFilter = 0;
    GLuint m_blitProgram = 0;
    GLuint m_blitVertexShader = 0;
    GLuint m_blitFragmentShader = 0;
    GLint m_posAttr = -1;
    GLint m_texAttr = -1;
    GLint m_imgUniform = -1;
    bool m_platformRenderbufferProvided = false;

    // What the build plan decided, kept for bind and resolve.
    bool m_firstIsTexture = false; // the first framebuffer's colour is a texture slot
    bool m_externalViaColour = false; // the external slot is drawn through kind 6
    GLuint m_providedRenderbuffer = 0;
    bool m_platformAttached = false; // the last build attached the platform's colour
};
