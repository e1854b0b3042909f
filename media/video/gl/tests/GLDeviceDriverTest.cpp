// The device base and a main chain on the system's driver (a headless
// API 3 context): what probing finds, and a 4-sample main chain resolved
// into the window's framebuffer by a framebuffer blit.
#include "media/video/gl/tests/GLDeviceTestSupport.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"

#include <gtest/gtest.h>

#include <memory>

namespace gldevicetest {
namespace {

// Runs the same device code with a real context current, so its GL calls reach the driver. The
// context is made after the device object but before any test body, which is why each test calls
// initialise() itself. One test checks what probing reports; the other two clear a chain to a
// colour, resolve it and read a pixel back, once through a blit and once through the chain's own
// program. The exact version expected ties the probing test to the driver it runs on.
class GLDeviceDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = EAGLContext::create(EAGLContext::kAPI3);
        ASSERT_NE(m_context, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(m_context.get()));
    }
    // Runs before the members are destroyed, so the context is no longer current when it is freed.
    void TearDown() override { EAGLContext::setCurrentContext(nullptr); }

    TestOwner owner;
    TestDevice device { &owner };

private:
    std::unique_ptr<EAGLContext> m_context;
};

TEST_F(GLDeviceDriverTest, ProbingReadsTheDriver)
{
    GLSurfaceDescription description;
    ASSERT_TRUE(device.initialise(description));
    EXPECT_EQ(device.majorVersion(), 3);
    EXPECT_EQ(device.minorVersion(), 2);
    EXPECT_EQ(device.apiKind(), 2);
    EXPECT_EQ(device.extensions().bgra8888, kSuffixEXT);
    EXPECT_EQ(device.extensions().blit, kSuffixCore);
    EXPECT_EQ(device.extensions().discard, kSuffixCore);
    EXPECT_TRUE(device.hasBlit());
    EXPECT_TRUE(device.hasDiscard());
    EXPECT_TRUE(device.packedDepthStencil());
    EXPECT_GE(device.maxTextureSize(), 2048);
    // Every count the driver accepts is listed, 4 among them.
    bool four = false;
    for (const SampleConfig& c : device.sampleConfigs())
        four = four || c.colourSamples == 4;
    EXPECT_TRUE(four);
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLDeviceDriverTest, MultisampledMainChainResolvesByBlit)
{
    // 4x is quality class 2, so a lower maximum would leave the row used below without samples.
    device.maxQualityAfterAdjust = 2;
    GLSurfaceDescription description;
    ASSERT_TRUE(device.initialise(description));
    ASSERT_EQ(device.aaConfig(2, GLDeviceBase::kMain).colourSamples, 4);

    // The window: a framebuffer of its own the test reads back.
    GLuint window = 0;
    GLuint windowColour = 0;
    gl().glGenFramebuffers(1, &window);
    gl().glGenRenderbuffers(1, &windowColour);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, windowColour);
    gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 64, 32);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, window);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, windowColour);
    ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    TestSurface surface(&device);
    // The surface now uses this framebuffer as the window, so the resolved image lands where the
    // test can read it.
    surface.windowFramebuffer = window;

    {
        // The inner block destroys the chain before the window's framebuffer is deleted.
        GLFramebufferChain chain(&surface);
        chain.setMainSize(64, 32);
        chain.setQuality(2);
        ASSERT_TRUE(chain.bind(nullptr, true));
        EXPECT_EQ(chain.renderbufferSize(GLFramebufferChain::kColour).colourSamples, 4);
        ASSERT_EQ(chain.resolveStepCount(), 1);
        // An index one past the chain's own framebuffers stands for the window.
        EXPECT_EQ(chain.resolveStep(0).destination, chain.framebufferCount());

        // bind() left framebuffer 0 bound, so the clear fills the multisampled colour buffer.
        gl().glClearColor(1, 0, 0, 1);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        // Created after the clear so that it counts only the calls made by resolve().
        GLCallRecorder calls;
        ASSERT_TRUE(chain.resolve(nullptr));
        EXPECT_EQ(calls.count(GLCall::glBlitFramebuffer), 1);
        // The source is discarded once, after the blit has read it.
        EXPECT_EQ(calls.count(GLCall::glInvalidateFramebuffer), 1);
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));

        // The discard leaves the chain's source bound, so the window must be bound again before
        // reading.
        gl().glBindFramebuffer(GL_FRAMEBUFFER, window);
        uint8_t pixel[4] = {};
        gl().glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[3], 255);
    }
    gl().glDeleteFramebuffers(1, &window);
    gl().glDeleteRenderbuffers(1, &windowColour);
}

// Supersampling drawn down through the chain's own blit program: a
// device without blit and APPLE resolve copies, then draws.
TEST_F(GLDeviceDriverTest, SupersampledChainDrawsDownWithItsProgram)
{
    // With neither blit nor APPLE resolve available, the chain has to plan copy and draw steps
    // instead.
    device.noBlit = device.noResolve = true;
    GLSurfaceDescription description;
    ASSERT_TRUE(device.initialise(description));
    device.setConfig(GLDeviceBase::kOffscreen, 1, { 1, 0, 0, 4, false });
    TestSurface surface(&device);
    GLFramebufferChain chain(&surface);
    chain.setOffscreenSize(32, 32);
    chain.setQuality(1);
    ASSERT_TRUE(chain.bind(nullptr, true));
    // At scale 2.0 the 32x32 chain is drawn at 64x64 pixels.
    ASSERT_EQ(chain.scale(), 2.0f);
    gl().glClearColor(0, 1, 0, 1);
    gl().glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(chain.resolve(nullptr));
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
    // The last framebuffer holds the drawn-down image.
    gl().glBindFramebuffer(GL_FRAMEBUFFER, chain.framebuffer(chain.framebufferCount() - 1));
    uint8_t pixel[4] = {};
    // The pixel lies inside the 32x32 result, so its green must have come through both the copy
    // and the draw.
    gl().glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
}

} // namespace
} // namespace gldevicetest
