// render/gpu/EAGLDisplayPlatform.h
//
// EAGLDisplayPlatform: the platform context a GL display context draws
// through, over the player's EAGL context and the stage layer. Its
// device is an EAGLPlatformContext, which takes the colour
// renderbuffer's storage from the layer and presents it; the display is
// always drawn through the display context's offscreen chain attached to
// that renderbuffer, multisampled at anti-alias levels 1 and 2.
//
// createGLDisplayContext makes the display context of a GL render-engine
// code over it: a DirectDisplayContext for code 4, a GPUDisplayContext for
// code 3, whose frames the display list composites through the renderer.
#pragma once

#include "media/video/gl/GLDeviceBase.h"
#include "render/gpu/device/EAGLPlatformContext.h"
#include "render/gpu/device/display/GLPlatformContext.h"

#include <memory>
#include <vector>

class CorePlayer;
class DisplayContext;
class EAGLContext;
class EAGLLayer;
class View;

class EAGLDisplayPlatform final : public GLPlatformContext, public GLDeviceOwner {
public:
    EAGLDisplayPlatform(CorePlayer* player, std::shared_ptr<EAGLContext> context, EAGLLayer* layer);
    ~EAGLDisplayPlatform() override;

    GLDeviceBase* device() override { return &m_device; }
    const Capabilities& capabilities() const override { return m_caps; }
    uint32_t updateConfiguration(DrawableRequest& request) override;
    const DrawableConfig* getConfigurations(int32_t mode, int32_t& count) override;
    bool selectConfiguration(int32_t mode, int32_t index) override;
    bool takeFailureFlag() override { return m_device.takePendingFlag(); }
    bool ensureStorage() override;
    void releaseStorage() override { m_device.releaseStorage(); }
    bool makeCurrent() override;
    bool getDrawableSize(int32_t& width, int32_t& height) override
    {
        return m_device.getDrawableSize(width, height);
    }
    bool presentDrawable() override { return m_device.presentDrawable(); }
    bool isOffscreen() override { return true; }
    bool attachTarget(GLFramebufferChain* target) override;
    // Anti-alias levels 0 (none) to 2.
    static constexpr int32_t kLevels = 2;

    MultisampleDescription multisampleDescription(int32_t level) override;
    void requestSamples(int32_t samples) override { m_device.requestSamples(samples); }

    bool describeSurface(GLSurfaceDescription& description) override;

private:
    std::shared_ptr<EAGLContext> m_context;
    EAGLLayer* m_layer;
    EAGLPlatformContext m_device;
    Capabilities m_caps;
    std::vector<DrawableConfig> m_table;
    bool m_initialised = false;
    // The layer's pixel size when its storage was last taken.
    int32_t m_storageWidth = 0;
    int32_t m_storageHeight = 0;
};

// The display context of render-engine code engine (3 GPU, 4 direct) for
// view at size, initialised; null when none is made for that code or it
// cannot be initialised.
DisplayContext* createGLDisplayContext(View& view, int32_t engine, const int32_t size[2], CorePlayer* player,
    std::shared_ptr<EAGLContext> context, EAGLLayer* layer);
