// The device base on the faked GL table: version parsing, probing of
// extensions and sample counts, the anti-aliasing table and the surface
// description's change bits.
#include "media/video/gl/tests/GLDeviceTestSupport.h"
#include "platform/ios/gl/GLTestTables.h"

#include <gtest/gtest.h>

namespace gldevicetest {
namespace {

// Runs the device's probing against a GL whose answers the test chooses. Tests edit the fake's
// version, extensions, vendor or sample limits, or what the owner reports, then call initialise()
// again on the same device and read what it concluded. Because one device is probed repeatedly, a
// test also shows that earlier results are replaced. The surface test works differently: it
// compares successive owner descriptions through a change mask that keeps its bits between
// updates, so it clears the mask between cases. The plain tests call free functions and need no
// device.
class GLDeviceBaseTest : public ::testing::Test {
protected:
    // Each test starts from a version 3 device and lowers or removes what it wants absent.
    void SetUp() override { makeES3Device(fake, 8192); }
    // The description filled in here is dropped; callers look only at the result and at the
    // device.
    bool initialise()
    {
        GLSurfaceDescription description;
        return device.initialise(description);
    }

    GLFakeDevice fake;
    // Declared before the device, which keeps its address, so the owner is built first and
    // destroyed last.
    TestOwner owner;
    TestDevice device { &owner };
};

TEST(GLVersionTest, FirstDigitDotDigitGivesTheVersion)
{
    // A number counts only with digits on both sides of the dot. In "v.2 x. .5 10.25" the first
    // three candidates lack one side, so 10 and 25 are taken, with more than one digit each. "3."
    // gives 0 and 0, and in the 3.2 string the later 22.3.6 is ignored.
    const struct {
        const char* text;
        int32_t major, minor;
    } cases[] = {
        { "OpenGL ES 2.0", 2, 0 },
        { "OpenGL ES 3.2 build 22.3.6", 3, 2 },
        { "OpenGL ES-CM 1.1", 1, 1 },
        { "v.2 x. .5 10.25", 10, 25 },
        { "no version here", 0, 0 },
        { "3.", 0, 0 },
        { "", 0, 0 },
        { nullptr, 0, 0 },
    };
    for (const auto& c : cases) {
        // The table holds a null pointer, which must not be passed on as trace text.
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // Starting from -1 shows that a failed parse writes zeros rather than leaving the outputs
        // alone.
        int32_t major = -1;
        int32_t minor = -1;
        parseGLVersion(c.text, major, minor);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
}

TEST_F(GLDeviceBaseTest, WithoutVersionOrFramebufferObjectsProbingFails)
{
    // Version 2.0 has framebuffer objects in core, so no extension is needed.
    fake.version = "OpenGL ES 2.0";
    ASSERT_TRUE(initialise());
    EXPECT_EQ(device.majorVersion(), 2);
    EXPECT_EQ(device.minorVersion(), 0);
    EXPECT_EQ(device.extensions().framebufferObject, kSuffixCore);

    // With no number the version is 0.0, and with no framebuffer extension either, probing has to
    // fail.
    fake.version = "OpenGL ES";
    EXPECT_FALSE(initialise());
    EXPECT_EQ(device.majorVersion(), 0);

    // The OES extension stands in for core framebuffer objects, and its
    // functions carry no suffix.
    fake.extensions = "GL_OES_framebuffer_object";
    ASSERT_TRUE(initialise());
    EXPECT_EQ(device.extensions().framebufferObject, kSuffixOES);
    EXPECT_EQ(device.extensions().framebufferSuffix, kSuffixAbsent);

    // Unlike the OES form, the EXT form keeps its suffix on the function names.
    fake.extensions = "GL_EXT_framebuffer_object";
    ASSERT_TRUE(initialise());
    EXPECT_EQ(device.extensions().framebufferSuffix, kSuffixEXT);

    // The version is good again, so the failure comes only from the owner being unable to describe
    // its surface.
    fake.version = "OpenGL ES 3.0";
    owner.describable = false;
    EXPECT_FALSE(initialise());
}

TEST_F(GLDeviceBaseTest, ExtensionsTakeTheFirstSuffixInOrder)
{
    // Version 2.0 keeps these features out of core, so the extension string decides.
    fake.version = "OpenGL ES 2.0";
    // APPLE multisampling is listed before EXT, yet EXT is expected: the probe's own order counts,
    // not the order in the string.
    fake.extensions
        = "GL_APPLE_framebuffer_multisample GL_EXT_framebuffer_multisample GL_EXT_shader_framebuffer_fetch "
          "GL_OES_packed_depth_stencil GL_EXT_discard_framebuffer GL_APPLE_texture_format_BGRA8888";
    ASSERT_TRUE(initialise());
    const GLDeviceBase::Extensions& x = device.extensions();
    EXPECT_EQ(x.multisample, kSuffixEXT);
    EXPECT_EQ(x.framebufferFetch, kSuffixAbsent); // the EXT form alone is none
    EXPECT_EQ(x.bgra8888, kSuffixAPPLE);
    EXPECT_TRUE(device.packedDepthStencil());
    EXPECT_EQ(x.discard, kSuffixEXT);
    EXPECT_TRUE(device.hasDiscard());
    // The table has no EXT multisample storage: no sample counts beyond 0.
    EXPECT_EQ(device.sampleConfigs().size(), 1u);
    EXPECT_FALSE(device.hasBlit());

    // With only the APPLE form left and a maximum of 4, sample counts are found again.
    fake.extensions = "GL_APPLE_framebuffer_multisample GL_NV_shader_framebuffer_fetch";
    fake.integers[GL_MAX_SAMPLES] = 4;
    ASSERT_TRUE(initialise());
    EXPECT_EQ(device.extensions().multisample, kSuffixAPPLE);
    EXPECT_EQ(device.extensions().framebufferFetch, kSuffixNV);
    EXPECT_TRUE(device.hasResolveAPPLE());
    EXPECT_FALSE(device.packedDepthStencil());
    EXPECT_EQ(device.sampleConfigs().size(), 4u); // none, 2, 3, 4

    // Version 3 makes multisampling, blit, packed depth-stencil and
    // discard core; s3tc_update clears the BGRA flags.
    fake.version = "OpenGL ES 3.0";
    fake.extensions = "GL_EXT_texture_format_BGRA8888 GL_EXT_texture_compression_s3tc_update";
    ASSERT_TRUE(initialise());
    EXPECT_EQ(device.extensions().multisample, kSuffixCore);
    EXPECT_EQ(device.extensions().blit, kSuffixCore);
    EXPECT_EQ(device.extensions().discard, kSuffixCore);
    EXPECT_TRUE(device.packedDepthStencil());
    EXPECT_EQ(device.extensions().bgra8888, kSuffixAbsent);
    EXPECT_EQ(device.maxTextureSize(), 4096);

    // Version 3.0 must probe successfully without a single extension.
    fake.extensions.clear();
    ASSERT_TRUE(initialise());
}

TEST_F(GLDeviceBaseTest, VendorClassBySubstringInOrder)
{
    // "ARM and NVIDIA" gives 2, not 5, so NVIDIA is looked for before ARM. Three different names
    // share class 4, and an unknown vendor gets 1.
    const struct {
        const char* vendor;
        uint8_t expected;
    } cases[] = {
        { "NVIDIA Corporation", 2 },
        { "Qualcomm", 3 },
        { "Imagination Technologies", 4 },
        { "Apple Computer, Inc.", 4 },
        { "QNX Software Systems", 4 },
        { "ARM", 5 },
        { "ARM and NVIDIA", 2 },
        { "Some other vendor", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vendor);
        fake.vendor = c.vendor;
        ASSERT_TRUE(initialise());
        EXPECT_EQ(device.vendor(), c.expected);
    }
}

// GL_MAX_SAMPLES 4 of which only 4 is accepted: the list is none and 4x;
// 4x is class 2, so only a maximum quality of 2 places it, and the row of
// a kind that may not multisample stays empty.
TEST_F(GLDeviceBaseTest, AcceptedSampleCountsFillTheTableUpward)
{
    fake.integers[GL_MAX_SAMPLES] = 4;
    fake.acceptedSamples = { 4 };
    device.maxQualityAfterAdjust = 2;
    device.multisampleOffscreen = false;
    ASSERT_TRUE(initialise());
    ASSERT_EQ(device.sampleConfigs().size(), 2u);
    EXPECT_TRUE(device.sampleConfigs()[0].isEmpty());
    EXPECT_EQ(device.sampleConfigs()[1].colourSamples, 4);
    EXPECT_TRUE(fake.errors.empty());

    const int32_t main = GLDeviceBase::kMain;
    // Qualities 0 and 1 stay empty because 4x is class 2. Quality 3 has nothing better of its own
    // and takes the entry of quality 2.
    EXPECT_TRUE(device.aaConfig(0, main).isEmpty());
    EXPECT_TRUE(device.aaConfig(1, main).isEmpty());
    EXPECT_EQ(device.aaConfig(2, main).colourSamples, 4);
    EXPECT_EQ(device.aaConfig(2, main).qualityClass, 2);
    EXPECT_EQ(device.aaConfig(3, main), device.aaConfig(2, main));
    for (int32_t q = 0; q < 4; ++q)
        EXPECT_TRUE(device.aaConfig(q, GLDeviceBase::kOffscreen).isEmpty()) << q;

    // Offscreen multisampling is now allowed, but a maximum quality of 1 is below the class of 4x,
    // so no row is filled.
    device.maxQualityAfterAdjust = 1;
    device.multisampleOffscreen = true;
    ASSERT_TRUE(initialise());
    for (int32_t kind : { 0, 1 })
        for (int32_t q = 0; q < 4; ++q)
            EXPECT_TRUE(device.aaConfig(q, kind).isEmpty()) << kind << " " << q;
}

// Counts 2 to 8 arrive in order: class 3 follows the best of class 2 as
// it improves, and 8x (class 3) is never chosen under maximum quality 2.
TEST_F(GLDeviceBaseTest, ClassThreeIsNeverChosenBelowItsQuality)
{
    fake.integers[GL_MAX_SAMPLES] = 8;
    device.maxQualityAfterAdjust = 2;
    ASSERT_TRUE(initialise());
    // One entry for no multisampling plus the seven counts from 2 to 8.
    EXPECT_EQ(device.sampleConfigs().size(), 8u);
    for (int32_t kind : { 0, 1 }) {
        EXPECT_EQ(device.aaConfig(1, kind).colourSamples, 2);
        EXPECT_EQ(device.aaConfig(2, kind).colourSamples, 4);
        // 8x would fit this row by class, but the maximum quality of 2 rules it out, so 4x is
        // carried up.
        EXPECT_EQ(device.aaConfig(3, kind).colourSamples, 4);
    }
    // Sets one row directly, even quality 0, which probing leaves without samples. A quality
    // outside the table reads as empty instead of failing.
    device.setAaSamples(0, GLDeviceBase::kMain, 4);
    EXPECT_EQ(device.aaConfig(0, GLDeviceBase::kMain).colourSamples, 4);
    EXPECT_TRUE(device.aaConfig(7, GLDeviceBase::kMain).isEmpty());
}

TEST(SampleQualityClassTest, ClassesByColourAndCoverageSamples)
{
    // Coverage samples weigh less than colour samples: 4 colour samples make class 2, but 4
    // coverage samples alone make class 1, and 16 of them are needed here for class 3. A single
    // sample of each kind is still class 0.
    const struct {
        int32_t s, v, expected;
    } cases[] = {
        { 0, 0, 0 },
        { 1, 1, 0 },
        { 2, 0, 1 },
        { 4, 0, 2 },
        { 8, 0, 3 },
        { 0, 4, 1 },
        { 4, 8, 2 },
        { 8, 8, 3 },
        { 0, 16, 3 },
        { 1, 5, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleQualityClass(c.s, c.v), c.expected) << c.s << " " << c.v;
}

TEST_F(GLDeviceBaseTest, UpdateSurfaceMarksWhatDiffers)
{
    ASSERT_TRUE(initialise());
    EXPECT_EQ(device.changeMask(), 0x80u); // from construction until the owner clears it
    device.clearChangeMask(~0u);

    using Change = void (*)(GLSurfaceDescription&);
    // Some fields share a bit: both sizes give 0x20, and force gives the bit of the second handle.
    // Changes in one update are combined, so height and first handle give 0x20 | 0x01 = 0x21.
    const struct {
        const char* name;
        Change change;
        uint32_t bits;
    } cases[] = {
        { "nothing", [](GLSurfaceDescription&) {}, 0 },
        { "first handle", [](GLSurfaceDescription& d) { d.firstHandle = 9; }, 0x01 },
        { "second handle", [](GLSurfaceDescription& d) { d.secondHandle = 9; }, 0x02 },
        { "force", [](GLSurfaceDescription& d) { d.force = true; }, 0x02 },
        { "option A", [](GLSurfaceDescription& d) { d.optionA = true; }, 0x04 },
        { "option B", [](GLSurfaceDescription& d) { d.optionB = true; }, 0x10 },
        { "a format", [](GLSurfaceDescription& d) { d.formats[3] = 7; }, 0x08 },
        { "option C", [](GLSurfaceDescription& d) { d.optionC = true; }, 0x08 },
        { "multisample", [](GLSurfaceDescription& d) { d.multisampleRequest = true; }, 0x08 },
        { "option E", [](GLSurfaceDescription& d) { d.optionE = true; }, 0x08 },
        { "coverage", [](GLSurfaceDescription& d) { d.mainCoverageRequest = true; }, 0x08 },
        { "width", [](GLSurfaceDescription& d) { d.width = 7; }, 0x20 },
        { "height", [](GLSurfaceDescription& d) { d.height = 7; }, 0x20 },
        { "size and handle", [](GLSurfaceDescription& d) { d.height = 7, d.firstHandle = 3; }, 0x21 },
    };
    const GLSurfaceDescription base = owner.surface;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.surface = base;
        GLSurfaceDescription out;
        // Stores the unchanged description first and clears what that marked, so the next update
        // reports only this case's change.
        device.updateSurface(out);
        device.clearChangeMask(~0u);
        c.change(owner.surface);
        EXPECT_EQ(device.updateSurface(out), c.bits);
        EXPECT_EQ(out, owner.surface);
        EXPECT_EQ(device.surface(), owner.surface);
        device.clearChangeMask(~0u);
    }

    // Bits stay until cleared; an owner that cannot describe its surface
    // sets 0x80 and the platform's buffers go.
    owner.surface = base;
    GLSurfaceDescription out;
    device.updateSurface(out);
    device.clearChangeMask(~0u);
    owner.surface.width = 1;
    // Marks 0x20 for the width and leaves it set on purpose.
    device.updateSurface(out);
    owner.describable = false;
    // The failed update adds 0x80 to the 0x20 still pending, which makes 0xA0.
    EXPECT_EQ(device.updateSurface(out), 0xA0u);
    EXPECT_EQ(device.releases, 1);
    owner.describable = true;
    // Once the owner can describe its surface again 0x80 is gone, while the uncleared 0x20
    // remains.
    EXPECT_EQ(device.updateSurface(out), 0x20u);
}

TEST_F(GLDeviceBaseTest, PendingFlagIsTakenOnce)
{
    // The local subclass gives the test a way to raise the flag through setPendingFlag().
    struct FlagDevice : TestDevice {
        using TestDevice::TestDevice;
        void fail() { setPendingFlag(); }
    } flagged { &owner };
    EXPECT_FALSE(flagged.takePendingFlag());
    flagged.fail();
    // Taking the flag also clears it, so the second call has to return false.
    EXPECT_TRUE(flagged.takePendingFlag());
    EXPECT_FALSE(flagged.takePendingFlag());
    flagged.setUserValue(17);
    EXPECT_EQ(flagged.userValue(), 17);
}

} // namespace
} // namespace gldevicetest
