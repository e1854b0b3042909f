// render/bitmap/filters/tests/BoxBlurTest.cpp: the box blur's parameters,
// its passes against the formula, and the blur filter's two paths.
#include "render/bitmap/filters/BoxBlur.h"
#include "render/bitmap/filters/tests/FilterFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using filterref::Image;
using namespace filtertest;

TEST(BoxBlur, Parameters)
{
    struct Case {
        int32_t length;
        double r;
        int32_t a, m, cf, w;
        uint32_t mul;
    };
    const Case cases[] = {
        { 100, 2, 32, 0, 16, 64, 262145 },
        { 100, 4.5, 16, 1, 12, 72, 233017 },
        { 100, 5, 16, 2, 0, 80, 209716 },
        { 1000, 300, 1, 126, 0, 253, 66314 },
        // r' is capped at half the row.
        { 10, 40, 16, 2, 0, 80, 209716 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        const BoxBlurParams p = boxBlurParams(c.length, c.r);
        EXPECT_TRUE(p.blurs);
        EXPECT_EQ(p.a, c.a);
        EXPECT_EQ(p.m, c.m);
        EXPECT_EQ(p.cf, c.cf);
        EXPECT_EQ(p.cg, c.a - c.cf);
        EXPECT_EQ(p.n, c.m + 1);
        EXPECT_EQ(p.w, c.w);
        EXPECT_EQ(p.mul, c.mul);
    }
    EXPECT_FALSE(boxBlurParams(100, 1.0).blurs);
    EXPECT_FALSE(boxBlurParams(2, 8).blurs);
    EXPECT_FALSE(boxBlurParams(100, NAN).blurs);
}

TEST(BoxBlur, RowsAgainstTheFormula)
{
    // r = 2 by hand: (16 in[k-1] + 32 in[k] + 16 in[k+1]) × 262145 >> 24.
    const std::vector<uint8_t> row { 0, 255, 10, 200, 7 };
    std::vector<uint8_t> out(5);
    blurRows8(row.data(), 5, 1, 5, out.data(), 1, 1, 2);
    for (int k = 0; k < 5; ++k) {
        const uint32_t v = 16u * row[size_t(std::max(k - 1, 0))] + 32u * row[size_t(k)]
            + 16u * row[size_t(std::min(k + 1, 4))];
        EXPECT_EQ(out[size_t(k)], (v * 262145u) >> 24);
    }
    // A constant 255 row stays 255 through any number of passes at W = 64.
    const std::vector<uint8_t> full(100, 255);
    std::vector<uint8_t> kept(100);
    blurRows8(full.data(), 100, 1, 100, kept.data(), 1, 7, 2);
    EXPECT_EQ(kept, full);

    std::mt19937 random(5);
    for (int trial = 0; trial < 200; ++trial) {
        const int32_t length = 1 + int32_t(random() % 600);
        const double r = (random() % 3000) / 10.0;
        const int32_t passes = 1 + int32_t(random() % 3);
        std::vector<uint32_t> in(static_cast<size_t>(length));
        std::vector<uint8_t> in8(static_cast<size_t>(length));
        std::vector<uint32_t> in32(static_cast<size_t>(length));
        for (int32_t i = 0; i < length; ++i) {
            in8[size_t(i)] = uint8_t(in[size_t(i)] = random() % 256);
            in32[size_t(i)] = randomPixel(random);
        }
        std::vector<uint32_t> expect = in;
        for (int p = 0; p < passes && boxBlurParams(length, r).blurs; ++p)
            expect = filterref::blurPass(expect, r);
        std::vector<uint8_t> got(static_cast<size_t>(length));
        blurRows8(in8.data(), length, 1, length, got.data(), 1, passes, r);
        ASSERT_EQ(std::vector<uint32_t>(got.begin(), got.end()), expect) << length << " " << r;

        // 32-bit rows, as a 1-row image (transposed: a column out).
        const Image image { length, 1, in32 };
        const Image want = filterref::blurImage(image, passes, r, 1);
        std::vector<uint32_t> got32(static_cast<size_t>(length));
        blurRows32(in32.data(), length, 1, length, got32.data(), 1, passes, r);
        ASSERT_EQ(got32, want.px) << length << " " << r;
    }
}

TEST(BoxBlur, TransparentNeighbourhoodIsZero)
{
    // Colour without alpha (as opaque-format pixels whose alpha byte is 0
    // would give) blurs to 0 in every channel.
    std::vector<uint32_t> row(20, 0x00FFFFFF);
    row[0] = 0xFF808080;
    std::vector<uint32_t> out(20);
    blurRows32(row.data(), 20, 1, 20, out.data(), 1, 1, 2);
    EXPECT_NE(out[1], 0u);
    for (size_t i = 2; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0u) << i;
}

// Applies blur with src's whole area at the usual placement into a
// destination of the generated size grown by margin on each side.
struct BlurRun {
    std::unique_ptr<MemoryPixelSurface> dst;
    OutputPlacement place;
    bool result = false;
};
BlurRun runBlur(const SBlurFilter& blur, PixelSurface& src, const SurfaceRect& srcRect, int32_t margin,
    int32_t version, const FilterScale& scale = {})
{
    BlurRun run;
    const SurfaceRect bounds = surfaceBounds(src);
    run.place = placeOutput(blur, srcRect, bounds, scale);
    run.dst = surface(run.place.width + 2 * margin, run.place.height + 2 * margin);
    fillSolid(*run.dst, 0x11223344);
    FilterEnvironment environment;
    environment.movieVersion = version;
    run.result = blur.apply(&src, srcRect, run.dst.get(), moveRect(run.place.dstRect, margin, margin), bounds,
        scale, environment);
    return run;
}

TEST(BlurFilter, NoBlurCopiesTheSource)
{
    std::mt19937 random(9);
    auto src = surface(13, 9);
    fillRandom(*src, random);
    const Image in = filterref::readSurface(*src);
    for (auto [bx, by, quality] : { std::tuple { 1.0, 1.0, 1 }, { 8.0, 8.0, 0 } }) {
        SBlurFilter blur;
        blur.blurX = bx;
        blur.blurY = by;
        blur.quality = quality;
        const BlurRun run = runBlur(blur, *src, surfaceBounds(*src), 0, 10);
        ASSERT_TRUE(run.result);
        const Image out = filterref::readSurface(*run.dst);
        const int32_t ex = -run.place.dstRect.xmin, ey = -run.place.dstRect.ymin;
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 13; ++x)
                ASSERT_EQ(out.at(x + ex, y + ey), in.at(x, y));
    }
}

