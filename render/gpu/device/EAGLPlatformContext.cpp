// render/gpu/device/EAGLPlatformContext.cpp
#include "render/gpu/device/EAGLPlatformContext.h"

#include "media/video/gl/GLFramebufferChain.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "render/gpu/device/GLHelpers.h"

#include <cstdlib>
#include <cstring>

namespace {

// The only names the platform's lookup answers.
const char* const kProcNames[] = {
    "glRenderbufferStorageMultisampleAPPLE",
    "glResolveMultisampleFramebufferAPPLE",
    "glDiscardFramebufferEXT",
    "glRenderbufferStorageMultisample",
    "glInvalidateFramebuffer",
    "glBlitFramebuffer",
};

// Reads which renderbuffer is bound, 0 for none, so that a method which borrows the binding point
// can put the old one back afterwards.
GLint boundRenderbuffer()
{
    GLint name = 0;
    gl().glGetIntegerv(GL_RENDERBUFFER_BINDING, &name);
    return name;
}

} // namespace

EAGLPlatformContext::EAGLPlatformContext(
    GLDeviceOwner* owner, CorePlayer* player, EAGLContext* context, EAGLLayer* layer)
    : GLDeviceBase(owner)
    , m_player(player)
    , m_context(context)
    , m_layer(layer)
{
}

EAGLPlatformContext::~EAGLPlatformContext() = default;

// Takes no storage itself: it only marks it as needed, and the next ensureStorage fetches it from
// the layer. Without a context or a layer it changes nothing and returns false.
bool EAGLPlatformContext::attachToLayer()
{
    if (!m_context || !m_layer)
        return false;
    m_layer->opaque = true;
    m_needsStorage = true;
    return true;
}

// Reads the GL version, the extension suffixes and the entry points held by the base, so these
// must be filled in before the call. The GL strings are queried too, which needs a current
// context.
bool EAGLPlatformContext::adjustCapabilities()
{
    // 1. Multisampling for the main target only; no coverage sampling, no
    // supersample fallback.
    m_maxQuality = 2;
    m_options.multisampleMain = true;
    m_options.multisampleOffscreen = false;
    m_options.coverageMain = m_options.coverageOffscreen = false;
    m_options.supersampleFallback = false;
    m_options.sixteenBitColour = false;
    m_options.renderIntoTextures = true;
    // 2. Power-of-two textures only on pre-2.0 software or PowerVR
    // contexts without the limited-NPOT extension.
    const char* list = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
    const char* renderer = reinterpret_cast<const char*>(gl().glGetString(GL_RENDERER));
    // An APPLE limited-NPOT extension or a major version above 1 settles it as false. Otherwise
    // the renderer name decides: version 1 with a name containing "PowerVR" gives true, and a null
    // name gives false.
    if (m_majorVersion > 1 || findExtension(list, "texture_2D_limited_npot") == kSuffixAPPLE)
        m_options.limitedNPOT = false;
    else
        m_options.limitedNPOT
            = renderer && (std::strstr(renderer, "PowerVR") || std::strstr(renderer, "Apple Software"));
    // 3. Packed depth and stencil, no retained backing, no BGRA formats.
    m_packedDepthStencil = true;
    m_options.retainedBackingAllowed = false;
    m_extensions.bgra = m_extensions.bgra8888 = kSuffixAbsent;
    // 4. Discard on present where the discard call is available.
    m_discardOnPresent = m_entries.discard
        && (m_extensions.discard == kSuffixEXT
            || (m_extensions.discard == kSuffixCore && m_majorVersion >= 3));
    // 5. Systems before 6.0 need projective texture lookups.
    const double systemVersion = std::strtod(PlatformCapabilities::device().systemVersion.c_str(), nullptr);
    // strtod stops at the second dot, so "5.1.1" is read as 5.1 and gives true, while "6.0" or
    // "10.3.1" gives false.
    m_options.projectiveTextureLookup = systemVersion < 6.0;
    return true;
}

// The table is a gate: a name outside it gets null without the entry points being asked, so a
// newly needed function must be added to kProcNames first.
const void* EAGLPlatformContext::getProcAddress(const char* name)
{
    if (!name)
        return nullptr;
    for (const char* known : kProcNames)
        if (std::strcmp(name, known) == 0)
            return GLEntryPoints::entryNamed(gl(), name);
    return nullptr;
}

// Both kinds write to the same layer properties, so the latest call decides what the layer uses,
// while m_chosen remembers an id for each kind. Id 10 falls in the fourth group: retained backing
// and RGB565. Id 30 also reports 5-6-5 channels but has rgb565Layer false, so the layer gets
// RGBA8. The configuration's sample count is not applied here; that goes through requestSamples.
bool EAGLPlatformContext::selectConfiguration(int32_t kind, int32_t id)
{
    if (kind < 0 || kind >= kConfigurationKinds || id < 0 || id >= kConfigurationCount)
        return false;
    int32_t count = 0;
    const Configuration& c = getConfigurations(count)[id];
    m_chosen[kind] = id;
    m_layer->drawableProperties.retainedBacking = c.retainedBacking;
    m_layer->drawableProperties.colorFormat = c.rgb565Layer ? EAGLLayer::kRGB565 : EAGLLayer::kRGBA8;
    // The layer's properties matter when storage is allocated from it, so the colour renderbuffer
    // has to take its storage again.
    m_needsStorage = true;
    return true;
}

