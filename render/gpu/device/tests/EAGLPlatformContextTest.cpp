// The EAGL platform context: its configuration table and function
// lookup, the capability adjustments (on the faked table), storage
// failures, and presenting with and without multisampling (on the
// system's driver, into a headless layer).
#include "render/gpu/device/EAGLPlatformContext.h"
#include "media/video/gl/tests/GLDeviceTestSupport.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/CorePlayer.h"
#include "render/gpu/device/GLHelpers.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gldevicetest::TestOwner;
using gldevicetest::TestSurface;

// Exercises the platform context in two settings: with a faked GL table, where version, renderer,
// extensions and errors are dictated, and on a real driver that presents into a headless layer.
// For the driver tests the fixture follows a fixed order: a current EAGL context, initialise,
// selectConfiguration, then ensureStorage. Those tests follow a requested sample count through
// presentDrawable into the renderbuffers and the attached framebuffer chain, and finally check a
// pixel that reached the layer.
TEST(EAGLConfigurationsTest, ThirtyTwoEntriesWithTheirLayerFormats)
{
    EAGLLayer layer(8, 8);
    TestOwner owner;
    EAGLPlatformContext context(&owner, nullptr, nullptr, &layer);
    int32_t count = 0;
    const EAGLPlatformContext::Configuration* table = context.getConfigurations(count);
    ASSERT_EQ(count, 32);
    for (int32_t id = 0; id < count; ++id) {
        SCOPED_TRACE(id);
        const auto& c = table[id];
        EXPECT_EQ(c.id, id);
        const bool rgb565 = (id >= 6 && id <= 11) || (id >= 18 && id <= 23);
        EXPECT_EQ(c.rgb565Layer, rgb565);
        // Below 24 a group is three entries with 2, 1 and 0 samples; from 24 on it is a pair, with
        // and without depth, at 4 samples. Entry 14 is in group 4, with no samples and no depth;
        // entry 27 is in group 9, so it has retained backing.
        const int32_t group = id < 24 ? id / 3 : 8 + (id - 24) / 2;
        EXPECT_EQ(c.retainedBacking, group % 2 == 1);
        EXPECT_EQ(c.samples, id < 24 ? 2 - id % 3 : 4);
        EXPECT_EQ(c.coverageSamples, 0);
        const bool depth = id < 24 ? id < 12 : id % 2 == 0;
        EXPECT_EQ(c.depthBits, depth ? 24 : 0);
        EXPECT_EQ(c.stencilBits, depth ? 8 : 0);
        // Groups 2, 3, 6 and 7 are entries 6 to 11 and 18 to 23, the same ones that ask for an
        // RGB565 layer, so colour depth and layer format agree.
        EXPECT_EQ(c.colourBits, id < 24 && (group % 4 == 2 || group % 4 == 3) ? 16 : 32);

        // Selecting writes the layer's drawable properties at once, before any storage is made.
        ASSERT_TRUE(context.selectConfiguration(1, id));
        EXPECT_EQ(context.chosenConfiguration(1), id);
        EXPECT_EQ(layer.drawableProperties.colorFormat, rgb565 ? EAGLLayer::kRGB565 : EAGLLayer::kRGBA8);
        EXPECT_EQ(layer.drawableProperties.retainedBacking, c.retainedBacking);
    }
    EXPECT_FALSE(context.selectConfiguration(0, 32));
    EXPECT_FALSE(context.selectConfiguration(2, 0));
    // A refused entry leaves the slot unset, and the 32 selections made in slot 1 have not touched
    // slot 0.
    EXPECT_EQ(context.chosenConfiguration(0), -1);
}

TEST(EAGLPlatformContextTest, LookupAnswersOnlyItsSixNames)
{
    TestOwner owner;
    EAGLPlatformContext context(&owner, nullptr, nullptr, nullptr);
    for (const char* name : { "glRenderbufferStorageMultisampleAPPLE", "glResolveMultisampleFramebufferAPPLE",
             "glDiscardFramebufferEXT", "glRenderbufferStorageMultisample", "glInvalidateFramebuffer",
             "glBlitFramebuffer" })
        EXPECT_NE(context.getProcAddress(name), nullptr) << name;
    // Names must match whole and exactly: one has lost its suffix, one has gained one, and
    // "glBlit" is only the start of a known name. glBindTexture is a real GL function but not one
    // this lookup serves.
    for (const char* name : { "glDiscardFramebuffer", "glBlitFramebufferEXT", "glBindTexture", "", "glBlit" })
        EXPECT_EQ(context.getProcAddress(name), nullptr) << name;
    EXPECT_EQ(context.getProcAddress(nullptr), nullptr);
}

