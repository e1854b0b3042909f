// render/software/raster/tests/BitmapFillTest.cpp: the bitmap samplers and
// bitmap fills, beside pixman's affine filters, and perspective fills.
#include "render/software/raster/BitmapFill.h"
#include "render/bitmap/core/FrameSource.h"
#include "render/bitmap/core/PixelFetch.h"
#include "render/software/raster/BitmapSamplers.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using rastertest::channel;

using rastertest::Canvas;
using rastertest::fixedMatrix;
using rastertest::paintFill;

// A locked core of random content in format 3, 4 or 5, and its pixels as
// premultiplied 32-bit words (what every sampler should see).
struct RandomCore {
    // Fills the core through its own pixel buffer and records, beside each stored pixel, the word
    // a sampler should read back, so the reference does not depend on the samplers under test. The
    // seed fixes the content: the same arguments give the same pixels on each run.
    RandomCore(uint32_t format, int32_t width, int32_t height, uint32_t seed)
    {
        std::mt19937 random(seed);
        // Entry 0 is the number of colours and the colours start at entry 1, which is why both the
        // filling loop and the lookup below index with 1 + i.
        uint32_t palette[1 + 256] = { 256 };
        for (int i = 0; i < 256; ++i) {
            // Every fifth entry is opaque, the others take an alpha from 0 to 255. Each channel is
            // drawn modulo alpha + 1, so it cannot exceed the alpha and the word is a valid
            // premultiplied colour; at alpha 0 the modulus is 1 and the channels are all 0.
            const uint32_t alpha = i % 5 == 0 ? 255 : random() % 256;
            auto c = [&] { return uint32_t(random() % (alpha + 1)); };
            palette[1 + i] = alpha << 24 | c() << 16 | c() << 8 | c();
        }
        // The palette is passed for the indexed format alone; the 16-bit and 32-bit cores hold
        // their colours in the pixels and get null.
        EXPECT_TRUE(core.setup(format, width, height, format == SBitmapCore::kFormat8 ? palette : nullptr));
        core.setTransparent(format != SBitmapCore::kFormat16);
        core.lockBits(true);
        uint8_t* pixels = core.getPixelBuffer();
        for (int32_t y = 0; y < height; ++y) {
            // Rows are stepped by rowBytes(), not by the width times the pixel size, since a row
            // of the core may be longer than its pixels.
            uint8_t* row = pixels + y * core.rowBytes();
            for (int32_t x = 0; x < width; ++x) {
                uint32_t word;
                if (format == SBitmapCore::kFormat8) {
                    row[x] = uint8_t(random());
                    word = palette[1 + row[x]];
                } else if (format == SBitmapCore::kFormat16) {
                    // The mask keeps 15 bits, five for each channel. There is no alpha in such a
                    // word, which matches the core being marked as not transparent above.
                    const uint16_t v = uint16_t(random() & 0x7FFF);
                    reinterpret_cast<uint16_t*>(row)[x] = v;
                    word = expand555Word(v);
                } else {
                    // About a third of the words are made opaque and the rest translucent, so both
                    // kinds of pixel lie next to each other under one filter footprint.
                    const uint32_t alpha = random() % 3 == 0 ? 255 : random() % 256;
                    auto c = [&] { return uint32_t(random() % (alpha + 1)); };
                    word = alpha << 24 | c() << 16 | c() << 8 | c();
                    reinterpret_cast<uint32_t*>(row)[x] = word;
                }
                // The reference is packed without row padding: pixel (x, y) is at y * width + x,
                // whatever rowBytes() is in the core.
                words.push_back(word);
            }
        }
        core.unlockBits();
    }
    SBitmapCore core;
    std::vector<uint32_t> words;
};

// Paints each format, transform, filter and edge mode with a bitmap fill, then has pixman paint
// the same points of the same pixels and compares channel by channel. The matrix given to pixman
// is derived from the fill's own matrix and offsets after painting, so the test checks the
// sampling and not the conversion from doubles to 16.16.
TEST(BitmapFill, AgreesWithPixmanOnInteriorPixels)
{
    initRasterTables();
    struct Transform {
        const char* name;
        double a, b, c, d, tx, ty;
    };
    // Destination pixel to source pixel.
    const Transform kTransforms[] = {
        { "scaled up", 0.37, 0, 0, 0.41, 3.3, 2.1 },
        { "scaled down a little", 0.9, 0, 0, 0.8, 0.6, 0.2 },
        { "rotated", 0.6 * std::cos(0.5), 0.6 * std::sin(0.5), -0.6 * std::sin(0.5), 0.6 * std::cos(0.5),
            20.5, 3.25 },
    };
    // The canvas is larger than the 37 x 29 source in both directions. Scaled down a little,
    // column 47 samples near 0.9 * 47 + 0.6 = 42.9, past the last source column, so the clamped
    // and repeated cases differ there.
    const int32_t w = 48, h = 40;
    for (uint32_t format : { SBitmapCore::kFormat8, SBitmapCore::kFormat16, SBitmapCore::kFormat32 }) {
        RandomCore source(format, 37, 29, format);
        // pixman works on the buffer it is given and takes no copy, so image has to outlive src;
        // src is unreferenced at the end of the loop body, before the vector goes.
        std::vector<uint32_t> image = source.words;
        pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 37, 29, image.data(), 37 * 4);
        for (const Transform& t : kTransforms) {
            for (bool smooth : { false, true }) {
                for (bool clamp : { true, false }) {
                    SCOPED_TRACE(testing::Message()
                        << "format " << format << ", " << t.name << (smooth ? ", bilinear" : ", nearest")
                        << (clamp ? ", clamped" : ", repeated"));
                    Canvas canvas(w, h, 1);
                    // Smoothing needs both the raster's quality flag and the fill's own request.
                    // Here the two are switched together, and the assertion on smoothing() below
                    // confirms that the fill took the intended filter.
                    canvas.raster.setQualityFlags(smooth ? 1 : 0);
                    RColor fill;
                    fill.setBitmap(nullptr, &source.core, fixedMatrix(t.a, t.b, t.c, t.d, t.tx, t.ty),
                        clamp ? BitmapFillData::kClamp : 0, smooth);
                    const std::vector<uint32_t> ours = paintFill(canvas, fill);
                    const BitmapFillData& data = *fill.bitmapData();
                    ASSERT_EQ(data.smoothing(), smooth);
                    const BitmapMatrix& m = data.matrix;
                    // pixman samples at T(x + 0.5, y + 0.5): the same points as
                    // ours, bilinear half a pixel on, nearest one unit on
                    // (it rounds an exact pixel edge down).
                    const int64_t shift = smooth ? 32768 : 1;
                    // Each row lists the factors of x, of y and the constant, so a pairs with c
                    // and b with d. Taking off (a + c) / 2 cancels the half pixel pixman adds to
                    // the position. Unscaled with the bilinear shift, pixel 0 lands on tx - 32768
                    // + 32768 + 32768, half a pixel past tx; pixman's filter takes that half off
                    // again and blends from tx itself.
                    pixman_transform_t transform
                        = { { { m.a, m.c, m.tx + data.offsets[0] - (m.a + m.c) / 2 + int32_t(shift) },
                            { m.b, m.d, m.ty + data.offsets[1] - (m.b + m.d) / 2 + int32_t(shift) },
                            { 0, 0, pixman_fixed_1 } } };
                    pixman_image_set_transform(src, &transform);
                    pixman_image_set_filter(
                        src, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
                    // Padding repeats the edge pixels outward, as a clamped fill does; the normal
                    // repeat tiles the image, as an unclamped fill does.
                    pixman_image_set_repeat(src, clamp ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NORMAL);
                    std::vector<uint32_t> theirs(size_t(w) * h);
                    pixman_image_t* dst
                        = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, theirs.data(), w * 4);
                    // The source operator overwrites the destination, so the translucent source
                    // words arrive in theirs unblended and can be compared directly.
                    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
                    pixman_image_unref(dst);
                    int worst = 0, compared = 0;
                    for (int32_t y = 0; y < h; ++y) {
                        for (int32_t x = 0; x < w; ++x) {
                            // Interior: the whole footprint one pixel inside the
                            // bitmap (after wrapping, for a repeat).
                            const double u
                                = (double(m.a) * x + double(m.c) * y + m.tx + data.offsets[0]) / 65536;
                            const double v
                                = (double(m.b) * x + double(m.d) * y + m.ty + data.offsets[1]) / 65536;
                            // Using floor makes the wrap right for negative positions as well: u =
                            // -1.5 gives -1.5 + 37 = 35.5, where a truncating remainder would stay
                            // negative.
                            const double wu = clamp ? u : u - 37 * std::floor(u / 37);
                            const double wv = clamp ? v : v - 29 * std::floor(v / 29);
                            // With 37 columns, a position just under 35 blends columns 34 and 35
                            // and leaves the last column, 36, untouched; the limit of 27 does the
                            // same for 29 rows. The edges have tests of their own further down.
                            if (wu < 1 || wv < 1 || wu > 35 || wv > 27)
                                continue;
                            ++compared;
                            const size_t i = size_t(y) * w + x;
                            for (int s = 0; s < 32; s += 8)
                                worst = std::max(
                                    worst, std::abs(int(channel(ours[i], s)) - int(channel(theirs[i], s))));
                        }
                    }
                    // Guards against an empty comparison: if a transform moved nearly all of the
                    // 1920 pixels outside the interior, worst would stay 0 and the next check
                    // would pass without testing anything.
                    EXPECT_GT(compared, 100);
                    // Nearest sampling copies a source pixel and must match exactly. Bilinear
                    // weights are rounded to a few bits in both implementations, though not alike,
                    // so a channel may differ by up to 3.
                    EXPECT_LE(worst, smooth ? 3 : 0);
                }
            }
        }
        pixman_image_unref(src);
    }
}