void EAGLPlatformContext::makeCurrent()
{
    EAGLContext::setCurrentContext(m_context);
}

// The context's call gives storage to whichever renderbuffer is bound, so the colour one is bound
// first. The earlier binding comes back whether or not the storage was taken.
bool EAGLPlatformContext::takeLayerStorage()
{
    const GLint previous = boundRenderbuffer();
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_colourRenderbuffer);
    const bool taken = m_context->renderbufferStorage(GL_RENDERBUFFER, m_layer);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
    return taken;
}

// Cheap when nothing is due, so it can be called repeatedly. When it allocates multisample
// storage, it leaves the multisample framebuffer bound and no renderbuffer bound; callers must not
// count on their earlier bindings.
bool EAGLPlatformContext::ensureStorage()
{
    // 1. The multisample buffers, once.
    if (m_sampleCount >= 1 && !m_multisampleFramebuffer) {
        // Only names are made here; their storage follows in step 4, once the drawable's size is
        // known. A change from 2 to 4 samples keeps these names and just gives them new storage.
        gl().glGenFramebuffers(1, &m_resolveFramebuffer);
        gl().glGenFramebuffers(1, &m_multisampleFramebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_multisampleFramebuffer);
        gl().glGenRenderbuffers(1, &m_multisampleColour);
        gl().glGenRenderbuffers(1, &m_multisampleDepthStencil);
    }
    // 2. Storage already there is kept unless it must be taken again.
    if (m_colourRenderbuffer) {
        if (!m_needsStorage) {
            m_changeMask = 0;
            return true;
        }
        // The layer's storage is taken again below; nothing may still be
        // drawing into the old one.
        gl().glFlush();
    } else {
        // Errors left by earlier calls would otherwise be read below as a failure to make the
        // renderbuffer.
        clearGLErrors();
        gl().glGenRenderbuffers(1, &m_colourRenderbuffer);
        if (!m_colourRenderbuffer || drainGLErrors(m_player) != 0) {
            setPendingFlag();
            return false;
        }
    }
    if (m_needsStorage) {
        // 3. Take the layer's storage.
        m_needsStorage = false;
        if (!takeLayerStorage()) {
            setPendingFlag();
            return false;
        }
        // Stays set until bindTargetColour passes it on to the framebuffer chain and clears it.
        m_storageChanged = true;
        // 4. Multisample storage at the drawable's size.
        if (m_sampleCount > 0) {
            // Must follow takeLayerStorage, because the size is read back from the colour
            // renderbuffer. The two fields are kept for the blit in presentDrawable, whose source
            // and destination rectangles have to match.
            getDrawableSize(m_drawableWidth, m_drawableHeight);
            gl().glBindFramebuffer(GL_FRAMEBUFFER, m_multisampleFramebuffer);
            gl().glBindRenderbuffer(GL_RENDERBUFFER, m_multisampleColour);
            renderbufferStorage(GL_RGBA8_OES, m_drawableWidth, m_drawableHeight, m_sampleCount, 0);
            gl().glFramebufferRenderbuffer(
                GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_multisampleColour);
            if (m_packedDepthStencil) {
                gl().glBindRenderbuffer(GL_RENDERBUFFER, m_multisampleDepthStencil);
                renderbufferStorage(
                    GL_DEPTH24_STENCIL8_OES, m_drawableWidth, m_drawableHeight, m_sampleCount, 0);
                // One packed renderbuffer serves both attachment points, so depth and stencil
                // share a single allocation.
                gl().glFramebufferRenderbuffer(
                    GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_multisampleDepthStencil);
                gl().glFramebufferRenderbuffer(
                    GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_multisampleDepthStencil);
            }
            gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
            if (gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                setPendingFlag();
                return false;
            }
        }
    }
    // 5. No change is pending any more.
    m_changeMask = 0;
    return true;
}

// Afterwards the object is back to needing everything, and the next ensureStorage makes the names
// and storage afresh.
void EAGLPlatformContext::releaseStorage()
{
    // The multisample objects go whatever the count is now: a change to 0
    // leaves those of the old count.
    {
        if (m_multisampleColour)
            gl().glDeleteRenderbuffers(1, &m_multisampleColour);
        if (m_multisampleDepthStencil)
            gl().glDeleteRenderbuffers(1, &m_multisampleDepthStencil);
        if (m_multisampleFramebuffer)
            gl().glDeleteFramebuffers(1, &m_multisampleFramebuffer);
        if (m_resolveFramebuffer)
            gl().glDeleteFramebuffers(1, &m_resolveFramebuffer);
        // The zeros matter: ensureStorage tests the multisample framebuffer's name to decide
        // whether to generate the set, and a stale name would make it skip that.
        m_multisampleColour = m_multisampleDepthStencil = m_multisampleFramebuffer = m_resolveFramebuffer = 0;
    }
    if (m_colourRenderbuffer)
        gl().glDeleteRenderbuffers(1, &m_colourRenderbuffer);
    m_colourRenderbuffer = 0;
    m_needsStorage = true;
}

