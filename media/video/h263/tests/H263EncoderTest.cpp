// media/video/h263/tests/H263EncoderTest.cpp
//
// The camera encoder: headers and source formats, picture types, flat and
// static pictures, a full output buffer, the rate control's quantisers and
// budgets, stillness, and its pictures read back by this decoder (exactly
// its own reconstruction) and by libavcodec (within the PSNR bound).
#include "media/video/h263/H263Encoder.h"
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263EncoderState.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/H263RateControl.h"
#include "media/video/h263/tests/H263TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using h263test::Bytes;

// 32-bit B, G, R, A camera pixels.
struct Source {
    int width, height;
    std::vector<uint8_t> pixels;
    Source(int w, int h, uint8_t grey = 131)
        : width(w)
        , height(h)
        , pixels(size_t(w * h * 4), grey)
    {
    }
    // The target points into pixels, so it must not outlive this Source. The format can be changed
    // to one that the encoder refuses.
    PixelTarget target(int32_t format = PixelTarget::kFormat32)
    {
        return { format, uint32_t(width), uint32_t(height), 0, width * 4, pixels.data() };
    }
    // A gradient with a bright square at (left, top): a scene that moves.
    void scene(int left, int top)
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels[size_t((y * width + x) * 4)];
                // Testing each pixel for membership clips the square at the picture's borders, so
                // left and top may place it partly outside.
                const bool square = x >= left && x < left + 24 && y >= top && y < top + 20;
                // The background depends on x and y alone, so from one frame to the next just the
                // square changes. The mask makes the ramps wrap at 256, which adds sharp edges to
                // the picture.
                p[0] = uint8_t(square ? 40 : (x * 3 + y) & 0xFF);
                p[1] = uint8_t(square ? 220 : (y * 2 + 30) & 0xFF);
                p[2] = uint8_t(square ? 250 : (x + y * 3) & 0xFF);
                p[3] = 255;
            }
        }
    }
};

struct Encoder {
    VideoCodecContext* handle;
    Bytes output;
    // Declared after the handle, so the encoder is created before the tables are held. On the way
    // out the destructor's body destroys the handle first and the tables are released after it.
    h263test::HeldTables tables;
    Encoder(int w, int h)
        : handle(h263CreateEncoder(w, h))
        , output(size_t(h263PaddedTo16(w) * h263PaddedTo16(h) * 4 + 1024))
    {
    }
    // The struct owns the handle, so it must not be copied: two copies would destroy the same
    // handle.
    ~Encoder() { h263DestroyEncoder(handle); }
    // Null for a handle that was created without a state, such as one of size 0 x 0.
    H263EncoderState* state() const { return static_cast<H263EncoderState*>(handle->codecState); }
    // Answers the picture, empty on failure (result in *result).
    Bytes encode(Source& source, bool key, int32_t* type = nullptr, uint32_t targetBytes = 0,
        int32_t quality = 50, uint32_t* stillness = nullptr, int32_t* result = nullptr)
    {
        // The size goes in as the buffer's capacity and comes back as the picture's length, so it
        // has to be set again for every call.
        uint32_t size = uint32_t(output.size());
        const PixelTarget target = source.target();
        const int32_t r = h263EncodeFrame(
            handle, &target, key, targetBytes, quality, output.data(), &size, stillness, 15.0f, type);
        if (result)
            *result = r;
        // A failure is reported as an empty picture, which lets callers check empty() without
        // asking for the result code.
        if (r != kH263Ok)
            return {};
        return Bytes(output.begin(), output.begin() + size);
    }
};

// Bits count from the most significant one of the first byte: position 10 is bit 5 of byte 1. Up
// to 32 bits fit the result, and the caller must keep position + n within the picture.
uint32_t bitsAt(const Bytes& bytes, int position, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 1) | ((bytes[size_t((position + i) / 8)] >> (7 - (position + i) % 8)) & 1u);
    return value;
}

