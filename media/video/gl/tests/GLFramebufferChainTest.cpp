// Framebuffer chains on the faked GL table: the plan a build makes for
// each device capability, the sizes it draws at, and what it leaves alone
// when nothing changed.
#include "media/video/gl/tests/GLDeviceTestSupport.h"
#include "platform/ios/gl/GLTestTables.h"

#include <gtest/gtest.h>

namespace gldevicetest {
namespace {

using Chain = GLFramebufferChain;
// Runs framebuffer chains against a GL fake that counts calls and live names, so no driver takes
// part. A test first sets the fake's strings and limits and the device's switches, then calls
// initialise, because the device copies those switches into its capabilities there. It then makes
// a chain over the shared surface, gives it a size and quality, and calls bind, which builds, and
// resolve, which runs the planned steps. Results are read from the chain, from the counters the
// surface keeps and from a call recorder started after the part that should not be counted.
const char* const kES2 = "OpenGL ES 2.0 test";
const char* const kES3 = "OpenGL ES 3.0 test";

class GLFramebufferChainTest : public ::testing::Test {
protected:
    void SetUp() override { makeES3Device(fake); }
    // Left out of SetUp so that a test can change limits and switches first; tests with several
    // cases call it again for each one. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    void initialise()
    {
        GLSurfaceDescription description;
        ASSERT_TRUE(device.initialise(description));
    }
    // Asks the fake what storage was really given to textures, as a check that does not rest on
    // the sizes the chain reports about itself.
    bool anyTextureAtLeast(int32_t width, int32_t height) const
    {
        for (const auto& image : fake.textureImages())
            if (image.width >= width && image.height >= height)
                return true;
        return false;
    }

