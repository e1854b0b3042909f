// media/video/h263/tests/H263DecoderTest.cpp
//
// The picture decoder on hand-made pictures: sizes and source formats,
// headers it refuses, pictures cut short, disposable pictures, vector
// prediction, the deblocking modes and a handle without a state.
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263DecoderState.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/tests/H263TestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using h263test::Bytes;
using h263test::Decoder;
using h263test::PictureWriter;

H263DecoderState* stateOf(const Decoder& decoder)
{
    return static_cast<H263DecoderState*>(decoder.handle->codecState);
}

// Call this after a picture has decoded, since planes->y is null until then. Rows lie lumaStride
// apart, which need not be the picture's width.
uint8_t lumaAt(const Decoder& decoder, int x, int y)
{
    return decoder.handle->planes->y[y * decoder.handle->lumaStride + x];
}

// An I picture of flat macroblocks, one DC each.
Bytes flatPicture(
    int format, int width, int height, const std::vector<int>& dcs, int deblocking = 0, int q = 10)
{
    PictureWriter writer;
    // The list dcs gives macroblocks in raster order and its length alone sets how many are
    // written. Nothing here compares it with the size, so a list that is too short makes a picture
    // that ends early. Width and height may be 0 for a format that implies its size.
    writer.header(1, format, 0, deblocking, q, width, height);
    for (int dc : dcs)
        writer.flatIntra(dc);
    return writer.finish();
}

Bytes skippedPicture(int type, int macroblocks, int deblocking = 0)
{
    PictureWriter writer;
    // The picture is one macroblock row high. A skipped macroblock copies the reference, so
    // decoding this picture shows what the decoder currently holds as its reference.
    writer.header(1, 0, type, deblocking, 10, 16 * macroblocks, 16);
    for (int i = 0; i < macroblocks; ++i)
        writer.skipped();
    return writer.finish();
}