// Builds the fill data by hand, without an RColor or a raster, so that a sampler can be called
// directly on positions the test chooses. Both axes get the same step, and a caller that wants a
// different vertical step overwrites view.dyPerRow. The fill holds a pointer to core: the tests
// keep the core alive and locked while they sample.
BitmapFillData samplerFill(SBitmapCore* core, int32_t step, bool boxAllowed, bool opaque)
{
    BitmapFillData fill;
    fill.bitmap = core;
    fill.flags = BitmapFillData::kClamp;
    fill.state = boxAllowed ? BitmapFillData::kBoxAllowed : 0;
    fill.view.bitmap = core;
    fill.view.dxPerPixel = step;
    fill.view.dyPerRow = step;
    // Decides what a footprint of clear pixels means to the box filter: for an opaque fill they do
    // not count, for a translucent one they do. The box filter test below checks both results.
    fill.view.countTransparent = !opaque;
    return fill;
}

// Pins down a property of the run sampler that the clamped fill has to work around: the right
// neighbour of the last column is column 0, even when the fill's flags say clamp.
TEST(BitmapSamplers, BilinearLastColumnBlendsWithColumnZero)
{
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 4, 2));
    core.lockBits(true);
    auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer());
    row[0] = 0xFF0000C8;
    row[3] = 0xFF000064;
    const BitmapFillData fill = samplerFill(&core, 0x10000, false, true);
    // Position 3.5 in 16.16: halfway between column 3 and its right neighbour. The vertical
    // fraction is 0, so the second row has no weight in the result.
    int32_t x = (3 << 16) | 0x8000, y = 0;
    IPixel out = 0;
    sampleBilinear32(fill, &x, &y, 1, &out);
    // Blue 200 of column 0 and blue 100 of column 3 at weight 128 each: (25600 + 12800) >> 8 =
    // 150. A sampler that clamped would give 100.
    EXPECT_EQ(pixelBlue(out), (0xC8u * 128 + 0x64u * 128) >> 8);
    // The sampler advances x by one step for each pixel and neither wraps nor clamps it, so a
    // caller can continue a run from where the last one stopped.
    EXPECT_EQ(x, (4 << 16) | 0x8000) << "the position after the run";
    core.unlockBits();
}

// Runs along a row by whole source pixels keep the fractions of their first
// sample: each pixel against the filter worked out channel by channel, at
// the last column (whose right neighbour is column 0), the last row (whose
// lower neighbour is row 0) and past the bitmap (clamped).
TEST(BitmapSamplers, RunsOfOneFractionAreTheFiltersPixels)
{
    struct Run {
        const char* name;
        // Start position and horizontal step in 16.16 source pixels, then the number of samples; v
        // stays fixed along the run.
        int32_t u, v, du, n;
    };
    const int32_t w = 23, h = 9;
    // The second run samples 14.5, 16.5 and so on to 22.5, which ends on the last column. The row
    // 0x200FF has a fraction below 1/256, so its vertical weight is 0. The last run goes from -2.5
    // to 27.5 and leaves the bitmap on both sides.
    const Run kRuns[] = {
        { "half size, half a pixel on", 0x8000, 0x28000, 0x20000, 11 },
        { "half size to the last column", (w - 9) << 16 | 0x8000, 0x38000, 0x20000, 5 },
        { "odd fractions", 0x14080, 0x200FF, 0x20000, 10 },
        { "unscaled with a fraction", 0x1C000, 0x34000, 0x10000, w - 1 },
        { "a third size on the last row", 0x4000, (h - 1) << 16 | 0xC000, 0x30000, 7 },
        { "mirrored", (w - 1) << 16 | 0x8000, 0x18000, -0x20000, 12 },
        { "whole pixels", 0, 0x50000, 0x10000, w },
        { "whole pixels at half size", 0x10000, 0x20000, 0x20000, 11 },
        { "past both ends", -(3 << 16) | 0x8000, 0x8000, 0x20000, 16 },
    };
    for (uint32_t format : { SBitmapCore::kFormat8, SBitmapCore::kFormat16, SBitmapCore::kFormat32 }) {
        RandomCore source(format, w, h, format + 11);
        source.core.lockBits(false);
        const BitmapSampler sampler = smoothingSamplerFor(format);
        for (const Run& run : kRuns) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", " << run.name);
            BitmapFillData stepping = samplerFill(&source.core, run.du, false, false);
            // samplerFill set both steps to du; the rows are put back to one source pixel each, so
            // that just the horizontal scale varies between runs.
            stepping.view.dyPerRow = 0x10000;
            // The output starts as all ones, so a pixel the sampler fails to write shows up as a
            // mismatch instead of passing as a clear one.
            std::vector<IPixel> out(size_t(run.n), ~IPixel(0));
            int32_t x = run.u, y = run.v;
            sampler(stepping, &x, &y, run.n, out.data());
            EXPECT_EQ(x, run.u + run.n * run.du);
            EXPECT_EQ(y, run.v);
            std::vector<uint32_t> direct(size_t(run.n), 0);
            // 32-bit sources have a second sampler that writes packed words straight out for
            // opaque fills. It runs over the same positions and must give the same colours with
            // alpha set to 255.
            if (format == SBitmapCore::kFormat32) {
                BitmapFillData opaque = samplerFill(&source.core, run.du, false, true);
                opaque.view.dyPerRow = 0x10000;
                opaque.opaqueFill = true;
                // The first sampler moved x to the end of its run, so the start position has to be
                // restored before the second one.
                x = run.u;
                y = run.v;
                sampleBilinear32To32(opaque, &x, &y, run.n, direct.data());
                EXPECT_EQ(x, run.u + run.n * run.du);
            }
            for (int32_t i = 0; i < run.n; ++i) {
                const int32_t u = run.u + i * run.du;
                // The position is clamped before the neighbours are chosen. At u = 27.5, px
                // becomes 22 and its neighbour is column 0; at u = -2.5, px becomes 0 and its
                // neighbour is column 1. The fraction is kept in both cases.
                const int32_t px = std::clamp(u >> 16, 0, w - 1), py = std::clamp(run.v >> 16, 0, h - 1);
                const int32_t nx = px + 1 < w ? px + 1 : 0, ny = py + 1 < h ? py + 1 : 0;
                // The fraction is cut to its top 8 bits. Shifting a negative u and masking still
                // gives the distance from the pixel below: -2.5 yields 128.
                const uint32_t fx = uint32_t(u >> 8) & 0xFF, fy = uint32_t(run.v >> 8) & 0xFF;
                // Three weights are truncated and the fourth takes what is left, so the sum is
                // exactly 256. With fx = fy = 1 they are 254, 0, 0 and 2. Were w11 truncated too,
                // an even colour of 255 would come back darker.
                const uint32_t w00 = ((256 - fx) * (256 - fy)) >> 8, w10 = (fx * (256 - fy)) >> 8;
                const uint32_t w01 = ((256 - fx) * fy) >> 8, w11 = 256 - w00 - w10 - w01;
                auto word = [&](int32_t cx, int32_t cy) { return source.words[size_t(cy) * w + cx]; };
                uint32_t expected = 0;
                for (int s = 0; s < 32; s += 8) {
                    const uint32_t sum = channel(word(px, py), s) * w00 + channel(word(nx, py), s) * w10
                        + channel(word(px, ny), s) * w01 + channel(word(nx, ny), s) * w11;
                    expected |= (sum >> 8) << s;
                }
                EXPECT_EQ(packPixel(out[size_t(i)]), expected) << "pixel " << i;
                if (format == SBitmapCore::kFormat32) {
                    EXPECT_EQ(direct[size_t(i)], expected | 0xFF000000u) << "direct pixel " << i;
                }
            }
        }
        source.core.unlockBits();
    }
}

