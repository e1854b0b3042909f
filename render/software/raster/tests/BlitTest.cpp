// render/software/raster/tests/BlitTest.cpp: pixel helpers, the blit span
// functions beside pixman's, rectangle clipping, banded blits and colour
// transforms, and bitmap comparison.
#include "render/software/raster/Blit.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/PixelFetch.h"
#include "render/bitmap/core/tests/QuietCompositor.h"
#include "render/software/raster/BlitSpans.h"
#include "render/software/raster/PixelOps.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using rastertest::channel;

// The expected words match each channel becoming c * (factor + 1) >> 8, with the factor cut to its
// low byte. At 128, 0xFF gives 255 * 129 >> 8 = 128, and at 255 the pixel comes back unchanged.
TEST(PixelOps, ScaleAndUnpremultiply)
{
    EXPECT_EQ(scalePixelByAlpha(0x80FF4020, 128), 0x40802010u);
    // 256 has a low byte of 0, so this caller gets a cleared pixel and not a full-strength one;
    // full strength is 255.
    EXPECT_EQ(scalePixelByAlpha(0x80FF4020, 256), 0u) << "only the low byte of the factor";
    EXPECT_EQ(scalePixelByAlpha(0x80FF4020, 255), 0x80FF4020u);
    // Dividing by alpha truncates: 64 * 255 / 128 is 127.5 and gives 0x7F. Opaque and zero pixels
    // pass through unchanged, so alpha 0 needs no care from the caller.
    EXPECT_EQ(unpremultiplyPixel(0x80404040), 0x807F7F7Fu);
    EXPECT_EQ(unpremultiplyPixel(0xFF123456), 0xFF123456u);
    EXPECT_EQ(unpremultiplyPixel(0), 0u);
}

TEST(PixelOps, MaskSpanByAlpha)
{
    uint32_t dst[3] = { 0xFF804020, 0xFF804020, 0xFF804020 };
    // Only the mask's alpha byte counts: the second word has full colour but alpha 0, and clears
    // its pixel.
    const uint32_t mask[3] = { 0xFF000000, 0x00FFFFFF, 0x80000000 };
    maskSpanByAlpha(dst, mask, 3);
    EXPECT_EQ(dst[0], 0xFF804020u);
    EXPECT_EQ(dst[1], 0u);
    // Here the half mask multiplies by 128 with no added one, so 0xFF becomes 255 * 128 >> 8 =
    // 127, where scalePixelByAlpha gives 128 for the same channel and factor. The two roundings
    // are not interchangeable.
    EXPECT_EQ(dst[2], 0x7F402010u);
}

// The widened values are not those of repeating the top bits: 12 would then give 12 << 3 | 12 >> 2
// = 99, where 95 is expected. Replacing the table lookup with bit replication would fail here.
TEST(BlitSpans, SixteenBitWideningUsesTheSharedTable)
{
    installBlitSpanFunctions();
    const uint16_t src[2] = { uint16_t(12 << 10), uint16_t(28 << 10) };
    uint32_t dst[2] = {};
    BlitSpanOp op { dst, src, 2, 0, 0 };
    blitSpan555To32(op);
    EXPECT_EQ(dst[0], 0xFF5F0000u) << "red 12 widens to 95";
    EXPECT_EQ(dst[1], 0xFFDF0000u) << "red 28 widens to 223";
}

// Rebuilds the narrowing by hand for each of the four dither rows. Thirteen pixels starting at
// column 5 begin partway through the four-column pattern and end off a multiple of four.
TEST(BlitSpans, NarrowingFollowsTheOrderedDither)
{
    installBlitSpanFunctions();
    std::mt19937 random(71);
    for (int32_t row = 0; row < 4; ++row) {
        std::vector<uint32_t> src(13);
        for (uint32_t& p : src)
            p = 0xFF000000u | (random() & 0xFFFFFF);
        std::vector<uint16_t> dst(13);
        // The last two values place the span in the dither pattern: its row, and the column of its
        // first pixel. They keep the pattern continuous when a span does not start at column 0.
        BlitSpanOp op { dst.data(), src.data(), 13, row, 5 };
        blitSpan32To555(op);
        for (uint32_t i = 0; i < 13; ++i) {
            const uint32_t d = kDitherMatrix[row][(5 + i) & 3];
            // The clamp matters for bright channels: 255 plus a dither of 1 is 256, which shifts
            // down to 32 and would spill into the next five-bit field.
            auto pack = [&](int shift) { return std::min<uint32_t>((channel(src[i], shift) + d) >> 3, 31); };
            EXPECT_EQ(dst[i], pack(16) << 10 | pack(8) << 5 | pack(0)) << "pixel " << i;
        }
    }
}

