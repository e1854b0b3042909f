// render/bitmap/filters/tests/GradientFilterTest.cpp: the gradient kinds'
// ramp and how a sampled value picks its entry.
#include "render/bitmap/filters/FilterRecords.h"
#include "render/bitmap/filters/tests/FilterFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using filterref::Image;

// Transparent black at 0 to white at 255.
std::unique_ptr<SGradientFilter> blackToWhite(bool bevel)
{
    auto made = std::make_unique<SGradientFilter>(bevel);
    SGradientFilter& f = *made;
    f.gradientCount = 2;
    f.ratios[0] = 0;
    f.ratios[1] = 255;
    f.gradientColors[0] = 0x00000000;
    f.gradientColors[1] = 0xFFFFFFFF;
    f.buildRamp();
    // Outer, the object hidden, no blur: each pixel is its ramp entry.
    f.inner = 0;
    f.showObject = 0;
    f.quality = 0;
    f.distance = 0;
    return made;
}

// A 6 × 6 source of one alpha, filtered at the usual placement.
Image filtered(const SGradientFilter& f, uint32_t alpha)
{
    auto src = filtertest::surface(6, 6);
    filtertest::fillSolid(*src, alpha << 24);
    const SurfaceRect bounds = surfaceBounds(*src);
    const filtertest::OutputPlacement place = filtertest::placeOutput(f, bounds, bounds);
    auto dst = filtertest::surface(place.width, place.height);
    EXPECT_TRUE(f.apply(src.get(), bounds, dst.get(), place.dstRect, bounds, {}, {}));
    return filterref::readSurface(*dst);
}

TEST(GradientFilter, RampEntryOfTheSampledValue)
{
    const auto glowFilter = blackToWhite(false);
    SGradientFilter& glow = *glowFilter;
    // Half-transparent grey, premultiplied.
    EXPECT_EQ(glow.ramp[128], 0x80404040u);
    EXPECT_EQ(glow.ramp[255], 0xFFFFFFFFu);
    const Image half = filtered(glow, 128);
    EXPECT_EQ(half.at(half.w / 2, half.h / 2), glow.ramp[128]);

    // Strength 2: mask values from 128 up take the last entry.
    glow.strength = 512;
    for (uint32_t alpha : { 128u, 200u, 255u }) {
        const Image strong = filtered(glow, alpha);
        EXPECT_EQ(strong.at(strong.w / 2, strong.h / 2), glow.ramp[255]) << alpha;
    }

    // A gradient bevel at distance 0 sees no difference: the middle entry.
    const auto bevel = blackToWhite(true);
    for (uint32_t p : filtered(*bevel, 255).px)
        ASSERT_EQ(p, bevel->ramp[128]);
}

TEST(GradientFilter, StoplessAndSingleStopRamps)
{
    const auto none = blackToWhite(false);
    none->gradientCount = 0;
    none->buildRamp();
    for (uint32_t p : none->ramp)
        ASSERT_EQ(p, 0u);
    for (uint32_t p : filtered(*none, 255).px)
        ASSERT_EQ(p, 0u);

    SGradientFilter one(false);
    one.gradientCount = 1;
    one.ratios[0] = 90;
    one.gradientColors[0] = 0x80FF0000;
    one.buildRamp();
    for (uint32_t p : one.ramp)
        ASSERT_EQ(p, 0x80800000u);

    // Read from a movie record, the ramp is built with the record.
    const uint8_t record[] = { 2, 0, 0, 0, 0, 255, 255, 255, 255, 0, 255, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 1, 0xC1 };
    FilterRecordBytes bytes(record, 0, int32_t(sizeof record));
    std::unique_ptr<SBitmapFilter> read(readFilterRecord(kGradientGlowFilter, bytes));
    ASSERT_FALSE(bytes.failed());
    EXPECT_EQ(static_cast<SGradientFilter&>(*read).ramp[128], 0x80404040u);
}

} // namespace
