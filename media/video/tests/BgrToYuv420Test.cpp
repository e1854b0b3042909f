// media/video/tests/BgrToYuv420Test.cpp: the encoder's input conversion:
// known levels, odd sizes, padding, bottom-up sources and bad sources.
#include "media/video/BgrToYuv420.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Converts small BGR pictures to 4:2:0 planes and checks levels, repeated edges and refusals. A
// Source owns the pixel bytes and describes them in target, which is what the converter reads, so
// it has to outlive the conversion. Planes owns the three outputs, filled beforehand with a marker
// value. A test paints with set(), calls convert(), then reads luma() or the chroma vectors.
struct Source {
    std::vector<uint8_t> bytes;
    PixelTarget target;
    Source(int32_t w, int32_t h, int32_t format, bool bottomUp = false)
    {
        // Format 2 takes three bytes a pixel and any other format four. Rows are packed: 5 pixels
        // in format 3 make a rowBytes of 20.
        const int32_t step = format == 2 ? 3 : 4;
        bytes.assign(size_t(w * h * step), 0);
        target.format = format;
        target.width = uint32_t(w);
        target.rows = uint32_t(h);
        target.rowBytes = w * step;
        target.bottomUp = bottomUp;
        // Points into bytes, which must not be resized from here on.
        target.pixels = bytes.data();
    }
    // Picture row y, whatever the memory order.
    void set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
    {
        const int32_t step = target.format == 2 ? 3 : 4;
        // Bottom-up memory starts with the last picture row: with 3 rows, picture row 0 is memory
        // row 2.
        const int32_t row = target.bottomUp ? int32_t(target.rows) - 1 - y : y;
        uint8_t* p = bytes.data() + row * target.rowBytes + x * step;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
};

struct Planes {
    std::vector<uint8_t> y, u, v;
    int32_t w;
    // Takes the padded output size. 16 x 16 gives 256 luma samples and 64 in each chroma plane;
    // 0xEE shows which samples a conversion left alone.
    Planes(int32_t pw, int32_t ph)
        : y(size_t(pw * ph), 0xEE)
        , u(size_t(pw * ph / 4), 0xEE)
        , v(size_t(pw * ph / 4), 0xEE)
        , w(pw)
    {
    }
    bool convert(const PixelTarget& source, int32_t ph)
    {
        // Only the width is remembered, so ph must be the height the planes were built with.
        return convertBgrToYuv420(source, w, ph, y.data(), u.data(), v.data());
    }
    uint8_t luma(int32_t x, int32_t row) const { return y[size_t(row * w + x)]; }
};

TEST(BgrToYuv420Test, WhiteBlackAndRedGiveTheStudioLevels)
{
    for (int32_t format : { 2, 3 }) {
        SCOPED_TRACE(format);
        Source s(2, 2, format);
        // The other three pixels stay zero, which is black, so one picture gives both ends of the
        // luma range, 235 and 16.
        s.set(0, 0, 255, 255, 255);
        Planes out(16, 16);
        ASSERT_TRUE(out.convert(s.target, 16));
        EXPECT_EQ(out.luma(0, 0), 235);
        EXPECT_EQ(out.luma(1, 0), 16);
        Source red(2, 2, format);
        // All four pixels are red because they share one chroma sample; a black one among them
        // would pull it away from 90 and 240.
        for (int32_t i = 0; i < 4; ++i)
            red.set(i % 2, i / 2, 255, 0, 0);
        ASSERT_TRUE(out.convert(red.target, 16));
        EXPECT_EQ(out.u[0], 90);
        EXPECT_EQ(out.v[0], 240);
    }
}

TEST(BgrToYuv420Test, OddSizesAndPaddingRepeatTheLastSamples)
{
    for (bool bottomUp : { false, true }) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        Source s(5, 3, 3, bottomUp);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                s.set(x, y, uint8_t(40 * x), uint8_t(60 * y), uint8_t(200 - 30 * x));
        Planes out(16, 16);
        ASSERT_TRUE(out.convert(s.target, 16));
        // Without these two checks a flat picture would pass the repetition checks below and prove
        // nothing.
        EXPECT_NE(out.luma(0, 0), out.luma(4, 0)) << "the fixture's columns differ";
        EXPECT_NE(out.luma(0, 0), out.luma(0, 2)) << "the fixture's rows differ";
        for (int32_t y = 0; y < 16; ++y) {
            const int32_t source = std::min(y, 2);
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(out.luma(x, y), out.luma(std::min(x, 4), source)) << x << "," << y;
        }
        // A 5 x 3 picture has 3 x 2 chroma samples, rounding up, so column 2 and row 1 are the
        // last real ones and the rest must repeat them.
        for (int32_t j = 0; j < 8; ++j)
            for (int32_t k = 0; k < 8; ++k) {
                ASSERT_EQ(out.u[size_t(j * 8 + k)], out.u[size_t(std::min(j, 1) * 8 + std::min(k, 2))]);
                ASSERT_EQ(out.v[size_t(j * 8 + k)], out.v[size_t(std::min(j, 1) * 8 + std::min(k, 2))]);
            }
    }
}

TEST(BgrToYuv420Test, TheCornerOfAnOddPictureUsesItsOwnPixel)
{
    Source s(3, 3, 2);
    // In a 3 x 3 picture this pixel is alone in chroma block (1, 1). Pure red levels there mean
    // that the missing neighbours were taken from it and not from the black pixels around.
    s.set(2, 2, 255, 0, 0);
    Planes out(16, 16);
    ASSERT_TRUE(out.convert(s.target, 16));
    EXPECT_EQ(out.u[size_t(1 * 8 + 1)], 90);
    EXPECT_EQ(out.v[size_t(1 * 8 + 1)], 240);
    EXPECT_EQ(out.luma(3, 3), out.luma(2, 2));
}

TEST(BgrToYuv420Test, UnusableSourcesWriteNothing)
{
    Planes out(16, 16);
    Source wrongFormat(4, 4, 5);
    EXPECT_FALSE(out.convert(wrongFormat.target, 16));
    Source tooWide(17, 4, 3);
    EXPECT_FALSE(out.convert(tooWide.target, 16));
    // 15 rounds up to 16 in both directions, which just fits.
    Source oddPastPadding(15, 15, 3);
    EXPECT_TRUE(out.convert(oddPastPadding.target, 16));
    Planes narrow(14, 16);
    EXPECT_FALSE(narrow.convert(oddPastPadding.target, 16)) << "15 rounds up to 16 columns";
    // The marker is still there, so the refusal came before the first luma sample was written.
    EXPECT_EQ(narrow.y[0], 0xEE);
}

} // namespace
