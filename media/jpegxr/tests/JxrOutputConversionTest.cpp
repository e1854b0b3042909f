// media/jpegxr/tests/JxrOutputConversionTest.cpp
#include "media/jpegxr/JxrOutputConversion.h"

#include "media/jpegxr/JxrPixelFormats.h"

#include <gtest/gtest.h>

using namespace jpegxr;

namespace {

TEST(JxrOutputConversionTest, BitDepthRulesClampAroundTheBias)
{
    const JxrConversion scaled8 = { 3, 0, kBd8 };
    const int32_t cases[][2] = { { -1028, 0 }, { -5000, 0 }, { 0, 128 }, { 1021, 255 }, { 9000, 255 } };
    for (const auto& c : cases)
        EXPECT_EQ(jxrConvertSample(scaled8, c[0]), c[1]) << c[0];
    const JxrConversion plain8 = { 0, 0, kBd8 };
    EXPECT_EQ(jxrConvertSample(plain8, -128), 0);
    EXPECT_EQ(jxrConvertSample(plain8, 127), 255);
    const JxrConversion shifted16 = { 0, 4, kBd16 };
    for (int32_t x : { -3000, 0, 1234, 2000 })
        EXPECT_EQ(jxrConvertSample(shifted16, x) & 0xF, 0) << "SHIFT_BITS clears the low bits";
    const JxrConversion depth565 = { 0, 0, kBd565 };
    EXPECT_EQ(jxrConvert565(depth565, 100, 1), 63);
    EXPECT_EQ(jxrConvert565(depth565, 0, 0), 16);
}

TEST(JxrOutputConversionTest, SharedExponentForm)
{
    const JxrConversion plain = { 0, 0, kBd8 };
    const int32_t rgb[3] = { 300, 20, 0 };
    int32_t out[4];
    jxrConvertRgbe(plain, rgb, out);
    EXPECT_EQ(out[0], 172);
    EXPECT_EQ(out[1], 10);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 2);
}

TEST(JxrOutputConversionTest, ColourTransformAndChromaDoubling)
{
    int32_t y = 10, u = 3, v = -5;
    jxrYuvToRgb(y, u, v);
    EXPECT_EQ(y, 11);
    EXPECT_EQ(u, 12);
    EXPECT_EQ(v, 6);

    const int32_t in[10] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 64 };
    int32_t out[16];
    jxrChromaInterpolate(in, out, 0);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(out[2 * j], in[j + 1]) << "centering 0 keeps the even outputs";
    jxrChromaInterpolate(in, out, 4);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(out[2 * j + 1], in[j + 1]) << "centering 4 keeps the odd outputs";
}

} // namespace
