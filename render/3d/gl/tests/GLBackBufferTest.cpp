// The back buffer's allocation on devices that refuse sample counts or
// packed depth-stencil storage, its padded size, and a read-back from the
// system's driver.
#include "render/3d/gl/GLBackBuffer.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLTextures3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Exercises a render target's allocation, clearing, attachment and read-back, mostly on a scripted
// GL device that can refuse formats or sample counts. FakeContext fills in the limits and
// initialises a headless 3D context on top of them; a test may then narrow what the fake accepts
// before it configures a target. Results are checked through the target's getters, the list of
// renderbuffer formats, or the GL calls counted since a recorder was created or last reset. The
// read-back test needs a real ES 2 driver and compares pixels instead.
constexpr uint32_t kBGRA = 1;

struct FakeContext {
    explicit FakeContext(const char* extensions = "")
    {
        // The version, extensions and limits are filled in before init, which bases its choice of
        // profile on them.
        fake.version = "OpenGL ES 3.0 fake";
        fake.extensions = extensions;
        fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
        fake.integers[GL_MAX_RENDERBUFFER_SIZE] = 4096;
        fake.integers[GL_MAX_CUBE_MAP_TEXTURE_SIZE] = 4096;
        fake.integers[GL_MAX_SAMPLES_APPLE] = 8;
        fake.integerLists[GL_MAX_VIEWPORT_DIMS] = { 4096, 4096 };
        // The null plane makes the device headless, and -1 leaves the choice of profile to init.
        context = std::make_unique<GLContext3D>(new Stage3DGLDevice(nullptr), -1);
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(context->init());
    }
    // Declared before context, so it is built first and destroyed last: the context is torn down
    // while the fake still exists.
    GLFakeDevice fake;
    std::unique_ptr<GLContext3D> context;
};

std::vector<GLenum> storageFormats(const GLFakeDevice& fake)
{
    std::vector<GLenum> formats;
    // Keeps the order of the fake's list, so the comparisons below check the order of allocation
    // as well as the formats.
    for (const auto& image : fake.renderbufferImages())
        formats.push_back(image.format);
    return formats;
}

} // namespace

