// render/gpu/device/display/GLDisplaySetup.cpp: construction, the choice
// and application of the drawable configuration, (re)initialisation after
// the GL context changed, release of every GPU resource, and the driver
// text.
#include "player/core/TelemetrySink.h"
#include "render/gpu/device/display/GLDisplayChainNode.h"
#include "render/gpu/device/display/GLDisplayContext.h"

#include "media/video/gl/GLDeviceBase.h"
#include "media/video/gl/GLFramebufferChain.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/View.h"
#include "render/gpu/device/CGPixelSurface.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/DrawableConfigChoice.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/renderer/GLScreenTargetResources.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/software/surfaces/DisplayGPULock.h"
#include "tools/debug/PlayerTelemetryPart.h"

#include <algorithm>

namespace {

// glGetString answers null when no context is current, and the result is passed on unchanged.
// Callers must substitute their own text: the metrics use "unknown", the driver text an empty
// string.
const char* glText(GLenum name)
{
    return reinterpret_cast<const char*>(gl().glGetString(name));
}

} // namespace

// The offscreen flag is read from the member m_platform, because the parameter has already been
// moved from. This relies on m_platform being declared before m_platformDrawsOffscreen in the
// class.
GLDisplayContext::GLDisplayContext(View* view, std::unique_ptr<GLPlatformContext> platform)
    : DisplayContext(view)
    , m_platform(std::move(platform))
    , m_platformDrawsOffscreen(m_platform && m_platform->isOffscreen())
    , m_blitNode(std::make_unique<BlitProgramNode>(this))
{
}

GLDisplayContext::~GLDisplayContext()
{
    // Chains leave the pool and the resource list as they go.
    destroyPool();
    delete m_offscreenTarget;
}

void GLDisplayContext::destroyPool()
{
    // The deletion itself must shrink m_pool: the loop takes the last chain afresh each time and
    // holds no iterator across the delete. A chain that stayed in the pool would be deleted twice.
    while (!m_pool.empty())
        delete m_pool.back();
}

CorePlayer* GLDisplayContext::player() const
{
    return view()->player();
}

bool GLDisplayContext::depthAndStencil() const
{
    CorePlayer* p = player();
    return p && p->depthAndStencil();
}

void GLDisplayContext::reportGPUFailure()
{
    noteGPUOutOfMemory(player());
}

bool GLDisplayContext::makeCurrent()
{
    return m_platform && m_platform->makeCurrent();
}

int32_t GLDisplayContext::maxTextureSize()
{
    GLDeviceBase* base = device();
    if (base && base->maxTextureSize() > 0)
        return base->maxTextureSize();
    // Starts at 0, so a query that GL does not answer returns 0 and not an undefined number. This
    // path does not make the context current; the caller must have done so.
    GLint limit = 0;
    gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return limit;
}

bool GLDisplayContext::needsResize(const int32_t viewSize[2], const int32_t screenSize[2])
{
    if (m_platform) {
        // Asks with a scratch request, so a mere question leaves m_request as the last resize or
        // initialisation set it.
        DrawableRequest zeroed;
        const uint32_t bits = m_platform->updateConfiguration(zeroed);
        // Tested before the general check: this bit alone would also make bits non-zero and ask
        // for a resize that resizeDisplay then refuses.
        if (bits & GLPlatformContext::kCannotDescribe)
            return false;
        if (bits)
            return true;
    }
    return DisplayContext::needsResize(viewSize, screenSize);
}

PixelSurface* GLDisplayContext::createPixelSurface(
    int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    return createCpuPixelSurface(this, width, height, format, flags);
}

// --- Configuration ---------------------------------------------------------------------------

bool GLDisplayContext::setAntiAliasLevel(int32_t quality, bool apply)
{
    const int32_t kinds = m_platform ? m_platform->capabilities().aaKindCount : 0;
    // Capped at the highest level index, 2: a platform reporting 4 kinds passes min(4, 2) = 2, and
    // no platform passes 0.
    const int32_t level = antiAliasLevelFor(quality, std::min(kinds, kLevels - 1));
    if (level == m_antiAliasLevel)
        return true;
    m_antiAliasLevel = level;
    // Moves to another of the entries already picked, without reading the configuration table
    // again. It still releases every GPU resource first, so callers that only want the level
    // remembered pass apply as false.
    if (apply)
        return reconfigure(false, true);
    return true;
}

