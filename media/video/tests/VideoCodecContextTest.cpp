// media/video/tests/VideoCodecContextTest.cpp: the three picture forms
// against the per-pixel converter (odd sizes, bands, bottom-up targets),
// the target checks, and the run and pixel reads at the picture's edges.
#include "media/video/tests/PictureFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using videotest::Bitmap;
using videotest::Picture;

// Compares conversions and reads through a codec context with the fixture's per-pixel expected
// values. Whole pictures are converted in each layout, then the same planes are converted in bands
// through codecConvertRows. The remaining tests cover targets that are refused, runs and single
// pixels at or beyond the picture's edges, and the packing of 16-bit pixels. Each test builds its
// own picture and bitmap, so they share no state.
TEST(VideoCodecContextTest, EveryFormConvertsEveryPixelByTheSameFormula)
{
    struct Form {
        const char* name;
        bool interleaved, alpha, bottomUp;
    };
    const Form forms[] = {
        { "planar", false, false, false },
        { "interleaved", true, false, false },
        { "alpha", false, true, false },
        { "planar bottom-up", false, false, true },
    };
    for (const Form& f : forms) {
        // 3x3 is odd both ways and 7x4 only in width, so the last column, and in 3x3 the last row,
        // has a chroma sample without a full 2x2 block of luma.
        for (auto [w, h] : { std::pair { 3, 3 }, std::pair { 8, 6 }, std::pair { 7, 4 } }) {
            SCOPED_TRACE(testing::Message() << f.name << " " << w << "x" << h);
            Picture picture(w, h, f.interleaved, f.alpha);
            Bitmap bitmap(w, h, f.bottomUp);
            ASSERT_EQ(codecConvertPicture(picture.handle(), &bitmap.target), 0);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(bitmap.at(x, y), picture.expected(x, y)) << x << "," << y;
        }
    }
}

TEST(VideoCodecContextTest, BandsPairRowsFromTheirFirstRow)
{
    Picture picture(6, 8, false, false);
    Bitmap bitmap(6, 8);
    PicturePlanes planes;
    int32_t lumaStride, chromaStride, alphaStride;
    codecGetPlanes(picture.handle(), &planes, &lumaStride, &chromaStride, &alphaStride);
    for (int32_t first = 0; first < 8; first += 4) {
        PicturePlanes band = planes;
        band.y += first * lumaStride;
        // Chroma has half the rows, so the band at luma row 4 starts at chroma row 2. A band must
        // start on an even row for this to hold.
        band.u += first / 2 * chromaStride;
        band.v += first / 2 * chromaStride;
        PixelTarget target = bitmap.target;
        target.pixels += first * target.rowBytes;
        target.rows = 4;
        codecConvertRows(picture.handle(), 6, 4, band, lumaStride, chromaStride, alphaStride, target);
    }
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(bitmap.at(x, y), picture.expected(x, y));
}

TEST(VideoCodecContextTest, TargetsThatCannotHoldThePictureAreLeftAlone)
{
    Picture picture(4, 4, false, false);
    Bitmap small(4, 3);
    // The result is 0 although nothing is converted, so a caller can't take 0 as proof that pixels
    // were written.
    EXPECT_EQ(codecConvertCurrent(picture.handle(), &small.target), 0);
    EXPECT_EQ(small.pixels[0], 0x12345678u) << "fewer rows than the picture";
    Bitmap other(4, 4);
    // The size fits here, which leaves the format as the one reason for refusal.
    other.target.format = 2;
    EXPECT_EQ(codecConvertCurrent(picture.handle(), &other.target), kCodecBadTargetFormat);
    EXPECT_EQ(other.pixels[0], 0x12345678u);
    EXPECT_EQ(codecConvertPicture(nullptr, &other.target), 0);
    VideoCodecContext empty;
    PicturePlanes none;
    empty.planes = &none;
    EXPECT_EQ(codecConvertPicture(&empty, &other.target), 0) << "no picture yet";
}

TEST(VideoCodecContextTest, ReadsInsideMatchTheConversionAndOutsideGiveFill)
{
    Picture picture(5, 3, false, false);
    uint32_t run[4];
    // Coordinates are 16.16 fixed point: 1 << 16 | 0x8000 is 1.5, whose fraction is dropped, so
    // the run covers columns 1 to 4 and ends on the last column of the 5-wide picture.
    codecReadRun32(picture.handle(), 1 << 16 | 0x8000, 2 << 16, 4, run);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(run[i], picture.expected(1 + i, 2)) << "an odd start takes chroma column x / 2";
    uint16_t run16[2];
    codecReadRun16(picture.handle(), 3 << 16, 0, 2, run16, 5);
    EXPECT_EQ(run16[1], argbTo16(picture.expected(4, 0), 5));
    uint32_t pixel = 0;
    codecReadPixel32(picture.handle(), 4, 2, &pixel);
    EXPECT_EQ(pixel, picture.expected(4, 2));

    struct Outside {
        int32_t x, y, count;
    };
    // In the 5x3 picture the first case covers columns 2 to 5. Only column 5 is outside, yet the
    // whole run must be fill.
    for (const Outside& o :
        { Outside { 2, 0, 4 }, Outside { -1, 0, 1 }, Outside { 0, 3, 1 }, Outside { 0, -1, 2 } }) {
        SCOPED_TRACE(testing::Message() << o.x << "," << o.y << " x" << o.count);
        uint32_t out[4] = { 1, 1, 1, 1 };
        // Multiplying gives the fixed-point value for negative coordinates too: -1 becomes -65536.
        codecReadRun32(picture.handle(), o.x * 65536, o.y * 65536, o.count, out);
        for (int32_t i = 0; i < o.count; ++i)
            EXPECT_EQ(out[i], 0xFF000000u);
        uint16_t out16[4] = { 1, 1, 1, 1 };
        codecReadRun16(picture.handle(), o.x * 65536, o.y * 65536, o.count, out16, 4);
        for (int32_t i = 0; i < o.count; ++i)
            EXPECT_EQ(out16[i], 0);
    }
    codecReadPixel32(picture.handle(), 5, 0, &pixel);
    EXPECT_EQ(pixel, 0xFF000000u);
    uint16_t p16 = 1;
    codecReadPixel16(picture.handle(), 0, 3, &p16, 5);
    EXPECT_EQ(p16, 0);
    VideoCodecContext empty;
    PicturePlanes none;
    empty.planes = &none;
    codecReadPixel32(&empty, 0, 0, &pixel);
    EXPECT_EQ(pixel, 0xFF000000u) << "no picture";
}

TEST(VideoCodecContextTest, SixteenBitLayouts)
{
    // Format 4 packs 5-5-5, so full red is 31 << 10 = 0x7C00. Format 5 moves red up one bit, 31 <<
    // 11 = 0xF800.
    EXPECT_EQ(argbTo16(0xFFFF0000u, 4), 0x7C00);
    EXPECT_EQ(argbTo16(0xFF00FF00u, 4), 0x03E0);
    EXPECT_EQ(argbTo16(0xFFFF0000u, 5), 0xF800);
    EXPECT_EQ(argbTo16(0xFF00FF00u, 5), 0x07C0) << "five green bits above a 0 bit";
    EXPECT_EQ(argbTo16(0xFF0000FFu, 5), 0x001F);
}

} // namespace