TEST(H263Encoder, HeaderSourceFormats)
{
    const struct {
        int width, height;
        uint32_t format;
        int sizeBits;
    } cases[] = { { 320, 240, 5, 0 }, { 640, 480, 1, 16 }, { 200, 150, 0, 8 }, { 176, 144, 3, 0 } };
    // 200 x 150 has no format of its own and fits 8-bit sizes. 640 is above 255, so that picture
    // needs the 16-bit form.
    for (const auto& c : cases) {
        Encoder encoder(c.width, c.height);
        Source source(c.width, c.height);
        const Bytes picture = encoder.encode(source, true);
        ASSERT_FALSE(picture.empty());
        // The first 22 bits are a 17-bit start code of value 1 and a 5-bit version of 1, so
        // together they read 1 x 32 + 1 = 33.
        EXPECT_EQ(bitsAt(picture, 0, 22), 33u);
        // The 8 bits of temporal reference follow at 22, which puts the source format at 30 and
        // explicit sizes, if there are any, at 33.
        EXPECT_EQ(bitsAt(picture, 30, 3), c.format) << c.width;
        if (c.sizeBits) {
            EXPECT_EQ(bitsAt(picture, 33, c.sizeBits), uint32_t(c.width));
            EXPECT_EQ(bitsAt(picture, 33 + c.sizeBits, c.sizeBits), uint32_t(c.height));
        }
        h263test::Decoder decoder(c.width, c.height);
        EXPECT_EQ(decoder.decode(picture), kH263Ok) << c.width;
    }
}

TEST(H263Encoder, DisposableRunAndKeyPictures)
{
    Encoder encoder(32, 32);
    H263EncoderParams params;
    // One disposable picture goes between references, so odd frames are disposable and even ones
    // are P pictures, except where a key picture is asked for. Frame 10 is such a case: the key
    // takes the place of a P picture and the run starts anew.
    params.disposableRun = 1;
    ASSERT_EQ(h263SetEncoderParams(encoder.handle, &params), kH263Ok);
    Source source(32, 32);
    std::vector<int32_t> types;
    for (int frame = 0; frame < 12; ++frame) {
        int32_t type = -1;
        source.scene(frame, frame);
        ASSERT_FALSE(encoder.encode(source, frame % 10 == 0, &type).empty());
        types.push_back(type);
    }
    EXPECT_EQ(types, (std::vector<int32_t> { 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 0, 2 }));
}

TEST(H263Encoder, FlatGreyIsDcOnly)
{
    Encoder encoder(16, 16);
    // The default grey of 131 becomes luma 16 + 131 x 219 / 255, about 128, with neutral chroma,
    // so all six blocks carry the same DC.
    Source source(16, 16);
    const Bytes picture = encoder.encode(source, true);
    // Header of 58 bits, MCBPC "1", CBPY "0011", six INTRADC 255.
    const int start = 22 + 8 + 3 + 16 + 2 + 1 + 5 + 1;
    EXPECT_EQ(bitsAt(picture, start, 5), 0b10011u);
    // H.263 does not use the code 128 for INTRADC: a level of 128 is written as 255.
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(bitsAt(picture, start + 5 + 8 * b, 8), 255u);
    // 58 + 5 + 48 = 111 bits, rounded up to 14 bytes.
    EXPECT_EQ(picture.size(), size_t((start + 5 + 48 + 7) / 8));
    PicturePlanes planes;
    int32_t lumaStride = 0, chromaStride = 0;
    // These are the planes the encoder predicts from. A DC of 1024 spreads to exactly 1024 / 8 =
    // 128 per sample, so no tolerance is needed.
    ASSERT_EQ(h263EncoderReconstruction(encoder.handle, &planes, &lumaStride, &chromaStride), kH263Ok);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(planes.y[y * lumaStride + x], 128);
}

