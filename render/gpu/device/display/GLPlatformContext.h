// render/gpu/device/display/GLPlatformContext.h
//
// GLPlatformContext: what the GL display context asks of the object that
// owns the real GL context and its drawable. The display context only
// asks for configurations, selects one, makes the context current and
// asks it to present; everything else about the drawable is the
// platform's.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

#include <cstdint>

class GLDeviceBase;
class GLFramebufferChain;

// One record of the platform's configuration table.
struct DrawableConfig {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 0;
    int32_t colourBits = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
    int32_t samples = 0;
    int32_t coverageSamples = 0;
    bool retainedBacking = false;
    int32_t id = 0;
};

// Filled by the platform at construction and on every update.
struct DrawableRequest {
    // The first flag means the drawable is showing; the two together
    // select the configuration mode.
    bool firstFlag = false;
    bool secondFlag = false;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 0;
};

class GLPlatformContext {
public:
    // Answer bits of updateConfiguration.
    static constexpr uint32_t kReapply = 0x20;
    static constexpr uint32_t kChooseAgain = 0x08;
    static constexpr uint32_t kCannotDescribe = 0x80;

    struct Capabilities {
        // The highest anti-alias level.
        int32_t aaKindCount = 2;
        // The highest multisample level layers and the window are drawn at.
        int32_t maxMultisampleLevel = 2;
        bool colourMatching = false;
        bool alphaMatching = false;
        bool coverageSamplesSupported = false;
        bool sixteenBitTextures = false;
        bool limitedNPOT = false;
        bool retainedBackingAllowed = false;
    };
    // What the platform's multisample description says of one level.
    struct MultisampleDescription {
        // The level the description reports (the level itself when the
        // platform multisamples it offscreen).
        int32_t level = 0;
        bool coverage = false;
    };

    virtual ~GLPlatformContext() = default;

    // The device the framebuffer chains of the display context build on.
    virtual GLDeviceBase* device() = 0;
    virtual const Capabilities& capabilities() const = 0;
    // Bits of what changed since the last update (0 nothing).
    virtual uint32_t updateConfiguration(DrawableRequest& request) = 0;
    // Null or count 0: no configuration for this mode.
    virtual const DrawableConfig* getConfigurations(int32_t mode, int32_t& count) = 0;
    virtual bool selectConfiguration(int32_t mode, int32_t index) = 0;
    // A failure the platform noted (a lost context); cleared by the call.
    virtual bool takeFailureFlag() = 0;
    virtual bool ensureStorage() = 0;
    // Whether the taken storage keeps its contents; false: no answer.
    virtual bool retainedBackingAnswer(bool& /*retained*/) { return false; }
    virtual void releaseStorage() = 0;
    virtual bool makeCurrent() = 0;
    virtual bool getDrawableSize(int32_t& width, int32_t& height) = 0;
    virtual bool presentDrawable() = 0;
    // The display is always drawn through an offscreen target attached to
    // the platform's colour buffer.
    virtual bool isOffscreen() = 0;
    virtual bool attachTarget(GLFramebufferChain* target) = 0;
    virtual MultisampleDescription multisampleDescription(int32_t level) = 0;
    // The clear colour without a display list: bytes blue, green, red
    // from the low byte up.
    virtual uint32_t defaultColour() { return 0; }
    // The sample count the next present applies (a Stage3D anti-alias
    // request); a platform that cannot multisample ignores it.
    virtual void requestSamples(int32_t) { }
};