// Random premultiplied pixels, some transparent, some opaque.
std::vector<uint32_t> randomPremultiplied(std::mt19937& random, size_t n)
{
    std::vector<uint32_t> pixels(n);
    for (uint32_t& p : pixels) {
        const uint32_t kind = random() % 4;
        // About a quarter of the pixels are forced transparent and a quarter opaque, so the
        // special alphas turn up often among the random ones.
        const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
        auto c = [&] { return alpha ? uint32_t(random() % (alpha + 1)) : 0u; };
        p = alpha << 24 | c() << 16 | c() << 8 | c();
    }
    return pixels;
}

// The span functions beside pixman's SRC and OVER on a8r8g8b8 rows.
TEST(BlitSpans, ThirtyTwoBitSpansAgreeWithPixman)
{
    installBlitSpanFunctions();
    std::mt19937 random(4);
    constexpr int kCount = 4096;
    const std::vector<uint32_t> src = randomPremultiplied(random, kCount);
    const std::vector<uint32_t> under = randomPremultiplied(random, kCount);
    struct Case {
        const char* name;
        BlitSpanFunction ours;
        pixman_op_t op;
    };
    const Case kCases[] = {
        { "copy", blitSpanCopy32, PIXMAN_OP_SRC },
        { "over", blitSpanOver32, PIXMAN_OP_OVER },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both results start from the same pixels because OVER reads its destination as well as
        // writing it.
        std::vector<uint32_t> ours = under, theirs = under;
        BlitSpanOp op { ours.data(), src.data(), kCount, 0, 0 };
        c.ours(op);
        // pixman takes a pointer to writable bits, so it gets a copy of the const source. The
        // images do not own these vectors, which therefore stay alive until both images are
        // released.
        std::vector<uint32_t> source = src;
        // The last argument is the row stride in bytes, hence the count times 4.
        pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCount, 1, source.data(), kCount * 4);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCount, 1, theirs.data(), kCount * 4);
        pixman_image_composite32(c.op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kCount, 1);
        pixman_image_unref(s);
        pixman_image_unref(d);
        int worst = 0;
        for (int i = 0; i < kCount; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(
                    worst, std::abs(int(channel(ours[i], shift)) - int(channel(theirs[i], shift))));
        // One step of difference is allowed because the blend shifts by 8 after multiplying by 256
        // - alpha, while pixman divides by 255 with rounding. Source alpha 1 over a channel of 100
        // keeps 100 * 255 >> 8 = 99 here and 100 in pixman.
        EXPECT_LE(worst, 1);
    }
}

