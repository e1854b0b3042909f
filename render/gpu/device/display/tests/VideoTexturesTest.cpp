// Video texture sets and video planes: texture sizes, frame copies with
// their repeated edges, the texture-source flags, uploads from frames
// written on other threads, the quad buffer's records and the release of
// frame textures on a lost context.
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/FrameQuadBuffer.h"
#include "render/gpu/device/display/GLStageVideoPlane.h"
#include "render/gpu/device/display/VideoTextureSurface.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using gldisplaytest::TestContext;
using gldisplaytest::TestPlatform;

// Base of the tests that need a GL context: the view comes from the main display list of the
// fixture's player, and each context built here renders for that view on a platform whose caps the
// test picks.
class VideoTexturesTest : public LegacyPlayerFixture {
protected:
    View& view() { return player()->mainDisplayList()->view(); }
    // The context owns the platform.
    std::unique_ptr<TestContext> makeContext(bool limitedNPOT = false)
    {
        auto* platform = new TestPlatform;
        // The cap is set before the context is constructed, so code that reads it during
        // construction already finds the chosen value.
        platform->caps.limitedNPOT = limitedNPOT;
        return std::make_unique<TestContext>(&view(), platform);
    }
};

// A frame of w x h whose luma at (x, y) is x + 16 y and whose chroma
// planes carry 100 + x + 8 y and 200 - x - 8 y.
struct TestFrame {
    // Chroma rounds up for odd sizes: 176 x 145 gives planes of 88 x 73. The samples wrap at 256,
    // so luma rows 16 apart are equal while neighbouring rows differ by 16, which is enough to
    // tell a repeated row from the next one.
    TestFrame(int32_t w, int32_t h)
        : width(w)
        , height(h)
        , chromaWidth((w + 1) / 2)
        , luma(size_t(w * h))
        , c1(size_t(chromaWidth * ((h + 1) / 2)))
        , c2(c1.size())
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                luma[size_t(y * w + x)] = uint8_t(x + 16 * y);
        for (int32_t y = 0; y < (h + 1) / 2; ++y)
            for (int32_t x = 0; x < chromaWidth; ++x) {
                c1[size_t(y * chromaWidth + x)] = uint8_t(100 + x + 8 * y);
                c2[size_t(y * chromaWidth + x)] = uint8_t(200 - x - 8 * y);
            }
    }
    // The pointers reach into the vectors, so the planes are valid only while this frame lives.
    // The fourth plane stays null.
    VideoFramePlanes planes() const { return { luma.data(), c1.data(), c2.data(), nullptr }; }
    // Declaration order matters here: c1 is sized from chromaWidth and c2 from c1, and members are
    // initialised in the order they are declared.
    int32_t width, height, chromaWidth;
    std::vector<uint8_t> luma, c1, c2;
};

TEST_F(VideoTexturesTest, TextureSizesFollowTheDevicesPowerOfTwoLimit)
{
    // The same 176 x 144 request under both limits. With the limit each side grows to the next
    // power of two, 176 and 144 both to 256, and chroma 88 and 72 both to 128. Without it the luma
    // texture is 192 x 160, still larger than the frame.
    const struct {
        bool limited;
        GLsizei lumaW, lumaH, chromaW, chromaH;
    } cases[] = { { false, 192, 160, 96, 80 }, { true, 256, 256, 128, 128 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limited);
        GLFakeDevice fake;
        auto context = makeContext(c.limited);
        std::unique_ptr<PixelSurface> surface(makeVideoTextureSurface(context.get(), 176, 144, 0x1000));
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(fake.textureImages().size(), 2u);
        EXPECT_EQ(fake.textureImages()[0].width, c.lumaW);
        EXPECT_EQ(fake.textureImages()[0].height, c.lumaH);
        EXPECT_EQ(fake.textureImages()[0].format, GLenum(GL_LUMINANCE));
        EXPECT_EQ(fake.textureImages()[1].width, c.chromaW);
        EXPECT_EQ(fake.textureImages()[1].height, c.chromaH);
        // Two channels per texel let one texture carry both chroma planes, which is why two images
        // are enough for three planes.
        EXPECT_EQ(fake.textureImages()[1].format, GLenum(GL_LUMINANCE_ALPHA));
        // Every row of both textures was filled.
        EXPECT_EQ(fake.textureUploads().size(), size_t(c.lumaH + c.chromaH));
        // Destroyed by hand while the fake device still exists, so that names left behind by the
        // surface show up in the count below.
        surface.reset();
        EXPECT_EQ(fake.liveNames(), 0u);
    }
}

