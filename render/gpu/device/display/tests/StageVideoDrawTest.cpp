// A stage-video plane's YUV frame drawn on the system's GL driver through
// the blit programs, against the same frame converted on the CPU.
#include "platform/ios/gl/EAGLContext.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/gpu/device/display/GLStageVideoPlane.h"
#include "render/gpu/device/display/StageVideoPlanes.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using gldisplaytest::DriverPlatform;
using gldisplaytest::TestContext;

// Checks the GL stage-video plane on a real driver, first by its pixels and then by its buffers.
// The fixture builds a context over the driver platform and installs the stage-video hooks. The
// first test writes YUV samples into an acquired buffer, presents it, draws the plane into an
// off-screen texture and compares what it reads back with cpuChannel. The second goes through the
// hooks instead, sizing the plane and presenting pictures, and looks at the texture buffers
// without drawing. Both need the platform made current before they touch GL.
constexpr int32_t kVideoWidth = 64;
constexpr int32_t kVideoHeight = 32;
// Video-range BT.601 with the first chroma plane Cb and the second Cr.
// Columns: luma, second chroma (Cr), first chroma (Cb).
constexpr float kMatrix[9] = { 1.164f, 1.596f, 0.0f, 1.164f, -0.813f, -0.391f, 1.164f, 0.0f, 2.018f };
// In steps of 1/256, as cpuChannel divides it, while the samples are divided by 255.
constexpr float kLumaOffset = 16.0f;

// Gives one colour channel, row 0 to 2 of the matrix, for one sample. Row 0 with y and cr at 128:
// 1.164 x (0.50196 - 0.0625) + 1.596 x 0.00196 = 0.5147, which times 255 rounds to 131.
uint8_t cpuChannel(int row, uint8_t y, uint8_t cb, uint8_t cr)
{
    const float* m = kMatrix + 3 * row;
    const float v = m[0] * (float(y) / 255.0f - kLumaOffset / 256.0f) + m[1] * (float(cr) / 255.0f - 0.5f)
        + m[2] * (float(cb) / 255.0f - 0.5f);
    // The clamp comes before the cast because bright or strongly coloured samples leave the range
    // 0 to 1, and a result above 255 would wrap in eight bits.
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

class StageVideoDrawTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the context below is built on the player's view.
        LegacyPlayerFixture::SetUp();
        platform = new DriverPlatform;
        // A fatal failure here ends SetUp and gtest skips the test body, but TearDown still runs;
        // resetting the context is then a no-op.
        ASSERT_TRUE(platform->driverPresent) << "no headless GL ES 2 context on this host";
        platform->drawableWidth = kVideoWidth;
        platform->drawableHeight = kVideoHeight;
        context = std::make_unique<TestContext>(&player()->mainDisplayList()->view(), platform);
        context->updateDrawableSize();
        installStageVideoPlanes();
    }
    void TearDown() override
    {
        // The context was given a pointer to the player's view, so it goes before the base takes
        // the player down.
        context.reset();
        EAGLContext::setCurrentContext(nullptr);
        LegacyPlayerFixture::TearDown();
    }

    DriverPlatform* platform = nullptr;
    std::unique_ptr<TestContext> context;
};