TEST(EAGLPlatformContextTest, AdjustmentsLimitNPOTOnlyOnOldSoftwareAndPowerVR)
{
    // The limit needs an ES 1.1 version and one of the two renderers, and the extension lifts it.
    // The first two rows show that the renderer alone is not enough, the last that the version
    // alone is not.
    const struct {
        const char* version;
        const char* renderer;
        const char* extensions;
        bool limited;
    } cases[] = {
        { "OpenGL ES 2.0", "PowerVR SGX 543", "", false },
        { "OpenGL ES 2.0", "Apple Software Renderer", "", false },
        { "OpenGL ES-CM 1.1", "PowerVR MBX", "", true },
        { "OpenGL ES-CM 1.1", "Apple Software Renderer", "", true },
        { "OpenGL ES-CM 1.1", "PowerVR MBX", " GL_APPLE_texture_2D_limited_npot", false },
        { "OpenGL ES-CM 1.1", "Another GPU", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " / " + c.renderer + c.extensions);
        GLFakeDevice fake;
        fake.version = c.version;
        fake.renderer = c.renderer;
        // The extra extension text starts with a blank, so it joins the list as a name of its own.
        fake.extensions
            = std::string("GL_OES_framebuffer_object GL_EXT_discard_framebuffer GL_EXT_bgra") + c.extensions;
        TestOwner owner;
        EAGLPlatformContext context(&owner, nullptr, nullptr, nullptr);
        // The faked strings must be in place before probe, and probe must run before the
        // adjustment that judges what it found.
        ASSERT_TRUE(context.probe());
        ASSERT_TRUE(context.adjustCapabilities());
        EXPECT_EQ(context.options().limitedNPOT, c.limited);
        EXPECT_EQ(context.maxQuality(), 2);
        EXPECT_TRUE(context.options().multisampleMain);
        EXPECT_FALSE(context.options().multisampleOffscreen);
        EXPECT_FALSE(context.options().coverageMain);
        EXPECT_FALSE(context.options().supersampleFallback);
        EXPECT_TRUE(context.packedDepthStencil());
        // The faked list does name GL_EXT_bgra, yet the value is 0 once the capabilities are
        // adjusted.
        EXPECT_EQ(context.extensions().bgra, 0);
        EXPECT_TRUE(context.discardOnPresent());
        // The device's system version is 6 or later.
        EXPECT_FALSE(context.options().projectiveTextureLookup);
    }
}

TEST(EAGLPlatformContextTest, FailedStorageRaisesTheFlagAndOneReport)
{
    VHgc::CollectorHost host;
    auto player = std::make_unique<CorePlayer>(host.gc());
    GLFakeDevice fake;
    TestOwner owner;
    EAGLPlatformContext context(&owner, player.get(), nullptr, nullptr);
    fake.genError = GL_OUT_OF_MEMORY;
    EXPECT_FALSE(context.ensureStorage());
    // Cleared right after the failure, so that the drain below reads only the error queued for it.
    fake.genError = GL_NO_ERROR;
    EXPECT_TRUE(player->gpuOutOfMemoryFlag());
    EXPECT_TRUE(player->outOfMemoryAbortRequested());
    // The display context's turn: it takes the flag and reports once more,
    // which the player's flag keeps from happening twice.
    EXPECT_TRUE(context.takePendingFlag());
    // Reading the flag also clears it, so one failure is taken only once.
    EXPECT_FALSE(context.takePendingFlag());
    fake.errors = { GL_OUT_OF_MEMORY };
    noteGPUOutOfMemory(player.get());
    // The drain still returns the error code when the player's flag is already up.
    EXPECT_EQ(drainGLErrors(player.get()), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_TRUE(player->gpuOutOfMemoryFlag());
}

// --- On the driver -------------------------------------------------------------------------

class EAGLPresentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_eagl = EAGLContext::create(EAGLContext::kAPI3);
        ASSERT_NE(m_eagl, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(m_eagl.get()));
        context = std::make_unique<EAGLPlatformContext>(&owner, nullptr, m_eagl.get(), &layer);
        GLSurfaceDescription description;
        ASSERT_TRUE(context->initialise(description));
        EXPECT_TRUE(layer.opaque);
        // Entry 2 has no samples but does have depth and stencil, so each test starts without
        // multisampling.
        ASSERT_TRUE(context->selectConfiguration(0, 2));
        ASSERT_TRUE(context->ensureStorage());
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the context may be
        // null here.
        if (context)
            context->releaseStorage();
        // The platform context was given a raw pointer to m_eagl, which is declared last and so
        // would be destroyed first. Resetting here lets it go while the EAGL context is alive and
        // current.
        context.reset();
        EAGLContext::setCurrentContext(nullptr);
    }
    // Asks the driver for the real count, which GL allows to be higher than the one requested;
    // callers therefore compare with at least. The binding is put back to 0.
    GLint multisampleSamples()
    {
        GLint samples = 0;
        gl().glBindRenderbuffer(GL_RENDERBUFFER, context->multisampleColourRenderbuffer());
        gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return samples;
    }

    EAGLLayer layer { 64, 32 };
    TestOwner owner;
    std::unique_ptr<EAGLPlatformContext> context;