TEST(GLBackBufferTest, RefusedSampleCountsHalveDownToSingleSampling)
{
    struct Case {
        std::set<GLsizei> accepted;
        int32_t samples;
    };
    // Starting from 8, the first case is refused once and settles on 4, and the second passes at
    // once. In the third, 8, 4 and 2 all miss the only accepted count, 3, so the target ends
    // single-sampled and reports 0 samples.
    const Case cases[] = { { { 4 }, 4 }, { { 8 }, 8 }, { { 3 }, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        FakeContext f;
        f.fake.acceptedSamples = c.accepted;
        // Declared after f, so the target is destroyed before the context it was made from.
        GLBackBuffer target(f.context.get(), f.context->device(), false);
        // antiAlias 3 asks for 8 samples (the device's maximum).
        ASSERT_TRUE(target.configure(64, 64, 3, false, kBGRA, false, false));
        EXPECT_EQ(target.samples(), c.samples);
        EXPECT_EQ(target.isSingleSampled(), c.samples == 0);
        // Falling back is not a failure: configure returned true and the colour texture exists.
        EXPECT_NE(target.colorTexture(), 0u);
    }
}

TEST(GLBackBufferTest, SeparateDepthAndStencilWithoutPackedStorage)
{
    struct Case {
        const char* extensions;
        GLenum depth;
    };
    // The extension decides the depth format: 24 bits when GL_OES_depth24 is listed, 16 bits
    // otherwise.
    const Case cases[] = { { "GL_OES_depth24", GL_DEPTH_COMPONENT24_OES }, { "", GL_DEPTH_COMPONENT16 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        FakeContext f(c.extensions);
        // Refusing the packed format makes configure turn to two separate renderbuffers, so the
        // packed name below must be 0.
        f.fake.refusedFormats = { GL_DEPTH24_STENCIL8_OES };
        GLBackBuffer target(f.context.get(), f.context->device(), false);
        ASSERT_TRUE(target.configure(64, 64, 0, true, kBGRA, false, false));
        EXPECT_EQ(target.depthStencilRenderbuffer(), 0u);
        EXPECT_NE(target.depthRenderbuffer(), 0u);
        EXPECT_NE(target.stencilRenderbuffer(), 0u);
        // Exactly two entries, depth before stencil: the refused packed attempt leaves none in the
        // list.
        EXPECT_EQ(storageFormats(f.fake), (std::vector<GLenum> { c.depth, GL_STENCIL_INDEX8 }));
    }

    // With packed storage, the first bind clears depth to 0 and stencil to 0.
    FakeContext f;
    GLBackBuffer target(f.context.get(), f.context->device(), false);
    ASSERT_TRUE(target.configure(64, 64, 0, true, kBGRA, false, false));
    EXPECT_EQ(storageFormats(f.fake), (std::vector<GLenum> { GL_DEPTH24_STENCIL8_OES }));
    // Created after configure, so only the GL calls made by the two binds are counted.
    GLCallRecorder calls;
    ASSERT_TRUE(target.bind());
    ASSERT_TRUE(target.bind());
    EXPECT_EQ(calls.count(GLCall::glClear), 1);
    // The second bind finds the framebuffer still bound and sends nothing.
    EXPECT_EQ(calls.count(GLCall::glBindFramebuffer), 1);
}

TEST(GLBackBufferTest, PaddedAllocationKeepsTheLogicalSize)
{
    FakeContext f;
    GLBackBuffer* target = f.context->backBuffer();
    ASSERT_TRUE(target->configure(100, 50, 0, false, kBGRA, false, true));
    // The last argument of configure asks for padding to powers of two: 100 becomes 128 and 50
    // becomes 64, while getSize still reports 100 by 50.
    EXPECT_EQ(target->allocatedWidth(), 128u);
    EXPECT_EQ(target->allocatedHeight(), 64u);
    int32_t width = 0, height = 0;
    target->getSize(width, height);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);
    // A smaller size with the same samples and format keeps the allocation.
    const GLuint texture = target->colorTexture();
    ASSERT_TRUE(target->resize(80, 40, 0, false, kBGRA, true));
    // 80 by 40 would pad to 128 by 64 as well, so the existing texture fits and its name must not
    // change.
    EXPECT_EQ(target->colorTexture(), texture);
    target->getSize(width, height);
    EXPECT_EQ(width, 80);
    // A pool target (not padded) matches only its own size.
    std::unique_ptr<RenderTarget3D> pool(f.context->createRenderTarget(false));
    ASSERT_TRUE(pool->configure(100, 50, 0, false, kBGRA, false, false));
    EXPECT_TRUE(pool->matches(100, 50, 0, false, kBGRA, false, 0, 0));
    // Differs from the matching call above only in the depth flag, which is enough to turn the
    // target down.
    EXPECT_FALSE(pool->matches(100, 50, 0, true, kBGRA, false, 0, 0));
}

TEST(GLBackBufferTest, ReadPixelsForcesOpaqueOnTheSystemDriver)
{
    std::unique_ptr<EAGLContext> gles = EAGLContext::create(EAGLContext::kAPI2);
    if (!gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(EAGLContext::setCurrentContext(gles.get()));
    {
        // The inner block destroys the 3D context while the GL context is still current, so its GL
        // objects can be deleted there.
        GLContext3D context(new Stage3DGLDevice(nullptr), -1);
        ASSERT_TRUE(context.init());
        GLBackBuffer* target = context.backBuffer();
        ASSERT_TRUE(target->configure(64, 32, 0, true, kBGRA, false, true));
        ASSERT_TRUE(target->bind());
        // Alpha is cleared to 0, so the forced opaque value shows up as a difference between the
        // two passes.
        gl().glClearColor(1, 0, 0, 0);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        for (bool forceOpaque : { false, true }) {
            SCOPED_TRACE(forceOpaque);
            // The fill value 0x55 is neither 0 nor 255, so a pixel that readPixels failed to write
            // cannot pass.
            std::vector<uint8_t> pixels(64 * 32 * 4, 0x55);
            target->readPixels(pixels.data(), 64, 32, 64 * 4, forceOpaque);
            // BGRA: transparent red, or opaque red.
            const uint8_t expected[4] = { 0, 0, 255, uint8_t(forceOpaque ? 255 : 0) };
            for (size_t i = 0; i < pixels.size(); i += 4)
                ASSERT_EQ(std::vector<uint8_t>(pixels.begin() + long(i), pixels.begin() + long(i) + 4),
                    std::vector<uint8_t>(expected, expected + 4))
                    << "pixel " << i / 4;
        }
    }
    EAGLContext::setCurrentContext(nullptr);
}

// A texture as the target's colour: attached as it is on a single-sampled
// target, resolved into on detach from a multisampled one; a copy of the
// contents; the extra draw buffers told to GL once after each change, and
// only on the profiles that have them.
TEST(GLBackBufferTest, AttachedTexturesAreResolvedCopiedAndToldToGL)
{
    // 0 gives a single-sampled target and 2 a multisampled one; the expected call counts below
    // branch on that.
    for (const uint32_t antiAlias : { 0u, 2u }) {
        SCOPED_TRACE(antiAlias);
        FakeContext f;
        GLBackBuffer target(f.context.get(), f.context->device(), false);
        ASSERT_TRUE(target.configure(64, 64, antiAlias, false, kBGRA, true, false));
        EXPECT_EQ(target.isSingleSampled(), antiAlias == 0);
        auto* texture = static_cast<GLTexture3D*>(f.context->createTexture(64, 64, kBGRA, true, 0));
        ASSERT_TRUE(texture->prepareRenderTarget(1, 0, 0, 0, 0));
        // Set by hand to stand for a texture that was already cleared. Attaching moves this state
        // to the target: ready becomes true and the texture's own flag drops.
        texture->cleared = true;
        GLCallRecorder calls;
        target.attachColor0(texture, 0);
        EXPECT_EQ(target.attached(0), texture);
        // A multisampled target makes no attachment here; its samples reach the texture only
        // through the blit on detach.
        EXPECT_EQ(calls.count(GLCall::glFramebufferTexture2D), antiAlias == 0 ? 1 : 0);
        EXPECT_TRUE(target.ready) << "a texture cleared as a target";
        EXPECT_FALSE(texture->cleared);
        target.attachColor0(texture, 0);
        // The recorder was not reset in between, so 2 is the total over both attachColor0 calls.
        EXPECT_EQ(calls.count(GLCall::glBindTexture), 2) << "attachment 0 is taken";
        calls.reset();
        // The second argument names the face. Face 0 is attached, so a request to detach face 1
        // changes nothing.
        target.detachColor0(texture, 1);
        EXPECT_EQ(target.attached(0), texture) << "another face stays attached";
        target.detachColor0(texture, 0);
        EXPECT_EQ(target.attached(0), nullptr);
        EXPECT_EQ(calls.count(GLCall::glBlitFramebuffer), antiAlias == 0 ? 0 : 1);
        EXPECT_EQ(calls.count(GLCall::glFramebufferTexture2D), 1) << "detached, or the resolve's destination";
        calls.reset();
        target.copyToTexture(texture->glObject.mainName);
        // glCopyTexImage2D cannot read a multisampled framebuffer, so that case has to copy with a
        // blit.
        EXPECT_EQ(calls.count(GLCall::glCopyTexImage2D), antiAlias == 0 ? 1 : 0);
        EXPECT_EQ(calls.count(GLCall::glBlitFramebuffer), antiAlias == 0 ? 0 : 1);
        // createTexture hands back a raw pointer, so each texture is given up by an explicit
        // release.
        texture->release();
    }
    struct Case {
        int32_t profile;
        int64_t sent;
    };
    for (const Case c : { Case { 4, 2 }, Case { 1, 0 } }) {
        SCOPED_TRACE(c.profile);
        FakeContext f;
        f.context->setProfile(c.profile);
        GLBackBuffer target(f.context.get(), f.context->device(), false);
        ASSERT_TRUE(target.configure(64, 64, 0, false, kBGRA, true, false));
        auto* first = static_cast<GLTexture3D*>(f.context->createTexture(64, 64, kBGRA, true, 0));
        auto* second = static_cast<GLTexture3D*>(f.context->createTexture(64, 64, kBGRA, true, 0));
        ASSERT_TRUE(first->prepareRenderTarget(1, 0, 0, 0, 0));
        ASSERT_TRUE(second->prepareRenderTarget(1, 0, 0, 0, 0));
        GLCallRecorder calls;
        target.attachColor0(first, 0);
        target.attachColor(second, 0, 1);
        EXPECT_EQ(target.attached(1), second);
        EXPECT_TRUE(target.bind());
        EXPECT_TRUE(target.bind());
        target.detachColor(second, 0, 1);
        EXPECT_TRUE(target.bind());
        // With profile 4 the first bind sends the list, the second finds no change, and the bind
        // after detachColor sends it again, which makes 2. With profile 1 it is not sent at all.
        EXPECT_EQ(calls.count(GLCall::glDrawBuffers), c.sent);
        target.detachColor0(first, 0);
        first->release();
        second->release();
    }
}