// sampleBox reports by its result whether it handled the run. It declines when the step is no more
// than one source pixel, or when the fill's state does not allow the box filter; a caller then has
// to sample in another way.
TEST(BitmapSamplers, BoxFilterTakesOverAboveOneSourcePixel)
{
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 8, 8));
    core.lockBits(true);
    IPixel out[2];
    int32_t x = 0, y = 0;
    EXPECT_FALSE(sampleBox(samplerFill(&core, 0x10000, true, true), &x, &y, 2, out)) << "exactly one pixel";
    EXPECT_TRUE(sampleBox(samplerFill(&core, 0x20000, true, true), &x, &y, 2, out));
    EXPECT_FALSE(sampleBox(samplerFill(&core, 0x20000, false, true), &x, &y, 2, out)) << "not allowed";

    // An all-transparent footprint: the nearest pixel for an opaque fill,
    // transparent otherwise. The memory holds a colour at alpha 0.
    std::fill(reinterpret_cast<uint32_t*>(core.getPixelBuffer()),
        reinterpret_cast<uint32_t*>(core.getPixelBuffer() + 8 * core.rowBytes()), 0x00405060u);
    // The earlier call moved the position, so it is set again, to source pixel (1, 1).
    x = 0x10000;
    y = 0x10000;
    // None of the clear pixels count for an opaque fill, which would leave nothing to average. The
    // result falls back to the nearest pixel, and its colour bytes survive although its alpha is
    // 0.
    ASSERT_TRUE(sampleBox(samplerFill(&core, 0x20000, true, true), &x, &y, 1, out));
    EXPECT_EQ(packPixel(out[0]), 0x00405060u);
    x = 0x10000;
    // For a translucent fill the clear pixels do count: their average has alpha 0 and the colour
    // bytes are dropped, giving exactly 0.
    ASSERT_TRUE(sampleBox(samplerFill(&core, 0x20000, true, false), &x, &y, 1, out));
    EXPECT_EQ(out[0], 0u);
    core.unlockBits();
}

// Cores in formats 0, 1 and 2 can be set up, but the nearest and smoothing samplers return clear
// pixels for them. The palette is all opaque white and all bits of the memory are set, so a
// sampler that decoded a pixel would give a non-zero result.
TEST(BitmapSamplers, LowBitSourcesSampleTransparent)
{
    uint32_t palette[1 + 2] = { 2, 0xFFFFFFFF, 0xFFFFFFFF };
    for (uint32_t format : { 0u, 1u, 2u }) {
        SBitmapCore core;
        ASSERT_TRUE(core.setup(format, 16, 4, palette));
        core.lockBits(true);
        std::fill(core.getPixelBuffer(), core.getPixelBuffer() + 4 * core.rowBytes(), uint8_t(0xFF));
        const BitmapFillData fill = samplerFill(&core, 0x10000, false, true);
        for (BitmapSampler sampler : { nearestSamplerFor(format), smoothingSamplerFor(format) }) {
            // Starting from 1 rather than 0 shows that the sampler writes its zeros and does not
            // merely leave the output alone.
            IPixel out[4] = { 1, 1, 1, 1 };
            int32_t x = 0, y = 0;
            sampler(fill, &x, &y, 4, out);
            for (IPixel p : out)
                EXPECT_EQ(p, 0u) << "format " << format;
        }
        // The lookup of a direct sampler can return null, as it does for these formats, so its
        // result has to be tested before it is called.
        EXPECT_EQ(nearestDirectSamplerFor(2, format), nullptr);
        core.unlockBits();
    }
}

// A core without columns and a null core both turn the fill into a solid of colour 0. Code that
// calls setBitmap must therefore look at kind before it relies on bitmap data being there.
TEST(BitmapFill, EmptyBitmapsPaintNothing)
{
    SBitmapCore empty;
    empty.setup(SBitmapCore::kFormat32, 0, 8);
    RColor fill;
    fill.setBitmap(nullptr, &empty, MATRIX::identity(), 0, true);
    EXPECT_EQ(fill.kind, RColor::kSolid);
    EXPECT_EQ(fill.colour, 0u);
    RColor none;
    none.setBitmap(nullptr, nullptr, MATRIX::identity(), 0, true);
    EXPECT_EQ(none.kind, RColor::kSolid);
}

// When the source is shown smaller, building the cache walks down the chain of half-size cores and
// scales the matrix to the level it picks. The level chosen, not the full-size core, is then the
// one locked for painting.
TEST(BitmapFill, QuarterSizeTakesTheHalfSizeLevelTwice)
{
    initRasterTables();
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 64, 64));
    auto* half = new SBitmapCore();
    ASSERT_TRUE(half->setup(SBitmapCore::kFormat32, 32, 32));
    auto* quarter = new SBitmapCore();
    ASSERT_TRUE(quarter->setup(SBitmapCore::kFormat32, 16, 16));
    half->setHalfLevel(quarter);
    core.setHalfLevel(half);
    Canvas canvas(16, 16, 1);
    RColor fill;
    // Four source pixels for each canvas pixel. Each level halves the step, 4 to 2 to 1, so two
    // halvings end on the 16 x 16 core with a step of 0x10000.
    fill.setBitmap(nullptr, &core, fixedMatrix(4, 0, 0, 4, 0, 0), BitmapFillData::kClamp, true);
    fill.buildCache(&canvas.raster);
    const BitmapFillData& data = *fill.bitmapData();
    EXPECT_EQ(data.mipHalvings, 2);
    EXPECT_EQ(data.bitmap, quarter);
    EXPECT_EQ(data.matrix.a, 0x10000);
    // buildCache takes one lock on the chosen level and freeCache gives it back. A fill whose
    // cache is built must be freed, or the core stays locked.
    EXPECT_EQ(quarter->lockCount(), 1) << "locked for the paint";
    fill.freeCache();
    EXPECT_EQ(quarter->lockCount(), 0);

    RColor twice;
    // A step of 2 becomes 1 after a single halving, and the walk stops there although a smaller
    // level exists.
    twice.setBitmap(nullptr, &core, fixedMatrix(2, 0, 0, 2, 0, 0), BitmapFillData::kClamp, true);
    twice.buildCache(&canvas.raster);
    EXPECT_EQ(twice.bitmapData()->mipHalvings, 1) << "half size: one level";
}

// The columns are blue, then four green, then red, and all rows are alike, so a blend between rows
// changes nothing and a wrong horizontal neighbour is visible at once.
TEST(BitmapFill, ClampedSmoothingSamplesTheOuterColumnClamped)
{
    initRasterTables();
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 6, 6));
    core.lockBits(true);
    for (int32_t y = 0; y < 6; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer() + y * core.rowBytes());
        for (int32_t x = 0; x < 6; ++x)
            row[x] = x == 0 ? 0xFF0000FFu : (x == 5 ? 0xFFFF0000u : 0xFF00FF00u);
    }
    core.unlockBits();
    // Half a pixel on: the run sampler would blend the last column with
    // column 0 (blue into red); the clamped edge keeps it red.
    Canvas canvas(6, 6, 1);
    canvas.raster.setQualityFlags(1);
    RColor fill;
    // The offset of 0.5 puts column 5 at 5.5. Blended evenly with column 0 it would come out as
    // 0xFF7F007F, a purple, instead of pure red.
    fill.setBitmap(nullptr, &core, fixedMatrix(1, 0, 0, 1, 0.5, 0.5), BitmapFillData::kClamp, true);
    const std::vector<uint32_t> pixels = paintFill(canvas, fill);
    ASSERT_TRUE(fill.bitmapData()->smoothing());
    for (int32_t y = 0; y < 6; ++y)
        EXPECT_EQ(pixels[size_t(y) * 6 + 5], 0xFFFF0000u) << "row " << y;
    // Column 2 samples between columns 2 and 3, both green, so an even blend there leaves the
    // colour as it is.
    EXPECT_EQ(pixels[2], 0xFF00FF00u);
}

