// render/gpu/EAGLDisplayPlatform.cpp
#include "render/gpu/EAGLDisplayPlatform.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "render/gpu/device/CTPlayerConfiguration.h"
#include "render/gpu/device/display/DirectDisplayContext.h"
#include "render/gpu/device/display/GPUDisplayContext.h"

#include <algorithm>

// Connects a GL display context to the player's EAGL context and a stage layer, with the GL work
// delegated to m_device. updateConfiguration initialises the device once, getConfigurations copies
// its configurations into m_table, and selectConfiguration turns an index in that table into a
// device id. ensureStorage then records the layer's size, which later updateConfiguration calls
// compare to detect a layout change. m_context must stay declared before m_device, whose
// constructor takes the raw context pointer.
EAGLDisplayPlatform::EAGLDisplayPlatform(
    CorePlayer* player, std::shared_ptr<EAGLContext> context, EAGLLayer* layer)
    : m_context(std::move(context))
    , m_layer(layer)
    , m_device(this, player, m_context.get(), layer)
{
    m_caps.aaKindCount = kLevels;
    m_caps.maxMultisampleLevel = kLevels;
}

GLPlatformContext::MultisampleDescription EAGLDisplayPlatform::multisampleDescription(int32_t level)
{
    // Every level is drawn offscreen, multisampled by the display
    // context's framebuffer chain and resolved into the layer's
    // renderbuffer.
    MultisampleDescription description;
    // Out-of-range levels are pulled in, not refused: 5 becomes 2 and -1 becomes 0.
    description.level = std::clamp(level, 0, kLevels);
    description.coverage = false;
    return description;
}

// The display context released the storage; the EAGL context is the
// player's and stays.
EAGLDisplayPlatform::~EAGLDisplayPlatform() = default;

bool EAGLDisplayPlatform::describeSurface(GLSurfaceDescription& description)
{
    // Without a layer the caller's description is left untouched.
    if (!m_layer)
        return false;
    description.width = m_layer->pixelWidth();
    description.height = m_layer->pixelHeight();
    return true;
}

bool EAGLDisplayPlatform::makeCurrent()
{
    return m_context && EAGLContext::setCurrentContext(m_context.get());
}

uint32_t EAGLDisplayPlatform::updateConfiguration(DrawableRequest& request)
{
    // The flag is set only on success, so a failed attempt is repeated on the next call.
    if (!m_initialised) {
        GLSurfaceDescription description;
        if (!makeCurrent() || !m_device.initialise(description))
            return kCannotDescribe;
        m_initialised = true;
        // Until this point capabilities() holds only the anti-alias values set by the constructor;
        // the device's options are known once it is initialised.
        m_caps.limitedNPOT = m_device.options().limitedNPOT;
        m_caps.retainedBackingAllowed = m_device.options().retainedBackingAllowed;
        m_caps.sixteenBitTextures = m_device.options().sixteenBitColour;
    }
    // The layer shows; 8 bits a channel.
    request = DrawableRequest { true, false, 8, 8, 8, 8 };
    // A layer laid out at another size since its storage was taken (the
    // stage's size known only after the first frame) needs storage of its
    // new size: the chosen configuration applied again takes it.
    if (m_storageWidth > 0 && m_layer
        && (m_layer->pixelWidth() != m_storageWidth || m_layer->pixelHeight() != m_storageHeight))
        return kReapply;
    // Also reached before any storage was taken, as m_storageWidth is then still 0.
    return 0;
}

const DrawableConfig* EAGLDisplayPlatform::getConfigurations(int32_t, int32_t& count)
{
    // Filled once and not changed afterwards, so the returned pointer stays valid; an empty result
    // is asked for again next time.
    if (m_table.empty()) {
        int32_t n = 0;
        const EAGLPlatformContext::Configuration* all = m_device.getConfigurations(n);
        for (int32_t i = 0; all && i < n; ++i) {
            const EAGLPlatformContext::Configuration& c = all[i];
            DrawableConfig d;
            d.red = c.red;
            d.green = c.green;
            d.blue = c.blue;
            d.alpha = c.alpha;
            d.colourBits = c.colourBits;
            d.depthBits = c.depthBits;
            d.stencilBits = c.stencilBits;
            d.samples = c.samples;
            d.coverageSamples = c.coverageSamples;
            d.retainedBacking = c.retainedBacking;
            // selectConfiguration hands this id to the device, so a table index need not equal it.
            d.id = c.id;
            m_table.push_back(d);
        }
    }
    count = int32_t(m_table.size());
    return m_table.empty() ? nullptr : m_table.data();
}

bool EAGLDisplayPlatform::selectConfiguration(int32_t, int32_t index)
{
    // Until getConfigurations has filled the table, this refuses every index.
    if (index < 0 || size_t(index) >= m_table.size())
        return false;
    return m_device.selectConfiguration(0, m_table[size_t(index)].id);
}

bool EAGLDisplayPlatform::ensureStorage()
{
    if (!makeCurrent() || !m_device.ensureStorage())
        return false;
    // Recorded only after success; a failure keeps the previous size. Zero, for no layer, turns
    // the reapply test off.
    m_storageWidth = m_layer ? m_layer->pixelWidth() : 0;
    m_storageHeight = m_layer ? m_layer->pixelHeight() : 0;
    return true;
}

bool EAGLDisplayPlatform::attachTarget(GLFramebufferChain* target)
{
    m_device.attachTarget(target);
    return true;
}

DisplayContext* createGLDisplayContext(View& view, int32_t engine, const int32_t size[2], CorePlayer* player,
    std::shared_ptr<EAGLContext> context, EAGLLayer* layer)
{
    if (!context || context->api() < EAGLContext::kAPI2)
        return nullptr;
    auto platform = std::make_unique<EAGLDisplayPlatform>(player, std::move(context), layer);
    std::unique_ptr<GLDisplayContext> display;
    // Any other code leaves display null, and the platform is freed on return.
    if (engine == CTPlayerConfiguration::kEngineDirect)
        display = std::make_unique<DirectDisplayContext>(&view, size[0], size[1], std::move(platform));
    else if (engine == CTPlayerConfiguration::kEngineGPU)
        display = std::make_unique<GPUDisplayContext>(&view, size[0], size[1], std::move(platform));
    // A display that fails to initialise is destroyed here, together with the platform it took
    // over.
    if (!display || !display->initialize())
        return nullptr;
    // Ownership passes to the caller as a raw pointer.
    return display.release();
}