// The blit's source-over, four pixels a step, gives the bytes of the word
// form at any byte values (carries out of a channel of a source that is
// not premultiplied included), at every length, and read forward through
// memory a destination shares just before its source.
TEST(BlitSpans, OverGivesTheWordFormsBytesAtAnyValues)
{
    installBlitSpanFunctions();
    // Blends two channels per multiply and joins the halves with OR, so a carry lands in the
    // neighbour's lowest bit. Source alpha 0x80 with blue 0xFF over blue 0xFF sums to 255 + 127 =
    // 0x17E: blue keeps 0x7E and green's low bit is set. A premultiplied source cannot exceed 255,
    // so only the arbitrary words used here reach this.
    auto over = [](uint32_t s, uint32_t d) {
        const uint32_t alpha = s >> 24, k = 256 - alpha;
        const uint32_t blended = ((s & 0x00FF00FF) + (((d & 0x00FF00FF) * k >> 8) & 0x00FF00FF))
            | ((s & 0xFF00FF00) + ((((d >> 8) & 0x00FF00FF) * k) & 0xFF00FF00));
        // With alpha 0 the factor is 256 and the sum would add the source's leftover colour bits
        // to the destination, so the destination is returned as it stands.
        return alpha == 0 ? d : blended;
    };
    std::mt19937 random(31);
    // Lengths below, at and just past one step of four, then longer ones with and without a
    // remainder.
    for (int32_t count : { 0, 1, 3, 4, 5, 13, 64 }) {
        SCOPED_TRACE(count);
        // The extra word serves twice: as a guard that must stay unwritten, and as the last source
        // word of the overlapping run below.
        std::vector<uint32_t> src(size_t(count) + 1), dst(size_t(count) + 1);
        for (int32_t i = 0; i <= count; ++i) {
            const uint32_t word = uint32_t(random());
            // Each group of four holds one transparent, one opaque and two arbitrary words, so a
            // whole step cannot be settled by a shortcut for uniform alpha.
            src[size_t(i)] = i % 4 == 0 ? word & 0xFFFFFF : i % 4 == 1 ? word | 0xFF000000u : word;
            dst[size_t(i)] = uint32_t(random());
        }
        std::vector<uint32_t> ours = dst;
        BlitSpanOp op { ours.data(), src.data(), count, 0, 0 };
        blitSpanOver32(op);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(ours[size_t(i)], over(src[size_t(i)], dst[size_t(i)])) << "at " << i;
        EXPECT_EQ(ours[size_t(count)], dst[size_t(count)]) << "past the span";

        std::vector<uint32_t> shared = src, expected = src;
        // Source word i + 1 is read before the next turn overwrites it, so each blend sees
        // original source pixels. Working backward, or storing a word before it has been read as a
        // source, would give other bytes.
        for (int32_t i = 0; i < count; ++i)
            expected[size_t(i)] = over(expected[size_t(i) + 1], expected[size_t(i)]);
        BlitSpanOp back { shared.data(), shared.data() + 1, count, 0, 0 };
        blitSpanOver32(back);
        EXPECT_EQ(shared, expected) << "a word before its source";
    }
}

// The point is where the requested source corner lands, so whatever clipping removes from one
// rectangle must come off the other. A source starting at -3 loses three columns, and its
// destination starts at 3 instead of 0. Swapped edges are put in order first, and a far point near
// INT32_MAX must not wrap round into view.
TEST(BlitRects, ClippingAndRefusals)
{
    struct Case {
        const char* name;
        SurfaceRect src;
        SPOINT at;
        bool ok;
        SurfaceRect clippedSrc, clippedDst;
    };
    // A 10 x 10 source into a 20 x 8 destination.
    const Case kCases[] = {
        { "inside", { 2, 6, 1, 4 }, { 3, 3 }, true, { 2, 6, 1, 4 }, { 3, 7, 3, 6 } },
        { "source clipped left", { -3, 4, 0, 2 }, { 0, 0 }, true, { 0, 4, 0, 2 }, { 3, 7, 0, 2 } },
        { "destination clipped below", { 0, 5, 0, 5 }, { 1, 6 }, true, { 0, 5, 0, 2 }, { 1, 6, 6, 8 } },
        { "edges in either order", { 6, 2, 4, 1 }, { 3, 3 }, true, { 2, 6, 1, 4 }, { 3, 7, 3, 6 } },
        { "source wholly outside the source", { 11, 15, 0, 5 }, { 0, 0 }, false, {}, {} },
        { "destination wholly outside", { 0, 5, 0, 5 }, { 25, 0 }, false, {}, {} },
        { "saturating far point", { 0, 5, 0, 5 }, { INT32_MAX - 2, 0 }, false, {}, {} },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SurfaceRect s, d;
        ASSERT_EQ(clipBlitRects(10, 10, 20, 8, c.src, c.at, &s, &d), c.ok);
        // The clipped rectangles are compared only on success; the refused cases pin nothing but
        // the return value.
        if (c.ok) {
            EXPECT_EQ(std::tie(s.xmin, s.xmax, s.ymin, s.ymax),
                std::tie(c.clippedSrc.xmin, c.clippedSrc.xmax, c.clippedSrc.ymin, c.clippedSrc.ymax));
            EXPECT_EQ(std::tie(d.xmin, d.xmax, d.ymin, d.ymax),
                std::tie(c.clippedDst.xmin, c.clippedDst.xmax, c.clippedDst.ymin, c.clippedDst.ymax));
        }
    }
}