// Fills one slot of the choice: entries 0 to 2 are anti-alias levels, entry 3 is the fallback,
// which has its own member because m_chosen holds only three. Without a match the slot gets index
// -1 and a default configuration, so nothing from an earlier choice survives in it. m_platform
// must not be null.
bool GLDisplayContext::pickInto(
    int32_t entry, int32_t type, bool fallback, const DrawableConfig* table, int32_t count)
{
    const GLPlatformContext::Capabilities& caps = m_platform->capabilities();
    ConfigurationWants wants;
    wants.red = m_request.red;
    wants.green = m_request.green;
    wants.blue = m_request.blue;
    wants.alpha = m_request.alpha;
    wants.colourMatching = caps.colourMatching;
    wants.alphaMatching = caps.alphaMatching;
    wants.coverageSamplesSupported = caps.coverageSamplesSupported;
    wants.retainedBackingAllowed = caps.retainedBackingAllowed;
    setWantedDepthStencil(wants, depthAndStencil(), getContextKind() == kGPU, fallback);
    const int32_t index = pickConfiguration(table, count, type, wants);
    m_chosenIndex[entry] = index;
    DrawableConfig& copy = entry == kFallbackEntry ? m_fallback : m_chosen[entry];
    copy = index >= 0 ? table[index] : DrawableConfig {};
    return index >= 0;
}

bool GLDisplayContext::chooseConfigurations()
{
    // The second flag wins when both are set: second gives 1, first alone gives 0, neither gives
    // 2.
    const int32_t mode = m_request.secondFlag ? 1 : m_request.firstFlag ? 0 : 2;
    int32_t count = 0;
    const DrawableConfig* table = m_platform->getConfigurations(mode, count);
    if (!table || count <= 0) {
        if (m_platform->takeFailureFlag())
            reportGPUFailure();
        return false;
    }
    const int32_t top = std::clamp(m_platform->capabilities().aaKindCount, 0, kLevels - 1);
    // A level without a match is no failure here; its index stays -1 and applyLevel steps past it.
    for (int32_t level = 0; level <= top; ++level)
        pickInto(level, level, false, table, count);
    const bool fallbackFound = pickInto(kFallbackEntry, 2, true, table, count);
    // Without a fallback an on-screen level may still serve, but a platform that draws offscreen
    // always takes the fallback's index in applyLevel.
    if (!fallbackFound && m_platformDrawsOffscreen)
        return false;
    m_configurationMode = mode;
    return true;
}

// Turns the wanted level into what the platform can give, and sets up or releases the offscreen
// target to suit. With no configuration mode chosen it succeeds without applying anything.
bool GLDisplayContext::applyLevel()
{
    if (m_configurationMode == -1)
        return true;
    int32_t level = 0;
    bool offscreen = m_platformDrawsOffscreen;
    GLPlatformContext::MultisampleDescription description = m_platform->multisampleDescription(0);
    // Searches downwards, preferring at each level an on-screen configuration over offscreen
    // multisampling. Wanted level 2 with index -1 and no matching description falls to level 1; if
    // m_chosenIndex[1] is 5, level 1 is drawn on screen with configuration 5. If nothing matches,
    // level 0 remains, offscreen only when the platform itself draws so.
    for (int32_t l = std::min(m_antiAliasLevel, kLevels - 1); l >= 1; --l) {
        if (!m_platformDrawsOffscreen && m_chosenIndex[l] >= 0) {
            level = l;
            offscreen = false;
            break;
        }
        const GLPlatformContext::MultisampleDescription d = m_platform->multisampleDescription(l);
        if (d.level == l) {
            level = l;
            offscreen = true;
            description = d;
            break;
        }
    }
    int32_t index;
    if (offscreen) {
        if (!m_offscreenTarget) {
            if (!device())
                return false;
            // Made once and kept for later level changes; the destructor deletes it.
            m_offscreenTarget = new GLScreenTargetResources(this, this);
        }
        m_retainedBacking = m_fallback.retainedBacking;
        m_coverageSampleMode = description.coverage;
        m_offscreenTarget->setPlain(getContextKind() == kDirect);
        m_offscreenTarget->setQuality(level);
        m_offscreenTarget->setDepthStencil(depthAndStencil());
        m_offscreenActive = true;
        index = m_chosenIndex[kFallbackEntry];
    } else {
        // Released but not deleted, so the pointer can stay set while drawing on screen.
        // m_offscreenActive tells whether the target is in use.
        if (m_offscreenTarget)
            m_offscreenTarget->release();
        index = m_chosenIndex[level];
        const DrawableConfig& c = m_chosen[level];
        m_retainedBacking = c.retainedBacking;
        // Coverage samples count only without ordinary ones: 4 coverage and 0 samples give true, 4
        // and 4 give false.
        m_coverageSampleMode = c.coverageSamples >= 2 && c.samples == 0;
        m_offscreenActive = false;
    }
    m_appliedLevel = level;
    return m_platform->selectConfiguration(m_configurationMode, index);
}