TEST(H263Encoder, StaticSceneSkipsAndIsStill)
{
    Encoder encoder(64, 48);
    Source source(64, 48);
    uint32_t stillness = 0;
    ASSERT_FALSE(encoder.encode(source, true).empty());
    int32_t type = -1;
    // The pixels are the same as before, so a P picture has nothing to send.
    const Bytes picture = encoder.encode(source, false, &type, 0, 50, &stillness);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(stillness, 100u);
    // Header (58 bits) then one bit 1 per macroblock, save forced refreshes.
    const H263EncoderState* state = encoder.state();
    int skipped = 0;
    // 64 x 48 makes 4 x 3 = 12 macroblocks. Mode 0 marks a skipped one, and its motion must be
    // zero because the decoder copies it from the same place.
    for (int i = 0; i < 12; ++i) {
        if (state->modes[i] == 0) {
            EXPECT_EQ(state->motion[i].whole.x, 0);
            ++skipped;
        }
    }
    EXPECT_GE(skipped, 11);
    // The exact bits can be checked when no macroblock was refreshed: 58 + 12 = 70 bits take 9
    // bytes. One refreshed macroblock would shift all that follow it.
    if (skipped == 12) {
        EXPECT_EQ(bitsAt(picture, 58, 12), 0xFFFu);
        EXPECT_EQ(picture.size(), size_t((58 + 12 + 7) / 8));
    }
}

TEST(H263Encoder, TemporalReferenceWraps)
{
    Encoder encoder(16, 16);
    Source source(16, 16);
    Bytes picture;
    // The temporal reference is 8 bits wide and counts pictures from 0, so frame 255 carries 255
    // and frame 256 is back at 0. Key pictures on the way do not restart it.
    for (int frame = 0; frame < 257; ++frame) {
        picture = encoder.encode(source, frame % 30 == 0);
        ASSERT_FALSE(picture.empty());
        if (frame == 255) {
            EXPECT_EQ(bitsAt(picture, 22, 8), 255u);
        }
    }
    EXPECT_EQ(bitsAt(picture, 22, 8), 0u);
}

TEST(H263Encoder, FailuresLeaveTheEncoderUsable)
{
    Encoder encoder(320, 240);
    Source source(320, 240);
    source.scene(10, 10);
    // 100 bytes cannot hold a busy 320 x 240 key picture at quality 90, so the encoder runs out of
    // room partway.
    uint32_t size = 100;
    const PixelTarget target = source.target();
    Bytes small(100);
    int32_t type = -1;
    EXPECT_EQ(h263EncodeFrame(encoder.handle, &target, true, 0, 90, small.data(), &size, nullptr, 15, &type),
        kH263OutputFull);
    const PixelTarget wrong = source.target(1);
    EXPECT_EQ(h263EncodeFrame(encoder.handle, &wrong, true, 0, 90, small.data(), &size, nullptr, 15, &type),
        kH263BadSourceFormat);
    // The same encoder, given a large enough buffer, must still produce a key picture after both
    // failures.
    EXPECT_FALSE(encoder.encode(source, true).empty());

    // A handle without a state answers 49 everywhere.
    Encoder stateless(0, 0);
    ASSERT_NE(stateless.handle, nullptr);
    // Created directly, because the Encoder struct would also try to allocate an output buffer for
    // this size.
    VideoCodecContext* huge = h263CreateEncoder(65535, 65535);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->codecState, nullptr) << "beyond 32-bit plane offsets";
    h263DestroyEncoder(huge);
    H263EncoderParams params;
    EXPECT_EQ(h263SetEncoderParams(stateless.handle, &params), kH263NoState);
    EXPECT_EQ(h263GetEncoderParams(stateless.handle, &params), kH263NoState);
    EXPECT_EQ(
        h263EncodeFrame(stateless.handle, &target, true, 0, 90, small.data(), &size, nullptr, 15, &type),
        kH263NoState);
    // The record carries its own size, and one that does not match is refused even on a working
    // encoder.
    params.recordSize = 40;
    EXPECT_EQ(h263SetEncoderParams(encoder.handle, &params), kH263UnknownOption);
}