TEST_F(StageVideoDrawTest, AFrameDrawnThroughTheBlitProgramsMatchesTheCPUConversion)
{
    ASSERT_TRUE(platform->makeCurrent());
    // The target has the frame's own size, so each pixel read back answers to exactly one luma
    // sample.
    GLuint target = 0;
    GLuint framebuffer = 0;
    gl().glGenTextures(1, &target);
    gl().glBindTexture(GL_TEXTURE_2D, target);
    gl().glTexImage2D(
        GL_TEXTURE_2D, 0, GL_RGBA, kVideoWidth, kVideoHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl().glViewport(0, 0, kVideoWidth, kVideoHeight);

    // Chroma is the same over each frame (the chroma texture is sampled
    // between its texels); luma runs over the whole range.
    const struct {
        uint8_t cb, cr;
    } cases[] = { { 128, 128 }, { 90, 240 }, { 240, 90 }, { 16, 16 }, { 200, 60 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.cb) * 1000 + c.cr);
        // Client rectangle, viewport and frame are all 64 x 32, which keeps the drawing at one to
        // one; any scaling would blend luma samples and spoil the comparison.
        player()->mainDisplayList()->view().client().setClientRect({ 0, kVideoWidth, 0, kVideoHeight });
        GLStageVideoPlane plane(context.get());
        plane.setVideoColour(kMatrix, 0, kLumaOffset);
        plane.setStageViewport({ 0, kVideoWidth, 0, kVideoHeight });
        auto* frame = static_cast<VideoFrameTextures*>(plane.acquireBuffer(kVideoWidth, kVideoHeight));
        ASSERT_NE(frame, nullptr);
        // Luma rises by 4 a column and 2 a row and wraps in eight bits: at x 63, y 31 the sum 314
        // is stored as 58.
        std::vector<uint8_t> luma(size_t(kVideoWidth) * kVideoHeight);
        for (int32_t y = 0; y < kVideoHeight; ++y)
            for (int32_t x = 0; x < kVideoWidth; ++x)
                luma[size_t(y * kVideoWidth + x)] = uint8_t((x * 4 + y * 2) & 0xff);
        // Chroma has half the width and half the height, 32 x 16 samples, hence the halved stride
        // in the copy below.
        const std::vector<uint8_t> cb(size_t(kVideoWidth / 2) * (kVideoHeight / 2), c.cb);
        const std::vector<uint8_t> cr(cb.size(), c.cr);
        // The samples are written between lock and unlock, and the frame is presented only after
        // the unlock.
        frame->lockForWrite(1);
        ASSERT_TRUE(frame->copyYUVRows({ luma.data(), cb.data(), cr.data(), nullptr }, 0, kVideoHeight,
            kVideoWidth, kVideoWidth / 2, 0));
        frame->unlockWrite();
        ASSERT_TRUE(plane.presentBuffer(frame));
        ASSERT_EQ(plane.screenRect(), (SRECT { 0, kVideoWidth, 0, kVideoHeight }));
        // Starts each case from zero, so a pixel the draw misses cannot pass on the colour left by
        // the case before.
        gl().glClearColor(0, 0, 0, 0);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(context->drawPlane(&plane));
        std::vector<uint8_t> pixels(size_t(kVideoWidth) * kVideoHeight * 4);
        // A row is 256 bytes, a multiple of GL's default pack alignment of 4, so the rows arrive
        // without padding.
        gl().glReadPixels(0, 0, kVideoWidth, kVideoHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int worst = 0;
        for (int32_t r = 0; r < kVideoHeight; ++r) {
            // GL rows run bottom-up; the frame's row 0 is drawn at the top.
            const int32_t y = kVideoHeight - 1 - r;
            for (int32_t x = 0; x < kVideoWidth; ++x) {
                const uint8_t* p = &pixels[size_t((r * kVideoWidth + x) * 4)];
                const uint8_t l = luma[size_t(y * kVideoWidth + x)];
                for (int channel = 0; channel < 3; ++channel)
                    worst = std::max(
                        worst, std::abs(int(p[channel]) - int(cpuChannel(channel, l, c.cb, c.cr))));
            }
        }
        // One check on the largest difference over 64 x 32 x 3 channel values; two levels are
        // allowed for the driver's rounding. Alpha is not compared.
        EXPECT_LE(worst, 2);
        // Done while the context is still current and before the plane goes out of scope.
        plane.releaseFrameTextures();
    }
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    gl().glDeleteTextures(1, &target);
}

// A frame source's own plane: the GL plane takes the source's size and
// pictures in both GL modes (the GPU frame and direct mode's present both
// draw it); each picture goes into the buffer after the shown one, which it
// then shows, so the one being drawn is never written.
TEST_F(StageVideoDrawTest, AFrameSourcesPicturesGoIntoTheGLPlanesNextBufferInEitherGLMode)
{
    ASSERT_TRUE(platform->makeCurrent());
    const StageVideoHooks& hooks = stageVideoHooks();
    ASSERT_TRUE(hooks.sizePlane && hooks.presentPicture);
    std::vector<uint8_t> luma(size_t(kVideoWidth) * kVideoHeight);
    // One chroma plane serves as both Cb and Cr.
    const std::vector<uint8_t> chroma(size_t(kVideoWidth / 2) * (kVideoHeight / 2), 128);
    // The picture only points into the shared luma vector, which the next call refills, so it must
    // be presented before another one is made.
    const auto pictureOf = [&](uint8_t value) {
        std::fill(luma.begin(), luma.end(), value);
        StageVideoPicture picture;
        picture.planes[0] = luma.data();
        picture.planes[1] = chroma.data();
        picture.planes[2] = chroma.data();
        picture.lumaStride = kVideoWidth;
        picture.chromaStride = kVideoWidth / 2;
        picture.rows = kVideoHeight;
        return picture;
    };
    for (const int32_t kind : { DisplayContext::kGPU, DisplayContext::kDirect }) {
        SCOPED_TRACE(kind == DisplayContext::kGPU ? "gpu" : "direct");
        context->kind = kind;
        GLStageVideoPlane plane(context.get());
        // A zero side, a negative side and one just over the limit must each be refused before the
        // good size is tried.
        const struct {
            int32_t width, height;
        } refused[]
            = { { 0, kVideoHeight }, { kVideoWidth, -1 }, { VideoTextureSet::kMaxSide + 1, kVideoHeight } };
        for (const auto& size : refused)
            EXPECT_FALSE(hooks.sizePlane(&plane, size.width, size.height))
                << size.width << "x" << size.height;
        ASSERT_TRUE(hooks.sizePlane(&plane, kVideoWidth, kVideoHeight));
        EXPECT_EQ(plane.currentFrame(), nullptr) << "no picture yet";
        // Null at first, so the first round asks only for a frame; later rounds ask for one other
        // than the frame shown before.
        VideoFrameTextures* shown = nullptr;
        for (const uint8_t value : { 40, 200, 90 }) {
            SCOPED_TRACE(int(value));
            ASSERT_TRUE(hooks.presentPicture(&plane, pictureOf(value)));
            VideoFrameTextures* frame = plane.currentFrame();
            ASSERT_NE(frame, nullptr);
            EXPECT_NE(frame, shown);
            const VideoTextureSet::Plane& y = frame->textureSet().planes[0];
            EXPECT_EQ(y.buffer[0], value);
            // The last sample of the last row. The index uses rowBytes because the buffer's rows
            // may be longer than the 64 samples copied; this catches a copy that used the wrong
            // stride.
            EXPECT_EQ(y.buffer[size_t(y.rowBytes) * (kVideoHeight - 1) + kVideoWidth - 1], value);
            shown = frame;
        }
        // Good in everything but its missing luma plane, so that alone must cause the refusal.
        StageVideoPicture empty = pictureOf(0);
        empty.planes[0] = nullptr;
        EXPECT_FALSE(hooks.presentPicture(&plane, empty));
        EXPECT_EQ(plane.currentFrame(), shown) << "a refused picture changes nothing";
        plane.releaseFrameTextures();
    }
}

} // namespace
