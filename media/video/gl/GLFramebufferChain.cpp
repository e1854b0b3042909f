// media/video/gl/GLFramebufferChain.cpp: the setters and the build. Bind,
// resolve and the blit program are in GLFramebufferResolve.cpp.
#include "media/video/gl/GLFramebufferChain.h"

#include "media/video/gl/GLDeviceBase.h"

#include <algorithm>
#include <limits>

namespace {

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is 0 only when one bit
// is set: 64 & 63 is 0, while 96 & 95 leaves 64. The v > 0 test rejects 0, which would otherwise
// pass.
bool isPowerOfTwo(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Smallest power of two that is at least v, starting from 2, so 1 gives 2, 100 gives 128 and 128
// stays 128.
int32_t nextPowerOfTwo(int32_t v)
{
    int32_t p = 2;
    // The stop at 1 << 30 keeps the shift from overflowing int32_t. A v above that gets 1 << 30,
    // which is less than v; buildObjects bounds the render size before it calls this.
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Rounds up to a multiple of 32: 33 gives 64 and 64 stays 64. The sum is done in 64 bits so that
// adding 31 cannot overflow.
int32_t roundUp32(int32_t v)
{
    return int32_t((int64_t(v) + 31) & ~int64_t(31));
}

// Renderbuffer formats by kind, tried in order until one is accepted.
struct FormatList {
    GLenum formats[3];
    int32_t count;
};
// The sixteen-bit option only swaps which sized colour format is tried first. A kind without a
// case, such as kPlatformColour, gets an empty list, which ensureRenderbuffer treats as a failure
// because no format is accepted.
FormatList formatsOf(int32_t kind, bool sixteenBit)
{
    switch (kind) {
    case GLFramebufferChain::kColour:
    case GLFramebufferChain::kSingleColour:
        return sixteenBit ? FormatList { { GL_RGBA4, GL_RGBA8_OES, GL_RGBA }, 3 }
                          : FormatList { { GL_RGBA8_OES, GL_RGBA4, GL_RGBA }, 3 };
    case GLFramebufferChain::kDepth16:
        return { { GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT }, 2 };
    case GLFramebufferChain::kStencil8:
        return { { GL_STENCIL_INDEX8 }, 1 };
    case GLFramebufferChain::kDepth24Stencil8:
        return { { GL_DEPTH24_STENCIL8_OES }, 1 };
    case GLFramebufferChain::kCoverage:
        return { { GL_COVERAGE_COMPONENT4_NV }, 1 };
    default:
        return { {}, 0 };
    }
}

} // namespace

GLFramebufferChain::GLFramebufferChain(GLRenderSurface* surface)
    : GLFramebufferChain(surface, true)
{
}

// The surface is dereferenced here, so it must not be null. No GL object is made yet; m_dirty
// starts true, so building is left to the first bind.
GLFramebufferChain::GLFramebufferChain(GLRenderSurface* surface, bool listed)
    : m_device(surface->device())
    , m_renderSurface(surface)
    , m_listed(listed)
{
    if (m_listed)
        m_renderSurface->adoptChain(this);
}

GLFramebufferChain::~GLFramebufferChain()
{
    // Virtual dispatch in a destructor stops at this class, so a subclass's override of release
    // does not run from here. The surface must still be alive, as release reports each framebuffer
    // to it.
    release();
    if (m_listed)
        m_renderSurface->removeChain(this);
}

// --- Setters ---------------------------------------------------------------------------

void GLFramebufferChain::setTargetSize(bool main, int32_t width, int32_t height)
{
    // A change of kind, or leaving an external texture, rebuilds.
    if (m_isMain != main || m_externalTexture) {
        // Clearing both external fields here means a plain window or offscreen target cannot
        // inherit the texture of an earlier setExternalTexture.
        m_dirty = true;
        m_isMain = main;
        m_externalTexture = 0;
        m_externalIsTexture = false;
    }
    // Sizes are compared with the last recorded ones, not with built ones. Going from A to B and
    // back to A before a bind therefore leaves the chain dirty.
    if (width != m_width || height != m_height)
        m_dirty = true;
    m_width = width;
    m_height = height;
}

void GLFramebufferChain::setMainSize(int32_t width, int32_t height)
{
    setTargetSize(true, width, height);
}

void GLFramebufferChain::setOffscreenSize(int32_t width, int32_t height)
{
    setTargetSize(false, width, height);
}

void GLFramebufferChain::setExternalTexture(GLuint texture, int32_t width, int32_t height, bool direct)
{
    // Tested before the fields below are overwritten; after the assignments each comparison would
    // find equal values.
    if (m_isMain || texture != m_externalTexture || direct != m_externalIsTexture || width != m_width
        || height != m_height)
        m_dirty = true;
    m_isMain = false;
    m_externalTexture = texture;
    m_externalIsTexture = direct;
    m_width = width;
    m_height = height;
}

void GLFramebufferChain::setQuality(int32_t qualityClass)
{
    // Compared with the value the last build used, so repeating a setting that is already built
    // costs nothing. Returning to the built value does not clear m_dirty, since another setter may
    // have set it.
    if (qualityClass != m_qualityBuilt)
        m_dirty = true;
    m_qualityRequested = qualityClass;
}

void GLFramebufferChain::setPlain(bool plain)
{
    if (plain != m_plainBuilt)
        m_dirty = true;
    m_plainRequested = plain;
}

void GLFramebufferChain::setDepthStencil(bool depthStencil)
{
    if (depthStencil != m_depthStencilBuilt)
        m_dirty = true;
    m_depthStencilRequested = depthStencil;
}

void GLFramebufferChain::setCopyBackRect(const SRECT& rect)
{
    // Only recorded: the rect does not affect which objects are built, so m_dirty is left alone.
    m_copyBackPending = true;
    m_copyBackRect = rect;
}

void GLFramebufferChain::markDirty(bool dirty)
{
    // Passing false cancels a pending rebuild. Either value sets m_platformTarget, which release
    // does not clear and which buildObjects reads when choosing whether to drop the last
    // framebuffer of an APPLE resolve.
    m_dirty = dirty;
    m_platformTarget = true;
}

void GLFramebufferChain::setMainSamples(int32_t samples)
{
    m_device->setAaSamples(0, GLDeviceBase::kMain, samples);
}

// --- The build --------------------------------------------------------------------------

bool GLFramebufferChain::rebuild()
{
    // The surface is told before the build, so it hears of the change even when the build fails
    // and everything is released.
    m_renderSurface->markChanged(GLRenderSurface::kChainRebuilt);
    if (buildObjects())
        return true;
    // A failed build can leave new names, half-made attachments and a partly written plan; release
    // deletes the names, zeroes the counts and sets m_dirty so that the next bind tries again.
    release();
    return false;
}

// Works in two halves: steps 1 to 7 decide the plan and the render size with arithmetic on
// members, and steps 8 to 11 make GL objects match it. Members change from the start, so a false
// return must be followed by release, as rebuild does.
bool GLFramebufferChain::buildObjects()
{
    if (m_width <= 0 || m_height <= 0)
        return false;
    const GLDeviceBase& device = *m_device;
    const GLDeviceBase::Options& options = device.options();
    // Only the counts are reset. The GL names of the previous build stay in their arrays, so the
    // later steps can reuse those that still fit.
    m_framebufferCount = 0;
    m_textureCount = 0;
    m_resolveStepCount = 0;
    std::fill(std::begin(m_framebufferTexture), std::end(m_framebufferTexture), -1);

    // 1. The configuration.
    const SampleConfig cfg = device.aaConfig(
        m_plainRequested ? 0 : m_qualityRequested, m_isMain ? GLDeviceBase::kMain : GLDeviceBase::kOffscreen);
    int32_t samples = cfg.colourSamples;
    int32_t coverage = cfg.coverageSamples;

    // 2. What the plan depends on.
    const bool windowKnown = m_isMain && (m_renderbuffers[kPlatformColour] || m_platformRenderbufferProvided);
    // The conditional takes in the whole || expression: a plain chain, or a device with
    // framebufferSuffix, demands exact sizes only when the window's colour buffer is known;
    // otherwise exact sizes are demanded. Without exactFit, larger old objects may be kept.
    const bool exactFit = m_plainRequested || device.extensions().framebufferSuffix ? windowKnown : true;
    // Sample counts of 0 and 1 both mean single-sampled.
    const bool multisampled = samples > 1 || coverage > 1;
    const bool supersampled = cfg.supersampleFactor > 1;
    const bool external = m_externalTexture != 0;
    const bool textureColour = m_externalIsTexture || m_textureTarget || options.renderIntoTextures;

    // 3. Whether anything must be carried to the final target.
    bool needsResolve = multisampled;
    // A direct external texture normally needs no resolve, but with limitedNPOT the render size is
    // padded to powers of two. A 300 by 256 target is then drawn larger than itself and must be
    // carried over; 512 by 256 is not.
    if (!multisampled && !supersampled)
        needsResolve = external && m_externalIsTexture && options.limitedNPOT
            && !(isPowerOfTwo(m_width) && isPowerOfTwo(m_height));

    // 4. The first framebuffer. A texture colour is single-sampled, so it
    // is taken only where nothing multisamples the colour (or where the
    // coverage form samples beside a single-sampled colour).
    m_framebufferCount = 1;
    m_firstIsTexture = ((samples < 2 && coverage < 2) || cfg.coverageMode)
        && (external || m_textureTarget || options.renderIntoTextures);
    if (m_firstIsTexture) {
        // With the window's buffer known the slot stays -1, which lets attachColours put the
        // platform's colour buffer on this framebuffer if it is also the last.
        if (!windowKnown)
            m_framebufferTexture[0] = m_textureCount++;
        // Zeroed so that the depth and stencil buffers made through samplesOf are single-sampled
        // like the texture they share a framebuffer with. The multisampled flag was taken earlier
        // and keeps its value, so the resolve is still planned.
        samples = coverage = 0;
    }

    // 5. The resolve plan.
    const bool usesAPPLE = !device.hasBlit() && device.hasResolveAPPLE();
    // m_resolveSteps holds two entries. The longest plans are an APPLE resolve or a copy followed
    // by one draw, so the array is not overrun.
    const auto addStep = [&](int32_t kind, int32_t source, int32_t destination, int32_t texture) {
        m_resolveSteps[m_resolveStepCount++] = { kind, source, destination, texture };
    };
    // Plans a draw that samples the newest texture slot into a new framebuffer with a slot of its
    // own. For this kind the step's texture field is the source that is read, while for a blit or
    // an APPLE resolve it is the slot written. With no slot yet there is nothing to sample and no
    // step is added.
    const auto addDrawStep = [&] {
        // Must be read before the slot for the destination is taken below, or the draw would
        // sample the texture it writes.
        const int32_t sampled = m_textureCount - 1;
        if (sampled < 0)
            return;
        const int32_t destination = m_framebufferCount++;
        m_framebufferTexture[destination] = m_textureCount++;
        addStep(kStepDraw, -1, destination, sampled);
    };
    if (needsResolve || supersampled) {
        const int32_t source = m_framebufferCount - 1;
        if (device.hasBlit()) {
            const int32_t destination = m_framebufferCount++;
            if (!(m_isMain && windowKnown))
                m_framebufferTexture[destination] = m_textureCount++;
            addStep(kStepBlit, source, destination, m_framebufferTexture[destination]);
        } else if (usesAPPLE) {
            // For a supersampled offscreen chain this takes framebuffer 1 and slot 0; addDrawStep
            // then samples slot 0 into framebuffer 2 with slot 1, which uses all three
            // framebuffers.
            const int32_t destination = m_framebufferCount++;
            if (!(m_isMain && windowKnown))
                m_framebufferTexture[destination] = m_textureCount++;
            addStep(kStepResolveAPPLE, source, destination, m_framebufferTexture[destination]);
            if (supersampled)
                addDrawStep();
        } else {
            // A copy fills a texture and needs no destination framebuffer, hence -1. On a main
            // chain the image would stop in that texture, so a draw has to carry it on to the
            // window.
            addStep(kStepCopy, source, -1, m_textureCount++);
            if (supersampled || m_isMain)
                addDrawStep();
        }
    }
    // The window's framebuffer ends a main chain (or one the platform
    // presents from): neither it nor its texture is made. A window that
    // is the platform's renderbuffer has no framebuffer of its own: a blit
    // resolves into a framebuffer of the chain holding that renderbuffer.
    const bool blitsIntoPlatform = m_isMain && windowKnown && device.hasBlit();
    if (m_framebufferCount >= 2 && !blitsIntoPlatform
        && ((m_isMain && !usesAPPLE) || (m_platformTarget && usesAPPLE))) {
        // After the decrement, a step whose destination is this index equals m_framebufferCount,
        // which bindIndex turns into name 0. Example: a multisampled main chain that copies has
        // two framebuffers and slots 0 and 1; dropping the last leaves one of each, and the draw
        // still samples slot 0 with destination 1.
        const int32_t last = --m_framebufferCount;
        const int32_t dropped = m_framebufferTexture[last];
        // Only the newest slot can be given back without renumbering others. Steps that wrote to
        // it get -1; draw steps are skipped because their texture field names what they sample.
        if (dropped >= 0 && dropped == m_textureCount - 1) {
            --m_textureCount;
            for (int32_t i = 0; i < m_resolveStepCount; ++i)
                if (m_resolveSteps[i].texture == dropped && m_resolveSteps[i].kind != kStepDraw)
                    m_resolveSteps[i].texture = -1;
        }
        m_framebufferTexture[last] = -1;
    }
    // An external texture is the last slot: index textureCount names it.
    if (external && m_textureCount > 0)
        --m_textureCount;
    // The external texture may not be attached directly in this case, so attachColours puts the
    // kSingleColour renderbuffer where the texture's slot would be.
    m_externalViaColour = external && !textureColour;

    // 6. Which renderbuffers the plan needs.
    bool wanted[kRenderbufferKinds] = {};
    wanted[kColour] = !m_firstIsTexture;
    wanted[kSingleColour] = m_externalViaColour;
    // A plain chain goes without depth and stencil unless setDepthStencil asked for them; other
    // chains get them regardless.
    if (!m_plainRequested || m_depthStencilRequested) {
        if (device.packedDepthStencil())
            wanted[kDepth24Stencil8] = true;
        else
            wanted[kDepth16] = wanted[kStencil8] = true;
    }
    wanted[kCoverage] = cfg.coverageMode;
    // Captures samples and coverage by reference, so it sees the zeros written when the first
    // colour is a texture.
    const auto samplesOf = [&](int32_t kind) {
        if (kind == kSingleColour || kind == kCoverage)
            return RenderbufferSize { 0, 0, 0, 0 };
        return RenderbufferSize { 0, 0, samples, coverage };
    };

    // 7. The render size.
    int64_t renderWidth = m_width;
    int64_t renderHeight = m_height;
    m_scale = 1.0f;
    if (supersampled) {
        const int32_t larger = std::max(m_width, m_height);
        int32_t v = 2;
        // The factor ends as 2 or 1. With a limit of 4096, a larger side of 1500 keeps 2; 3000
        // would need 6000, so 4096 / 3000 gives 1; 5000 gives 0, which the max below lifts to 1.
        if (device.maxTextureSize() < 2 * int64_t(larger))
            v = device.maxTextureSize() / larger;
        // A target larger than the texture limit still draws at scale 1.
        v = std::max(v, 1);
        renderWidth *= v;
        renderHeight *= v;
        m_scale = float(v);
    }
    // Staying under half the int32_t range leaves room for the power-of-two step and the padding
    // to 32 that follow.
    if (renderWidth > std::numeric_limits<int32_t>::max() / 2
        || renderHeight > std::numeric_limits<int32_t>::max() / 2)
        return false;
    m_renderWidth = int32_t(renderWidth);
    m_renderHeight = int32_t(renderHeight);
    if (!m_isMain && options.limitedNPOT) {
        m_renderWidth = nextPowerOfTwo(m_renderWidth);
        m_renderHeight = nextPowerOfTwo(m_renderHeight);
    }
    // Adopts the size of the first kept renderbuffer that is large enough with the right sample
    // counts. If 1000 by 700 is wanted and a 1024 by 768 buffer exists, the render size becomes
    // 1024 by 768, so the equality test in ensureRenderbuffer can keep that buffer instead of
    // making a new one.
    if (exactFit) {
        for (int32_t kind = 0; kind < kRenderbufferKinds; ++kind) {
            const RenderbufferSize& have = m_renderbufferSizes[kind];
            const RenderbufferSize want = samplesOf(kind);
            if (kind == kPlatformColour || !wanted[kind] || !m_renderbuffers[kind])
                continue;
            if (have.width >= m_renderWidth && have.height >= m_renderHeight
                && have.colourSamples == want.colourSamples && have.coverageSamples == want.coverageSamples) {
                m_renderWidth = have.width;
                m_renderHeight = have.height;
                break;
            }
        }
    }
    int32_t drawableWidth = 0;
    int32_t drawableHeight = 0;
    // The && means the device is asked for the drawable's size only when the window's buffer is
    // known; if the call fails, the padded size is used.
    const bool windowSized = windowKnown && m_device->getDrawableSize(drawableWidth, drawableHeight);
    if (windowSized) {
        // Replaces the size worked out above and is not padded: OpenGL ES 2.0 wants all
        // attachments of a framebuffer to have equal dimensions, and the platform's colour buffer
        // may share one with the chain's depth buffer.
        m_renderWidth = drawableWidth;
        m_renderHeight = drawableHeight;
    } else {
        m_renderWidth = roundUp32(m_renderWidth);
        m_renderHeight = roundUp32(m_renderHeight);
    }

    // 8. Framebuffers: made up to the count, deleted beyond it, emptied.
    for (int32_t i = 0; i < 3; ++i) {
        if (i < m_framebufferCount && !m_framebuffers[i]) {
            // Old errors are cleared first so that the glGetError below speaks only of this call.
            clearGLErrors();
            gl().glGenFramebuffers(1, &m_framebuffers[i]);
            if (!m_framebuffers[i] || gl().glGetError() != GL_NO_ERROR)
                return false;
        } else if (i >= m_framebufferCount && m_framebuffers[i]) {
            // The surface is told while the name is still valid, because GL may hand the same name
            // out again after the delete and a cached binding would then look current.
            m_renderSurface->framebufferDeleted(m_framebuffers[i]);
            gl().glDeleteFramebuffers(1, &m_framebuffers[i]);
            m_framebuffers[i] = 0;
        }
    }
    const bool coverageAttachment = device.extensions().coverageSample != 0;
    for (int32_t i = 0; i < m_framebufferCount; ++i) {
        // Bound with force, as the attachment calls that follow act on whatever GL has bound.
        bindIndex(GL_FRAMEBUFFER, i, true);
        // Attaching renderbuffer 0 empties the point. GL detaches a deleted object only from the
        // framebuffer bound at that moment, so the old attachments are removed before the steps
        // below delete renderbuffers and textures.
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        // Depth, stencil and coverage are attached to the first framebuffer alone, so the others
        // have only colour to clear.
        if (i == 0) {
            gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            if (coverageAttachment)
                gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COVERAGE_ATTACHMENT_NV, GL_RENDERBUFFER, 0);
        }
    }

    // 9. Renderbuffers, in kind order (the platform's is never made here).
    for (int32_t kind = 0; kind < kRenderbufferKinds; ++kind) {
        if (kind == kPlatformColour)
            continue;
        if (!wanted[kind]) {
            if (m_renderbuffers[kind]) {
                gl().glDeleteRenderbuffers(1, &m_renderbuffers[kind]);
                m_renderbuffers[kind] = 0;
                m_renderbufferSizes[kind] = {};
            }
            continue;
        }
        const RenderbufferSize want = samplesOf(kind);
        // Keeping a larger buffer can raise m_renderWidth and m_renderHeight, so the kinds that
        // follow and the textures of step 10 are made to the raised size.
        if (!ensureRenderbuffer(kind, want.colourSamples, want.coverageSamples, exactFit || windowSized))
            return false;
    }

    // 10. Textures: the first at the render size, the last of an offscreen
    // chain at the requested size (padded like every offscreen size).
    for (int32_t i = 0; i < 3; ++i) {
        if (i < m_textureCount)
            continue;
        if (m_textures[i]) {
            gl().glDeleteTextures(1, &m_textures[i]);
            m_textures[i] = 0;
            m_textureSizes[i] = {};
        }
    }
    for (int32_t i = 0; i < m_textureCount; ++i) {
        Size wantedSize { m_renderWidth, m_renderHeight };
        // Example without limitedNPOT: a supersampled 300 by 200 offscreen chain with two textures
        // gets a first one of 608 by 416 (600 by 400 padded) and a last one of 320 by 224. A
        // single texture keeps the render size, and with an external target the chain's own
        // textures are intermediates at that size.
        if (i != 0 && i == m_textureCount - 1 && !m_isMain && !external) {
            int32_t w = m_width;
            int32_t h = m_height;
            if (options.limitedNPOT) {
                w = nextPowerOfTwo(w);
                h = nextPowerOfTwo(h);
            }
            wantedSize = { roundUp32(w), roundUp32(h) };
        }
        // Only slot 0 can be held to an exact size, as it may be the colour that sits beside the
        // depth buffer.
        if (!ensureTexture(i, wantedSize, i == 0 && exactFit))
            return false;
    }

    // 11. Attachments, then completeness.
    bindIndex(GL_FRAMEBUFFER, 0, true);
    // OpenGL ES 2.0 has no combined attachment point, so the packed buffer is attached twice under
    // the same name.
    if (wanted[kDepth24Stencil8]) {
        gl().glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[kDepth24Stencil8]);
        gl().glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[kDepth24Stencil8]);
    } else if (wanted[kDepth16]) {
        gl().glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[kDepth16]);
        gl().glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[kStencil8]);
    }
    if (wanted[kCoverage])
        gl().glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_COVERAGE_ATTACHMENT_NV, GL_RENDERBUFFER, m_renderbuffers[kCoverage]);
    if (wanted[kColour])
        gl().glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[kColour]);
    // Comes after the depth, stencil and coverage attachments because it also checks completeness,
    // which depends on them.
    if (!attachColours())
        return false;

    // 12. The size of the final image.
    Size resolved;
    if (external)
        resolved = { m_width, m_height };
    else if (m_textureCount > 0)
        resolved = m_textureSizes[m_textureCount - 1];
    else if (m_renderbuffers[kColour])
        resolved = { m_renderbufferSizes[kColour].width, m_renderbufferSizes[kColour].height };
    else
        resolved = { m_renderWidth, m_renderHeight };
    const bool lastStepSamples
        = m_resolveStepCount > 0 && m_resolveSteps[m_resolveStepCount - 1].kind == kStepDraw;
    // A closing draw step has already reduced the image into the last texture. Otherwise the size
    // is divided by the scale: a 608 by 416 texture at scale 2 reports 304 by 208.
    if (supersampled && !lastStepSamples && m_scale > 1.0f) {
        resolved.width = int32_t(float(resolved.width) / m_scale);
        resolved.height = int32_t(float(resolved.height) / m_scale);
    }
    m_resolvedWidth = resolved.width;
    m_resolvedHeight = resolved.height;
    // Reached only on success. The built values are what the setters compare with, so recording
    // them earlier would let a failed build pass for a finished one.
    m_dirty = false;
    m_qualityBuilt = m_qualityRequested;
    m_plainBuilt = m_plainRequested;
    m_depthStencilBuilt = m_depthStencilRequested;
    return true;
}