TEST(H263Decoder, SourceFormatMustMatchTheDecoderSize)
{
    h263test::HeldTables tables;
    // 320 x 240 is 20 x 15 = 300 macroblocks. Format 5 implies that size, so the header gets no
    // explicit one.
    const Bytes picture = flatPicture(5, 0, 0, std::vector<int>(300, 90));
    Decoder right(320, 240), wrong(176, 144);
    EXPECT_EQ(right.decode(picture), kH263Ok);
    EXPECT_EQ(lumaAt(right, 319, 239), 90);
    EXPECT_EQ(wrong.decode(picture), kH263SizeMismatch);
    // The mismatch is answered before any plane is shown, so a decoder that has decoded nothing
    // still has a null plane.
    EXPECT_EQ(wrong.handle->planes->y, nullptr);
    int32_t type = -1, width = 0, height = 0;
    // The probe reports the size in the picture, not the decoder's, so it works on the very handle
    // that refused to decode. The type starts at -1 to tell a written 0 from an untouched
    // variable.
    EXPECT_EQ(h263ProbeHeader(wrong.handle, picture.data(), int32_t(picture.size()), &type, &width, &height),
        kH263Ok);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

TEST(H263Decoder, ExplicitSizesArePadded)
{
    h263test::HeldTables tables;
    Decoder decoder(100, 75);
    const H263DecoderState* state = stateOf(decoder);
    // Sizes round up to whole macroblocks: 100 becomes 7 x 16 = 112, 75 becomes 5 x 16 = 80, and 7
    // x 5 gives 35 macroblocks.
    EXPECT_EQ(state->paddedWidth, 112);
    EXPECT_EQ(state->paddedHeight, 80);
    EXPECT_EQ(state->macroblockCount, 35);
    std::vector<int> dcs(35, 60);
    // Macroblock 34 is the bottom right one, covering columns 96 to 111 and rows 64 to 79. The
    // last visible sample, (99, 74), lies inside it, so a wrong row length would show here.
    dcs[34] = 200;
    EXPECT_EQ(decoder.decode(flatPicture(0, 100, 75, dcs)), kH263Ok);
    EXPECT_EQ(lumaAt(decoder, 99, 74), 200);
    // One macroblock short: the byte's zero padding then matches no code.
    EXPECT_EQ(decoder.decode(flatPicture(0, 100, 75, std::vector<int>(34, 60))), kH263Invalid);

    // A 640 x 480 picture carries 16-bit sizes.
    Decoder large(640, 480);
    EXPECT_EQ(large.decode(flatPicture(1, 640, 480, std::vector<int>(1200, 30))), kH263Ok);
}

TEST(H263Decoder, HeadersThatAreNotPictures)
{
    h263test::HeldTables tables;
    Decoder decoder(16, 16);
    PictureWriter version2;
    version2.header(2, 0, 0, 0, 5, 16, 16);
    // This picture has its macroblock, so the version is what gets it refused. The next two
    // pictures have none, and the probe below shows that their headers already fail.
    version2.flatIntra(10);
    PictureWriter format7;
    format7.header(1, 7, 0, 0, 5);
    PictureWriter zeroWidth;
    zeroWidth.header(1, 0, 0, 0, 5, 0, 16);
    // The last two inputs hold 16 and 24 bits, too few for the 33 bits that run up to the end of
    // the source format.
    const Bytes cases[]
        = { version2.finish(), format7.finish(), zeroWidth.finish(), Bytes { 0, 0 }, Bytes { 0, 0, 0x40 } };
    for (const Bytes& bytes : cases) {
        EXPECT_EQ(decoder.decode(bytes), kH263Invalid);
        EXPECT_EQ(
            h263ProbeHeader(decoder.handle, bytes.data(), int32_t(bytes.size()), nullptr, nullptr, nullptr),
            kH263Invalid);
    }
    EXPECT_EQ(decoder.handle->planes->y, nullptr);
}

TEST(H263Decoder, PictureCutMidMacroblockThenRecovers)
{
    h263test::HeldTables tables;
    Decoder decoder(32, 16);
    const Bytes first = flatPicture(0, 32, 16, { 40, 41 });
    ASSERT_EQ(decoder.decode(first), kH263Ok);
    const uint8_t* shown = decoder.handle->planes->y;
    Bytes cut = flatPicture(0, 32, 16, { 90, 91 });
    // The header takes 58 bits and each flat macroblock 1 + 4 + 48 = 53, so the picture is 164
    // bits in 21 bytes. The 17 bytes left end at bit 136, inside the second macroblock, which
    // starts at bit 111.
    cut.resize(cut.size() - 4);
    EXPECT_EQ(decoder.decode(cut), kH263Truncated);
    // A failed picture must leave the last good one on show. The pointer is compared here, not the
    // samples.
    EXPECT_EQ(decoder.handle->planes->y, shown);
    // The same picture uncut decodes, so the failure left nothing behind that blocks the next one.
    EXPECT_EQ(decoder.decode(flatPicture(0, 32, 16, { 90, 91 })), kH263Ok);
    EXPECT_EQ(lumaAt(decoder, 20, 3), 91);

    // A picture that ends inside a run of stuffing codes terminates (the
    // zero padding after the last one matches no code).
    PictureWriter stuffing;
    stuffing.header(1, 0, 0, 0, 5, 32, 16);
    stuffing.flatIntra(1);
    for (int i = 0; i < 5; ++i)
        stuffing.code(H263Table::McbpcIntra, kH263McbpcIntraStuffing);
    EXPECT_EQ(decoder.decode(stuffing.finish()), kH263Invalid);
}

TEST(H263Decoder, DisposablePicturesAreNotReferences)
{
    h263test::HeldTables tables;
    Decoder decoder(32, 16);
    ASSERT_EQ(decoder.decode(flatPicture(0, 32, 16, { 50, 60 })), kH263Ok);
    PictureWriter disposable;
    disposable.header(1, 0, 2, 0, 10, 32, 16);
    // The left macroblock is new and the right one is copied from the reference, so the picture
    // shows 200 beside 60.
    disposable.flatIntraInP(200);
    disposable.skipped();
    ASSERT_EQ(decoder.decode(disposable.finish()), kH263Ok);
    EXPECT_EQ(lumaAt(decoder, 0, 0), 200);
    EXPECT_EQ(lumaAt(decoder, 16, 0), 60);
    ASSERT_EQ(decoder.decode(skippedPicture(1, 2)), kH263Ok);
    EXPECT_EQ(lumaAt(decoder, 0, 0), 50);
    EXPECT_EQ(lumaAt(decoder, 16, 0), 60);
}

TEST(H263Decoder, VectorsWrapAndPredictInTheFirstRow)
{
    h263test::HeldTables tables;
    Decoder decoder(48, 16);
    ASSERT_EQ(decoder.decode(flatPicture(0, 48, 16, { 50, 60, 70 })), kH263Ok);
    PictureWriter writer;
    writer.header(1, 0, 1, 0, 10, 48, 16);
    writer.vectorOnly(30, 4);
    // Predicted 30 from the left, plus 5: 35 wraps to -29.
    writer.vectorOnly(5, 0);
    // Four vectors: the top blocks predict from the left only, the bottom
    // ones by the median of their three neighbours.
    writer.bits(0, 1);
    writer.code(H263Table::McbpcInter, 8);
    // Inter macroblocks complement the CBPY pattern, so 15 announces no luma coefficients, where
    // an intra macroblock uses 0.
    writer.code(H263Table::Cbpy, 15);
    const int differences[4][2] = { { 2, 0 }, { 0, 0 }, { 0, 0 }, { -1, 1 } };
    for (const auto& d : differences) {
        writer.code(H263Table::Mvd, d[0]);
        writer.code(H263Table::Mvd, d[1]);
    }
    ASSERT_EQ(decoder.decode(writer.finish()), kH263Ok);
    // Each macroblock owns four entries, one per 8 x 8 block, so the second starts at 4 and the
    // third at 8.
    const H263Vector* vectors = stateOf(decoder)->vectors;
    EXPECT_EQ(vectors[0].x, 30);
    EXPECT_EQ(vectors[0].y, 4);
    EXPECT_EQ(vectors[4].x, -29);
    EXPECT_EQ(vectors[4].y, 4);
    // Block 0 adds (2, 0) to the left macroblock's (-29, 4), giving (-27, 4), and block 1 takes
    // that over unchanged. Block 2 has the median of -29, -27 and -27, which is -27. Block 3 adds
    // (-1, 1) to a median of (-27, 4).
    const H263Vector expected[4] = { { -27, 4 }, { -27, 4 }, { -27, 4 }, { -28, 5 } };
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(vectors[8 + b].x, expected[b].x) << b;
        EXPECT_EQ(vectors[8 + b].y, expected[b].y) << b;
    }
}

