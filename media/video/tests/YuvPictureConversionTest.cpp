// media/video/tests/YuvPictureConversionTest.cpp: the fixed-point picture
// conversion, its vector paths against the scalar one byte for byte
// (widths that leave a scalar rest, odd heights), and every path within
// one level per channel of the equations in double precision (the tables
// round each term apart, so they may be 1.5 levels off themselves).
#include "media/video/LumaWeights.h"
#include "media/video/YuvToRgbConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace yuvpicture {
namespace {

struct PlanesFixture {
    int32_t width, height, chromaWidth;
    std::vector<uint8_t> y, u, v;
};

PlanesFixture randomPicture(int32_t width, int32_t height, uint32_t seed)
{
    PlanesFixture p { width, height, (width + 1) / 2, {}, {}, {} };
    std::mt19937 random(seed);
    p.y.resize(size_t(width * height));
    p.u.resize(size_t(p.chromaWidth * ((height + 1) / 2)));
    p.v.resize(p.u.size());
    for (uint8_t& b : p.y)
        b = uint8_t(random());
    for (size_t i = 0; i < p.u.size(); ++i) {
        p.u[i] = uint8_t(random());
        p.v[i] = uint8_t(random());
    }
    return p;
}

std::vector<uint32_t> convert(const YuvToRgbConverter& c, const PlanesFixture& p, int32_t level)
{
    YuvToRgbConverter::setVectorLevel(level);
    std::vector<uint32_t> out(size_t(p.width * p.height), 0);
    c.convertPicture(p.y.data(), p.width, p.u.data(), p.chromaWidth, p.v.data(), p.chromaWidth, p.width,
        p.height, out.data(), p.width);
    return out;
}

// 0xRRGGBB of the equations, each channel rounded and clamped, with the
// inputs clamped to the video range as the converter does.
int exact(int32_t matrix, bool fullRange, int luma, int cb, int cr)
{
    const LumaWeights w = lumaWeightsOf(matrix);
    const double kg = 1.0 - w.kr - w.kb;
    const double ky = fullRange ? 1.0 : 255.0 / 219.0;
    const double kc = fullRange ? 1.0 : 255.0 / 224.0;
    const double yv = ky * (std::clamp(luma, 16, 235) - (fullRange ? 0 : 16));
    const double b = kc * std::clamp(cb - 128, -112, 112);
    const double r = kc * std::clamp(cr - 128, -112, 112);
    const auto level = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    const int red = level(yv + (2 - 2 * w.kr) * r);
    const int green = level(yv - (w.kr * (2 - 2 * w.kr) * r + w.kb * (2 - 2 * w.kb) * b) / kg);
    const int blue = level(yv + (2 - 2 * w.kb) * b);
    return red << 16 | green << 8 | blue;
}

class YuvPictureConversionTest : public testing::Test {
protected:
    void TearDown() override { YuvToRgbConverter::setVectorLevel(2); }
};

TEST_F(YuvPictureConversionTest, VectorPathsGiveTheScalarPathsBytes)
{
    // Levels above what the processor has are lowered to it.
    const int32_t best = YuvToRgbConverter::setVectorLevel(2);
    EXPECT_EQ(YuvToRgbConverter::setVectorLevel(-3), 0);
    const struct {
        int32_t width, height;
    } sizes[] = { { 640, 6 }, { 77, 9 }, { 33, 3 }, { 15, 2 }, { 1, 1 } };
    for (int32_t matrix = 0; matrix < 4; ++matrix)
        for (bool fullRange : { false, true }) {
            YuvToRgbConverter* c = YuvToRgbConverter::create(matrix, fullRange);
            ASSERT_NE(c, nullptr);
            for (const auto& size : sizes) {
                SCOPED_TRACE(testing::Message() << "matrix " << matrix << " full " << fullRange << " "
                                                << size.width << "x" << size.height);
                const PlanesFixture p
                    = randomPicture(size.width, size.height, uint32_t(matrix * 7 + size.width));
                const std::vector<uint32_t> scalar = convert(*c, p, 0);
                for (int32_t level = 1; level <= best; ++level)
                    EXPECT_EQ(convert(*c, p, level), scalar) << "level " << level;
            }
            YuvToRgbConverter::destroy(c);
        }
}

TEST_F(YuvPictureConversionTest, EveryInputWithinOneLevelOfTheEquations)
{
    // One picture row per luma value, every (Cb, Cr) pair in steps of 3
    // along it; each pixel's chroma is its own (pairs repeat the sample).
    constexpr int32_t kPairs = 86 * 86;
    constexpr int32_t kWidth = kPairs * 2;
    for (int32_t matrix = 0; matrix < 4; ++matrix)
        for (bool fullRange : { false, true }) {
            YuvToRgbConverter* c = YuvToRgbConverter::create(matrix, fullRange);
            ASSERT_NE(c, nullptr);
            for (int32_t luma = 0; luma < 256; luma += 5) {
                PlanesFixture p { kWidth, 2, kPairs, std::vector<uint8_t>(size_t(kWidth * 2), uint8_t(luma)),
                    {}, {} };
                for (int32_t i = 0; i < kPairs; ++i) {
                    p.u.push_back(uint8_t(std::min(255, (i % 86) * 3)));
                    p.v.push_back(uint8_t(std::min(255, (i / 86) * 3)));
                }
                int worst = 0;
                for (int32_t level = 0; level <= 2; ++level) {
                    const std::vector<uint32_t> out = convert(*c, p, level);
                    for (int32_t x = 0; x < kWidth; ++x) {
                        const int model
                            = exact(matrix, fullRange, luma, p.u[size_t(x / 2)], p.v[size_t(x / 2)]);
                        ASSERT_EQ(out[size_t(x)] >> 24, 0xFFu);
                        for (int shift : { 0, 8, 16 })
                            worst = std::max(worst,
                                std::abs(int((out[size_t(x)] >> shift) & 0xFF) - ((model >> shift) & 0xFF)));
                    }
                }
                EXPECT_LE(worst, 1) << "matrix " << matrix << " full " << fullRange << " luma " << luma;
            }
            YuvToRgbConverter::destroy(c);
        }
}

} // namespace
} // namespace yuvpicture