// Both rectangles are clipped in place, each cut carried across by the ratio of their sizes. For
// the double-size case, two source columns removed from six take four of the destination's twelve,
// leaving 4 to 12. That case returns false yet still leaves usable clipped rectangles, so false
// does not by itself mean that nothing remains.
TEST(BlitRects, CopyRectsMapClippingBothWays)
{
    struct Case {
        const char* name;
        SurfaceRect src, dst;
        bool ok;
        SurfaceRect clippedSrc, clippedDst;
    };
    // A 10 x 10 source onto a 20 x 8 surface.
    const Case kCases[] = {
        { "inside", { 2, 6, 1, 4 }, { 3, 7, 3, 6 }, true, { 2, 6, 1, 4 }, { 3, 7, 3, 6 } },
        { "source clipped left moves the destination", { -3, 4, 0, 2 }, { 0, 7, 0, 2 }, true, { 0, 4, 0, 2 },
            { 3, 7, 0, 2 } },
        { "surface clipped below moves the source", { 0, 5, 0, 5 }, { 1, 6, 6, 11 }, true, { 0, 5, 0, 2 },
            { 1, 6, 6, 8 } },
        { "a double-size destination clips in proportion", { -2, 4, 0, 2 }, { 0, 12, 0, 4 }, false,
            { 0, 4, 0, 2 }, { 4, 12, 0, 4 } },
        { "destination wholly outside", { 0, 5, 0, 5 }, { 25, 30, 0, 5 }, false, {}, {} },
        { "source wholly outside", { 11, 15, 0, 5 }, { 0, 4, 0, 5 }, false, {}, {} },
        { "extreme edges never leave the surfaces", { INT32_MIN / 2, INT32_MAX / 2, 0, 5 }, { 0, 3, 0, 5 },
            false, {}, {} },
    };
    MemoryPixelSurface surface(nullptr, nullptr, 20, 8, kSurface32Premultiplied);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SurfaceRect s = c.src, d = c.dst;
        ASSERT_EQ(clipCopyRects(10, 10, &surface, &s, &d), c.ok);
        // An empty expected destination marks a case where only the return value is checked.
        if (c.clippedDst.xmax != 0) {
            EXPECT_EQ(std::tie(s.xmin, s.xmax, s.ymin, s.ymax),
                std::tie(c.clippedSrc.xmin, c.clippedSrc.xmax, c.clippedSrc.ymin, c.clippedSrc.ymax));
            EXPECT_EQ(std::tie(d.xmin, d.xmax, d.ymin, d.ymax),
                std::tie(c.clippedDst.xmin, c.clippedDst.xmax, c.clippedDst.ymin, c.clippedDst.ymax));
        }
    }
    SurfaceRect s { 0, 1, 0, 1 }, d { 0, 1, 0, 1 };
    EXPECT_FALSE(clipCopyRects(10, 10, nullptr, &s, &d));
}

// Takes width * height packed 32-bit words, so it suits only 32-bit surfaces; callers skip it for
// 16-bit ones. Rows are copied one by one because the surface's stride need not equal its width
// times 4. A failed lock returns from this helper, not from the calling test.
void fillSurface(PixelSurface& surface, const std::vector<uint32_t>& pixels)
{
    ASSERT_TRUE(surface.lock(nullptr));
    for (int32_t y = 0; y < surface.height(); ++y)
        std::memcpy(surface.getPixels() + y * surface.getRowBytes(),
            pixels.data() + size_t(y) * surface.width(), size_t(surface.width()) * 4);
    surface.unlock();
}

std::vector<uint8_t> bytesOf(PixelSurface& surface)
{
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(surface.lock(nullptr));
    std::vector<uint8_t> bytes(surface.getPixels(), surface.getPixels() + surface.byteSize());
    surface.unlock();
    return bytes;
}

