// The GL back end's initialisation on devices the GL layer's faked tables
// describe (versions, vendors, limits, extensions), its driver information
// on a lost device, the ownership rules of its GL scopes, and what it finds
// on the system's own driver.
#include "render/3d/gl/GLContext3D.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/Stage3DGLDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks what a 3D context decides at init from the version, limits, extensions and vendor strings
// of a scripted GL device: its profile, formats, size limits and driver workarounds. A test fills
// a GLFakeDevice through describe, overrides single values, and only then calls init on a context
// from makeContext, because init is where the values are read. Further tests mark the device lost,
// or open ownership scopes in a chosen order and watch which ones count as a switch. The last runs
// on the real driver and asserts only bounds that hold for any usable one.
constexpr const char* kStandardExtensions
    = "GL_OES_texture_half_float GL_OES_texture_half_float_linear GL_OES_standard_derivatives";

// A device of the given API with room for every profile unless a case
// lowers a limit.
void describe(GLFakeDevice& fake, int32_t major, GLint maxTex, const char* extensions)
{
    // Overwrites the version, extensions and limits in one go, so a case's own values have to be
    // set after this call.
    fake.version = major >= 3 ? "OpenGL ES 3.0 fake" : "OpenGL ES 2.0 fake";
    fake.extensions = extensions;
    fake.integers[GL_MAX_TEXTURE_SIZE] = maxTex;
    fake.integers[GL_MAX_RENDERBUFFER_SIZE] = 16384;
    fake.integers[GL_MAX_CUBE_MAP_TEXTURE_SIZE] = 4096;
    fake.integers[GL_MAX_VERTEX_UNIFORM_VECTORS] = 256;
    fake.integers[GL_MAX_FRAGMENT_UNIFORM_VECTORS] = 224;
    fake.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
    // The viewport limit is a pair, width and height, and so goes into the list table rather than
    // the single integers.
    fake.integerLists[GL_MAX_VIEWPORT_DIMS] = { 16384, 16384 };
}

std::unique_ptr<GLContext3D> makeContext(int32_t profile)
{
    // The context comes back uninitialised, so a test can expect init itself to fail.
    return std::make_unique<GLContext3D>(new Stage3DGLDevice(nullptr), profile);
}

} // namespace