// Keeps the renderbuffer of this kind when samples and size fit, else replaces it at the current
// render size. On false a generated name may remain in m_renderbuffers with a zero size; the
// release in rebuild deletes it.
bool GLFramebufferChain::ensureRenderbuffer(
    int32_t kind, int32_t colourSamples, int32_t coverageSamples, bool exactFit)
{
    RenderbufferSize& have = m_renderbufferSizes[kind];
    if (m_renderbuffers[kind]) {
        const bool samplesMatch
            = have.colourSamples == colourSamples && have.coverageSamples == coverageSamples;
        const bool fits = exactFit ? have.width == m_renderWidth && have.height == m_renderHeight
                                   : have.width >= m_renderWidth && have.height >= m_renderHeight;
        if (samplesMatch && fits) {
            // Has no effect for an exact fit. For a larger kept buffer it raises the render size
            // to match.
            m_renderWidth = have.width;
            m_renderHeight = have.height;
            return true;
        }
        gl().glDeleteRenderbuffers(1, &m_renderbuffers[kind]);
        m_renderbuffers[kind] = 0;
        have = {};
    }
    clearGLErrors();
    gl().glGenRenderbuffers(1, &m_renderbuffers[kind]);
    if (!m_renderbuffers[kind] || gl().glGetError() != GL_NO_ERROR)
        return false;
    gl().glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[kind]);
    const FormatList list = formatsOf(kind, m_device->options().sixteenBitColour);
    bool accepted = false;
    for (int32_t i = 0; i < list.count && !accepted; ++i) {
        m_device->renderbufferStorage(
            list.formats[i], m_renderWidth, m_renderHeight, colourSamples, coverageSamples);
        // A rejected format leaves a GL error, which is cleared before the next try; otherwise a
        // later accepted format would look rejected too.
        accepted = gl().glGetError() == GL_NO_ERROR;
        clearGLErrors();
    }
    gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!accepted)
        return false;
    // Recorded only once storage exists, so a nonzero size means the buffer can be considered for
    // reuse.
    have = { m_renderWidth, m_renderHeight, colourSamples, coverageSamples };
    return true;
}