    // The order matters: each member is built after the ones it points to and destroyed before
    // them, and the fake outlives them all.
    GLFakeDevice fake;
    TestOwner owner;
    TestDevice device { &owner };
    TestSurface surface { &device };
};

TEST_F(GLFramebufferChainTest, OffscreenSizesArePaddedToMultiplesOf32)
{
    for (bool intoTextures : { true, false }) {
        SCOPED_TRACE(intoTextures ? "texture colour" : "renderbuffer colour");
        // Must come before initialise, where adjustCapabilities copies it into the device's
        // options.
        device.renderIntoTextures = intoTextures;
        initialise();
        Chain chain(&surface);
        chain.setOffscreenSize(100, 50);
        chain.setPlain(true);
        ASSERT_TRUE(chain.bind(nullptr, true));
        // Each side goes up to the next multiple of 32: 100 becomes 4 x 32 = 128 and 50 becomes 2
        // x 32 = 64.
        EXPECT_EQ(chain.renderWidth(), 128);
        EXPECT_EQ(chain.renderHeight(), 64);
        EXPECT_EQ(chain.framebufferCount(), 1);
        EXPECT_EQ(chain.resolveStepCount(), 0);
        if (intoTextures) {
            EXPECT_EQ(chain.textureCount(), 1);
            EXPECT_EQ(chain.textureSize(0).width, 128);
            EXPECT_EQ(chain.textureSize(0).height, 64);
            EXPECT_TRUE(anyTextureAtLeast(128, 64));
        } else {
            EXPECT_EQ(chain.renderbufferSize(Chain::kColour).width, 128);
            EXPECT_EQ(chain.renderbufferSize(Chain::kColour).height, 64);
        }
        // Plain without depth-stencil asked: no depth or stencil buffers.
        EXPECT_EQ(chain.renderbuffer(Chain::kDepth24Stencil8), 0u);
        EXPECT_EQ(chain.resolvedWidth(), 128);
        // The surface is shared by both passes, so a count of one also shows that the first pass's
        // chain has left the list.
        EXPECT_EQ(surface.chains.size(), 1u);
    }
    // Each chain died at the end of its pass; its destruction must have taken it off the surface
    // and deleted its GL objects.
    EXPECT_TRUE(surface.chains.empty());
    EXPECT_EQ(fake.liveNames(), 0u);
}

TEST_F(GLFramebufferChainTest, SupersamplingStaysInsideTheTextureLimit)
{
    // Takes the place of the fake's 4096 during initialise, so that doubling a width of 1500 no
    // longer fits.
    device.maxTextureSizeOverride = 2048;
    initialise();
    const SampleConfig supersample { 1, 0, 0, 4, false };
    // The 1 is the quality class that setQuality(1) below selects; the offscreen row is used
    // because the chain gets an offscreen size.
    device.setConfig(GLDeviceBase::kOffscreen, 1, supersample);
    const struct {
        int32_t width;
        float scale;
        int32_t renderWidth;
    } cases[] = {
        { 1500, 1.0f, 1504 }, // 2048 / 1500 truncated
        { 500, 2.0f, 1024 },
        { 1024, 2.0f, 2048 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Chain chain(&surface);
        chain.setOffscreenSize(c.width, 100);
        chain.setQuality(1);
        ASSERT_TRUE(chain.bind(nullptr, false));
        EXPECT_EQ(chain.scale(), c.scale);
        EXPECT_EQ(chain.renderWidth(), c.renderWidth);
        // The final texture has the requested size (padded).
        ASSERT_GE(chain.textureCount(), 1);
        // The last texture holds the downsampled result. Padding may make it wider than asked,
        // hence the comparison with "at least".
        EXPECT_GE(chain.textureSize(chain.textureCount() - 1).width, c.width);
    }
}

// One device set-up and the plan expected from it. In a step, -1 means that the part is not used:
// a copy has no destination framebuffer, a draw has no source framebuffer, and a blit to the
// window has no texture.
struct PlanCase {
    const char* name;
    const char* version;
    bool main;
    SampleConfig config;
    bool noBlit, noResolve;
    int32_t framebuffers, textures;
    std::vector<Chain::ResolveStep> steps;
};

// The resolve plan for each capability: blit, the APPLE resolve, or a
// copy into a texture drawn with the blit program; a main chain ends in
// the window's framebuffer (index framebufferCount).
TEST_F(GLFramebufferChainTest, ResolvePlanFollowsTheDevice)
{
    // The list is separated by spaces, hence the leading one. Every case advertises the extension,
    // so noResolve alone decides whether the resolve entry is there.
    fake.extensions += " GL_APPLE_framebuffer_multisample";
    const SampleConfig msaa { 2, 4, 0, 0, false };
    const SampleConfig supersample { 1, 0, 0, 4, false };
    const PlanCase cases[] = {
        { "offscreen 4x, blit", kES3, false, msaa, false, false, 2, 1, { { Chain::kStepBlit, 0, 1, 0 } } },
        { "main 4x, blit", kES3, true, msaa, false, false, 1, 0, { { Chain::kStepBlit, 0, 1, -1 } } },
        { "offscreen 4x, APPLE", kES2, false, msaa, true, false, 2, 1,
            { { Chain::kStepResolveAPPLE, 0, 1, 0 } } },
        // The first framebuffer draws into texture 0; the copy and the
        // downsampling draw each make one more.
        { "offscreen supersampled, copy and draw", kES3, false, supersample, true, true, 2, 3,
            { { Chain::kStepCopy, 0, -1, 1 }, { Chain::kStepDraw, -1, 1, 1 } } },
        { "main supersampled, copy and draw to the window", kES3, true, supersample, true, true, 1, 2,
            { { Chain::kStepCopy, 0, -1, 1 }, { Chain::kStepDraw, -1, 1, 1 } } },
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Version and switches are read by initialise, so they are set before it; the same device
        // is initialised anew for each case.
        fake.version = c.version;
        device.noBlit = c.noBlit;
        device.noResolve = c.noResolve;
        initialise();
        ASSERT_EQ(device.hasBlit(), !c.noBlit);
        const int32_t kind = c.main ? GLDeviceBase::kMain : GLDeviceBase::kOffscreen;
        // Class 2 matches setQuality(2) below, and the row must match the kind of size the chain
        // is given.
        device.setConfig(kind, 2, c.config);
        Chain chain(&surface);
        if (c.main)
            chain.setMainSize(64, 32);
        else
            chain.setOffscreenSize(64, 32);
        chain.setQuality(2);
        ASSERT_TRUE(chain.bind(nullptr, true));
        EXPECT_EQ(chain.framebufferCount(), c.framebuffers);
        EXPECT_EQ(chain.textureCount(), c.textures);
        ASSERT_EQ(chain.resolveStepCount(), int32_t(c.steps.size()));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(chain.resolveStep(int32_t(i)).kind, c.steps[i].kind);
            EXPECT_EQ(chain.resolveStep(int32_t(i)).source, c.steps[i].source);
            EXPECT_EQ(chain.resolveStep(int32_t(i)).destination, c.steps[i].destination);
            EXPECT_EQ(chain.resolveStep(int32_t(i)).texture, c.steps[i].texture);
        }
        // Started after bind, so the counts below belong to resolve alone.
        GLCallRecorder calls;
        ASSERT_TRUE(chain.resolve(nullptr));
        EXPECT_EQ(calls.count(GLCall::glBlitFramebuffer), c.noBlit ? 0 : 1);
        // The condition groups as (has blit or no resolve) ? 0 : 1, so the APPLE call is expected
        // only when blit is missing and resolve is present.
        EXPECT_EQ(
            calls.count(GLCall::glResolveMultisampleFramebufferAPPLE), !c.noBlit || c.noResolve ? 0 : 1);
        const bool copies = c.noBlit && c.noResolve;
        EXPECT_EQ(calls.count(GLCall::glCopyTexSubImage2D), copies ? 1 : 0);
        EXPECT_EQ(calls.count(GLCall::glDrawArrays), copies ? 1 : 0);
        // One link after bind shows that the blit program is made by the first resolve that needs
        // it, not by the build.
        EXPECT_EQ(calls.count(GLCall::glLinkProgram), copies ? 1 : 0);
        EXPECT_EQ(
            surface.flags & GLRenderSurface::kDrawingStateChanged, GLRenderSurface::kDrawingStateChanged);
        // A multisampled main chain's read framebuffer is discarded after.
        EXPECT_EQ(calls.count(GLCall::glInvalidateFramebuffer), c.main ? 1 : 0);
    }
}

TEST_F(GLFramebufferChainTest, UnchangedSettersAndSteadyFramesRebuildNothing)
{
    // Both values must be in place before initialise. No table entry is set in this test, so the
    // four colour samples checked below come from the device's own table.
    fake.integers[GL_MAX_SAMPLES] = 4;
    device.maxQualityAfterAdjust = 2;
    initialise();
    Chain chain(&surface);
    chain.setOffscreenSize(200, 100);
    chain.setQuality(2);
    ASSERT_TRUE(chain.bind(nullptr, true));
    ASSERT_TRUE(chain.resolve(nullptr));
    // The surface counts a rebuild only when kChainRebuilt is reported by itself; the first bind
    // accounts for this one.
    EXPECT_EQ(surface.rebuilds, 1);
    EXPECT_EQ(chain.renderbufferSize(Chain::kColour).colourSamples, 4);

    // Starts after the first build, so that any object generated from here on would be an unwanted
    // rebuild.
    GLCallRecorder calls;
    chain.setQuality(2);
    chain.setOffscreenSize(200, 100);
    // Neither of these two was set before, so the chain stays clean only if false is its starting
    // value.
    chain.setPlain(false);
    chain.setDepthStencil(false);
    EXPECT_FALSE(chain.dirty());
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(chain.bind(nullptr, true));
        ASSERT_TRUE(chain.resolve(nullptr));
        ASSERT_TRUE(chain.bindResultTexture(GL_TEXTURE1, 2));
    }
    EXPECT_EQ(surface.rebuilds, 1);
    for (GLCall gen : { GLCall::glGenFramebuffers, GLCall::glGenRenderbuffers, GLCall::glGenTextures })
        EXPECT_EQ(calls.count(gen), 0) << GLEntryPoints::nameOf(gen);
    // The filter is set once, when it first differs.
    EXPECT_EQ(calls.count(GLCall::glTexParameteri), 2);