// TearDown runs after the test body, so a thread manager local to the test is already gone when
// the processor count and the two jobs are reset. Those settings live outside the fixture and
// would otherwise carry over into later tests.
class BlitBands : public ::testing::Test {
protected:
    void TearDown() override
    {
        setProcessorCountForTesting(0);
        registerBackgroundJob(3, nullptr);
        registerBackgroundJob(4, nullptr);
    }
    // Declared before globals, so the root is built first and destroyed last.
    TemporaryHostRoot root;
    CTGlobals globals;
};

TEST_F(BlitBands, OutsideRectanglesDoNothingAndReportFailure)
{
    MemoryPixelSurface source(nullptr, nullptr, 8, 8, kSurface32Premultiplied);
    MemoryPixelSurface target(nullptr, nullptr, 8, 8, kSurface32Premultiplied);
    std::mt19937 random(9);
    fillSurface(source, randomPremultiplied(random, 64));
    // The target is never filled; its initial bytes are what both refused blits must leave. The
    // first misses the 8-wide source at column 9, the second lands at row 20 of 8.
    const std::vector<uint8_t> before = bytesOf(target);
    BlitSource from;
    from.initFromSurface(&source);
    EXPECT_FALSE(
        blitPixels(from, &target, { 9, 12, 0, 4 }, { 0, 0 }, nullptr, nullptr, false, nullptr, nullptr));
    EXPECT_FALSE(
        blitPixels(from, &target, { 0, 4, 0, 4 }, { 0, 20 }, nullptr, nullptr, false, nullptr, nullptr));
    EXPECT_EQ(bytesOf(target), before);
    // A refused blit must also leave no lock held on either surface.
    EXPECT_EQ(target.lockCount(), 0);
    EXPECT_EQ(source.lockCount(), 0);
}

TEST_F(BlitBands, LargeBlitsMayUseWorkersWithIdenticalBytes)
{
    // The pair brackets the limit: 65,536 pixels stay on the calling thread and 65,792 qualify for
    // workers. The blits below cover 297 x 275 = 81,675 pixels after their offsets, so they remain
    // above it; shrinking the surfaces could stop this test from exercising bands.
    EXPECT_FALSE(blitWantsWorkers(256, 256));
    EXPECT_TRUE(blitWantsWorkers(257, 256));
    std::mt19937 random(5);
    const int32_t w = 300, h = 280;
    const std::vector<uint32_t> src = randomPremultiplied(random, size_t(w) * h);
    const std::vector<uint32_t> under = randomPremultiplied(random, size_t(w) * h);
    const std::vector<uint32_t> mask = randomPremultiplied(random, size_t(w) * h);
    auto blit = [&](BackgroundThreadManager* threads, bool withMask, uint32_t dstFormat) {
        MemoryPixelSurface source(nullptr, nullptr, w, h, kSurface32Premultiplied);
        MemoryPixelSurface alpha(nullptr, nullptr, w, h, kSurface32Premultiplied);
        MemoryPixelSurface target(nullptr, nullptr, w, h, dstFormat);
        fillSurface(source, src);
        fillSurface(alpha, mask);
        // fillSurface writes four bytes a pixel, so a 16-bit target is left as created.
        if (dstFormat != kSurface16Opaque)
            fillSurface(target, under);
        BlitSource from;
        from.initFromSurface(&source);
        const SPOINT alphaAt { 1, 2 };
        // Source, destination and mask start at different places, so a band that worked out its
        // rows from the wrong one would change the bytes.
        EXPECT_TRUE(blitPixels(from, &target, { 3, w, 0, h - 5 }, { 0, 4 }, withMask ? &alpha : nullptr,
            withMask ? &alphaAt : nullptr, false, nullptr, threads));
        return bytesOf(target);
    };
    // The reference bytes come from one processor and no thread manager.
    setProcessorCountForTesting(1);
    struct Variant {
        bool mask;
        uint32_t format;
    };
    const Variant kVariants[] = { { false, kSurface32Premultiplied }, { true, kSurface32Premultiplied },
        { false, kSurface16Opaque } };
    std::vector<std::vector<uint8_t>> alone;
    for (const Variant& v : kVariants)
        alone.push_back(blit(nullptr, v.mask, v.format));
    // The count is set before the manager is built, since the manager is expected to come up with
    // four threads.
    setProcessorCountForTesting(4);
    BackgroundThreadManager threads(&globals);
    ASSERT_EQ(threads.threadCount(), 4);
    for (size_t i = 0; i < std::size(kVariants); ++i)
        EXPECT_EQ(blit(&threads, kVariants[i].mask, kVariants[i].format), alone[i]) << "variant " << i;
}