// Like ensureRenderbuffer, but a kept larger texture does not change the render size. A new
// texture is left bound to the active texture unit on return.
bool GLFramebufferChain::ensureTexture(int32_t index, Size wanted, bool exact)
{
    Size& have = m_textureSizes[index];
    if (m_textures[index]) {
        const bool fits = exact ? have.width == wanted.width && have.height == wanted.height
                                : have.width >= wanted.width && have.height >= wanted.height;
        if (fits) {
            // The filter cache speaks of the texture made last; a kept
            // result texture's filter is not known, so the next
            // bindResultTexture sets it.
            if (index == m_textureCount - 1)
                m_textureFilter = 0;
            return true;
        }
        gl().glDeleteTextures(1, &m_textures[index]);
        m_textures[index] = 0;
        have = {};
    }
    clearGLErrors();
    gl().glGenTextures(1, &m_textures[index]);
    if (!m_textures[index])
        return false;
    // At scale 1 texels can map one to one, so nearest is enough; a supersampled image is sampled
    // smaller, and linear filtering blends neighbouring texels.
    const GLint filter = m_scale != 1.0f ? GL_LINEAR : GL_NEAREST;
    gl().glBindTexture(GL_TEXTURE_2D, m_textures[index]);
    gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, wanted.width, wanted.height, 0, GL_RGBA,
        m_device->options().sixteenBitColour ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE, nullptr);
    // OpenGL ES 2.0 samples textures with sides that are not powers of two only with clamped edges
    // and no mipmaps, and just level 0 exists here, so the default mipmapped minifying filter must
    // also be replaced.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    m_textureFilter = filter;
    // Running out of memory is the one error treated as failure; others are cleared so that later
    // checks do not pick them up.
    if (gl().glGetError() == GL_OUT_OF_MEMORY)
        return false;
    clearGLErrors();
    have = wanted;
    return true;
}