// The expected output of the scratch path: the blur of the source's area
// grown by the margins (zeros outside the source's bounds), cut to the
// output and placed at the destination's origin.
Image scratchExpectation(const SBlurFilter& blur, const Image& src, const SurfaceRect& srcRect,
    const BlurRun& run, int32_t margin, const FilterScale& scale)
{
    int32_t ex, ey;
    blurMargins(blur, scale, &ex, &ey);
    const SurfaceRect s { srcRect.xmin - ex, srcRect.xmin - ex + run.place.width, srcRect.ymin - ey,
        srcRect.ymin - ey + run.place.height };
    const SurfaceRect g { s.xmin - ex - 1, s.xmax + ex + 1, s.ymin - ey - 1, s.ymax + ey + 1 };
    Image window { rectWidth(g), rectHeight(g), std::vector<uint32_t>(size_t(rectArea(g)), 0) };
    for (int32_t y = g.ymin; y < g.ymax; ++y)
        for (int32_t x = g.xmin; x < g.xmax; ++x)
            if (x >= 0 && x < src.w && y >= 0 && y < src.h)
                window.at(x - g.xmin, y - g.ymin) = src.at(x, y);
    const Image blurred = filterref::blurImage(
        window, blur.quality, scaledBlurAmount(blur.blurX, scale.sx), scaledBlurAmount(blur.blurY, scale.sy));
    Image out = filterref::readSurface(*run.dst);
    for (int32_t y = 0; y < rectHeight(s); ++y)
        for (int32_t x = 0; x < rectWidth(s); ++x)
            out.at(x + margin, y + margin) = blurred.at(x + ex + 1, y + ey + 1);
    return out;
}