TEST(H263Decoder, HeaderQuantiserZeroNeedsDquant)
{
    h263test::HeldTables tables;
    Decoder decoder(16, 16);
    // The header itself may carry quantiser 0: a picture with nothing but DC values decodes.
    ASSERT_EQ(decoder.decode(flatPicture(0, 16, 16, { 50 }, 0, 0)), kH263Ok);
    PictureWriter writer;
    writer.header(1, 0, 1, 0, 0, 16, 16);
    writer.vectorOnly(0, 0);
    EXPECT_EQ(decoder.decode(writer.finish()), kH263BadMacroblock);
    // The header of this picture carries quantiser 10, so this checks that the decoder goes on
    // after the failure, not that skipped macroblocks accept 0.
    EXPECT_EQ(decoder.decode(skippedPicture(1, 1)), kH263Ok);
}

TEST(H263Decoder, DeblockingModes)
{
    h263test::HeldTables tables;
    // Flat 100 | 120 across a macroblock edge at quantiser 10 (strength 5):
    // d = 7, ramped to 3, so the samples next to the edge become 103 | 117.
    struct Case {
        int mode, flag, left, right;
    };
    // Mode 0 follows the picture's flag, mode 1 leaves the edge alone although the flag is set,
    // and mode 2 filters although it is clear.
    const Case cases[] = { { 0, 1, 103, 117 }, { 0, 0, 100, 120 }, { 1, 1, 100, 120 }, { 2, 0, 103, 117 } };
    for (const Case& c : cases) {
        Decoder decoder(32, 16);
        const H263DecoderOption option { kH263OptionDeblocking, c.mode };
        ASSERT_EQ(h263SetDecoderOption(decoder.handle, &option), kH263Ok);
        ASSERT_EQ(decoder.decode(flatPicture(0, 32, 16, { 100, 120 }, c.flag)), kH263Ok);
        EXPECT_EQ(lumaAt(decoder, 15, 4), c.left) << c.mode << c.flag;
        EXPECT_EQ(lumaAt(decoder, 16, 4), c.right) << c.mode << c.flag;
        // The second sample from the edge moves by a quarter of the difference between the outer
        // samples, 20 / 4 = 5, but by no more than half of the ramped 3. That leaves 1, hence 101.
        EXPECT_EQ(lumaAt(decoder, 14, 4), c.left == 100 ? 100 : 101);
        EXPECT_EQ(lumaAt(decoder, 8, 4), 100) << "inside a flat macroblock";
        // The reference stays unfiltered: a copy of it shows 100 again, or
        // (always filtering) 103 once more rather than a twice-filtered 107.
        ASSERT_EQ(decoder.decode(skippedPicture(1, 2)), kH263Ok);
        EXPECT_EQ(lumaAt(decoder, 15, 4), c.mode == 2 ? 103 : 100);
    }
    // The edge takes the right macroblock's quantiser: 12 (strength 6)
    // ramps d = 7 to 5.
    Decoder decoder(32, 16);
    PictureWriter writer;
    writer.header(1, 0, 0, 1, 10, 32, 16);
    writer.flatIntra(100);
    // DQUANT code 3 adds 2, which takes the header's 10 to 12 for this macroblock. No option is
    // set on this decoder, so the picture's flag turns the filter on.
    writer.flatIntraQuant(120, 3);
    ASSERT_EQ(decoder.decode(writer.finish()), kH263Ok);
    EXPECT_EQ(lumaAt(decoder, 15, 4), 105);
    EXPECT_EQ(stateOf(decoder)->macroblockQuantisers[1], 12);
}