// Asks GL for the size the layer's storage really has. Before the colour renderbuffer exists it
// returns false and leaves width and height untouched.
bool EAGLPlatformContext::getDrawableSize(int32_t& width, int32_t& height)
{
    if (!m_colourRenderbuffer)
        return false;
    const GLint previous = boundRenderbuffer();
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_colourRenderbuffer);
    GLint w = 0;
    GLint h = 0;
    gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
    width = w;
    height = h;
    return true;
}

// With samples in force the chain draws into the multisample colour buffer, which presentDrawable
// later resolves; otherwise it draws straight into the buffer that is presented. The
// storage-changed note is handed over once and then cleared.
void EAGLPlatformContext::bindTargetColour()
{
    if (m_target)
        m_target->attachPlatformRenderbuffer(
            m_sampleCount > 0 ? m_multisampleColour : m_colourRenderbuffer, m_storageChanged);
    m_storageChanged = false;
}

// The chain is kept as a plain pointer and not owned. Null is accepted and detaches the current
// one.
void EAGLPlatformContext::attachTarget(GLFramebufferChain* chain)
{
    m_target = chain;
    bindTargetColour();
}

// Only records the wish. Of several requests before a present the last one wins, and asking for
// the count already in force still causes new storage to be taken.
void EAGLPlatformContext::requestSamples(int32_t samples)
{
    m_requestedSamples = samples;
    m_sampleChangePending = true;
}

bool EAGLPlatformContext::presentDrawable()
{
    GLint previous = 0;
    // 1. The multisampled image into the colour renderbuffer, with the
    // count in force (a pending change applies after this present).
    if (m_sampleCount > 0 && m_multisampleFramebuffer) {
        previous = boundRenderbuffer();
        gl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFramebuffer);
        gl().glFramebufferRenderbuffer(
            GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colourRenderbuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFramebuffer);
        // Binding GL_FRAMEBUFFER set both the draw and the read target, so this clears the resolve
        // framebuffer. The two targets are then split again below, since a resolve reads from one
        // and writes to the other.
        gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, m_multisampleFramebuffer);
        gl().glFramebufferRenderbuffer(
            GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_multisampleColour);
        gl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFramebuffer);
        gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, m_multisampleFramebuffer);
        clearGLErrors();
        // Starts at 0 because a context older than ES 3 does not know GL_MAJOR_VERSION: the query
        // raises an error and leaves the variable alone. Errors are cleared just before so that
        // one seen afterwards comes from this query. Either sign selects the APPLE resolve, and
        // version 3 or later uses the blit.
        GLint major = 0;
        gl().glGetIntegerv(GL_MAJOR_VERSION, &major);
        if (gl().glGetError() != GL_NO_ERROR || major < 3)
            gl().glResolveMultisampleFramebufferAPPLE();
        else
            gl().glBlitFramebuffer(0, 0, m_drawableWidth, m_drawableHeight, 0, 0, m_drawableWidth,
                m_drawableHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFramebuffer);
    }
    // 2. Bind the colour buffer, discarding depth and stencil.
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_colourRenderbuffer);
    if (m_discardOnPresent) {
        // Colour is left out of the list because it is about to be shown, and the discard has to
        // come before the present.
        const GLenum attachments[2] = { GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT };
        discardFramebuffer(GL_FRAMEBUFFER, 2, attachments);
    }
    // 3. Present it.
    if (!m_context->presentRenderbuffer(GL_RENDERBUFFER)) {
        // Leaving here skips steps 4 and 5, so a pending sample change stays pending until a
        // present succeeds.
        gl().glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
        return false;
    }
    if (!m_sampleChangePending) {
        // 4. Same sample count: clear the multisample buffer for the next frame.
        if (m_sampleCount > 0 && m_multisampleFramebuffer) {
            gl().glBindFramebuffer(GL_FRAMEBUFFER, m_multisampleFramebuffer);
            gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    } else {
        // 5. The new count: storage anew, and the main chain rebuilt on it.
        m_sampleCount = m_requestedSamples;
        // The new count is stored first because ensureStorage reads it to decide on and size the
        // multisample buffers. Going from 0 to 4, it generates the objects and allocates them with
        // 4 samples. Going from 4 to 0, the old objects remain, but bindTargetColour picks the
        // plain colour renderbuffer.
        m_needsStorage = true;
        ensureStorage();
        if (m_target) {
            m_target->setMainSamples(m_sampleCount);
            m_target->markDirty(true);
        }
        m_sampleChangePending = false;
        m_storageChanged = true;
        // Has to come after ensureStorage, which may only now have made the multisample colour
        // buffer the chain is to use.
        bindTargetColour();
    }
    gl().glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
    return true;
}
