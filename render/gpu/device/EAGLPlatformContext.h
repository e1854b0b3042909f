// render/gpu/device/EAGLPlatformContext.h
//
// EAGLPlatformContext: the device's GL context as it reaches the screen.
// It draws into the stage view's layer: the colour renderbuffer takes its
// storage from the layer, optional multisample buffers are resolved into
// it, and it is presented through the player's EAGL context.
//
// The player's context and its stage view's layer are handed in by the
// view client that makes this object (the platform's player sits above
// this target); attachToLayer adopts them.
//
// A sample-count change never takes effect at once: the present after it
// still resolves with the old count, then takes storage anew and tells
// the main chain the new count.
#pragma once

#include "media/video/gl/GLDeviceBase.h"

#include <cstdint>

class CorePlayer;
class EAGLContext;
class EAGLLayer;

class EAGLPlatformContext : public GLDeviceBase {
public:
    // One drawable configuration the layer can be given.
    struct Configuration {
        int32_t red, green, blue, alpha;
        int32_t colourBits;
        int32_t depthBits, stencilBits;
        int32_t samples, coverageSamples;
        bool retainedBacking;
        // The layer's colour format is RGB565 (else RGBA8).
        bool rgb565Layer;
        int32_t id;
    };
    static constexpr int32_t kConfigurationCount = 32;
    static constexpr int32_t kConfigurationKinds = 2;

    EAGLPlatformContext(GLDeviceOwner* owner, CorePlayer* player, EAGLContext* context, EAGLLayer* layer);
    ~EAGLPlatformContext() override;

    bool initialiseFailed() override { return false; }
    int32_t aboutToDestroy() override { return 0; }
    const Configuration* getConfigurations(int32_t& count) const;
    bool selectConfiguration(int32_t kind, int32_t id);
    bool ensureStorage() override;
    void releaseStorage() override;
    void makeCurrent() override;
    bool isOffscreen() override { return true; }
    void attachTarget(GLFramebufferChain* chain) override;
    void requestSamples(int32_t samples);
    bool presentDrawable() override;
    void destroy() { delete this; }
    bool getDrawableSize(int32_t& width, int32_t& height) override;
    bool attachToLayer() override;
    bool adjustCapabilities() override;
    const void* getProcAddress(const char* name) override;

    int32_t sampleCount() const { return m_sampleCount; }
    int32_t chosenConfiguration(int32_t kind) const { return m_chosen[kind]; }
    bool discardOnPresent() const { return m_discardOnPresent; }
    GLuint colourRenderbuffer() const { return m_colourRenderbuffer; }
    GLuint multisampleColourRenderbuffer() const { return m_multisampleColour; }

private:
    // Gives the layer's storage to the colour renderbuffer, restoring the
    // renderbuffer binding.
    bool takeLayerStorage();
    void bindTargetColour();

    CorePlayer* m_player;
    int32_t m_chosen[kConfigurationKinds] = { -1, -1 };
    int32_t m_furtherIndex = -1;
    EAGLContext* m_context;
    EAGLLayer* m_layer;
    bool m_needsStorage = false;
    GLuint m_colourRenderbuffer = 0;
    GLFramebufferChain* m_target = nullptr;
    int32_t m_sampleCount = 0;
    int32_t m_requestedSamples = 0;
    bool m_sampleChangePending = false;
    int32_t m_drawableWidth = 0;
    int32_t m_drawableHeight = 0;
    GLuint m_multisampleFramebuffer = 0;
    GLuint m_resolveFramebuffer = 0;
    GLuint m_multisampleColour = 0;
    GLuint m_multisampleDepthStencil = 0;
    bool m_storageChanged = false;
    bool m_discardOnPresent = false;
};