TEST(H263Decoder, HandleWithoutStateAnswers49)
{
    h263test::HeldTables tables;
    // No size, and a size whose planes 32-bit offsets cannot address.
    for (const auto& [width, height] : { std::pair { 0, 0 }, std::pair { 65535, 65535 } }) {
        Decoder unbuilt(width, height);
        // Creation still returns a handle, with a null state, so every call has to check the
        // state. The larger size pads to 65536 x 65536, which is 2^32 samples.
        ASSERT_NE(unbuilt.handle, nullptr);
        EXPECT_EQ(unbuilt.handle->codecState, nullptr) << width;
    }
    Decoder decoder(0, 0);
    const Bytes picture = flatPicture(0, 16, 16, { 1 });
    EXPECT_EQ(decoder.decode(picture), kH263NoState);
    EXPECT_EQ(
        h263ProbeHeader(decoder.handle, picture.data(), int32_t(picture.size()), nullptr, nullptr, nullptr),
        kH263NoState);
    const H263DecoderOption option { kH263OptionDeblocking, 1 };
    EXPECT_EQ(h263SetDecoderOption(decoder.handle, &option), kH263NoState);
    EXPECT_EQ(h263Decode(nullptr, picture.data(), int32_t(picture.size()), nullptr), kH263NoState);

    Decoder working(16, 16);
    const H263DecoderOption unknown { 7, 1 };
    EXPECT_EQ(h263SetDecoderOption(working.handle, &unknown), kH263UnknownOption);
}

TEST(H263Decoder, NoDequantisationTableFails12)
{
    Decoder decoder(16, 16);
    // No HeldTables lives in this test, so the decoder finds no dequantisation table. The encoder
    // codes are held just long enough to write the picture.
    h263AcquireEncoderCodes();
    const Bytes picture = flatPicture(0, 16, 16, { 1 });
    h263ReleaseEncoderCodes();
    EXPECT_EQ(decoder.decode(picture), kH263Invalid);
}

TEST(H263Decoder, ConvertsIntoA32BitTarget)
{
    h263test::HeldTables tables;
    Decoder decoder(16, 16);
    std::vector<uint32_t> pixels(16 * 16, 0);
    PixelTarget target { PixelTarget::kFormat32, 16, 16, 0, 64, reinterpret_cast<uint8_t*>(pixels.data()) };
    PictureWriter writer;
    writer.header(1, 0, 0, 0, 5, 16, 16);
    writer.code(H263Table::McbpcIntra, 0);
    writer.code(H263Table::Cbpy, 0);
    // Four luma blocks of 235 with neutral chroma of 128 are white in video range, which the
    // conversion stretches to 255 in each colour.
    for (int dc : { 235, 235, 235, 235, 128, 128 })
        writer.bits(uint32_t(dc), 8);
    ASSERT_EQ(decoder.decode(writer.finish(), &target), kH263Ok);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[255], 0xFFFFFFFFu);
    // A 24-bit target is left alone and does not fail the picture.
    PixelTarget other = target;
    other.format = PixelTarget::kFormat24;
    // Cleared first, because the white left by the previous picture would hide whether this one
    // wrote anything.
    pixels[0] = 0;
    EXPECT_EQ(decoder.decode(flatPicture(0, 16, 16, { 16 }), &other), kH263Ok);
    EXPECT_EQ(pixels[0], 0u);
}

} // namespace
