// The screen target's GL objects on the faked GL table: a release deletes
// each name once and tells the device of each framebuffer first, a second
// one makes no GL call, and the owner's list reaches the record until its
// destructor has released it and taken it off.
#include "render/gpu/renderer/GLScreenTargetResources.h"
#include "media/video/gl/tests/GLDeviceTestSupport.h"
#include "platform/ios/gl/GLTestTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gldevicetest::TestDevice;
using gldevicetest::TestOwner;
using gldevicetest::TestSurface;

// Keeps the names it was told of, in order.
class NamingSurface final : public TestSurface {
public:
    using TestSurface::TestSurface;
    void framebufferDeleted(GLuint framebuffer) override
    {
        TestSurface::framebufferDeleted(framebuffer);
        told.push_back(framebuffer);
        // Told before anything is deleted.
        liveWhenTold.push_back(GLFakeDevice::active()->liveNames());
    }
    std::vector<GLuint> told;
    std::vector<size_t> liveWhenTold;
};

class GLScreenTargetResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { gldevicetest::makeES3Device(fake); }
    void TearDown() override
    {
        if (platformColour)
            gl().glDeleteRenderbuffers(1, &platformColour);
    }

    // A device whose main chains are drawn with config; blit false: the
    // device has neither blit nor resolve, so a chain resolves through its
    // blit program.
    void initialise(const SampleConfig& config, bool blit)
    {
        device.noBlit = !blit;
        device.noResolve = !blit;
        GLSurfaceDescription description;
        ASSERT_TRUE(device.initialise(description));
        device.setConfig(GLDeviceBase::kMain, 2, config);
        gl().glGenRenderbuffers(1, &platformColour);
    }

    // As the display target is set up: sized, built with the platform's
    // colour buffer, bound; then resolved once.
    void setUp(GLScreenTargetResources& screen)
    {
        screen.setMainSize(64, 32);
        screen.setQuality(2);
        ASSERT_TRUE(screen.attachPlatformRenderbuffer(platformColour, false));
        ASSERT_TRUE(screen.bind(nullptr, true));
        ASSERT_TRUE(screen.resolve(nullptr));
        screen.markSetUp();
    }

    GLFakeDevice fake;
    TestOwner owner;
    TestDevice device { &owner };
    NamingSurface surface { &device };
    RenderResourceList list;
    GLuint platformColour = 0;
};

struct ScreenCase {
    const char* name;
    SampleConfig config;
    bool blit;
};

TEST_F(GLScreenTargetResourcesTest, AReleaseDeletesEachNameOnceAndASecondMakesNoGLCall)
{
    const ScreenCase cases[] = {
        // A multisampled framebuffer blitted into the platform's: two
        // framebuffers, no program.
        { "multisampled, blit", SampleConfig { 2, 4, 0, 0, false }, true },
        // Drawn four times larger, copied to a texture and drawn smaller
        // through the blit program with its two shaders.
        { "supersampled, the blit program", SampleConfig { 1, 0, 0, 4, false }, false },
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        initialise(c.config, c.blit);
        GLScreenTargetResources screen(&surface, &list);
        EXPECT_TRUE(screen.needsSetup());
        int64_t programs = 0;
        {
            GLCallRecorder made;
            setUp(screen);
            programs = made.count(GLCall::glLinkProgram);
        }
        ASSERT_FALSE(screen.needsSetup());
        std::vector<GLuint> framebuffers;
        for (int32_t i = 0; i < screen.framebufferCount(); ++i)
            framebuffers.push_back(screen.framebuffer(i));
        ASSERT_EQ(framebuffers.size(), c.blit ? 2u : 1u);
        int32_t renderbuffers = 0;
        for (int32_t kind = 0; kind < GLFramebufferChain::kRenderbufferKinds; ++kind)
            renderbuffers += kind != GLFramebufferChain::kPlatformColour && screen.renderbuffer(kind) ? 1 : 0;
        int32_t textures = 0;
        for (int32_t i = 0; i < 3; ++i)
            textures += screen.texture(i) ? 1 : 0;
        EXPECT_EQ(programs, c.blit ? 0 : 1);

        const size_t live = fake.liveNames();
        surface.told.clear();
        surface.liveWhenTold.clear();
        GLCallRecorder calls;
        screen.release();
        // One delete of every framebuffer, each told to the device first.
        EXPECT_EQ(surface.told, framebuffers);
        EXPECT_EQ(surface.liveWhenTold, std::vector<size_t>(framebuffers.size(), live));
        EXPECT_EQ(calls.count(GLCall::glDeleteFramebuffers), 1);
        EXPECT_EQ(calls.count(GLCall::glDeleteRenderbuffers), renderbuffers);
        EXPECT_EQ(calls.count(GLCall::glDeleteTextures), textures);
        EXPECT_EQ(calls.count(GLCall::glDeleteProgram), programs);
        EXPECT_EQ(calls.count(GLCall::glDeleteShader), 2 * programs);
        EXPECT_EQ(fake.liveNames(), 1u) << "only the platform's colour buffer is left";
        EXPECT_EQ(screen.renderbuffer(GLFramebufferChain::kPlatformColour), 0u);
        EXPECT_EQ(screen.framebufferCount(), 0);
        EXPECT_TRUE(screen.needsSetup());

        calls.reset();
        screen.release();
        for (size_t call = 0; call < size_t(GLCall::kCount); ++call)
            EXPECT_EQ(calls.count(GLCall(call)), 0) << GLEntryPoints::nameOf(GLCall(call));
        EXPECT_EQ(surface.told.size(), framebuffers.size());
        EXPECT_TRUE(screen.needsSetup());

        // Set up again, it is built as before.
        setUp(screen);
        EXPECT_EQ(screen.framebufferCount(), int32_t(framebuffers.size()));
        gl().glDeleteRenderbuffers(1, &platformColour);
        platformColour = 0;
    }
}

TEST_F(GLScreenTargetResourcesTest, TheOwnersListReleasesItAndItsDestructorTakesItOff)
{
    initialise(SampleConfig { 1, 0, 0, 4, false }, false);
    {
        GLScreenTargetResources screen(&surface, &list);
        setUp(screen);
        // On the owner's list by itself, not through the surface's chains.
        EXPECT_EQ(list.first(), static_cast<RenderResourceNode*>(&screen));
        EXPECT_TRUE(surface.chains.empty());
        EXPECT_TRUE(list.allReady());
        list.releaseAll();
        EXPECT_EQ(fake.liveNames(), 1u);
        EXPECT_TRUE(screen.needsSetup());
        setUp(screen);
        EXPECT_GT(fake.liveNames(), 1u);
    }
    EXPECT_EQ(fake.liveNames(), 1u);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_TRUE(list.checkLinks());
}

} // namespace