TEST(H263Encoder, FixedQualityQuantisers)
{
    // With no byte target the quality fixes the quantiser as (3050 - 30 q) / 100 + 1 in integers:
    // 50 gives 15 + 1 = 16, 80 gives 6 + 1 = 7, and 100 gives 0 + 1 = 1.
    const std::pair<int32_t, uint32_t> cases[] = { { 0, 31 }, { 50, 16 }, { 80, 7 }, { 100, 1 } };
    for (const auto& [quality, quantiser] : cases) {
        Encoder encoder(160, 120);
        Source source(160, 120);
        source.scene(5, 5);
        const Bytes picture = encoder.encode(source, true, nullptr, 0, quality);
        ASSERT_FALSE(picture.empty());
        // 160 x 120 has a source format of its own, so no size bits come between the format and
        // the picture type, and the quantiser starts at bit 36.
        EXPECT_EQ(bitsAt(picture, 22 + 8 + 3 + 2 + 1, 5), quantiser) << quality;
    }
}

TEST(H263Encoder, RateControlBudgets)
{
    H263RateControl rc;
    H263BitStream writer {};
    rcSetFrame(&rc, 8000, 10, 0, 1);
    rc.averageQuantiser = 8;
    // A negative balance is debt from earlier pictures and lowers the next target, though not
    // below half the budget: 8000 - 5000 = 3000 is held at 4000, while 8000 - 3000 = 5000 stands.
    rc.balance = -5000;
    rcStartPicture(&rc, &writer, true);
    EXPECT_EQ(rc.pictureTarget, 4000u);
    rc.balance = -3000;
    rcStartPicture(&rc, &writer, true);
    EXPECT_EQ(rc.pictureTarget, 5000u);
    EXPECT_FALSE(rcShouldDrop(&rc));
    rc.balance = -4001;
    EXPECT_TRUE(rcShouldDrop(&rc));
    // Dropping a picture credits its whole budget to the balance: -4001 + 8000 = 3999. The call
    // therefore changes the state and is not a mere question.
    EXPECT_EQ(rc.balance, 3999);
    // Far over a tiny target the scaled quantiser is held at 31 before it
    // becomes an integer (cast unheld, it wrapped to the smallest, 1).
    rcSetFrame(&rc, 8, 10, 0, 1);
    rc.balance = -100;
    rcStartPicture(&rc, &writer, true);
    rc.macroblocksDone = 5;
    // Five macroblocks with a sum of 155 average 31, already the largest quantiser, so any scaling
    // up has to be held.
    rc.quantiserSum = 155;
    // Set after rcStartPicture to pretend that the picture has spent this many bits. The value
    // still fits 32 unsigned bits.
    writer.bitCount = 4000000000u;
    rcRowDone(&rc);
    EXPECT_EQ(rc.desiredQuantiser, 31);
    // With dropping, the quality bounds the quantiser: (3050 - 30 q) / 100 + 1.
    Encoder encoder(32, 32);
    H263EncoderParams params;
    params.frameDropping = 1;
    params.quality = 60;
    ASSERT_EQ(h263SetEncoderParams(encoder.handle, &params), kH263Ok);
    // For quality 60 that is 1250 / 100 + 1 = 13.
    EXPECT_EQ(encoder.state()->rateControl.maximumQuantiser, 13);
    H263EncoderParams read;
    ASSERT_EQ(h263GetEncoderParams(encoder.handle, &read), kH263Ok);
    EXPECT_EQ(read.quality, 60);
    EXPECT_EQ(read.frameDropping, 1u);
}

TEST(H263Encoder, TargetedPicturesStayNearTheirBudget)
{
    Encoder encoder(176, 144);
    Source source(176, 144);
    uint64_t total = 0;
    constexpr uint32_t kTarget = 1500;
    for (int frame = 0; frame < 20; ++frame) {
        source.scene(frame * 3, frame * 2);
        const Bytes picture = encoder.encode(source, frame == 0, nullptr, kTarget);
        ASSERT_FALSE(picture.empty());
        // The first four pictures are left out: the key picture costs far more than a P picture,
        // and the control needs a few pictures to settle.
        if (frame >= 4)
            total += picture.size();
    }
    // Sixteen P pictures spend about their budget.
    EXPECT_LT(total, 16 * kTarget * 2);
    // The bounds are wide on purpose: 16 x 1500 = 24000 bytes are budgeted, and between 6000 and
    // 48000 pass.
    EXPECT_GT(total, 16 * kTarget / 4);
}