    // A smaller size keeps every object; another quality rebuilds.
    chain.setOffscreenSize(190, 90);
    ASSERT_TRUE(chain.bind(nullptr, true));
    EXPECT_EQ(calls.count(GLCall::glGenRenderbuffers), 0);
    // The first size, 200, was padded to 224. The new 190 would need only 192, but the larger
    // storage is kept and drawing goes on at its width.
    EXPECT_EQ(chain.renderWidth(), 224);
    // A changed quality marks the chain at once, before any bind.
    chain.setQuality(1);
    EXPECT_TRUE(chain.dirty());
}

TEST_F(GLFramebufferChainTest, FailedBuildsReleaseAndStayDirty)
{
    initialise();
    Chain chain(&surface);
    EXPECT_FALSE(chain.bind(nullptr, true)); // no size
    chain.setOffscreenSize(64, 64);
    // Makes the fake report every framebuffer as incomplete, so the build fails after objects have
    // been generated.
    fake.framebufferStatus = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    EXPECT_FALSE(chain.bind(nullptr, true));
    EXPECT_TRUE(chain.dirty());
    // The half-made build has been undone: no name is left alive.
    EXPECT_EQ(fake.liveNames(), 0u);
    EXPECT_FALSE(chain.resolve(nullptr));
    fake.framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    // The same chain recovers with no setter called again, because it kept its size and stayed
    // dirty.
    EXPECT_TRUE(chain.bind(nullptr, true));
}

// Release tells the surface of each framebuffer, deletes everything the
// chain made and only forgets the platform's colour buffer; a second
// release finds nothing to delete and the chain stays marked for set-up.
TEST_F(GLFramebufferChainTest, ASecondReleaseMakesNoGLCallAndStaysDirty)
{
    const SampleConfig supersample { 1, 0, 0, 4, false };
    // Without blit and resolve the chain must copy and draw, which gives release textures and a
    // program to delete besides framebuffers.
    device.noBlit = true;
    device.noResolve = true;
    initialise();
    device.setConfig(GLDeviceBase::kMain, 2, supersample);
    GLuint platformColour = 0;
    // Generated by the test, not the chain, so it is the one name that may still be alive after
    // release.
    gl().glGenRenderbuffers(1, &platformColour);
    Chain chain(&surface);
    chain.setMainSize(64, 32);
    chain.setQuality(2);
    ASSERT_TRUE(chain.bind(nullptr, true));
    ASSERT_TRUE(chain.attachPlatformRenderbuffer(platformColour, true));
    ASSERT_TRUE(chain.resolve(nullptr)); // makes the blit program
    // Read before release, which sets the count to zero.
    const int32_t framebuffers = chain.framebufferCount();
    ASSERT_GT(framebuffers, 0);
    ASSERT_EQ(chain.renderbuffer(Chain::kPlatformColour), platformColour);

    chain.release();
    EXPECT_EQ(surface.deletedFramebuffers, framebuffers);
    EXPECT_TRUE(chain.dirty());
    EXPECT_EQ(chain.framebufferCount(), 0);
    EXPECT_EQ(chain.renderbuffer(Chain::kPlatformColour), 0u);
    EXPECT_EQ(fake.liveNames(), 1u) << "only the platform's colour buffer is left";

    GLCallRecorder calls;
    chain.release();
    for (size_t call = 0; call < size_t(GLCall::kCount); ++call)
        EXPECT_EQ(calls.count(GLCall(call)), 0) << GLEntryPoints::nameOf(GLCall(call));
    // The surface must not hear of the same framebuffers twice.
    EXPECT_EQ(surface.deletedFramebuffers, framebuffers);
    EXPECT_TRUE(chain.dirty());
    gl().glDeleteRenderbuffers(1, &platformColour);
}

// An external texture drawn through a renderbuffer (the device does not
// draw into textures) is copied into after drawing; one drawn directly
// is attached and not copied.
TEST_F(GLFramebufferChainTest, ExternalTexturesAreTheLastSlot)
{
    for (bool direct : { false, true }) {
        SCOPED_TRACE(direct ? "direct" : "through a renderbuffer");
        device.renderIntoTextures = false;
        initialise();
        Chain chain(&surface);
        // The name 77 is never generated here, and the chain does not count it among its own
        // textures. Its size is not padded: the resolved width stays 40, where an offscreen size
        // would give 64.
        chain.setExternalTexture(77, 40, 30, direct);
        chain.setPlain(true);
        ASSERT_TRUE(chain.bind(nullptr, false));
        EXPECT_EQ(chain.textureCount(), 0);
        EXPECT_EQ(chain.resolvedWidth(), 40);
        // Direct drawing needs no colour renderbuffer, even though the device option for rendering
        // into textures is off in both passes.
        EXPECT_EQ(chain.renderbuffer(Chain::kSingleColour) != 0, !direct);
        GLCallRecorder calls;
        ASSERT_TRUE(chain.resolve(nullptr));
        EXPECT_EQ(calls.count(GLCall::glCopyTexSubImage2D), direct ? 0 : 1);
    }
}

} // namespace
} // namespace gldevicetest