TEST(GLContext3DTest, ChoosesOrRefusesTheProfile)
{
    struct Case {
        const char* name;
        int32_t major;
        GLint maxTex;
        const char* extensions;
        GLint fragmentVectors;
        int32_t requested;
        int32_t profile; // -1: init fails
    };
    // Left to choose (-1), init steps down: on ES 2 with 4096 textures the three extensions give
    // 3, the loss of linear half floats or only 64 fragment vectors gives 2, 2048 textures give 1,
    // and 1024 fail. A profile asked for by number is not lowered: 4 on ES 2 fails although 3
    // would be available.
    const Case cases[] = {
        { "ES 2 with the standard features", 2, 4096, kStandardExtensions, 224, -1, 3 },
        { "ES 2 without linear half floats", 2, 4096, "GL_OES_texture_half_float GL_OES_standard_derivatives",
            224, -1, 2 },
        { "ES 2 too few fragment vectors", 2, 4096, kStandardExtensions, 64, -1, 2 },
        { "ES 2 at 2048 textures", 2, 2048, kStandardExtensions, 224, -1, 1 },
        { "ES 2 at 1024 textures", 2, 1024, kStandardExtensions, 224, -1, -1 },
        { "ES 3 with 224 fragment vectors", 3, 4096, "", 224, -1, 6 },
        { "ES 3 with 128 fragment vectors", 3, 4096, "", 128, -1, 4 },
        { "standard asked on ES 2", 2, 4096, kStandardExtensions, 224, 4, -1 },
        { "standardConstrained asked on ES 2", 2, 4096, kStandardExtensions, 224, 3, 3 },
        { "standardConstrained without derivatives", 2, 4096,
            "GL_OES_texture_half_float GL_OES_texture_half_float_linear", 224, 3, -1 },
        { "baselineExtended asked at 2048 textures", 2, 2048, "", 224, 2, -1 },
        { "enhanced asked with 128 fragment vectors", 3, 4096, "", 128, 6, -1 },
        { "enhanced asked on ES 3", 3, 4096, "", 224, 6, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLFakeDevice fake;
        describe(fake, c.major, c.maxTex, c.extensions);
        // Set after describe, which has just written 224 for every case.
        fake.integers[GL_MAX_FRAGMENT_UNIFORM_VECTORS] = c.fragmentVectors;
        auto context = makeContext(c.requested);
        EXPECT_EQ(context->init(), c.profile != -1);
        // After a failed init only the return value is checked, not the profile.
        if (c.profile != -1) {
            EXPECT_EQ(context->profile(), c.profile);
        }
    }
}

TEST(GLContext3DTest, KnownRendererMeetsTheShaderLimitsUnasked)
{
    GLFakeDevice fake;
    describe(fake, 2, 4096, kStandardExtensions);
    fake.vendor = "Imagination Technologies";
    fake.renderer = "PowerVR SGX 543";
    // Too few to pass if they were asked.
    fake.integers[GL_MAX_VERTEX_UNIFORM_VECTORS] = 128;
    // In the table above, 64 fragment vectors bring an unasked ES 2 context down to profile 2.
    // Here profile 3 is asked for and init still succeeds, which shows that the reported limits
    // were not applied to this renderer.
    fake.integers[GL_MAX_FRAGMENT_UNIFORM_VECTORS] = 64;
    auto context = makeContext(3);
    ASSERT_TRUE(context->init());
    EXPECT_TRUE(context->shadowSmallBuffers());
    EXPECT_TRUE(context->cubeMipNearest());
    EXPECT_FALSE(context->cubeFaceCopyFlush());
    EXPECT_FALSE(context->copyRenderToTexture());
}

TEST(GLContext3DTest, CompressedFormatsAndSizeLimits)
{
    struct Case {
        int32_t major;
        const char* extensions;
        uint32_t formats;
    };
    // The same two extensions give 0x14 on ES 2 and 0x9C on ES 3, which adds 0x88. On ES 2, PVRTC
    // alone gives 0x44, but its 0x40 bit is absent once dxt5 or s3tc is listed as well.
    const Case cases[] = {
        { 2, "GL_IMG_texture_compression_pvrtc GL_EXT_texture_compression_dxt5", 0x14 },
        { 3, "GL_IMG_texture_compression_pvrtc GL_EXT_texture_compression_dxt5", 0x9C },
        { 2, "GL_IMG_texture_compression_pvrtc GL_EXT_texture_compression_s3tc", 0x15 },
        { 2, "GL_IMG_texture_compression_pvrtc", 0x44 },
        { 2, "GL_EXT_texture_compression_dxt1", 0x01 },
        // A whole token only: a longer name is another extension.
        { 2, "GL_EXT_texture_compression_dxt1_extra", 0x00 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        GLFakeDevice fake;
        describe(fake, c.major, 4096, c.extensions);
        auto context = makeContext(-1);
        ASSERT_TRUE(context->init());
        EXPECT_EQ(context->compressedFormats(), c.formats);
        // The mask is the same set of bits, read as a signed integer.
        EXPECT_EQ(context->compressedFormatMask(), int32_t(c.formats));
    }

    GLFakeDevice fake;
    describe(fake, 2, 4096, "");
    fake.integerLists[GL_MAX_VIEWPORT_DIMS] = { 4096, 2048 };
    auto context = makeContext(-1);
    ASSERT_TRUE(context->init());
    // The smaller viewport side wins: 2048 caps the size although the textures allow 4096 and
    // renderbuffers 16384.
    EXPECT_EQ(context->maxRenderTargetSize(), 2048u);
    EXPECT_EQ(context->deviceMaxBackBufferSize(), 2048);
    // The expected cube size stays at 1024 even though the fake reports 4096 for cube maps.
    EXPECT_EQ(context->maxCubeTextureSize(), 1024u);

    // A render-target limit below 2048 is no usable device.
    fake.integers[GL_MAX_RENDERBUFFER_SIZE] = 1024;
    // A new context is needed to see the lowered limit, since the one above has already been
    // initialised.
    EXPECT_FALSE(makeContext(-1)->init());
}

TEST(GLContext3DTest, FormatTableFollowsTheVersion)
{
    for (int32_t major : { 2, 3 }) {
        SCOPED_TRACE(major);
        GLFakeDevice fake;
        describe(fake, major, 4096, "");
        auto context = makeContext(-1);
        ASSERT_TRUE(context->init());
        // Formats 1 and 11 both go to GL as plain RGBA, for the internal and the pixel format
        // alike.
        for (uint32_t bgra : { 1u, 11u }) {
            ASSERT_NE(context->glFormat(bgra), nullptr);
            EXPECT_EQ(context->glFormat(bgra)->internalFormat, uint32_t(GL_RGBA));
            EXPECT_EQ(context->glFormat(bgra)->pixelFormat, uint32_t(GL_RGBA));
        }
        // ES 3 takes a sized internal format for half floats, while the ES 2 extension keeps the
        // unsized one.
        EXPECT_EQ(context->glFormat(2)->internalFormat, uint32_t(major == 3 ? GL_RGBA16F : GL_RGBA));
        // The core and OES names for half float are different enum values, so the type has to
        // follow the version.
        EXPECT_EQ(context->glFormat(2)->pixelType, uint32_t(major == 3 ? GL_HALF_FLOAT : GL_HALF_FLOAT_OES));
        EXPECT_EQ(context->glFormat(10)->pixelType, uint32_t(GL_UNSIGNED_SHORT_4_4_4_4));
        // Gaps in the table and a number far beyond it, 99, both give null, so a caller has to
        // test the result before reading it.
        for (uint32_t none : { 0u, 3u, 4u, 6u, 14u, 16u, 99u })
            EXPECT_EQ(context->glFormat(none), nullptr) << none;
    }
}

TEST(GLContext3DTest, VendorWorkarounds)
{
    struct Case {
        const char* vendor;
        const char* renderer;
        bool useBufferObjects, rebind, shadow, cubeFlush, cubeMipNearest;
    };
    // Matching is not on whole strings: "Qualcomm Inc." is handled like "Qualcomm", and "SGX
    // 543MP2" gets the cube setting that "SGX 543" got above. Within a vendor the renderer still
    // matters, as only the Adreno 320 shadows small buffers and only the SGX 540 flushes after
    // cube face copies.
    const Case cases[] = {
        { "Qualcomm", "Adreno (TM) 320", false, true, true, false, false },
        { "Qualcomm Inc.", "Adreno 205", false, true, false, false, false },
        { "Imagination Technologies", "PowerVR SGX 540", true, false, true, true, false },
        { "Imagination Technologies", "PowerVR SGX 543MP2", true, false, true, false, true },
        { "Mesa", "llvmpipe", true, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        GLFakeDevice fake;
        describe(fake, 2, 4096, "");
        fake.vendor = c.vendor;
        fake.renderer = c.renderer;
        auto context = makeContext(-1);
        ASSERT_TRUE(context->init());
        EXPECT_EQ(context->useBufferObjects(), c.useBufferObjects);
        EXPECT_EQ(context->rebindBuffersOnProgramChange(), c.rebind);
        EXPECT_EQ(context->shadowSmallBuffers(), c.shadow);
        EXPECT_EQ(context->cubeFaceCopyFlush(), c.cubeFlush);
        EXPECT_EQ(context->cubeMipNearest(), c.cubeMipNearest);
    }
}

TEST(GLContext3DTest, LostDeviceFailsEveryScope)
{
    GLFakeDevice fake;
    describe(fake, 2, 4096, "");
    auto context = makeContext(-1);
    ASSERT_TRUE(context->init());
    EXPECT_STREQ(context->driverInfo(), "OpenGL");
    EXPECT_EQ(context->driverKind(), 2);
    EXPECT_FALSE(context->isLost());

    // The loss comes after a successful init, so the changed answers below result from the flag
    // and not from a failed start.
    context->device()->setLost();
    EXPECT_TRUE(context->isLost());
    EXPECT_STREQ(context->driverInfo(), "OpenGL (Context Failed)");
    EXPECT_FALSE(context->device()->hasExtension("GL_EXT_texture_format_BGRA8888"));
    GLCallRecorder calls;
    EXPECT_FALSE(context->init());
    // A second init on the lost device gives up before it queries a single limit.
    EXPECT_EQ(calls.count(GLCall::glGetIntegerv), 0);
}

TEST(GLContext3DTest, ScopesSwitchOnlyForAnotherUser)
{
    GLFakeDevice fake;
    describe(fake, 2, 4096, "");
    auto context = makeContext(-1);
    ASSERT_TRUE(context->init());
    Stage3DGLDevice* device = context->device();
    using O = GLContextOwnership;
    auto resource = [&] {
        // The scope is a temporary: it closes once switched() has been read, so each call of the
        // lambda is one complete begin and end.
        return GLContextScope(device, O::kResource, context.get(), O::kDraw, context.get()).switched();
    };
    auto draw = [&] {
        return GLContextScope(device, O::kDraw, context.get(), O::kResource, context.get()).switched();
    };
    auto deviceWork = [&] { GLContextScope(device, O::kDevice, device, O::kAnyExpected, nullptr); };

    // After init (owner null) the first draw is a switch and takes the record.
    EXPECT_TRUE(draw());
    // A resource operation between draws leaves the draw's record alone,
    // so the next draw keeps its cached state.
    resource();
    // The resource scope names kDraw as the owner it expects and finds it there, so the record
    // stays with the draw.
    EXPECT_EQ(device->ownershipRecord().ownerKind, O::kDraw);
    EXPECT_FALSE(draw());
    // The device's own work in between is a switch for the next draw.
    deviceWork();
    // The device scope has taken the record, so the first draw after it is a switch, and the
    // second, now the owner again, is not.
    EXPECT_TRUE(draw());
    EXPECT_FALSE(draw());
    // The draw already owns the record here, as the line above shows; the extra true argument
    // alone makes this scope report a switch.
    EXPECT_TRUE(
        GLContextScope(device, O::kDraw, context.get(), O::kResource, context.get(), true).switched());

    // Kind 21 uses the context without taking the record.
    {
        // A named scope stays open to the end of the block, so the checks after it see the state
        // once it has closed.
        GLContextScope borrowed(device, O::kNoOwnership, nullptr, O::kAnyExpected, nullptr);
    }
    EXPECT_EQ(device->ownershipRecord().ownerKind, O::kDraw);
    // Every scope opened so far has given back its hold on the lock.
    EXPECT_EQ(device->ownershipRecord().lock.holdCount(), 0u);
}

// What the system's own driver offers, on a headless context of each API.
TEST(GLContext3DTest, OnTheSystemDriver)
{
    for (int32_t api : { 2, 3 }) {
        SCOPED_TRACE(api);
        std::unique_ptr<EAGLContext> gles = EAGLContext::create(api);
        // GTEST_SKIP returns from the whole test, so without an ES 2 driver the loop does not go
        // on to ES 3.
        if (!gles)
            GTEST_SKIP() << "no GL ES " << api << " driver";
        ASSERT_TRUE(EAGLContext::setCurrentContext(gles.get()));
        auto context = makeContext(-1);
        ASSERT_TRUE(context->init());
        // A headless device answers with the API its current GL context was made for, so this
        // holds even when the driver hands out a newer version.
        EXPECT_EQ(context->majorVersion(), api);
        EXPECT_GE(context->profile(), 1);
        EXPECT_GE(context->maxRenderTargetSize(), 2048u);
        // Printed rather than asserted, because these values differ from driver to driver.
        std::printf("API %d: profile %d, compressedFormats 0x%02X, maxRenderTargetSize %u, maxCube %u\n", api,
            context->profile(), context->compressedFormats(), context->maxRenderTargetSize(),
            context->maxCubeTextureSize());
        // Destroyed before the GL context stops being current, so that its GL objects are deleted
        // in the context that holds them.
        context.reset();
        EAGLContext::setCurrentContext(nullptr);
    }
}
