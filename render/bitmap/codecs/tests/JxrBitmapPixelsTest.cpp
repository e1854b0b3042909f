// render/bitmap/codecs/tests/JxrBitmapPixelsTest.cpp: delivered JPEG XR
// values as bitmap pixels, for the sample kinds and colour families the
// encoder tool cannot write (YCC, CMYK, CMYK direct, the float kinds).
#include "render/bitmap/codecs/JxrBitmapPixels.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(JxrBitmapPixelsTest, SampleKindsAndColourFamilies)
{
    struct Case {
        const char* what;
        int format; // pixel-format index
        int channels;
        bool alpha;
        int32_t values[5];
        uint32_t want;
    };
    const Case cases[] = {
        { "YCC 4:4:4, neutral", 67, 3, false, { 100, 128, 128 }, 0xFF646464 },
        { "YCC 4:4:4, floor and ceiling halves", 67, 3, false, { 100, 101, 151 }, 0xFF66577D },
        { "YCC 4:2:2 of 10 bits", 65, 3, false, { 400, 512, 512 }, 0xFF646464 },
        { "CMYK", 20, 4, false, { 10, 20, 30, 40 }, 0xFFCDC3B9 },
        { "CMYK, ink beyond white", 20, 4, false, { 200, 20, 30, 100 }, 0xFF00877D },
        { "CMYK direct", 59, 4, false, { 10, 20, 30, 40 }, 0xFFB4D7F5 },
        { "5-6-5, first and third exchanged", 56, 3, false, { 31, 0, 10 }, 0xFF5200FF },
        { "5-5-5", 55, 3, false, { 1, 2, 3 }, 0xFF181008 },
        { "10-10-10", 57, 3, false, { 1023, 512, 4 }, 0xFF0180FF },
        { "16-bit unsigned", 3, 3, false, { 65535, 32768, 255 }, 0xFFFF8000 },
        { "half floats: one, a half, not a number", 5, 3, false, { 0x3C00, 0x3800, 0x7E00 }, 0xFFFFBC00 },
        { "half floats: infinity, negative, denormal", 5, 3, false, { 0x7C00, 0xBC00, 0x0001 }, 0xFFFF0000 },
        { "16-bit fixed point", 4, 3, false, { 8192, 4096, -100 }, 0xFFFFBC00 },
        { "32-bit fixed point", 6, 3, false, { 1 << 24, 1 << 23, 0 }, 0xFFFFBC00 },
        { "shared exponent", 58, 4, false, { 128, 64, 0, 129 }, 0xFFFFBC00 },
        { "premultiplied float: linear, scaled by alpha", 19, 3, true,
            { 0x3F000000, 0x3F800000, 0, 0x3F000000 }, 0x80407F00 },
        { "premultiplied 8-bit: colour limited to alpha", 17, 3, true, { 200, 50, 90, 100 }, 0x6464325A },
        { "8-bit alpha scales", 11, 3, true, { 200, 50, 90, 128 }, 0x8064192D },
        { "grey of 16 bits", 49, 1, false, { 0x1234 }, 0xFF121212 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(JxrBitmapPixels(c.format).pixel(c.values, c.channels, c.alpha), c.want)
            << c.what << std::hex << ": got "
            << JxrBitmapPixels(c.format).pixel(c.values, c.channels, c.alpha);
}

TEST(JxrBitmapPixelsTest, ASeparateAlphaPlaneOverTheColours)
{
    // 8-bit: rounded premultiplication; premultiplied formats: the byte
    // only; the premultiplied float format's linear colours go through the
    // sRGB curve first.
    EXPECT_EQ(JxrBitmapPixels(1).withAlpha(0xFF804020, JxrBitmapPixels(1).alphaByte(128)), 0x80402010u);
    EXPECT_EQ(JxrBitmapPixels(17).withAlpha(0xFF804020, 128), 0x80804020u);
    EXPECT_EQ(JxrBitmapPixels(19).withAlpha(0xFF80FF00, 255), 0xFFBCFF00u);
    // A float alpha plane is taken linearly.
    EXPECT_EQ(JxrBitmapPixels(16).alphaByte(0x3F000000), 128u);
}

} // namespace
