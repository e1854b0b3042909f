// render/bitmap/filters/tests/ColorMatrixFilterTest.cpp: the kernel each
// matrix takes, the transparent constant and what the kernels make of
// pixels.
#include "render/bitmap/filters/tests/FilterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using filtertest::fillRandom;
using filtertest::fillSolid;
using filtertest::surface;

// Checks which of three kernels a colour matrix ends up with, and what those kernels write for
// opaque, transparent and random pixels. The helper prepared fills a matrix and runs the
// preparation that sets the filter's two flags; kernelOf reads the flags, and applied runs the
// filter over a whole surface and returns the pixels. Entries must be in place before preparation,
// because the flags are derived from them. The matrix is four rows of five, for red, green, blue
// and alpha, with the row's offset last: entry 18 is alpha's own weight and 19 its offset.
enum class Kernel { AlphaOnly, Fixed, Floating };

Kernel kernelOf(const SColorMatrixFilter& f)
{
    // The order matters: alphaOnly is tested first and decides whatever fixedReady holds. Floating
    // is the fallback when neither flag is set.
    return f.alphaOnly ? Kernel::AlphaOnly : f.fixedReady ? Kernel::Fixed : Kernel::Floating;
}

std::unique_ptr<SColorMatrixFilter> prepared(
    std::initializer_list<std::pair<int, float>> entries, bool fromIdentity = true)
{
    auto f = std::make_unique<SColorMatrixFilter>();
    // A new filter starts from the identity matrix, so a caller wanting just the listed entries
    // has to zero the rest first.
    if (!fromIdentity)
        std::fill(std::begin(f->matrix), std::end(f->matrix), 0.0f);
    for (auto [k, v] : entries)
        f->matrix[k] = v;
    f->prepareColorMatrix();
    return f;
}

filterref::Image applied(const SColorMatrixFilter& f, PixelSurface& src, uint32_t dstFormat)
{
    auto dst = surface(src.width(), src.height(), dstFormat);
    const SurfaceRect all { 0, src.width(), 0, src.height() };
    // A non-fatal check, because the fatal ASSERT macros can't be used in a function that returns
    // a value.
    EXPECT_TRUE(f.apply(&src, all, dst.get(), all, all, {}, {}));
    return filterref::readSurface(*dst);
}

TEST(ColorMatrixFilter, MatrixChoosesKernel)
{
    // The limit applies to a row's weights taken together: 15.625 alone still fits, while 10 + 5.7
    // = 15.7 does not, though each part would. Negative weights count by size, so -16 is beyond it
    // too.
    const struct {
        const char* name;
        std::unique_ptr<SColorMatrixFilter> filter;
        Kernel kernel;
    } cases[] = {
        { "identity", prepared({}), Kernel::AlphaOnly },
        { "alpha halved", prepared({ { 18, 0.5f } }), Kernel::AlphaOnly },
        { "alpha zero", prepared({ { 18, 0.0f } }), Kernel::AlphaOnly },
        { "alpha above one", prepared({ { 18, 1.5f } }), Kernel::Fixed },
        { "alpha offset", prepared({ { 19, 1.0f } }), Kernel::Fixed },
        { "row at the limit", prepared({ { 0, 15.625f } }), Kernel::Fixed },
        { "row beyond the limit", prepared({ { 0, 10.0f }, { 1, 5.7f } }), Kernel::Floating },
        { "negative parts beyond", prepared({ { 5, -16.0f } }), Kernel::Floating },
        { "offset beyond", prepared({ { 4, 7500.0f } }), Kernel::Floating },
        { "NaN entry", prepared({ { 2, std::nanf("") } }), Kernel::Floating },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kernelOf(*c.filter), c.kernel);
    }
    // A filter never prepared stays on the floating kernel.
    EXPECT_EQ(kernelOf(SColorMatrixFilter {}), Kernel::Floating);
}

TEST(ColorMatrixFilter, AlphaOnlyScalesStoredChannels)
{
    std::mt19937 random(7);
    auto src = surface(17, 9);
    fillRandom(*src, random);
    const filterref::Image before = filterref::readSurface(*src);
    EXPECT_EQ(applied(*prepared({}), *src, kSurface32Premultiplied).px, before.px);

    fillSolid(*src, 0xFFFFFFFF);
    // All four stored channels are scaled, not just alpha, which keeps the pixel premultiplied:
    // 255 × 0.5 = 127.5 is cut to 127, or 0x7F.
    for (uint32_t p : applied(*prepared({ { 18, 0.5f } }), *src, kSurface32Premultiplied).px)
        ASSERT_EQ(p, 0x7F7F7F7Fu);
}

TEST(ColorMatrixFilter, OffsetsReachTransparentPixels)
{
    std::mt19937 random(11);
    auto src = surface(16, 16);
    fillRandom(*src, random);
    // Red and alpha offsets only: every pixel, transparent ones included.
    const auto red = prepared({ { 4, 255 }, { 19, 255 } }, false);
    // With every weight zero the source has no influence, so random pixels must all give the same
    // opaque red in both formats.
    for (uint32_t dstFormat : { kSurface32Premultiplied, kSurface32Opaque })
        for (uint32_t p : applied(*red, *src, dstFormat).px)
            ASSERT_EQ(p, 0xFFFF0000u);
    // Without the alpha offset a premultiplied destination is transparent.
    const auto clear = prepared({ { 4, 255 } }, false);
    // The red offset is still 255, but alpha comes out as 0 and premultiplying by it clears the
    // colour.
    for (uint32_t p : applied(*clear, *src, kSurface32Premultiplied).px)
        ASSERT_EQ(p, 0u);
}