TEST(BlurFilter, ScratchPathMatchesTheFormula)
{
    std::mt19937 random(21);
    for (int trial = 0; trial < 60; ++trial) {
        auto src = surface(4 + int32_t(random() % 40), 4 + int32_t(random() % 40));
        fillRandom(*src, random);
        SBlurFilter blur;
        blur.blurX = (random() % 400) / 10.0;
        blur.blurY = (random() % 400) / 10.0;
        blur.quality = 1 + int32_t(random() % 3);
        const FilterScale scale { 0.5 + (random() % 16) / 10.0, 0.5 + (random() % 16) / 10.0 };
        const SurfaceRect srcRect { int32_t(random() % 3), src->width() - int32_t(random() % 3),
            int32_t(random() % 3), src->height() - int32_t(random() % 3) };
        // A margin round the output keeps the destination from being
        // covered, so the scratch path runs.
        const BlurRun run = runBlur(blur, *src, srcRect, 1, 10, scale);
        ASSERT_TRUE(run.result);
        const Image expect = scratchExpectation(blur, filterref::readSurface(*src), srcRect, run, 1, scale);
        ASSERT_EQ(filterref::readSurface(*run.dst).px, expect.px) << "trial " << trial;
    }
}

TEST(BlurFilter, VersionNineCoveringTheDestinationBlursInPlace)
{
    // The source rectangle is inside a larger source: the scratch path
    // reads the pixels round it, the in-place path repeats the output's
    // own edge pixels.
    std::mt19937 random(3);
    auto src = surface(40, 40);
    fillRandom(*src, random);
    SBlurFilter blur;
    blur.blurX = blur.blurY = 30;
    const SurfaceRect srcRect { 10, 30, 10, 30 };
    const Image in = filterref::readSurface(*src);

    const BlurRun inPlace = runBlur(blur, *src, srcRect, 0, 9);
    ASSERT_TRUE(inPlace.result);
    int32_t ex, ey;
    blurMargins(blur, {}, &ex, &ey);
    Image window { inPlace.place.width, inPlace.place.height, {} };
    window.px.assign(size_t(window.w) * window.h, 0);
    for (int32_t y = 0; y < window.h; ++y)
        for (int32_t x = 0; x < window.w; ++x) {
            const int32_t sx = srcRect.xmin - ex + x, sy = srcRect.ymin - ey + y;
            if (sx >= 0 && sx < 40 && sy >= 0 && sy < 40)
                window.at(x, y) = in.at(sx, sy);
        }
    EXPECT_EQ(filterref::readSurface(*inPlace.dst).px, filterref::blurImage(window, 1, 30, 30).px);

    // Version 10: the amount is more than half the output, so the scratch
    // path runs, and the result differs.
    const BlurRun scratch = runBlur(blur, *src, srcRect, 0, 10);
    ASSERT_TRUE(scratch.result);
    const Image expect = scratchExpectation(blur, in, srcRect, scratch, 0, {});
    EXPECT_EQ(filterref::readSurface(*scratch.dst).px, expect.px);
    EXPECT_NE(expect.px, filterref::readSurface(*inPlace.dst).px);
}

TEST(BlurFilter, RefusesWhatItCannotWrite)
{
    auto src = surface(10, 10);
    auto dst = surface(10, 10);
    SBlurFilter blur;
    EXPECT_FALSE(
        blur.apply(nullptr, { 0, 10, 0, 10 }, dst.get(), { 0, 10, 0, 10 }, { 0, 10, 0, 10 }, {}, {}));
    // Output wholly outside the destination.
    EXPECT_FALSE(
        blur.apply(src.get(), { 0, 10, 0, 10 }, dst.get(), { 50, 60, 0, 10 }, { 0, 10, 0, 10 }, {}, {}));
    // Edges past 32 bits.
    EXPECT_FALSE(blur.apply(src.get(), { 0, 10, 0, 10 }, dst.get(), { INT32_MAX - 1, INT32_MAX, 0, 10 },
        { 0, 10, 0, 10 }, {}, {}));
}

} // namespace