// A smoothed fill at unscaled steps from a whole pixel skips the filter:
// its bytes against the filter's own at a position 1/65536 on (a fraction
// the filter's 8-bit weights do not see, so the filter gives the same
// pixels, but through every sampling path it had before: the clamped edge
// samples, the run samplers, the direct one).
TEST(BitmapFill, WholePixelSmoothingGivesTheFiltersPixels)
{
    initRasterTables();
    struct Case {
        const char* name;
        uint32_t format;
        bool opaque;
        bool clamp;
        double a, b, c, d; // the steps, each 0 or 1 unit
        int32_t tx, ty; // whole source pixels
        uint32_t surface;
    };
    const Case kCases[] = {
        { "opaque inside the canvas", SBitmapCore::kFormat32, true, true, 1, 0, 0, 1, -3, -2,
            kSurface32Premultiplied },
        { "opaque overlapping every edge", SBitmapCore::kFormat32, true, true, 1, 0, 0, 1, 4, 5,
            kSurface32Premultiplied },
        { "opaque onto an opaque surface", SBitmapCore::kFormat32, true, true, 1, 0, 0, 1, -3, -2,
            kSurface32Opaque },
        { "opaque onto 16 bits", SBitmapCore::kFormat32, true, true, 1, 0, 0, 1, -3, -2, kSurface16Opaque },
        { "with alpha inside", SBitmapCore::kFormat32, false, true, 1, 0, 0, 1, -3, -2,
            kSurface32Premultiplied },
        { "with alpha past the edges", SBitmapCore::kFormat32, false, true, 1, 0, 0, 1, 6, -4,
            kSurface32Premultiplied },
        { "with alpha repeated", SBitmapCore::kFormat32, false, false, 1, 0, 0, 1, 7, -5,
            kSurface32Premultiplied },
        { "opaque repeated", SBitmapCore::kFormat32, true, false, 1, 0, 0, 1, -9, 3,
            kSurface32Premultiplied },
        { "mirrored", SBitmapCore::kFormat32, true, true, -1, 0, 0, 1, 20, -2, kSurface32Premultiplied },
        { "a quarter turn", SBitmapCore::kFormat32, false, true, 0, 1, -1, 0, 20, -2,
            kSurface32Premultiplied },
        { "indexed with alpha", SBitmapCore::kFormat8, false, true, 1, 0, 0, 1, 3, -2,
            kSurface32Premultiplied },
        { "indexed repeated", SBitmapCore::kFormat8, false, false, 1, 0, 0, 1, 3, -2,
            kSurface32Premultiplied },
        { "16-bit", SBitmapCore::kFormat16, true, true, 1, 0, 0, 1, 3, -2, kSurface32Premultiplied },
        { "16-bit repeated onto 16 bits", SBitmapCore::kFormat16, true, false, 1, 0, 0, 1, -5, 2,
            kSurface16Opaque },
    };
    // The canvas is larger than the 21 x 17 source, so each case also paints pixels beyond the
    // bitmap, where the edge is clamped or the image repeats.
    const int32_t w = 30, h = 26;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RandomCore source(c.format, 21, 17, c.format + 7);
        // The random 32-bit words carry alpha. For the opaque cases it is forced to 255 in the
        // pixels first, so that the flag set below is true of the content.
        if (c.opaque && c.format == SBitmapCore::kFormat32) {
            source.core.lockBits(true);
            for (int32_t y = 0; y < 17; ++y) {
                auto* row
                    = reinterpret_cast<uint32_t*>(source.core.getPixelBuffer() + y * source.core.rowBytes());
                for (int32_t x = 0; x < 21; ++x)
                    row[x] |= 0xFF000000u;
            }
            source.core.unlockBits();
        }
        source.core.setTransparent(!c.opaque);
        // Paints the whole canvas with the fill's span callbacks and returns its bytes. The nudge
        // selects the road: 0 stays on whole pixels, one unit of 16.16 forces the filter.
        auto paint = [&](double nudge, bool wholePixels) {
            Canvas canvas(w, h, 1, c.surface);
            // Content that smooths bitmaps moved off the origin.
            canvas.raster.setContentVersionWithoutPlayer(10);
            // The surface is attached again with the content version in place, and the fill's
            // cache is built after that, so the fill is set up under the version the test chose.
            canvas.raster.attach(&canvas.surface, nullptr, 1);
            canvas.raster.setQualityFlags(1);
            RColor fill;
            fill.setBitmap(nullptr, &source.core, fixedMatrix(c.a, c.b, c.c, c.d, c.tx + nudge, c.ty + nudge),
                c.clamp ? BitmapFillData::kClamp : 0, true);
            fill.buildCache(&canvas.raster);
            const BitmapFillData& data = *fill.bitmapData();
            EXPECT_TRUE(data.smoothing());
            // Without this check the comparison could pass for the wrong reason: if neither paint,
            // or both, took the whole-pixel road, the bytes would agree and nothing would have
            // been tested.
            EXPECT_EQ((data.state & BitmapFillData::kWholePixels) != 0, wholePixels);
            std::vector<IPixel> span(size_t(w), 0);
            for (int32_t y = 0; y < h; ++y) {
                canvas.raster.setRow(y);
                // Two spans a row: runs that start inside the bitmap too.
                if (fill.isOpaque()) {
                    // An opaque fill writes straight to the surface row chosen by setRow, so there
                    // is no destination to prepare.
                    fill.paintSpan(&fill, 0, 11, true);
                    fill.paintSpan(&fill, 11, w, true);
                } else {
                    // A translucent fill is composited over a non-zero destination, so an error in
                    // the alpha changes the result and not just an error in the colour.
                    std::fill(span.begin(), span.end(), IPixel(0x00400030002000ull));
                    fill.compositeSpan(&fill, 0, 11, span.data());
                    // The span pointer is that of the first pixel painted, not of the row's start,
                    // so the second call passes the buffer moved on by 11.
                    fill.compositeSpan(&fill, 11, w, span.data() + 11);
                    // The composited row goes out through the raster's writer for the surface
                    // format, which lets one test body serve 32-bit and 16-bit surfaces.
                    canvas.raster.writeSpan()(&canvas.raster, 0, w, span.data(), false);
                }
            }
            fill.freeCache();
            return canvas.bytes();
        };
        const std::vector<uint8_t> ours = paint(0, true);
        const std::vector<uint8_t> filters = paint(1.0 / 65536, false);
        EXPECT_EQ(ours, filters);
    }
}

// The size fields choose how u and v are read. A small size is the texture's repeat count, with
// 1.0 meaning the whole texture; a size given in 16.16 is a limit on coordinates that are already
// in source pixels.
TEST(PerspectiveFill, NormalisedCoordinatesRepeat)
{
    initRasterTables();
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 4, 2));
    core.lockBits(true);
    auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer());
    for (uint32_t x = 0; x < 4; ++x)
        row[x] = 0xFF000000u | (x + 1) * 40;
    core.unlockBits();
    auto paint = [&](int32_t size) {
        Canvas canvas(12, 1, 1);
        RColor fill;
        fill.setType(RColor::kPerspectiveBitmap);
        PerspectiveFillData& data = *fill.perspectiveData();
        data.bitmap = &core;
        // u = x / 4 in 16.16: a quarter of the texture a pixel.
        data.projective[0][0] = 16384.0f;
        data.projective[0][1] = 0;
        data.projective[0][2] = 0;
        data.projective[1][1] = 0;
        data.sizeU = size;
        data.sizeV = size;
        // With size 4, pixel 5 has u = 1.25; the whole part is dropped and 0.25 * 4 picks texel 1.
        // The twelve pixels run through the four texels three times.
        const std::vector<uint32_t> out = paintFill(canvas, fill);
        fill.freeCache();
        return out;
    };
    const std::vector<uint32_t> repeated = paint(4);
    for (int32_t x = 0; x < 12; ++x)
        EXPECT_EQ(repeated[size_t(x)], row[x % 4]) << "normalised, pixel " << x;
    const std::vector<uint32_t> limited = paint(0x7FFF0000);
    // The same matrix now moves a quarter of a source pixel at a time: pixel 1 is at 0.25, still
    // in column 0, and pixel 4 is at 1.0, the first to reach column 1.
    EXPECT_EQ(limited[1], row[0]) << "source pixels in 16.16: a quarter pixel on";
    EXPECT_EQ(limited[4], row[1]);
}

// Made from a bitmap fill, the perspective kind samples texel centres on
// whole source pixels: nearest rounds, smoothing blends from the texel at
// or below, and the bitmap fill's flags and colour transform come along.
TEST(PerspectiveFill, MadeFromABitmapFillSamplesTexelCentres)
{
    initRasterTables();
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 4, 2));
    core.lockBits(true);
    for (int32_t y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer() + y * core.rowBytes());
        for (uint32_t x = 0; x < 4; ++x)
            row[x] = 0xFF000000u | (x + 1) * 40;
    }
    core.unlockBits();
    // The four texel colours, blue 40, 80, 120 and 160, written out so that the expected values do
    // not depend on reading the core back.
    const uint32_t texel[4] = { 0xFF000028u, 0xFF000050u, 0xFF000078u, 0xFF0000A0u };
    struct Case {
        const char* name;
        bool smooth;
        bool neverSmooth;
        float step, start; // u per pixel and at pixel 0, 16.16
        // A value of 4 repeats the texture's four columns, while 0x30000 is column 3 in 16.16 and
        // clamps to it.
        int32_t size;
        // Pixels 0 to 3.
        uint32_t expected[4];
    };
    // In the first case u runs 0, 0.6, 1.2, 1.8 and rounds to texels 0, 1, 1, 2. In the halfway
    // case the blends are (40 + 80) / 2 = 60, then 100 and 140, and 3.5 is clamped to the last
    // texel. Without smoothing, the same positions round up to texels 1, 2, 3 and again 3.
    const Case kCases[] = {
        // 0.6 of a source pixel on: the second texel is nearer.
        { "clamped, nearest", false, false, 39322, 0, 0x30000, { texel[0], texel[1], texel[1], texel[2] } },
        // A whole texel a pixel, starting on texel centres: smoothing gives
        // each texel's own colour, and repeats past the last.
        { "repeated, smoothed at the centres", true, false, 16384, 0, 4,
            { texel[0], texel[1], texel[2], texel[3] } },
        { "repeated, smoothed, wrapping", true, false, 16384, 3 * 16384, 4,
            { texel[3], texel[0], texel[1], texel[2] } },
        // Halfway between two centres: an even blend (0x28 and 0x50).
        { "clamped, smoothed halfway", true, false, 65536, 32768, 0x30000,
            { 0xFF00003Cu, 0xFF000064u, 0xFF00008Cu, texel[3] } },
        { "a fill that forbids smoothing", true, true, 65536, 32768, 0x30000,
            { texel[1], texel[2], texel[3], texel[3] } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(4, 1, 1);
        canvas.raster.setQualityFlags(c.smooth ? 1 : 0);
        RColor bitmap;
        bitmap.setBitmap(
            nullptr, &core, fixedMatrix(1, 0, 0, 1, 0, 0), BitmapFillData::kClamp, !c.neverSmooth);
        // The rows give u, v and the divisor. The divisor is 1 everywhere, so there is no real
        // perspective and the expected pixels can be worked out by hand.
        const float rows[3][3] = { { c.step, 0, c.start }, { 0, 0, 0 }, { 0, 0, 1 } };
        RColor fill;
        fill.setPerspectiveFrom(&bitmap, rows, 0, 0, c.size, c.size);
        ASSERT_EQ(fill.kind, RColor::kPerspectiveBitmap);
        EXPECT_EQ(fill.perspectiveData()->bitmap, &core);
        EXPECT_EQ(fill.compositing, bitmap.compositing);
        const std::vector<uint32_t> out = paintFill(canvas, fill);
        // Checked after painting, because the raster's quality has its say as well: smoothing
        // needs the raster to ask for it and the original bitmap fill not to forbid it.
        EXPECT_EQ(fill.perspectiveData()->smoothing, c.smooth && !c.neverSmooth);
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(out[size_t(x)], c.expected[x]) << "pixel " << x;
        fill.freeCache();
    }

    // A colour transform comes along; a source that is no bitmap fill
    // gives a transparent solid fill.
    ColorTransform half;
    half.alphaMultiplier = 128;
    // The multiplier was written directly into the transform, so its flags have to be brought up
    // to date before a fill uses it.
    half.updateFlags();
    RColor translucent;
    translucent.setBitmap(&half, &core, fixedMatrix(1, 0, 0, 1, 0, 0), 0, false);
    const float identity[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    RColor copied;
    copied.setPerspectiveFrom(&translucent, identity, 0, 0, 4, 2);
    ASSERT_NE(copied.perspectiveData(), nullptr);
    EXPECT_TRUE(copied.perspectiveData()->hasColourTransform);
    EXPECT_EQ(copied.perspectiveData()->colourTransform.alphaMultiplier, 128);
    // Halving the alpha makes the fill translucent, so it has to be composited over what lies
    // below and not written over it.
    EXPECT_EQ(copied.compositing, 1);
    RColor solid;
    solid.setSolid(nullptr, 10, 20, 30, 255);
    RColor none;
    // A solid source has no bitmap to sample. The result is still a usable fill, but of the solid
    // kind, so a caller has to check kind before it asks for perspective data.
    none.setPerspectiveFrom(&solid, identity, 0, 0, 4, 2);
    EXPECT_EQ(none.kind, RColor::kSolid);
    EXPECT_EQ(none.compositing, 1);
}

} // namespace