// A narrow cut from a wide sheet, whose rows lie far apart, gives the bytes
// of the same cut copied from rows packed together, for every row count
// around the rows read ahead and up to the sheet's last row.
TEST_F(BlitBands, ACutFromAWideSheetCopiesAsTheSameCutPacked)
{
    std::mt19937 random(11);
    // A sheet row holds 1,200 bytes of pixels against the cut's 80, so consecutive cut rows are
    // far apart in the sheet and close together in the packed copy.
    const int32_t sheetW = 300, sheetH = 40, cutW = 20, x = 140;
    const std::vector<uint32_t> sheetPixels = randomPremultiplied(random, size_t(sheetW) * sheetH);
    const std::vector<uint32_t> under = randomPremultiplied(random, size_t(cutW) * sheetH);
    MemoryPixelSurface sheet(nullptr, nullptr, sheetW, sheetH, kSurface32Premultiplied);
    fillSurface(sheet, sheetPixels);
    // The cuts at 36 + 4 and 0 + 40 end on the sheet's last row, where reading ahead has no
    // further row to go to.
    const struct {
        int32_t top, rows;
    } kCuts[] = { { 0, 1 }, { 5, 2 }, { 5, 3 }, { 5, 4 }, { 5, 5 }, { 0, 9 }, { 36, 4 }, { 0, sheetH } };
    const uint32_t kTargets[] = { kSurface32Premultiplied, kSurface16Opaque };
    for (const auto& cut : kCuts)
        for (const uint32_t format : kTargets)
            for (const bool replace : { true, false }) {
                SCOPED_TRACE(testing::Message() << "rows " << cut.top << "+" << cut.rows << ", format "
                                                << format << (replace ? ", replace" : ", blend"));
                std::vector<uint32_t> cutPixels;
                for (int32_t y = cut.top; y < cut.top + cut.rows; ++y)
                    cutPixels.insert(cutPixels.end(), sheetPixels.begin() + size_t(y) * sheetW + x,
                        sheetPixels.begin() + size_t(y) * sheetW + x + cutW);
                MemoryPixelSurface packed(nullptr, nullptr, cutW, cut.rows, kSurface32Premultiplied);
                fillSurface(packed, cutPixels);
                // Each call gets a new target with the same starting pixels, so when blending, the
                // source's layout is the only thing that differs between the two results.
                auto copy = [&](PixelSurface& source, const SurfaceRect& rect) {
                    MemoryPixelSurface target(nullptr, nullptr, cutW, cut.rows, format);
                    if (format != kSurface16Opaque)
                        fillSurface(target,
                            std::vector<uint32_t>(under.begin(), under.begin() + size_t(cutW) * cut.rows));
                    BlitSource from;
                    from.initFromSurface(&source);
                    EXPECT_TRUE(blitPixels(
                        from, &target, rect, { 0, 0 }, nullptr, nullptr, replace, nullptr, nullptr));
                    return bytesOf(target);
                };
                EXPECT_EQ(copy(sheet, { x, x + cutW, cut.top, cut.top + cut.rows }),
                    copy(packed, { 0, cutW, 0, cut.rows }));
            }
}