bool GLDisplayContext::reconfigure(bool choose, bool releaseFirst)
{
    // A release forgets the configuration mode; applying the current
    // choice again (choose false) needs it, or nothing would be applied.
    const int32_t mode = m_configurationMode;
    if (releaseFirst)
        releaseGPUResources();
    if (!choose)
        m_configurationMode = mode;
    // Taken after the release, which takes and leaves the same lock itself.
    DisplayGPULock::Holder lock(gpuLock(), DisplayGPULock::kConfigure, nullptr);
    if (!m_platform)
        return false;
    if (choose && !chooseConfigurations())
        return false;
    if (!applyLevel())
        return false;
    if (m_platform->ensureStorage()) {
        bool retained = false;
        // The platform's answer, when it has one, overrides what applyLevel took from the
        // configuration.
        if (m_platform->retainedBackingAnswer(retained))
            m_retainedBacking = retained;
        makeCurrent();
        return true;
    }
    if (m_platform->takeFailureFlag())
        reportGPUFailure();
    return false;
}

bool GLDisplayContext::resizeDisplay(const int32_t viewSize[2])
{
    if (!m_platform)
        return false;
    const uint32_t bits = m_platform->updateConfiguration(m_request);
    if (bits & GLPlatformContext::kCannotDescribe)
        return false;
    if (bits) {
        // Three cases follow from the bits. kReapply alone applies the present choice again;
        // kChooseAgain also reads the table again but keeps the resources; any other bit releases
        // everything first, so the resources must be made ready and the player told afterwards.
        const bool chooseAgain = (bits & ~GLPlatformContext::kReapply) != 0;
        const bool replaced = (bits & ~(GLPlatformContext::kReapply | GLPlatformContext::kChooseAgain)) != 0;
        if (!reconfigure(chooseAgain, replaced))
            return false;
        if (replaced) {
            RenderResourceList::allReady();
            if (CorePlayer* p = player())
                p->notifyGPURebuilt();
        }
    }
    // A view with an empty side keeps the previous drawable size and bindings.
    if (viewSize[0] >= 1 && viewSize[1] >= 1) {
        m_drawableWidth = viewSize[0];
        m_drawableHeight = viewSize[1];
        bindDisplayTarget(true, nullptr, true);
        // Set before setScissor, so that the cached scissor is not taken for the one GL holds.
        m_dirty = kAllDirty;
        setScissor(nullptr);
    }
    clear();
    updateDrawableSize();
    return true;
}