namespace {

// The fills paint the same pixels through the raster's scanline loop (a
// shape covering the canvas) as through their own span callbacks.
TEST(FillsThroughTheRaster, ShapesPaintWhatTheSpanCallbacksProduce)
{
    initRasterTables();
    const int32_t w = 40, h = 30;
    // The 16-bit core is opaque and the 32-bit one translucent, so the cases cover fills that
    // write their pixels and fills that composite them.
    RandomCore opaque(SBitmapCore::kFormat16, 23, 17, 8);
    RandomCore translucent(SBitmapCore::kFormat32, 23, 17, 9);
    GradientRampKey ramp;
    ramp.count = 2;
    ramp.ratios[1] = 255;
    ramp.colours[0] = 0xFF204080;
    ramp.colours[1] = 0x80F0E010;
    struct Case {
        const char* name;
        // A function rather than a finished fill, because each case needs two RColor objects set
        // up alike: one painted through its callbacks and one through the raster.
        std::function<void(RColor&)> make;
    };
    const MATRIX scaled = fixedMatrix(0.7, 0.1, -0.1, 0.6, 1.5, 2.5);
    const Case kCases[] = {
        { "opaque bitmap", [&](RColor& f) { f.setBitmap(nullptr, &opaque.core, scaled, 0, true); } },
        { "translucent bitmap",
            [&](RColor& f) { f.setBitmap(nullptr, &translucent.core, scaled, 1, false); } },
        { "translucent gradient",
            [&](RColor& f) {
                f.setGradient(nullptr, false, 1 << 2, 40, MATRIX::identity(), ramp);
                GradientSampling& m = f.gradientData()->sampling;
                m.a = m.d = 0x6000000;
                m.tx = -0x2000000;
                m.ty = -0x1800000;
            } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Canvas direct(w, h, 1);
        direct.raster.setQualityFlags(1);
        RColor alone;
        c.make(alone);
        const std::vector<uint32_t> expected = paintFill(direct, alone);

        Canvas painted(w, h, 1);
        painted.raster.setQualityFlags(1);
        // Translucent fills composite over the cleared destination, as
        // paintFill composites over transparent black.
        painted.raster.setKeepDestination(true);
        RColor fill;
        c.make(fill);
        rastertest::EdgeBuilder shape;
        // The shape covers the whole canvas along pixel edges, so no pixel is partly covered and
        // antialiasing cannot account for a difference.
        shape.polygon({ { 0, 0 }, { w, 0 }, { w, h }, { 0, h } }, &fill, 2);
        // The cache is built before the shape is added and painted. The edge list and the fill are
        // passed by pointer, so both have to live until paint() returns.
        fill.buildCache(&painted.raster);
        painted.raster.addShape(shape.list(), &fill, 0, nullptr);
        painted.raster.paint();
        int differing = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                differing += painted.pixel(x, y) != expected[size_t(y) * w + x];
        EXPECT_EQ(differing, 0) << "first pixel " << std::hex << painted.pixel(0, 0) << " against "
                                << expected[0];
    }
}

// A translucent core that is 0 outside inkRect and random inside it,
// reporting that rectangle as its ink when told to.
class InkedCore final : public SBitmapCore {
public:
    // The pixels depend on the size, the rectangle and the seed, but not on reported. Two cores
    // that differ in that flag alone hold identical content, which is what lets a test compare
    // painting with and without a known ink.
    InkedCore(int32_t width, int32_t height, const BitmapRect& ink, bool reported, uint32_t seed)
    {
        EXPECT_TRUE(setup(kFormat32, width, height));
        setTransparent(true);
        lockBits(true);
        std::mt19937 random(seed);
        uint8_t* pixels = getPixelBuffer();
        for (int32_t y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + y * rowBytes());
            for (int32_t x = 0; x < width; ++x) {
                // Both ends of the rectangle are inclusive, so an empty one is written with a
                // maximum below its minimum.
                const bool inside = x >= ink.xmin && x <= ink.xmax && y >= ink.ymin && y <= ink.ymax;
                // Never 0 inside: a pixel at the ink's edge that a sample
                // wrongly skips shows.
                const uint32_t alpha = 1 + random() % 255;
                auto c = [&] { return uint32_t(random() % (alpha + 1)); };
                row[x] = inside ? alpha << 24 | c() << 16 | c() << 8 | c() : 0;
            }
        }
        unlockBits();
        // The ink is reported after the pixels are final. It is a promise that everything outside
        // the rectangle is 0, so later writes outside it would make the promise false.
        if (reported)
            setInk(ink);
    }
};

// A translucent unscaled bitmap alone over a kept 32-bit row composites in
// the row's words: the same bytes as its span composite over the row read
// back (and, read back as opaque, with alpha set), at any byte values, a
// clear source of any colour leaving its pixel alone, across chunks, where
// a run leaves the bitmap and where the ink limits the composite.
TEST(FillsThroughTheRaster, ATranslucentBitmapAloneBlendsTheRowsWordsAsItsSpanWould)
{
    initRasterTables();
    // The width is more than one span chunk, so each row is composited in two pieces. Just 6 of
    // the 8 rows get the bitmap; the other two are left for the blend group's shape.
    const int32_t w = 300, h = 8, painted = 6;
    struct Case {
        const char* name;
        double tx;
        bool inked, opaqueReadBack;
        // Smoothed from a whole pixel (moved, as content smooths it), its
        // reference the filter's span composite.
        double ty = 0;
        bool smooth = false;
    };
    // The translation takes the canvas to the bitmap: with -20, canvas columns 0 to 19 fall left
    // of the bitmap and repeat its first column. The smoothed cases also move down one row, which
    // stays inside since the painted rows then read rows 1 to 6 of 8.
    const Case kCases[] = {
        { "inside the bitmap", 0, false, false },
        { "runs leaving the bitmap", -20, false, false },
        { "ink known", 0, true, false },
        { "read back as opaque", 0, false, true },
        { "ink known, read back as opaque", 0, true, true },
        { "smoothed", 0, false, false, 1, true },
        { "smoothed, runs leaving the bitmap", -20, false, false, 1, true },
        { "smoothed, ink known, read back as opaque", 0, true, true, 1, true },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(77);
        InkedCore core(w, h, BitmapRect { 40, 270, 1, 4 }, c.inked, 5);
        // Without a reported rectangle the pixels may be anything: one in four is clear with
        // colour bytes, one in four opaque, and the rest are arbitrary words whose channels may
        // exceed their alpha. An inked core is left alone, as this would put pixels outside its
        // ink.
        if (!c.inked) {
            core.lockBits(true);
            for (int32_t y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer() + y * core.rowBytes());
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t word = uint32_t(random());
                    row[x] = x % 4 == 0 ? word & 0xFFFFFF : x % 4 == 1 ? word | 0xFF000000u : word;
                }
            }
            core.unlockBits();
        }
        const uint32_t format = c.opaqueReadBack ? kSurface32Opaque : kSurface32Premultiplied;
        Canvas canvas(w, h, 4, format), reference(w, h, 4, format);
        for (Canvas* target : { &canvas, &reference }) {
            // The same seed gives both surfaces the same starting words, which is what makes the
            // later comparison of blended results meaningful.
            rastertest::fillWithRandomWords(*target, 9);
            if (c.smooth) {
                target->raster.setContentVersionWithoutPlayer(10);
                target->raster.attach(&target->surface, nullptr, 4);
                target->raster.setQualityFlags(1);
            }
        }
        const MATRIX matrix = fixedMatrix(1, 0, 0, 1, c.tx, c.ty);
        // Needed on the painted canvas alone: the reference never goes through paint(), it reads
        // and composites its rows by hand.
        canvas.raster.setKeepDestination(true);
        RColor fill;
        fill.setBitmap(nullptr, &core, matrix, BitmapFillData::kClamp, c.smooth);
        fill.buildCache(&canvas.raster);
        ASSERT_EQ(fill.bitmapData()->inkLimited, c.inked);
        ASSERT_EQ(fill.bitmapData()->smoothing(), c.smooth);
        rastertest::EdgeBuilder shape;
        // Shape coordinates are in sub-pixels, four to a pixel at this scale, so 4 * w by 4 *
        // painted covers the first six rows exactly.
        shape.polygon({ { 0, 0 }, { 4 * w, 0 }, { 4 * w, 4 * painted }, { 0, 4 * painted } }, &fill, 2);
        canvas.raster.addShape(shape.list(), &fill, 0, nullptr);
        // A shape of a blend group below the bitmap's rows sets the raster
        // to read its rows back as opaque.
        RColor grouped;
        // The raster gets the address of this stack, so it is declared outside the block that uses
        // it and lives until after paint().
        BlendStack group;
        rastertest::EdgeBuilder below;
        if (c.opaqueReadBack) {
            grouped.setSolid(nullptr, 10, 20, 30, 255);
            grouped.buildCache(&canvas.raster);
            below.polygon(
                { { 0, 4 * painted }, { 4 * w, 4 * painted }, { 4 * w, 4 * h }, { 0, 4 * h } }, &grouped, 2);
            canvas.raster.addShape(below.list(), &grouped, 0, &group);
        }
        canvas.raster.paint();