TEST_F(BlitBands, ColourTransformOfASurfaceKeepsTransparentPixels)
{
    std::mt19937 random(6);
    const int32_t w = 64, h = 90;
    const std::vector<uint32_t> pixels = randomPremultiplied(random, size_t(w) * h);
    ColorTransform cx;
    cx.redMultiplier = 128;
    // An offset would show at once if it were added to transparent pixels: a zero word would come
    // out with blue set.
    cx.blueOffset = 40;
    // Called once the fields are set and before the transform is used, so that the flags match
    // them.
    cx.updateFlags();
    auto apply = [&](BackgroundThreadManager* threads) {
        MemoryPixelSurface surface(nullptr, nullptr, w, h, kSurface32Premultiplied);
        fillSurface(surface, pixels);
        applyColorTransformToSurface(&surface, { 0, w, 0, h }, cx, threads);
        return bytesOf(surface);
    };
    setProcessorCountForTesting(1);
    const std::vector<uint8_t> alone = apply(nullptr);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t out;
        // Copying the four bytes out avoids reading a byte buffer through a 32-bit pointer.
        std::memcpy(&out, alone.data() + i * 4, 4);
        if (pixels[i] == 0) {
            ASSERT_EQ(out, 0u) << "pixel " << i;
        }
    }
    setProcessorCountForTesting(4);
    BackgroundThreadManager threads(&globals);
    // The threaded run must match the single run on every pixel, not just the transparent ones
    // checked above.
    EXPECT_EQ(apply(&threads), alone);
}

// A face that records the rectangles it is told changed.
class NoticedFace final : public QuietCompositor {
public:
    void presentRect(const SurfaceRect& pixels, uintptr_t) override { changed.push_back(pixels); }
    std::vector<SurfaceRect> changed;
};

// Memory pixels with creation flags and, when given, a compositing face.
class BackedSurface final : public PixelSurface {
public:
    // The 16 words start as opaque blue, so a blend leaves blue behind and a replacement does not.
    BackedSurface(uint32_t flags, IGPUCompositing* withFace)
        : PixelSurface(nullptr, nullptr, 4, 4, kSurface32Premultiplied, kCpuAccessible | flags)
        , face(withFace)
        , memory(16, 0xFF0000FFu)
    {
    }
    bool hasPixels() const override { return true; }
    IGPUCompositing* gpuCompositing() override { return face; }
    IGPUCompositing* face;
    std::vector<uint32_t> memory;

protected:
    bool mapPixels() override
    {
        auto* base = reinterpret_cast<uint8_t*>(memory.data());
        // Gives the start, a 16-byte stride and the end of the 64 bytes. The mapping points into
        // the vector, so memory must not be resized while it is in use.
        setMapping(base, 4 * 4, base + memory.size() * 4);
        return true;
    }
};

// Only a destination both backed (flag 0x40) and faced is replaced whatever
// the caller asks, and only its face hears of the rectangle.
TEST(BlitRects, AGpuBackedDestinationIsReplacedAndItsFaceToldWhatChanged)
{
    MemoryPixelSurface source(nullptr, nullptr, 4, 4, kSurface32Premultiplied);
    fillSurface(source, std::vector<uint32_t>(16, 0x80008000u)); // half-transparent green
    const struct {
        uint32_t flags;
        bool faced;
        bool replaced;
    } cases[] = {
        { kBlitGpuBacked, true, true },
        { kBlitGpuBacked, false, false },
        { 0, true, false },
    };
    for (const auto& c : cases) {
        NoticedFace face;
        BackedSurface target(c.flags, c.faced ? &face : nullptr);
        BlitSource from;
        from.initFromSurface(&source);
        ASSERT_TRUE(
            blitPixels(from, &target, { 0, 2, 0, 2 }, { 1, 1 }, nullptr, nullptr, false, nullptr, nullptr));
        // Pixel (1, 1) is the first one written. Replacement stores 0x80008000 exactly; blending
        // over opaque blue would give 0xFF00807F, with 255 * 128 >> 8 = 127 of the blue left.
        const uint32_t inside = target.memory[1 * 4 + 1];
        EXPECT_EQ(inside == 0x80008000u, c.replaced) << std::hex << inside << " flags " << c.flags;
        EXPECT_EQ(target.memory[0], 0xFF0000FFu) << "outside the rectangle";
        if (c.replaced) {
            // The face hears once, with the destination rectangle: a 2 x 2 source placed at (1, 1)
            // covers 1 to 3 both ways.
            ASSERT_EQ(face.changed.size(), 1u);
            const SurfaceRect& r = face.changed[0];
            EXPECT_EQ(std::tie(r.xmin, r.xmax, r.ymin, r.ymax), std::make_tuple(1, 3, 1, 3));
        } else {
            EXPECT_TRUE(face.changed.empty());
        }
    }
}

