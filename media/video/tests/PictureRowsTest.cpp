// media/video/tests/PictureRowsTest.cpp: bands of any height, odd first
// rows among them, give the whole picture's pixels; the shared converters
// are the asked matrix and range.
#include "media/video/PictureRows.h"
#include "media/video/tests/PictureFixture.h"

#include <gtest/gtest.h>

namespace {

using videotest::Bitmap;
using videotest::Picture;

// Converts a picture in bands and compares each pixel with the one Picture::expected() works out
// by position, then checks how shared converters are chosen by matrix and range.
TEST(PictureRowsTest, BandsOfAnyHeightMatchTheWholePicture)
{
    for (bool alpha : { false, true }) {
        SCOPED_TRACE(alpha ? "alpha" : "planar");
        Picture picture(7, 9, false, alpha);
        Bitmap bitmap(7, 9);
        PicturePlanes planes;
        int32_t lumaStride, chromaStride, alphaStride;
        codecGetPlanes(picture.handle(), &planes, &lumaStride, &chromaStride, &alphaStride);
        // The bands are 3, 1, 3 and 2 rows high. Those starting at rows 3 and 7 begin in the
        // middle of a chroma row: row 3 needs chroma row 1, which row 2 in the band above used
        // too.
        const int32_t edges[] = { 0, 3, 4, 7, 9 };
        // The planes are passed whole with absolute row numbers, while the output pointer must
        // already be at the band's first row.
        for (size_t i = 0; i + 1 < std::size(edges); ++i)
            convertPictureRows(*picture.handle()->converter, planes, lumaStride, chromaStride, alphaStride, 7,
                edges[i], edges[i + 1], bitmap.target.pixels + edges[i] * bitmap.target.rowBytes,
                bitmap.target.rowBytes);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 7; ++x)
                ASSERT_EQ(bitmap.at(x, y), picture.expected(x, y)) << x << "," << y;
    }
}

TEST(PictureRowsTest, SharedConvertersKeepTheirMatrixAndRange)
{
    EXPECT_EQ(sharedYuvToRgbConverter(1, true).matrix(), 1);
    EXPECT_TRUE(sharedYuvToRgbConverter(1, true).fullRange());
    EXPECT_EQ(sharedYuvToRgbConverter(3, false).lumaOffset(), 16);
    // Compares addresses: matrix 9 gets the very same object as matrix 0.
    EXPECT_EQ(&sharedYuvToRgbConverter(9, false), &sharedYuvToRgbConverter(0, false))
        << "unknown matrices are 0";
}

} // namespace