        RColor alone;
        alone.setBitmap(nullptr, &core, matrix, BitmapFillData::kClamp, c.smooth);
        alone.buildCache(&reference.raster);
        std::vector<IPixel> span(static_cast<size_t>(w));
        int differing = 0;
        // The comparison stops at the bitmap's rows. The ones below may hold the group's solid,
        // which the reference does not paint.
        for (int32_t y = 0; y < painted; ++y) {
            reference.raster.setRow(y);
            // Unpacks the destination as the raster would read it: as stored, or with alpha forced
            // to 255 when the surface is read back as opaque.
            for (int32_t x = 0; x < w; ++x)
                span[size_t(x)] = unpackPixel(reference.pixel(x, y) | (c.opaqueReadBack ? 0xFF000000u : 0));
            // Composites in the pieces the raster uses, with the last one cut to the row's end, so
            // a fill that behaves differently at a chunk's start is compared like with like.
            for (int32_t x = 0; x < w; x += kSpanChunk)
                alone.compositeSpan(&alone, x, std::min(x + kSpanChunk, w), span.data() + x);
            for (int32_t x = 0; x < w; ++x)
                differing += canvas.pixel(x, y) != packPixel(span[size_t(x)]);
        }
        EXPECT_EQ(differing, 0);
        fill.freeCache();
        alone.freeCache();
    }
}

// Translucent unscaled bitmaps over an opaque solid (screens laid over a
// background, the solids above it merged first) composite in the row's
// words: every pixel is the source-over of each bitmap's pixel in order,
// nearest or smoothed from a whole pixel, across chunks, where the ink
// limits a composite and where a run leaves a bitmap (clamped, its edge
// pixels repeat). A clear word with colour bytes leaves its pixel alone
// unsmoothed and composites smoothed, as each fill's span composite has it.
TEST(FillsThroughTheRaster, TranslucentBitmapsOverASolidBlendAsEachPixelInTurn)
{
    initRasterTables();
    // The bitmaps are slightly larger than the canvas, so small offsets stay inside. An offset of
    // 30 reads up to column 329 and runs past the last one, 309, from canvas column 280 on; -6
    // falls short of column 0 for the first six.
    const int32_t w = 300, h = 6, bw = 310, bh = 8;
    struct Layer {
        int32_t tx, ty;
        bool inked;
    };
    struct Case {
        const char* name;
        bool smooth;
        uint8_t solidAlpha; // of a solid over the bottom one, 0 for none
        std::vector<Layer> layers; // bottom first
    };
    const Case kCases[] = {
        { "one, nearest", false, 0, { { 4, 1, false } } },
        { "one, smoothed", true, 0, { { 4, 1, false } } },
        { "three, smoothed, the middle's ink known", true, 0,
            { { 2, 0, false }, { 7, 2, true }, { 9, 1, false } } },
        { "two over a translucent solid", true, 128, { { 1, 0, false }, { 5, 1, false } } },
        { "one leaving its bitmap on the right, one on the left", true, 0,
            { { 3, 0, false }, { 30, 2, false }, { -6, 1, false } } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cores are held through pointers because cores, and later the fills, keep their
        // addresses; elements stored directly would move when the vector grows.
        std::vector<std::unique_ptr<RandomCore>> plain;
        std::vector<std::unique_ptr<InkedCore>> inked;
        std::vector<const SBitmapCore*> cores;
        for (size_t i = 0; i < c.layers.size(); ++i) {
            if (c.layers[i].inked) {
                // Across the chunk boundary at 256.
                inked.push_back(
                    std::make_unique<InkedCore>(bw, bh, BitmapRect { 200, 280, 2, 5 }, true, 3 + i));
                cores.push_back(inked.back().get());
            } else {
                plain.push_back(std::make_unique<RandomCore>(SBitmapCore::kFormat32, bw, bh, 40 + i));
                SBitmapCore& core = plain.back()->core;
                core.lockBits(true);
                for (int32_t y = 0; y < bh; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer() + y * core.rowBytes());
                    // Plants a clear word with colour bytes in every seventh column, shifted by
                    // one for each row. The column is added to the blue and green bytes and cannot
                    // reach the alpha, so each such word still has alpha 0.
                    for (int32_t x = y % 7; x < bw; x += 7)
                        row[x] = 0x00103050u + uint32_t(x);
                }
                core.unlockBits();
                cores.push_back(&core);
            }
        }
        Canvas canvas(w, h, 4);
        canvas.raster.setContentVersionWithoutPlayer(10);
        canvas.raster.attach(&canvas.surface, nullptr, 4);
        canvas.raster.setQualityFlags(1);
        const std::vector<SPOINT> whole = { { 0, 0 }, { 4 * w, 0 }, { 4 * w, 4 * h }, { 0, 4 * h } };
        RColor bottom, solid;
        bottom.setSolid(nullptr, 10, 200, 30, 255);
        solid.setSolid(nullptr, 90, 60, 250, c.solidAlpha);
        // A higher layerOrder lies on top. The bottom solid keeps its default, this one takes 1
        // and the bitmaps follow from 2 in the order of the list.
        solid.layerOrder = 1;
        // Sized once before any address is taken: the raster keeps pointers to these fills and
        // shapes until paint(), so neither vector may grow in between.
        std::vector<RColor> fills(c.layers.size());
        std::vector<rastertest::EdgeBuilder> shapes(c.layers.size() + 2);
        bottom.buildCache(&canvas.raster);
        shapes[0].polygon(whole, &bottom, 2);
        canvas.raster.addShape(shapes[0].list(), &bottom, 0, nullptr);
        // With no translucent solid in the case, shapes[1] stays empty, so the bitmaps' shapes
        // start at index 2 either way.
        if (c.solidAlpha) {
            solid.buildCache(&canvas.raster);
            shapes[1].polygon(whole, &solid, 2);
            canvas.raster.addShape(shapes[1].list(), &solid, 0, nullptr);
        }
        for (size_t i = 0; i < c.layers.size(); ++i) {
            RColor& fill = fills[i];
            fill.setBitmap(nullptr, const_cast<SBitmapCore*>(cores[i]),
                fixedMatrix(1, 0, 0, 1, c.layers[i].tx, c.layers[i].ty), BitmapFillData::kClamp, c.smooth);
            fill.layerOrder = uint32_t(2 + i);
            fill.buildCache(&canvas.raster);
            EXPECT_EQ(fill.bitmapData()->smoothing(), c.smooth);
            EXPECT_EQ(fill.bitmapData()->inkLimited, c.layers[i].inked);
            shapes[i + 2].polygon(whole, &fill, 2);
            canvas.raster.addShape(shapes[i + 2].list(), &fill, 0, nullptr);
        }
        canvas.raster.paint();

        int differing = 0;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // Works out the expected pixel without the raster or a sampler: start with the
                // bottom colour, then lay each layer's pixel over it in painting order. The order
                // matters, since source-over is not commutative.
                IPixel expected = bottom.colour;
                if (c.solidAlpha)
                    expected = sourceOver(solid.colour, expected);
                for (size_t i = 0; i < c.layers.size(); ++i) {
                    // The fill's matrix takes the canvas to the bitmap.
                    const int32_t u = std::clamp(x + c.layers[i].tx, 0, bw - 1);
                    const int32_t v = std::clamp(y + c.layers[i].ty, 0, bh - 1);
                    const uint8_t* row = cores[i]->publishedPixels() + size_t(v) * cores[i]->rowBytes();
                    const uint32_t word = reinterpret_cast<const uint32_t*>(row)[u];
                    // This condition is where the two filters part. A clear word with colour bytes
                    // is skipped by the nearest fill, while the smoothed one composites it and so
                    // adds its colour to what lies below.
                    if (word >> 24 != 0 || c.smooth)
                        expected = sourceOver(unpackPixel(word), expected);
                }
                differing += canvas.pixel(x, y) != packPixel(expected);
            }
        }
        EXPECT_EQ(differing, 0) << "first " << std::hex << canvas.pixel(0, 0);
        for (RColor& fill : fills)
            fill.freeCache();
    }
}