bool GLDisplayContext::initialize()
{
    if (!m_platform)
        return false;
    const RenderTarget* root = view()->displayList().rootTarget();
    // The root target's raster scale serves as the quality, 1 without a root. It is only stored
    // here, since reconfigure below applies it.
    setAntiAliasLevel(root ? root->rasterScale() : 1, false);
    // Must come before reconfigure, which chooses by the flags and colour sizes in m_request.
    if (m_platform->updateConfiguration(m_request) & GLPlatformContext::kCannotDescribe)
        return false;
    if (!reconfigure(true, true))
        return false;
    bindDisplayTarget(true, nullptr, true);
    m_dirty = kAllDirty;
    setScissor(nullptr);
    clear();
    updateDrawableSize();
    m_blitNode->programs.forgetGL();
    writeGPUMetrics();
    // Comes last, once the drawable is configured and bound. Its answer is the result, so a
    // resource that fails makes initialize return false although the display itself is set up.
    return RenderResourceList::allReady();
}

void GLDisplayContext::writeGPUMetrics()
{
    CorePlayer* p = player();
    CorePlayer::TelemetrySink* sink = p ? p->telemetry().telemetrySink() : nullptr;
    if (!sink)
        return;
    sink->metric(".platform.gpu.kind", "opengles2");
    const struct {
        const char* metric;
        GLenum name;
    } strings[] = {
        { ".platform.gpu.vendor", GL_VENDOR },
        { ".platform.gpu.renderer", GL_RENDERER },
        { ".platform.gpu.version", GL_VERSION },
        { ".platform.gpu.shadinglanguageversion", GL_SHADING_LANGUAGE_VERSION },
    };
    for (const auto& s : strings) {
        const char* text = glText(s.name);
        sink->metric(s.metric, text ? text : "unknown");
    }
}

void GLDisplayContext::releaseGPUResources()
{
    if (CorePlayer* p = player())
        p->notifyGPUReleased();
    // The Stage3D's context draws through this one's device: it is disposed
    // with a new one asked for, before the lock below makes this context
    // current for the rest of the release.
    if (View* v = view())
        v->releaseStage3DContexts();
    {
        DisplayGPULock::Holder lock(gpuLock(), DisplayGPULock::kConfigure, nullptr);
        // GL deletes names in whichever context is current, so the programs are released only if
        // this one could be made current.
        if (makeCurrent())
            m_blitNode->programs.releaseGL();
    }
    m_stage3DDirect = false;
    // The qualified name is essential: this class overrides releaseAll to call
    // releaseGPUResources, so an unqualified call would recurse without end.
    RenderResourceList::releaseAll();
    // Releasing must not make a renderer that does not exist.
    if (GPURenderer2D* renderer = currentGPURenderer())
        renderer->releaseAllResources();
    // Marks that no choice is in force. The chosen indices are kept, which lets reconfigure
    // restore the mode and apply them again.
    m_configurationMode = -1;
    if (m_platform)
        m_platform->releaseStorage();
}

bool GLDisplayContext::appendDriverInfo(std::string& text)
{
    // Assigns, so earlier contents of text are replaced. On failure the caller is left with just
    // this prefix; on success the renderer and version follow, separated by a comma.
    text = "OpenGLES2,";
    DisplayGPULock::Holder lock(gpuLock(), DisplayGPULock::kDriverText, nullptr);
    if (!makeCurrent())
        return false;
    const char* renderer = glText(GL_RENDERER);
    const char* version = glText(GL_VERSION);
    text += renderer ? renderer : "";
    text += ",";
    text += version ? version : "";
    return true;
}

// Null unregisters the plane. The pointer is not owned, so a plane must unregister before it is
// destroyed.
void GLDisplayContext::setStage3DPlane(StagePlane* plane)
{
    m_stage3DPlane = plane;
    m_stage3DPlaneCount = plane ? 1 : 0;
}

IVideoPlane* GLDisplayContext::getStage3DPlane(int32_t index)
{
    return index == 0 ? m_stage3DPlane : nullptr;
}

bool GLDisplayContext::attachPlane(IVideoPlane* plane, int32_t index)
{
    if (index != 0)
        return false;
    StagePlane* stagePlane = dynamic_cast<StagePlane*>(plane);
    // The cast gives null both for a null plane and for one of another type. Null goes on and
    // detaches the current plane; a foreign type is refused and leaves the attached plane in
    // place.
    if (plane && !stagePlane)
        return false;
    m_attachedPlane = stagePlane;
    m_attachedPlaneCount = stagePlane ? 1 : 0;
    return true;
}