private:
    std::unique_ptr<EAGLContext> m_eagl;
};

TEST_F(EAGLPresentTest, WithoutSamplesOnlyTheRenderbufferIsPresented)
{
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(context->getDrawableSize(width, height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    GLCallRecorder calls;
    ASSERT_TRUE(context->presentDrawable());
    EXPECT_EQ(layer.presents(), 1);
    // Without samples there is no second framebuffer to resolve, so neither way of resolving may
    // be used.
    EXPECT_EQ(calls.count(GLCall::glBlitFramebuffer), 0);
    EXPECT_EQ(calls.count(GLCall::glResolveMultisampleFramebufferAPPLE), 0);
    EXPECT_EQ(calls.count(GLCall::glClear), 0);
    EXPECT_EQ(context->sampleCount(), 0);
}

TEST_F(EAGLPresentTest, SampleChangesApplyAfterTheNextPresent)
{
    TestSurface surface(context.get());
    GLFramebufferChain chain(&surface);
    chain.setMainSize(64, 32);
    // Attaching the chain is what lets a new sample count reach it during a present.
    context->attachTarget(&chain);

    // The request alone changes nothing yet; the count is taken over inside presentDrawable.
    context->requestSamples(2);
    ASSERT_TRUE(context->presentDrawable());
    EXPECT_EQ(context->sampleCount(), 2);
    EXPECT_EQ(context->aaConfig(0, GLDeviceBase::kMain).colourSamples, 2);
    EXPECT_GE(multisampleSamples(), 2);

    // The first present after the request still resolves with the old
    // count, then takes storage with the new one; the next uses it.
    context->requestSamples(4);
    {
        GLCallRecorder calls;
        ASSERT_TRUE(context->presentDrawable());
        EXPECT_EQ(calls.count(GLCall::glBlitFramebuffer), 1);
        // Colour and depth-stencil, for the platform and for the main
        // chain that rebuilds on the new count.
        EXPECT_EQ(calls.count(GLCall::glRenderbufferStorageMultisample), 4);
    }
    EXPECT_EQ(context->sampleCount(), 4);
    EXPECT_GE(multisampleSamples(), 4);
    EXPECT_EQ(chain.renderbufferSize(GLFramebufferChain::kColour).colourSamples, 4);
    EXPECT_EQ(context->aaConfig(0, GLDeviceBase::kMain).colourSamples, 4);
    // The chain uses the platform's colour renderbuffer, so after the rebuild it must hold the new
    // name and not the one it replaced.
    EXPECT_EQ(
        chain.renderbuffer(GLFramebufferChain::kPlatformColour), context->multisampleColourRenderbuffer());
    {
        GLCallRecorder calls;
        ASSERT_TRUE(context->presentDrawable());
        EXPECT_EQ(calls.count(GLCall::glBlitFramebuffer), 1);
        // With the count unchanged, a present must not allocate storage again.
        EXPECT_EQ(calls.count(GLCall::glRenderbufferStorageMultisample), 0);
        EXPECT_EQ(calls.count(GLCall::glClear), 2); // the resolve target, then the drawing buffer
    }

    // What is drawn into the multisample framebuffer (bound after a
    // present) is what the layer shows.
    gl().glClearColor(0, 0, 1, 1);
    gl().glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(context->presentDrawable());
    // The size is asserted first because the next line indexes the image: pixel 100 is row 1,
    // column 36.
    ASSERT_EQ(layer.presentedImage().size(), size_t(64 * 32));
    // Alpha is the top byte and blue the lowest. Swapped red and blue would give 0xFFFF0000.
    EXPECT_EQ(layer.presentedImage()[100], 0xFF0000FFu);
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EAGLPresentTest, StorageFromAnEmptyLayerFails)
{
    layer.setPixelSize(0, 0);
    // Entry 14 has neither samples nor depth, so the empty layer is what makes the storage fail,
    // even though SetUp had already made storage at 64 by 32.
    ASSERT_TRUE(context->selectConfiguration(0, 14));
    EXPECT_FALSE(context->ensureStorage());
    // An empty layer raises the same pending flag as running out of memory does.
    EXPECT_TRUE(context->takePendingFlag());
}

} // namespace