// A translucent bitmap whose pixels are 0 outside a known rectangle,
// drawn in a turned shape (edge pixels are summed through fetchPixel,
// inner runs composited) over an opaque bitmap: the same bytes whether or
// not the fill knows the rectangle, and it limits itself where that is
// exact.
TEST(FillsThroughTheRaster, ABitmapsInkLimitsItsCompositeToTheSamePixels)
{
    initRasterTables();
    const int32_t w = 48, h = 40, bw = 40, bh = 36;
    RandomCore backdrop(SBitmapCore::kFormat16, 31, 23, 3);
    // The bounds are given as left, right, top, bottom and are inclusive: the middle rectangle is
    // 14 columns by 12 rows, and the empty one has its right and bottom at -1.
    const BitmapRect middle { 11, 24, 9, 20 }, corner { 0, 9, 0, 7 }, empty { 0, -1, 0, -1 };
    ColorTransform shownAtZero;
    // Adding 40 to the alpha makes even a clear pixel visible, so the area outside the ink has to
    // be painted and the fill must not limit itself.
    shownAtZero.alphaOffset = 40;
    shownAtZero.updateFlags();
    ColorTransform tinted;
    // This transform leaves the alpha as it is. A pixel of alpha 0 stays invisible despite the
    // green offset, so the ink still limits the fill.
    tinted.redMultiplier = 128;
    tinted.greenOffset = 60;
    tinted.updateFlags();
    struct Case {
        const char* name;
        double a, b, c, d, tx, ty;
        bool smooth, clamp;
        uint32_t quality;
        BitmapRect ink;
        const ColorTransform* cx;
        bool limited;
    };
    // A repeated bitmap shows its ink again in each tile, so one rectangle cannot bound it, unless
    // the ink is empty and there is nothing to show in any tile. In the clamped corner case the
    // inked column 0 and row 0 extend outward past the bitmap's edge, and the limit has to include
    // that region.
    const Case kCases[] = {
        { "shown smaller, nearest", 1.33, 0, 0, 1.33, 0, 0, false, true, 1, middle, nullptr, true },
        { "unscaled, nearest", 1, 0, 0, 1, -3, 2, false, true, 1, middle, nullptr, true },
        { "shown larger, bilinear", 0.45, 0, 0, 0.5, 3.3, 2.1, true, true, 1, middle, nullptr, true },
        { "turned, bilinear", 0.6 * std::cos(0.5), 0.6 * std::sin(0.5), -0.6 * std::sin(0.5),
            0.6 * std::cos(0.5), 20.5, 3.25, true, true, 1, middle, nullptr, true },
        { "mirrored, nearest", -0.8, 0, 0, -0.9, 39.5, 35.2, false, true, 1, middle, nullptr, true },
        { "box filter", 1.9, 0.2, -0.3, 1.7, 0.4, 0.7, true, true, 5, middle, nullptr, true },
        { "ink at a clamped corner", 1.1, 0, 0, 1.2, -9.5, -8.5, true, true, 1, corner, nullptr, true },
        { "repeated", 0.7, 0, 0, 0.7, 13.5, 0, false, false, 1, middle, nullptr, false },
        { "repeated, empty", 0.7, 0, 0, 0.7, 13.5, 0, false, false, 1, empty, nullptr, true },
        { "empty, box filter", 1.9, 0, 0, 1.9, 0, 0, true, true, 5, empty, nullptr, true },
        { "tinted", 0.9, 0, 0, 0.9, 1.5, 1.5, false, true, 1, middle, &tinted, true },
        { "an alpha offset shows 0", 0.9, 0, 0, 0.9, 1.5, 1.5, false, true, 1, middle, &shownAtZero, false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> painted[2];
        // Paints the same scene twice, with the ink unknown and then known. The flag doubles as
        // the index into painted, so painted[0] is the unlimited reference.
        for (bool reported : { false, true }) {
            InkedCore inked(bw, bh, c.ink, reported, 11);
            Canvas canvas(w, h, 4);
            canvas.raster.setQualityFlags(c.quality);
            RColor under;
            under.setBitmap(nullptr, &backdrop.core, fixedMatrix(0.6, 0, 0, 0.55, 0.5, 0.5), 0, false);
            RColor over;
            over.setBitmap(c.cx, &inked, fixedMatrix(c.a, c.b, c.c, c.d, c.tx, c.ty),
                c.clamp ? BitmapFillData::kClamp : 0, c.smooth);
            // Puts the inked bitmap above the backdrop, whose layerOrder is left at its default.
            over.layerOrder = 1;
            under.buildCache(&canvas.raster);
            over.buildCache(&canvas.raster);
            // Pixels that agree would also result from a fill that ignores its ink, so the flag
            // itself is checked, in both directions: set where limiting is exact, clear where it
            // would lose pixels.
            EXPECT_EQ(over.bitmapData()->inkLimited, reported && c.limited);
            rastertest::EdgeBuilder below, above;
            below.polygon({ { 0, 0 }, { 4 * w, 0 }, { 4 * w, 4 * h }, { 0, 4 * h } }, &under, 2);
            // No side of this quadrilateral is vertical or horizontal, so its border crosses
            // pixels at varying coverage while the inside still has full runs; both roads to the
            // surface are used in one shape.
            above.polygon(
                { { 13, 2 }, { 4 * w - 3, 27 }, { 4 * w - 30, 4 * h - 1 }, { 2, 4 * h - 41 } }, &over, 2);
            canvas.raster.addShape(below.list(), &under, 0, nullptr);
            canvas.raster.addShape(above.list(), &over, 0, nullptr);
            canvas.raster.paint();
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    painted[reported].push_back(canvas.pixel(x, y));
        }
        int differing = 0;
        for (size_t i = 0; i < painted[0].size(); ++i)
            differing += painted[0][i] != painted[1][i];
        EXPECT_EQ(differing, 0);
    }
}

} // namespace

