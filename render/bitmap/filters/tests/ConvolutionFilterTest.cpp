// render/bitmap/filters/tests/ConvolutionFilterTest.cpp: the kernel's sums
// in single precision, edges by clamp and by colour, preserved alpha, even
// sizes, the plain copy of an empty kernel and filtering in place.
#include "render/bitmap/filters/tests/FilterFixture.h"

#include "render/software/raster/PixelOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using filtertest::fillRandom;
using filtertest::fillSolid;
using filtertest::placeOutput;
using filtertest::surface;

std::unique_ptr<SConvolutionFilter> kernel(
    int32_t columns, int32_t rows, std::vector<float> weights, float divisor)
{
    auto f = std::make_unique<SConvolutionFilter>();
    f->matrixX = columns;
    f->matrixY = rows;
    f->matrix = std::move(weights);
    f->divisor = divisor;
    return f;
}

// The filter's output for the whole of src, in a surface of exactly the
// generated size (pixel (0, 0) is the generated rectangle's corner).
filterref::Image convolved(
    const SConvolutionFilter& f, PixelSurface& src, uint32_t dstFormat = kSurface32Premultiplied)
{
    const SurfaceRect all { 0, src.width(), 0, src.height() };
    const filtertest::OutputPlacement p = placeOutput(f, all, all);
    auto dst = surface(p.width, p.height, dstFormat);
    EXPECT_TRUE(f.apply(&src, all, dst.get(), p.dstRect, all, {}, {}));
    return filterref::readSurface(*dst);
}

uint32_t channel(uint32_t p, int shift)
{
    return (p >> shift) & 0xFF;
}

TEST(ConvolutionFilter, BoxOfOnesInSinglePrecision)
{
    std::mt19937 random(1);
    auto src = surface(13, 11);
    filterref::Image in { 13, 11, std::vector<uint32_t>(13 * 11) };
    for (uint32_t& p : in.px)
        p = 0xFF000000 | (random() & 0xFFFFFF);
    filterref::writeSurface(*src, in);
    const filterref::Image out = convolved(*kernel(3, 3, std::vector<float>(9, 1.0f), 9), *src);
    ASSERT_EQ(out.w, 15);
    ASSERT_EQ(out.h, 13);
    for (int32_t y = 0; y < out.h; ++y) {
        for (int32_t x = 0; x < out.w; ++x) {
            uint32_t expected = 0xFF000000;
            for (int shift : { 16, 8, 0 }) {
                float sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += 1.0f
                            * float(channel(
                                in.at(std::clamp(x - 1 + dx, 0, 12), std::clamp(y - 1 + dy, 0, 10)), shift));
                const float v = -0.499f + (1.0f / 9.0f) * sum;
                expected |= uint32_t(std::clamp<long>(std::lrintf(v), 0, 255)) << shift;
            }
            ASSERT_EQ(out.at(x, y), expected) << x << "," << y;
        }
    }
}

TEST(ConvolutionFilter, DivisorZeroActsAsOne)
{
    std::mt19937 random(2);
    auto src = surface(9, 9);
    fillRandom(*src, random);
    const std::vector<float> weights { 0, 0.25f, 0, 0.25f, 0, 0.25f, 0, 0.25f, 0 };
    EXPECT_EQ(convolved(*kernel(3, 3, weights, 0), *src).px, convolved(*kernel(3, 3, weights, 1), *src).px);
}

TEST(ConvolutionFilter, ColourBeyondEdgesWithoutClamp)
{
    auto src = surface(6, 6);
    fillSolid(*src, 0xFF000000);
    auto f = kernel(3, 3, std::vector<float>(9, 1.0f), 9);
    f->clamp = 0;
    f->color = 0xFF0000FF;
    const filterref::Image out = convolved(*f, *src);
    // (1, 1) is the source's corner: five of its nine samples lie beyond.
    EXPECT_EQ(out.at(1, 1), 0xFF00008Du); // lrintf(-0.499 + 5 × 255 / 9) = 141
    EXPECT_EQ(out.at(3, 3), 0xFF000000u); // inside: no blue
    EXPECT_EQ(out.at(0, 0), 0xFF0000E2u); // eight beyond: 226.2
    // With clamp the edges repeat the black source.
    f->clamp = 1;
    for (uint32_t p : convolved(*f, *src).px)
        ASSERT_EQ(p, 0xFF000000u);
}

TEST(ConvolutionFilter, PreserveAlphaPremultipliesByCentre)
{
    std::mt19937 random(4);
    auto src = surface(10, 8);
    fillRandom(*src, random);
    const filterref::Image in = filterref::readSurface(*src);
    // The centre alone, weight 1: colours are the un-premultiplied source,
    // premultiplied again by its own alpha.
    auto f = kernel(3, 3, { 0, 0, 0, 0, 1, 0, 0, 0, 0 }, 1);
    f->preserveAlpha = 1;
    const filterref::Image out = convolved(*f, *src);
    for (int32_t y = 0; y < in.h; ++y) {
        for (int32_t x = 0; x < in.w; ++x) {
            const uint32_t p = unpremultiplyPixel(in.at(x, y)) | 0xFF000000;
            const uint32_t alpha = in.at(x, y) >> 24;
            ASSERT_EQ(out.at(x + 1, y + 1), alpha == 255 ? p : scalePixelByAlpha(p, alpha)) << x << "," << y;
        }
    }
    // Summed alpha instead: a half-transparent blur of an opaque image.
    auto opaque = surface(4, 4);
    fillSolid(*opaque, 0xFFFFFFFF);
    f->preserveAlpha = 0;
    f->matrix = { 0, 0, 0, 0, 0.5f, 0, 0, 0, 0 };
    EXPECT_EQ(convolved(*f, *opaque).at(2, 2) >> 24, 127u); // lrintf(127.5 - 0.499)
}