TEST(ColorMatrixFilter, TransparentSourcePixelTakesConstant)
{
    auto src = surface(2, 1);
    // The second pixel has alpha 0x80, so its colours are roughly doubled when un-premultiplied.
    // Even the smallest, blue at about 32, gives 32 × 9 + 30 = 318 and clamps to 255. The first
    // pixel takes the bare offsets 10, 20 and 30, which are 0A, 14 and 1E.
    filterref::writeSurface(*src, { 2, 1, { 0, 0x80402010 } });
    // The offsets give T; a matrix that would make any real pixel white
    // never sees the transparent one.
    const auto f = prepared(
        { { 0, 9 }, { 6, 9 }, { 12, 9 }, { 4, 10 }, { 9, 20 }, { 14, 30 }, { 18, 0 }, { 19, 255 } }, false);
    const filterref::Image out = applied(*f, *src, kSurface32Premultiplied);
    EXPECT_EQ(out.px[0], 0xFF0A141Eu);
    EXPECT_EQ(out.px[1], 0xFFFFFFFFu);
}

// The fixed-point kernel approximates the floating one; run both on the
// same random pixels through one matrix with and without preparation.
TEST(ColorMatrixFilter, FixedKernelFollowsFloatingKernel)
{
    std::mt19937 random(3);
    auto src = surface(64, 32);
    fillRandom(*src, random);
    std::uniform_real_distribution<float> weight(-1.5f, 1.5f), offset(-60, 60);
    for (int trial = 0; trial < 8; ++trial) {
        SColorMatrixFilter floating;
        // Every fifth entry is an offset. The four weights of a row add up to at most 4 × 1.5 = 6
        // in size, well inside the fixed kernel's limit, which the assertion on kernelOf confirms
        // for each trial.
        for (int k = 0; k < SColorMatrixFilter::kEntries; ++k)
            floating.matrix[k] = k % 5 == 4 ? offset(random) : weight(random);
        SColorMatrixFilter fixed;
        std::copy(std::begin(floating.matrix), std::end(floating.matrix), fixed.matrix);
        // Only this copy is prepared; the other filter has the same entries but stays on the
        // floating kernel.
        fixed.prepareColorMatrix();
        ASSERT_EQ(kernelOf(fixed), Kernel::Fixed);
        for (uint32_t dstFormat : { kSurface32Premultiplied, kSurface32Opaque }) {
            const filterref::Image a = applied(floating, *src, dstFormat),
                                   b = applied(fixed, *src, dstFormat);
            // Each 8-bit channel, alpha included, may differ by up to 2 between the kernels, so
            // exact equality can't be asked for here.
            for (size_t i = 0; i < a.px.size(); ++i)
                for (int shift = 0; shift < 32; shift += 8)
                    ASSERT_LE(std::abs(int((a.px[i] >> shift) & 0xFF) - int((b.px[i] >> shift) & 0xFF)), 2)
                        << "trial " << trial << " pixel " << i;
        }
    }
}

TEST(ColorMatrixFilter, RefusesSixteenBitSurfacesAndKeepsUnclippedAreas)
{
    auto src = surface(8, 8);
    auto dst16 = surface(8, 8, kSurface16Opaque);
    const SurfaceRect all { 0, 8, 0, 8 };
    // An unsupported format is reported as false, unlike the missed area below, which counts as
    // success.
    EXPECT_FALSE(prepared({})->apply(src.get(), all, dst16.get(), all, all, {}, {}));
    // An area that misses the destination has nothing to do.
    auto dst = surface(8, 8);
    EXPECT_TRUE(prepared({})->apply(src.get(), all, dst.get(), { 20, 28, 0, 8 }, all, {}, {}));
}

// A band moved against its source on the same surface reads the original
// pixels, whatever the band split.
TEST(ColorMatrixFilter, SameSurfaceShiftedReadsOriginal)
{
    std::mt19937 random(5);
    auto image = surface(80, 120);
    fillRandom(*image, random);
    auto copy = surface(80, 120);
    filterref::writeSurface(*copy, filterref::readSurface(*image));
    const auto f = prepared({ { 0, 0.5f }, { 7, 0.25f } });
    // The areas overlap in rows 20 to 99. Plain top-down filtering would write row 20 from row 0
    // and later read that result as the source of row 40.
    const SurfaceRect from { 0, 80, 0, 100 }, to { 0, 80, 20, 120 };
    auto expected = surface(80, 120);
    // The reference starts as the same image because rows 0 to 19 lie outside the target area and
    // are compared as well.
    filterref::writeSurface(*expected, filterref::readSurface(*image));
    ASSERT_TRUE(f->apply(copy.get(), from, expected.get(), to, { 0, 80, 0, 120 }, {}, {}));
    ASSERT_TRUE(f->apply(image.get(), from, image.get(), to, { 0, 80, 0, 120 }, {}, {}));
    EXPECT_EQ(filterref::readSurface(*image).px, filterref::readSurface(*expected).px);
}

} // namespace