namespace {

// A 32 x 4 frame whose pixel at (c, r) is opaque with red 8c, green 64r,
// blue 255 - 8c, counting the reads the samplers make of it.
class FrameOfColumns final : public FrameSource {
public:
    // For columns 0 to 31 and rows 0 to 3 no channel overflows into the next: red ends at 248,
    // green at 192 and blue at 7. Column 3 of row 1, for instance, is 0xFF1840E7. Each position
    // has its own colour, so a wrong sample can be traced to the pixel it came from.
    static uint32_t word(int32_t c, int32_t r)
    {
        return 0xFF000000u | uint32_t(8 * c) << 16 | uint32_t(64 * r) << 8 | uint32_t(255 - 8 * c);
    }
    void retain() override { }
    void release() override { }
    uint32_t readPixel32(int32_t x, int32_t y) override
    {
        ++pixelReads;
        return word(x, y);
    }
    // Counts the request and leaves the reading to the base class, so a test can tell whether a
    // fill asked for whole runs without changing the pixels it gets.
    bool readRun32(int32_t x, int32_t y, int32_t count, uint32_t* out) override
    {
        ++rowReads;
        return FrameSource::readRun32(x, y, count, out);
    }
    bool describeFrame(void*, void*, VideoFrameSize* out) override
    {
        *out = { 32, 4 };
        return true;
    }
    bool frameInUse() override { return inUse; }
    int pixelReads = 0, rowReads = 0;
    bool inUse = false;
};

// Keeps the top five bits of each channel and drops the alpha: 0xFF1840E7 has red 3, green 8 and
// blue 28 and becomes 0x0D1C.
uint32_t to555Word(uint32_t w)
{
    return ((w >> 19) & 31) << 10 | ((w >> 11) & 31) << 5 | ((w >> 3) & 31);
}

// The mean of each byte on its own, rounded down: 255 and 247 give 251. The sum is formed in 32
// bits, so 510 does not overflow, and the division comes before the shift back into place.
uint32_t halfway(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2 << shift;
    return out;
}

// A frame source drawn into a 4 x 4 canvas of 32 or 16 bits, clamped, by
// each road: a run over consecutive frame pixels (one row read), two frame
// pixels an output pixel (halved into 32 bits, the nearer into 16), one
// and a half (interpolated into 32 bits), a turned matrix (pixel by pixel),
// and a translucent frame through the intermediate sampler.
TEST(FrameSourceFill, EachRoadPaintsTheFramesPixels)
{
    initRasterTables();
    using Expect = std::function<uint32_t(int32_t x, int32_t y)>;
    const struct {
        const char* name;
        uint32_t format;
        MATRIX matrix;
        bool translucent;
        Expect expected;
        // Whether the fill is expected to fetch through readRun32. It tells the roads apart where
        // the pixels alone could not.
        bool rowRead;
    } cases[] = {
        { "one to one", kSurface32Premultiplied, fixedMatrix(1, 0, 0, 1, 0, 0), false,
            [](int32_t x, int32_t y) { return FrameOfColumns::word(x, y); }, true },
        { "one to one into 16 bits", kSurface16Opaque, fixedMatrix(1, 0, 0, 1, 0, 0), false,
            [](int32_t x, int32_t y) { return to555Word(FrameOfColumns::word(x, y)); }, false },
        { "two to one, halved", kSurface32Premultiplied, fixedMatrix(2, 0, 0, 1, 0, 0), false,
            [](int32_t x, int32_t y) {
                return halfway(FrameOfColumns::word(2 * x, y), FrameOfColumns::word(2 * x + 1, y));
            },
            true },
        { "two to one into 16 bits, the nearer", kSurface16Opaque, fixedMatrix(2, 0, 0, 1, 0, 0), false,
            [](int32_t x, int32_t y) { return to555Word(FrameOfColumns::word(2 * x, y)); }, true },
        { "one and a half, interpolated", kSurface32Premultiplied, fixedMatrix(1.5, 0, 0, 1, 0, 0), false,
            [](int32_t x, int32_t y) {
                // The step of one and a half reads positions 0, 1.5, 3 and 4.5. Even pixels fall
                // on a column; odd ones lie between two and take their mean, pixel 3 that of
                // columns 4 and 5.
                const int32_t at = 3 * x / 2;
                return x % 2 == 0 ? FrameOfColumns::word(at, y)
                                  : halfway(FrameOfColumns::word(at, y), FrameOfColumns::word(at + 1, y));
            },
            true },
        { "turned", kSurface32Premultiplied, fixedMatrix(0, 1, 1, 0, 0, 0), false,
            [](int32_t x, int32_t y) { return FrameOfColumns::word(y, x); }, false },
        { "translucent", kSurface32Premultiplied, fixedMatrix(2, 0, 0, 1, 0, 0), true,
            [](int32_t x, int32_t y) { return FrameOfColumns::word(2 * x, y); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameOfColumns frame;
        SBitmapCore core;
        ASSERT_TRUE(core.setup(SBitmapCore::kFormatFrameSource, 32, 4));
        // The frame's pixels are opaque in each case. It is this flag on the core that sends the
        // fill through the intermediate sampler, where two to one takes the nearer column instead
        // of halving.
        core.setTransparent(c.translucent);
        core.attachFrameSource(&frame);
        Canvas canvas(4, 4, 1, c.format);
        // Without the half-pixel offsets of later content, pixel x samples
        // frame column a x.
        canvas.raster.setContentVersionWithoutPlayer(7);
        canvas.raster.attach(&canvas.surface, nullptr, 1);
        RColor fill;
        fill.setBitmap(nullptr, &core, c.matrix, BitmapFillData::kClamp, true);
        std::vector<uint32_t> pixels;
        if (c.format == kSurface16Opaque) {
            // paintFill reads 32-bit canvases; a 16-bit one is read here.
            fill.buildCache(&canvas.raster);
            for (int32_t y = 0; y < 4; ++y) {
                canvas.raster.setRow(y);
                // The fill is opaque in both 16-bit cases, so it may write the row directly
                // through paintSpan, as the cache built above has set it up to do.
                fill.paintSpan(&fill, 0, 4, true);
                for (int32_t x = 0; x < 4; ++x)
                    pixels.push_back(canvas.pixel16(x, y));
            }
        } else {
            pixels = paintFill(canvas, fill);
        }
        ASSERT_EQ(fill.kind, RColor::kBitmap);
        EXPECT_FALSE(fill.bitmapData()->smoothing()) << "frame sources are never smoothed";
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const uint32_t painted = pixels[size_t(y * 4 + x)];
                EXPECT_EQ(painted, c.expected(x, y)) << std::hex << "at " << x << "," << y;
            }
        EXPECT_EQ(frame.rowReads > 0, c.rowRead);
        // The cache is released before the source is detached, and the source is detached while
        // the frame still exists, so nothing is left pointing at a frame that is gone.
        fill.freeCache();
        core.attachFrameSource(nullptr);
    }
}

// A frame in use, and a frame-source core without a source, draw nothing:
// the fill turns transparent.
TEST(FrameSourceFill, AFrameInUseOrNoSourceDrawsNothing)
{
    initRasterTables();
    FrameOfColumns frame;
    frame.inUse = true;
    // The two conditions share one body: a source that reports itself in use, and no source at
    // all.
    for (FrameSource* source : { static_cast<FrameSource*>(&frame), (FrameSource*)nullptr }) {
        SBitmapCore core;
        ASSERT_TRUE(core.setup(SBitmapCore::kFormatFrameSource, 32, 4));
        core.attachFrameSource(source);
        Canvas canvas(4, 4, 1);
        RColor fill;
        fill.setBitmap(nullptr, &core, fixedMatrix(1, 0, 0, 1, 0, 0), BitmapFillData::kClamp, true);
        fill.buildCache(&canvas.raster);
        // The fill was set up as a bitmap and is a solid of colour 0 once its cache is built, so
        // code that paints must look at kind after buildCache, not before.
        EXPECT_EQ(fill.kind, RColor::kSolid);
        EXPECT_EQ(fill.colour, 0u);
        // The check for a frame in use comes before any read: neither pixels nor runs may be
        // fetched from it.
        EXPECT_EQ(frame.pixelReads + frame.rowReads, 0);
        core.attachFrameSource(nullptr);
    }
}

// A perspective fill of a frame source samples the frame as one of a core
// holding the same pixels samples it without smoothing, even where the
// raster's quality asks for smoothing.
TEST(FrameSourceFill, APerspectiveFillReadsTheFrameAsACoreOfItsPixelsUnsmoothed)
{
    initRasterTables();
    FrameOfColumns frame;
    SBitmapCore framed;
    ASSERT_TRUE(framed.setup(SBitmapCore::kFormatFrameSource, 32, 4));
    framed.setTransparent(false);
    framed.attachFrameSource(&frame);
    SBitmapCore copied;
    ASSERT_TRUE(copied.setup(SBitmapCore::kFormat32, 32, 4));
    copied.lockBits(true);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 32; ++x)
            reinterpret_cast<uint32_t*>(copied.getPixelBuffer() + y * copied.rowBytes())[x]
                = FrameOfColumns::word(x, y);
    copied.unlockBits();
    // Takes the quality as a parameter because the two paints have to differ in it: the frame is
    // painted with smoothing requested, the copied core without, and the results should still
    // agree.
    auto paint = [](SBitmapCore* core, uint32_t quality) {
        Canvas canvas(12, 4, 1);
        canvas.raster.setQualityFlags(quality);
        RColor fill;
        fill.setType(RColor::kPerspectiveBitmap);
        PerspectiveFillData& data = *fill.perspectiveData();
        data.bitmap = core;
        // u = 2.5 x + y / 2 and v = y, in source pixels: a slanted run.
        data.projective[0][0] = 2.5f * 65536;
        data.projective[0][1] = 0.5f * 65536;
        data.projective[0][2] = 0;
        data.projective[1][0] = 0;
        data.projective[1][1] = 65536;
        data.projective[1][2] = 0;
        // The last column and row in 16.16, so the coordinates are source pixels and not
        // normalised. The largest u is 2.5 * 11 + 1.5 = 29, so the limit of 31 is not reached.
        data.sizeU = 31 << 16;
        data.sizeV = 3 << 16;
        return paintFill(canvas, fill);
    };
    const std::vector<uint32_t> fromFrame = paint(&framed, 1);
    // Shows that the pixels came from the frame source itself, one at a time, before they are
    // compared with those of the copy.
    EXPECT_GT(frame.pixelReads, 0);
    framed.attachFrameSource(nullptr);
    EXPECT_TRUE(fromFrame == paint(&copied, 0));
    EXPECT_EQ(fromFrame[1], FrameOfColumns::word(3, 0)) << "column 2.5 rounds to 3";
}

} // namespace