// A null result stands for equal bitmaps and for bitmaps of different sizes alike, so a caller
// that must tell them apart has to compare sizes itself. Otherwise the result holds per-pixel
// differences.
TEST(CompareBitmaps, AlphaOnlyDifferencesAndEqualBitmaps)
{
    MemoryPixelSurface a(nullptr, nullptr, 2, 1, kSurface32Premultiplied);
    MemoryPixelSurface b(nullptr, nullptr, 2, 1, kSurface32Premultiplied);
    fillSurface(a, { 0xFF102030, 0x00000000 });
    fillSurface(b, { 0xFF102030, 0x00000000 });
    EXPECT_EQ(compareBitmaps(&a, &b), nullptr) << "equal";
    // Opaque surfaces compare with alpha 255 whatever their alpha bytes.
    MemoryPixelSurface c(nullptr, nullptr, 1, 1, kSurface32Opaque);
    MemoryPixelSurface d(nullptr, nullptr, 1, 1, kSurface32Opaque);
    fillSurface(c, { 0x00405060 });
    fillSurface(d, { 0x00405061 });
    auto colour = compareBitmaps(&c, &d);
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(colour->lock(nullptr));
    // Channel differences wrap within their byte: 0x60 - 0x61 gives 0xFF. The alpha byte is 255
    // here, not a difference, because the colours differ.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(colour->getPixels()), 0xFF0000FFu) << "blue 0x60 - 0x61";
    colour->unlock();

    MemoryPixelSurface e(nullptr, nullptr, 2, 1, kSurface32Premultiplied);
    MemoryPixelSurface f(nullptr, nullptr, 2, 1, kSurface32Premultiplied);
    fillSurface(e, { 0x00000000, 0xFF000000 });
    fillSurface(f, { 0x00000000, 0x80000000 });
    auto alpha = compareBitmaps(&e, &f);
    ASSERT_NE(alpha, nullptr);
    ASSERT_TRUE(alpha->lock(nullptr));
    const auto* out = reinterpret_cast<const uint32_t*>(alpha->getPixels());
    EXPECT_EQ(out[0], 0u) << "equal pixels stay 0";
    // When only alpha differs, the colour is white and the alpha byte carries the difference, 0xFF
    // - 0x80 = 0x7F.
    EXPECT_EQ(out[1], 0x7FFFFFFFu) << "white with the alpha difference";
    alpha->unlock();

    MemoryPixelSurface other(nullptr, nullptr, 3, 1, kSurface32Premultiplied);
    EXPECT_EQ(compareBitmaps(&a, &other), nullptr) << "different sizes";
}

TEST(SurfaceFill, ColourZeroClearsThirtyTwoBitsAndLeavesSixteenBits)
{
    MemoryPixelSurface wide(nullptr, nullptr, 4, 2, kSurface32Premultiplied);
    fillSurface(wide, std::vector<uint32_t>(8, 0xFF112233));
    // The far edges are exclusive, so columns 1 and 2 are cleared while 0 and 3 keep their colour.
    wide.fillRect({ 1, 3, 0, 2 }, 0);
    ASSERT_TRUE(wide.lock(nullptr));
    const auto* pixels = reinterpret_cast<const uint32_t*>(wide.getPixels());
    EXPECT_EQ(pixels[0], 0xFF112233u);
    EXPECT_EQ(pixels[1], 0u);
    EXPECT_EQ(pixels[2], 0u);
    EXPECT_EQ(pixels[3], 0xFF112233u);
    wide.unlock();

    MemoryPixelSurface narrow(nullptr, nullptr, 4, 2, kSurface16Opaque);
    ASSERT_TRUE(narrow.lock(nullptr));
    // A nonzero pattern makes any clearing visible. Filling the whole 16-bit surface with colour 0
    // must change no byte, unlike the 32-bit case above.
    std::memset(narrow.getPixels(), 0x5A, narrow.byteSize());
    narrow.unlock();
    const std::vector<uint8_t> before = bytesOf(narrow);
    narrow.fillRect({ 0, 4, 0, 2 }, 0);
    EXPECT_EQ(bytesOf(narrow), before);
}

} // namespace