// Maps a slot to a GL name: the slot just past the chain's own textures is the external texture if
// there is one, and other indices out of range, -1 included, give 0.
GLuint GLFramebufferChain::textureAt(int32_t index) const
{
    if (index == m_textureCount && m_externalTexture)
        return m_externalTexture;
    return index >= 0 && index < m_textureCount ? m_textures[index] : 0;
}

// Colour of every framebuffer that draws into a texture slot (or into
// the single-sampled renderbuffer standing for the external texture),
// and the platform's colour buffer on the last framebuffer of a main
// chain; then every framebuffer that has a colour must be complete.
bool GLFramebufferChain::attachColours()
{
    // A renderbuffer marked as provided takes precedence over the one held in the kPlatformColour
    // slot.
    const GLuint platform
        = m_platformRenderbufferProvided ? m_providedRenderbuffer : m_renderbuffers[kPlatformColour];
    m_platformAttached = false;
    for (int32_t i = 0; i < m_framebufferCount; ++i) {
        const int32_t slot = m_framebufferTexture[i];
        // The first framebuffer's colour renderbuffer was attached by buildObjects, so it only has
        // to be counted here.
        bool hasColour = i == 0 && m_renderbuffers[kColour] && !m_firstIsTexture;
        bindIndex(GL_FRAMEBUFFER, i, false);
        if (slot >= 0 && slot == m_textureCount && m_externalViaColour) {
            gl().glFramebufferRenderbuffer(
                GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[kSingleColour]);
            hasColour = true;
        } else if (slot >= 0 && textureAt(slot)) {
            gl().glFramebufferTexture2D(
                GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureAt(slot), 0);
            hasColour = true;
        }
        // Only a last framebuffer that still lacks a colour takes the platform's buffer. With a
        // multisampled first framebuffer and a blit into the window's buffer, framebuffer 0 has
        // kColour and framebuffer 1, with slot -1, gets the platform's.
        if (m_isMain && platform && i == m_framebufferCount - 1 && !hasColour) {
            gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, platform);
            hasColour = m_platformAttached = true;
        }
        // A framebuffer with no colour is not checked, since it would be reported incomplete for
        // the missing attachment.
        if (hasColour && gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
    }
    return gl().glGetError() != GL_OUT_OF_MEMORY;
}