// Encoded pictures of a moving scene: this decoder gives exactly the
// encoder's reconstruction, libavcodec the same within the PSNR bound.
TEST(H263Encoder, PicturesReadBackByBothDecoders)
{
    // With and without the motion search, and a size off the macroblock
    // grid (explicit sizes, padded planes).
    const struct {
        int width, height;
        bool search;
    } cases[] = { { 176, 144, true }, { 176, 144, false }, { 100, 75, true } };
    for (const auto& [width, height, search] : cases) {
        Encoder encoder(width, height);
        H263EncoderParams params;
        params.disposableRun = 1;
        params.noMotionSearch = search ? 0 : 1;
        ASSERT_EQ(h263SetEncoderParams(encoder.handle, &params), kH263Ok);
        h263test::Decoder decoder(width, height);
        Source source(width, height);
        std::vector<Bytes> pictures;
        std::vector<h263test::Picture> reconstructions;
        for (int frame = 0; frame < 12; ++frame) {
            source.scene(20 + frame * 3, 30 + frame);
            // The quality rises by one with each frame, from 60 to 71, so the quantiser moves from
            // 13 to 10 within one stream. Frames 0 and 6 are key pictures.
            pictures.push_back(encoder.encode(source, frame % 6 == 0, nullptr, 0, 60 + frame));
            ASSERT_FALSE(pictures.back().empty());
            PicturePlanes planes;
            int32_t lumaStride = 0, chromaStride = 0;
            h263EncoderReconstruction(encoder.handle, &planes, &lumaStride, &chromaStride);
            const uint8_t* p[3] = { planes.y, planes.u, planes.v };
            const int strides[3] = { lumaStride, chromaStride, chromaStride };
            // Copied at once, because the planes are just pointers into the encoder and the
            // comparison with libavcodec comes after the last frame. The copy has the visible
            // size, without the padding.
            reconstructions.push_back(h263test::copyPicture(p, strides, width, height));
            ASSERT_EQ(decoder.decode(pictures.back()), kH263Ok) << frame;
            const uint8_t* d[3]
                = { decoder.handle->planes->y, decoder.handle->planes->u, decoder.handle->planes->v };
            const int ds[3]
                = { decoder.handle->lumaStride, decoder.handle->chromaStride, decoder.handle->chromaStride };
            const h263test::Picture decoded = h263test::copyPicture(d, ds, width, height);
            // Equality must be exact: a difference in a reference picture would carry into the
            // pictures predicted from it and grow.
            for (int plane = 0; plane < 3; ++plane)
                EXPECT_EQ(decoded.planes[plane].samples, reconstructions.back().planes[plane].samples)
                    << frame;
        }
        const auto oracle = h263test::oracleDecode(pictures);
        // The oracle shows no disposable picture before it holds two
        // references (it handles them as it does bidirectional ones), so
        // the first one after the first key picture is missing there.
        ASSERT_EQ(oracle.size(), pictures.size() - 1);
        EXPECT_EQ(oracle[1].index, 2);
        int largest = 0;
        for (const h263test::Picture& expected : oracle) {
            // With one picture missing, positions in the oracle's list no longer match ours, so
            // the picture's own index finds the reconstruction.
            const size_t i = size_t(expected.index);
            for (int plane = 0; plane < 3; ++plane) {
                const auto comparison
                    = h263test::compare(reconstructions[i].planes[plane], expected.planes[plane]);
                // 48 dB corresponds to a mean squared error of about 1, so samples may be off by
                // roughly one step on average.
                EXPECT_GE(comparison.psnr, 48.0) << i << " plane " << plane;
                largest = std::max(largest, comparison.largestDifference);
            }
        }
        std::printf("encoder output (%d x %d, search %d): largest difference from libavcodec %d\n", width,
            height, search, largest);
    }
}

} // namespace