TEST(ConvolutionFilter, EvenSizesSampleBackAndCentre)
{
    auto src = surface(6, 6);
    fillSolid(*src, 0xFF000000);
    filterref::Image in = filterref::readSurface(*src);
    in.at(3, 2) = 0xFFFFFFFF;
    filterref::writeSurface(*src, in);
    // 2 × 2 grows by 1; its columns and rows sample offsets -1 and 0.
    const struct {
        std::vector<float> weights;
        int32_t dx, dy; // where the white pixel lands, relative to (3, 2)
    } cases[] = {
        { { 1, 0, 0, 0 }, 1, 1 }, // offset (-1, -1): seen from one right and below
        { { 0, 1, 0, 0 }, 0, 1 },
        { { 0, 0, 1, 0 }, 1, 0 },
        { { 0, 0, 0, 1 }, 0, 0 },
    };
    for (const auto& c : cases) {
        const filterref::Image out = convolved(*kernel(2, 2, c.weights, 1), *src);
        ASSERT_EQ(out.w, 8);
        for (int32_t y = 1; y < 7; ++y)
            for (int32_t x = 1; x < 7; ++x) {
                // Output (x, y) is centred on source (x - 1, y - 1).
                const bool white = x - 1 == 3 + c.dx && y - 1 == 2 + c.dy;
                ASSERT_EQ(out.at(x, y), white ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
            }
    }
}

TEST(ConvolutionFilter, EmptyKernelCopies)
{
    std::mt19937 random(6);
    auto src = surface(7, 5);
    fillRandom(*src, random);
    const filterref::Image in = filterref::readSurface(*src);
    // A kernel with no columns or no rows copies the source to its place
    // in the (possibly grown) output.
    const struct {
        int32_t columns, rows, hx, hy;
    } cases[] = { { 0, 0, 0, 0 }, { 0, 3, 0, 1 }, { 5, 0, 2, 0 } };
    for (const auto& c : cases) {
        const filterref::Image out = convolved(*kernel(c.columns, c.rows, {}, 1), *src);
        ASSERT_EQ(out.w, 7 + 2 * c.hx);
        ASSERT_EQ(out.h, 5 + 2 * c.hy);
        for (int32_t y = 0; y < in.h; ++y)
            for (int32_t x = 0; x < in.w; ++x)
                ASSERT_EQ(out.at(x + c.hx, y + c.hy), in.at(x, y)) << c.columns << "x" << c.rows;
    }
}

TEST(ConvolutionFilter, InPlaceEqualsFromCopy)
{
    std::mt19937 random(8);
    auto image = surface(90, 70);
    fillRandom(*image, random);
    auto copy = surface(90, 70);
    filterref::writeSurface(*copy, filterref::readSurface(*image));
    auto expected = surface(90, 70);
    filterref::writeSurface(*expected, filterref::readSurface(*image));
    auto f = kernel(5, 3, { 1, 2, 3, 2, 1, 0, 1, 4, 1, 0, -1, -2, -3, -2, -1 }, 4);
    f->bias = 20;
    const SurfaceRect all { 0, 90, 0, 70 };
    // dstRect moved back by the growth: the output lands on the source.
    const SurfaceRect dstRect { -4, 90, -2, 70 };
    ASSERT_TRUE(f->apply(copy.get(), all, expected.get(), dstRect, all, {}, {}));
    ASSERT_TRUE(f->apply(image.get(), all, image.get(), dstRect, all, {}, {}));
    EXPECT_EQ(filterref::readSurface(*image).px, filterref::readSurface(*expected).px);
}

TEST(ConvolutionFilter, RefusesKernelLargerThanItsStorage)
{
    auto src = surface(4, 4);
    auto f = kernel(3, 3, std::vector<float>(4, 1.0f), 1);
    const filtertest::OutputPlacement p = placeOutput(*f, { 0, 4, 0, 4 }, { 0, 4, 0, 4 });
    auto dst = surface(p.width, p.height);
    EXPECT_FALSE(f->apply(src.get(), { 0, 4, 0, 4 }, dst.get(), p.dstRect, { 0, 4, 0, 4 }, {}, {}));
    // Growing the sizes grows the storage, keeping the entries.
    f->resizeConvolutionMatrix(4, 4);
    EXPECT_EQ(f->matrixCount(), 16);
    EXPECT_EQ(f->matrix[3], 1.0f);
    EXPECT_EQ(f->matrix[4], 0.0f);
    f->resizeConvolutionMatrix(2, 2);
    EXPECT_EQ(f->matrixCount(), 16);
}

} // namespace