TEST_F(VideoTexturesTest, RequestsWithoutTheTextureFlagOrSizeMakeNothing)
{
    GLFakeDevice fake;
    auto context = makeContext();
    // Each row breaks one condition and keeps the others valid: the flag, a zero width, a zero
    // height, a negative width, and a width of 100000 whose height is only 2.
    const struct {
        int32_t w, h;
        uint32_t flags;
    } cases[] = { { 176, 144, 0 }, { 0, 144, 0x1000 }, { 176, 0, 0x1000 }, { -4, 144, 0x1000 },
        { 100000, 2, 0x1000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(makeVideoTextureSurface(context.get(), c.w, c.h, c.flags), nullptr);
    }
    EXPECT_EQ(fake.liveNames(), 0u);
}

TEST_F(VideoTexturesTest, AnOddFrameHeightRepeatsTheLastLumaAndChromaRows)
{
    TestFrame frame(176, 145);
    // No fake device is set up in this test: allocating the buffers and copying rows is CPU work,
    // and textures come into it later, at a bind.
    VideoTextureSet set(176, 145, false);
    ASSERT_TRUE(set.allocateBuffers(false));
    ASSERT_TRUE(set.copyYUVRows(frame.planes(), 0, 145, 176, frame.chromaWidth, 0));
    const VideoTextureSet::Plane& luma = set.planes[0];
    // Rows 0 to 144 come from the frame, so row 145 is the repeated one. The 177 bytes compared
    // are the 176 pixels and the repeated column after them.
    EXPECT_EQ(0, std::memcmp(luma.buffer + 145 * luma.rowBytes, luma.buffer + 144 * luma.rowBytes, 177));
    // 16 * 144 is 2304, exactly 9 * 256, so the expected byte is 175.
    EXPECT_EQ(luma.buffer[144 * luma.rowBytes + 175], uint8_t(175 + 16 * 144));
    // The column after the frame repeats its last one.
    EXPECT_EQ(luma.buffer[10 * luma.rowBytes + 176], luma.buffer[10 * luma.rowBytes + 175]);
    // The frame supplies 73 chroma rows, but 145 / 2 gives 72 copied ones, 0 to 71. Row 72 must
    // equal row 71 and not the frame's own row 72, whose first-plane samples would be 8 higher.
    // The 176 bytes compared are 88 pairs.
    const VideoTextureSet::Plane& chroma = set.planes[1];
    EXPECT_EQ(
        0, std::memcmp(chroma.buffer + 72 * chroma.rowBytes, chroma.buffer + 71 * chroma.rowBytes, 176));
    // Interleaved: first chroma plane, then the second.
    EXPECT_EQ(chroma.buffer[3 * chroma.rowBytes + 2 * 5], uint8_t(100 + 5 + 24));
    // Pair 5 of row 3 occupies bytes 10 and 11, holding 100 + 5 + 24 = 129 and 200 - 5 - 24 = 171.
    EXPECT_EQ(chroma.buffer[3 * chroma.rowBytes + 2 * 5 + 1], uint8_t(200 - 5 - 24));
    // The repeat moves by a whole pair, two bytes: pair 88 is the copy of pair 87, the last one of
    // the frame.
    EXPECT_EQ(chroma.buffer[3 * chroma.rowBytes + 2 * 88], chroma.buffer[3 * chroma.rowBytes + 2 * 87]);
    // Beyond the copied rows the fill byte stays.
    EXPECT_EQ(luma.buffer[146 * luma.rowBytes], VideoTextureSet::kFillByte);
    EXPECT_TRUE(set.frameReady);
    EXPECT_TRUE(set.needsUpload);
}

TEST_F(VideoTexturesTest, BadFrameArgumentsAreRefusedOrClipped)
{
    TestFrame frame(32, 32);
    const struct {
        const char* name;
        VideoFramePlanes planes;
        int32_t first, count, lumaStride, chromaStride;
        // The return value and readiness are separate. A band starting at row 32 of 32 has nothing
        // to copy, which is accepted but makes no frame ready. Rows 30 to 129 are cut to 30 and
        // 31, and those two rows are enough to set frameReady.
        bool answer;
        bool ready;
    } cases[] = {
        { "no luma", { nullptr, frame.c1.data(), frame.c2.data(), nullptr }, 0, 32, 32, 16, false, false },
        { "no luma stride", frame.planes(), 0, 32, 0, 16, false, false },
        { "short luma stride", frame.planes(), 0, 32, 31, 16, false, false },
        { "short chroma stride", frame.planes(), 0, 32, 32, 15, false, false },
        { "negative first row", frame.planes(), -1, 32, 32, 16, false, false },
        { "past the last row", frame.planes(), 32, 4, 32, 16, true, false },
        { "clipped band", frame.planes(), 30, 100, 32, 16, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case, since a frameReady left by one copy would hide the result of
        // the next.
        VideoTextureSet set(32, 32, false);
        ASSERT_TRUE(set.allocateBuffers(false));
        EXPECT_EQ(set.copyYUVRows(c.planes, c.first, c.count, c.lumaStride, c.chromaStride, 0), c.answer);
        EXPECT_EQ(set.frameReady, c.ready);
    }
    // A set without buffers, or in RGBA, takes no YUV rows; RGB rows need RGBA.
    VideoTextureSet empty(32, 32, false);
    EXPECT_FALSE(empty.copyYUVRows(frame.planes(), 0, 32, 32, 16, 0));
    std::vector<uint8_t> rgb(32 * 32 * 4, 9);
    EXPECT_FALSE(empty.copyRGBRows(rgb.data(), 128, false));
}

TEST_F(VideoTexturesTest, ThreeBytePixelsBecomeOpaqueFourBytePixels)
{
    VideoTextureSet set(3, 2, false);
    // The format is chosen before the buffers are allocated, so that plane 0 is made for four
    // bytes per pixel, 12 for a row of three.
    set.format = VideoTextureSet::kFormatRGBA;
    ASSERT_TRUE(set.allocateBuffers(false));
    // Each source row is 9 bytes of pixels and 3 of padding, hence the stride of 12. Row 1
    // therefore starts at the value 10, and the padding must not turn up in the output. A stride
    // of 8 cannot hold the 9 bytes.
    const uint8_t rgb[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0 };
    ASSERT_TRUE(set.copyRGBRows(rgb, 12, true));
    const uint8_t* row1 = set.planes[0].buffer + set.planes[0].rowBytes;
    const uint8_t expected[] = { 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255 };
    EXPECT_EQ(0, std::memcmp(row1, expected, sizeof expected));
    EXPECT_FALSE(set.copyRGBRows(rgb, 8, true)); // shorter than a row
}

// The minification filters a bind sets, with the table they go past.
std::vector<GLint> g_minFilters;
// The replacement entry is a lambda without captures, so it finds the recording list and the table
// it forwards to through globals.
const GLEntryPoints* g_filterInner = nullptr;

// A bind samples with the filter asked for at that bind: the first
// picture of a video drawn unsmoothed is not smoothed, nor a smoothed one
// drawn sharp after a change.
TEST_F(VideoTexturesTest, EachBindSamplesWithTheFilterItAsksFor)
{
    GLFakeDevice fake;
    auto context = makeContext();
    std::unique_ptr<PixelSurface> made(makeVideoTextureSurface(context.get(), 64, 32, 0x1000));
    auto* surface = static_cast<VideoTextureSurface*>(made.get());
    ASSERT_NE(surface, nullptr);
    TestFrame frame(64, 32);
    ASSERT_TRUE(surface->copyYUVRows(frame.planes(), 0, 32, 64, 32, 0));
    GLEntryPoints filters = gl();
    // Taken before the swap. Afterwards gl() would give the replacing table, and the lambda would
    // call itself without end.
    g_filterInner = &gl();
    filters.glTexParameteri = [](GLenum target, GLenum name, GLint value) {
        if (name == GL_TEXTURE_MIN_FILTER)
            g_minFilters.push_back(value);
        g_filterInner->glTexParameteri(target, name, value);
    };
    const GLEntryPoints* replaced = setGLEntryPoints(&filters);
    const struct {
        int32_t filter;
        GLint sampled;
    } binds[]
        = { { GPUTextureSource::kFilterNearest, GL_NEAREST }, { GPUTextureSource::kFilterSmooth, GL_LINEAR },
              { GPUTextureSource::kFilterNearestScaled, GL_NEAREST } };
    // No new rows arrive between the binds, so the second and third show that the filter is set
    // even when there are no new pixels to upload.
    for (const auto& bind : binds) {
        SCOPED_TRACE(bind.filter);
        // Cleared so that the last two entries checked below come from this bind and not from the
        // one before.
        g_minFilters.clear();
        ASSERT_TRUE(surface->bindPlanes(0, bind.filter));
        // The upload's own settings come first; the bind's last, one per plane.
        ASSERT_GE(g_minFilters.size(), 2u);
        EXPECT_EQ(g_minFilters[g_minFilters.size() - 1], bind.sampled);
        EXPECT_EQ(g_minFilters[g_minFilters.size() - 2], bind.sampled);
    }
    // The surface and the context are destroyed after filters, which is declared later than they
    // are, so the earlier table has to be back before their GL clean-up runs.
    setGLEntryPoints(replaced);
}

TEST_F(VideoTexturesTest, SurfaceFlagsAndRGBAMode)
{
    GLFakeDevice fake;
    auto context = makeContext();
    // Bit 0x40 is common to both answers; kLumaAlpha exchanges 0x08 for 0x14. The program kind
    // does not depend on that flag.
    const struct {
        uint32_t flags;
        uint32_t textureFlags;
    } cases[] = { { 0x1000 | VideoTextureSurface::kLumaAlpha, 0x54 }, { 0x1000, 0x48 } };
    for (const auto& c : cases) {
        std::unique_ptr<PixelSurface> made(makeVideoTextureSurface(context.get(), 64, 32, c.flags));
        auto* surface = static_cast<VideoTextureSurface*>(made.get());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->textureFlags(), c.textureFlags);
        EXPECT_EQ(surface->programKind(), 9);
    }
    std::unique_ptr<PixelSurface> made(makeVideoTextureSurface(context.get(), 64, 32, 0x1000));
    auto* surface = static_cast<VideoTextureSurface*>(made.get());
    ASSERT_TRUE(surface->useRGBA());
    EXPECT_EQ(surface->programKind(), 1);
    // Counted after the first switch, which may specify an image of its own. The second call must
    // change nothing: same image count, same buffer address, same texture name.
    const size_t images = fake.textureImages().size();
    const uint8_t* buffer = surface->textureSet().planes[0].buffer;
    const GLuint name = surface->textureSet().planes[0].texture;
    ASSERT_TRUE(surface->useRGBA());
    EXPECT_EQ(fake.textureImages().size(), images);
    EXPECT_EQ(surface->textureSet().planes[0].buffer, buffer);
    EXPECT_EQ(surface->textureSet().planes[0].texture, name);
}

TEST_F(VideoTexturesTest, FramesWrittenOnAnotherThreadUploadOnceOnThePlayerThread)
{
    GLFakeDevice fake;
    auto context = makeContext();
    GLStageVideoPlane plane(context.get());
    auto* frame = static_cast<VideoFrameTextures*>(plane.acquireBuffer(64, 32));
    ASSERT_NE(frame, nullptr);
    TestFrame pixels(64, 32);
    std::thread writer([&] {
        frame->lockForWrite(7);
        frame->copyYUVRows(pixels.planes(), 0, 32, 64, 32, 0);
        frame->unlockWrite();
    });
    // Joining first makes the writer's copies visible here and lets the checks run without a race.
    writer.join();
    // Acquiring the frame and filling it touched CPU memory alone, so the writing thread needed no
    // GL context.
    EXPECT_TRUE(fake.textureImages().empty());
    EXPECT_FALSE(frame->writeHeld());
    ASSERT_TRUE(plane.presentBuffer(frame));
    ASSERT_EQ(plane.textureProvider(), frame);
    for (int draw = 0; draw < 3; ++draw) {
        frame->bindTextures(0);
        frame->unbindTextures(0);
    }
    // Made from the CPU copies once, never uploaded again for one frame.
    ASSERT_EQ(fake.textureImages().size(), 2u);
    EXPECT_TRUE(fake.textureUploads().empty());
    // New rows for textures that already exist go up as updates, one for each of the two planes.
    // The second bind finds nothing pending and adds none.
    frame->copyYUVRows(pixels.planes(), 0, 32, 64, 32, 0);
    frame->bindTextures(0);
    frame->bindTextures(0);
    EXPECT_EQ(fake.textureUploads().size(), 2u);
}

TEST_F(VideoTexturesTest, AContextLossReleasesEveryFrameTextureAndTheNextDrawMakesThemAgain)
{
    GLFakeDevice fake;
    auto context = makeContext();
    auto* plane = static_cast<GLStageVideoPlane*>(context->createVideoPlane());
    // createVideoPlane returns a bare pointer that the test takes over. Declared after the
    // context, the plane is destroyed before it.
    std::unique_ptr<GLStageVideoPlane> owned(plane);
    TestFrame pixels(64, 32);
    // Borrowed pointers: the plane keeps the frames, and the test does not delete them.
    std::vector<VideoFrameTextures*> frames;
    for (int i = 0; i < 2; ++i) {
        auto* frame = static_cast<VideoFrameTextures*>(plane->acquireBuffer(64, 32));
        ASSERT_NE(frame, nullptr);
        frame->copyYUVRows(pixels.planes(), 0, 32, 64, 32, 0);
        frame->bindTextures(0);
        frames.push_back(frame);
    }
    // Two frames with a luma and a chroma texture each. Neither was presented, so the release has
    // to reach frames that are acquired but not current.
    ASSERT_EQ(fake.liveNames(), 4u);
    context->releaseAll();
    EXPECT_EQ(fake.liveNames(), 0u);
    for (VideoFrameTextures* frame : frames)
        EXPECT_FALSE(frame->textureSet().texturesCreated);
    // No rows are copied again before this bind. Only the bound frame gets its two textures back;
    // the other waits for a bind of its own.
    frames[0]->bindTextures(0);
    EXPECT_EQ(fake.liveNames(), 2u);
    EXPECT_TRUE(frames[0]->textureSet().texturesCreated);
}

TEST_F(VideoTexturesTest, VideoTextureOperationsOfThePlane)
{
    GLFakeDevice fake;
    auto context = makeContext();
    GLVideoPlane plane(context.get());
    bool converted = false;
    // No current buffer.
    EXPECT_EQ(plane.videoTextureName(0), 0u);
    EXPECT_EQ(plane.videoTextureTarget(), 0u);
    EXPECT_FALSE(plane.renderVideoFrame(nullptr, converted, 0));
    EXPECT_TRUE(plane.supportsVideoTexture());
    auto* frame = static_cast<VideoFrameTextures*>(plane.acquireBuffer(64, 32));
    ASSERT_TRUE(plane.presentBuffer(frame));
    EXPECT_TRUE(plane.dirty);
    EXPECT_EQ(plane.videoTextureTarget(), GLenum(GL_TEXTURE_2D));
    // No bindTextures call comes before this: presenting the frame and asking for the name are
    // enough for the texture to exist.
    EXPECT_NE(plane.videoTextureName(0), 0u);
    // A format with no planes is drawn plain: nothing to convert.
    frame->textureSet().format = 0;
    EXPECT_EQ(frame->programKind(), 3);
    const size_t images = fake.textureImages().size();
    // Success and conversion are reported separately: the call answers true while converted stays
    // false, and the unchanged image count shows that no intermediate texture was made.
    EXPECT_TRUE(plane.renderVideoFrame(nullptr, converted, 0));
    EXPECT_FALSE(converted);
    EXPECT_EQ(fake.textureImages().size(), images);
}

TEST(FrameQuadBufferTest, WriteBuffersAreReusedOrReallocatedAndCommitsFlipTheRecords)
{
    FrameQuadBuffer quads;
    quads.setFrameSize(8, 4);
    uint8_t* pixels = nullptr;
    int32_t rowBytes = 0;
    ASSERT_TRUE(quads.getWriteBuffer({ 0, 8, 0, 4 }, &pixels, &rowBytes));
    EXPECT_EQ(rowBytes, 32);
    // Of the two records one is current and the other takes the writes. The index stays valid
    // through the calls below because only a commit exchanges them.
    const int32_t back = 1 - quads.currentIndex();
    const uint8_t* first = quads.record(back).pixels.get();
    EXPECT_EQ(pixels, first);
    // Equal size: the same memory; a corner: offset into it.
    ASSERT_TRUE(quads.getWriteBuffer({ 2, 8, 1, 4 }, &pixels, &rowBytes));
    EXPECT_EQ(quads.record(back).pixels.get(), first);
    // The rectangle lists left, right, top, bottom, so { 2, 8, 1, 4 } starts one row of 32 bytes
    // down and two pixels of 4 bytes in, at byte 40.
    EXPECT_EQ(pixels, first + 32 + 8);
    // Larger: a new buffer.
    quads.setFrameSize(16, 8);
    ASSERT_TRUE(quads.getWriteBuffer({ 0, 16, 0, 8 }, &pixels, &rowBytes));
    EXPECT_EQ(rowBytes, 64);
    // A texture specified for 8 x 4 cannot hold 16 x 8, so the new size also asks for a new
    // texture.
    EXPECT_TRUE(quads.record(back).needsTexture);
    EXPECT_EQ(quads.record(back).width, 16);
    const SRECT rects[4] = {};
    const int32_t before = quads.currentIndex();
    ASSERT_TRUE(quads.commitQuads(rects, rects, 1));
    EXPECT_EQ(quads.currentIndex(), 1 - before);
    // A commit of zero quads is valid and flips as well, which brings the index back to where it
    // started.
    EXPECT_TRUE(quads.commitQuads(rects, rects, 0));
    EXPECT_EQ(quads.currentIndex(), before);
}

TEST(FrameQuadBufferTest, BadRequestsAreRefusedWhole)
{
    FrameQuadBuffer quads;
    uint8_t* pixels = nullptr;
    int32_t rowBytes = 0;
    EXPECT_FALSE(quads.getWriteBuffer({ 0, 1, 0, 1 }, &pixels, &rowBytes)); // no frame size
    quads.setFrameSize(8, 4);
    // Columns of an 8-wide frame run from 0 to 7, so a left edge of 8 is already outside.
    EXPECT_FALSE(quads.getWriteBuffer({ 8, 9, 0, 1 }, &pixels, &rowBytes));
    EXPECT_FALSE(quads.getWriteBuffer({ -1, 9, 0, 1 }, &pixels, &rowBytes));
    // The rectangle asked for is one pixel, but the buffer covers the whole frame: 2^20 * 2^20 * 4
    // is 2^42 bytes, far past a 32-bit size.
    quads.setFrameSize(1 << 20, 1 << 20);
    EXPECT_FALSE(quads.getWriteBuffer({ 0, 1, 0, 1 }, &pixels, &rowBytes));
    // Five entries, so the count of 5 refused below is matched by real array elements.
    const SRECT rects[5] = {};
    const int32_t current = quads.currentIndex();
    EXPECT_FALSE(quads.commitQuads(rects, rects, 5));
    EXPECT_FALSE(quads.commitQuads(rects, rects, -1));
    EXPECT_EQ(quads.currentIndex(), current);
    EXPECT_EQ(quads.quadCount(), 0);
}

TEST_F(VideoTexturesTest, QuadBufferDrawsItsQuadsAndNothingWithoutThem)
{
    GLFakeDevice fake;
    auto context = makeContext();
    GLStageVideoPlane plane(context.get());
    FrameQuadBuffer& quads = plane.quadBuffer();
    quads.setFrameSize(8, 4);
    uint8_t* pixels = nullptr;
    int32_t rowBytes = 0;
    ASSERT_TRUE(quads.getWriteBuffer({ 0, 8, 0, 4 }, &pixels, &rowBytes));
    std::memset(pixels, 0x80, size_t(rowBytes) * 4);
    const SRECT rects[1] = { { 0, 8, 0, 4 } };
    ASSERT_TRUE(quads.commitQuads(rects, rects, 0));
    // Starts counting only now, so the calls made while the context was set up do not matter.
    GLCallRecorder calls;
    plane.drawQuads({ 0, 0, 0, 0 });
    EXPECT_TRUE(fake.textureImages().empty());
    // Both draw calls are summed, so the check holds whichever of them the quads are drawn with.
    EXPECT_EQ(calls.count(GLCall::glDrawArrays) + calls.count(GLCall::glDrawElements), 0);
    // The empty commit flipped the records, so this write goes to the other one, which then
    // becomes current with one quad.
    ASSERT_TRUE(quads.getWriteBuffer({ 0, 8, 0, 4 }, &pixels, &rowBytes));
    ASSERT_TRUE(quads.commitQuads(rects, rects, 1));
    plane.drawQuads({ 10, 20, 10, 20 });
    ASSERT_EQ(fake.textureImages().size(), 1u);
    EXPECT_EQ(fake.textureImages()[0].width, 8);
    plane.drawQuads({ 10, 20, 10, 20 });
    EXPECT_EQ(fake.textureImages().size(), 1u); // unchanged: not specified again
}

} // namespace