void GLFramebufferChain::bindIndex(GLenum target, int32_t index, bool force)
{
    // Index framebufferCount (or any index without a framebuffer) is the
    // window's framebuffer.
    const GLuint name = index >= 0 && index < m_framebufferCount ? m_framebuffers[index] : 0;
    m_renderSurface->bindFramebuffer(target, name, force);
}

// Requested settings, the size and the external texture are kept, so the next build can make the
// same chain again without the setters being called.
void GLFramebufferChain::release()
{
    // 1. The framebuffers: the surface hears of each (its binding cache
    // may name one), then one delete takes them all. Every name left
    // counts, not only those of the last plan: a build that failed part
    // way may still hold names of the one before.
    GLuint framebuffers[3];
    GLsizei framebufferNames = 0;
    for (GLuint& framebuffer : m_framebuffers) {
        if (!framebuffer)
            continue;
        m_renderSurface->framebufferDeleted(framebuffer);
        framebuffers[framebufferNames++] = framebuffer;
        framebuffer = 0;
    }
    if (framebufferNames)
        gl().glDeleteFramebuffers(framebufferNames, framebuffers);
    // 2. The platform's colour buffer is the platform's to delete.
    m_renderbuffers[kPlatformColour] = 0;
    // Zeroed before the loop below so that the loop finds no name for this kind and does not
    // delete it.
    m_renderbufferSizes[kPlatformColour] = {};
    // 3. The renderbuffers, 4. the textures, one name at a time.
    for (int32_t kind = 0; kind < kRenderbufferKinds; ++kind) {
        if (m_renderbuffers[kind])
            gl().glDeleteRenderbuffers(1, &m_renderbuffers[kind]);
        m_renderbuffers[kind] = 0;
        m_renderbufferSizes[kind] = {};
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (m_textures[i])
            gl().glDeleteTextures(1, &m_textures[i]);
        m_textures[i] = 0;
        m_textureSizes[i] = {};
    }
    // 5. The filter the textures were made with.
    m_textureFilter = 0;
    // 6. The blit program, then its fragment and vertex shaders. A shader
    // is deleted even without a program: a failed link keeps both.
    if (m_blitProgram)
        gl().glDeleteProgram(m_blitProgram);
    if (m_blitFragmentShader)
        gl().glDeleteShader(m_blitFragmentShader);
    if (m_blitVertexShader)
        gl().glDeleteShader(m_blitVertexShader);
    m_blitProgram = m_blitVertexShader = m_blitFragmentShader = 0;
    // GL uses -1 for a location that was not found, while 0 is a valid one, so 0 could not mark
    // these as unset.
    m_posAttr = m_texAttr = m_imgUniform = -1;
    // 7. The plan: the next bind builds again.
    m_framebufferCount = m_textureCount = m_resolveStepCount = 0;
    // Back to the initial value, so setQuality with any class other than -1 counts as a change.
    m_qualityBuilt = -1;
    m_dirty = true;
}
