// render/bitmap/filters/tests/ShadowFilterTest.cpp: the shadow family
// against its slow reference, and the cases that show each rule.
#include "render/bitmap/filters/tests/FilterFixture.h"

#include "render/software/raster/PixelOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using filterref::Image;
using filtertest::OutputPlacement;

// The object is opaque blue, so it can be told from the black shadow and the red glow by channel
// alone.
constexpr uint32_t kBlue = 0xFF0000FF;

struct ShadowRun {
    std::unique_ptr<MemoryPixelSurface> dst;
    OutputPlacement place;
    bool result = false;
    Image image() const { return filterref::readSurface(*dst); }
};

// The whole of src filtered at the usual placement.
ShadowRun runShadow(const SDropShadowFilter& f, PixelSurface& src, int32_t version = 10)
{
    ShadowRun run;
    const SurfaceRect bounds = surfaceBounds(src);
    run.place = filtertest::placeOutput(f, bounds, bounds);
    run.dst = filtertest::surface(run.place.width, run.place.height);
    FilterEnvironment environment;
    // Some rules depend on the movie's version, so it is passed in. Tests that don't care get 10.
    environment.movieVersion = version;
    run.result = f.apply(&src, bounds, run.dst.get(), run.place.dstRect, bounds, {}, environment);
    return run;
}

// An opaque w × h square inside a transparent border.
std::unique_ptr<MemoryPixelSurface> square(int32_t size, int32_t border, uint32_t colour = kBlue)
{
    // square(8, 4) is a 16 × 16 surface with the colour in columns and rows 4 to 11, the upper
    // limits of a rect being exclusive.
    auto s = filtertest::surface(size + 2 * border, size + 2 * border);
    s->fillRect({ border, border + size, border, border + size }, colour);
    return s;
}

// Random filters, scales, source rects and clipped destinations, each run through the filter and
// the slow reference. Both must return the same result and leave the same pixels.
TEST(ShadowFilter, MatchesTheReference)
{
    // A fixed seed, so that a failing trial number can be run again with the same values.
    std::mt19937 random(41);
    for (int trial = 0; trial < 150; ++trial) {
        std::unique_ptr<SDropShadowFilter> f;
        // Values 3 and 4 both fall to the default, so gradient filters get about two trials in
        // five, shared between the glow and bevel forms.
        switch (random() % 5) {
        case 0:
            f = std::make_unique<SDropShadowFilter>();
            break;
        case 1:
            f = std::make_unique<SGlowFilter>();
            break;
        case 2:
            f = std::make_unique<SBevelFilter>();
            break;
        default: {
            auto g = std::make_unique<SGradientFilter>(random() % 2 == 0);
            g->gradientCount = uint8_t(1 + random() % 4);
            for (int i = 0; i < g->gradientCount; ++i) {
                // Each stop has its own band of 60, so the ratios rise strictly. The fourth is at
                // most 3 × 60 + 59 = 239 and fits in a byte.
                g->ratios[i] = uint8_t(i * 60 + random() % 60);
                g->gradientColors[i] = uint32_t(random());
            }
            // The ramp is worked out from the stops, so this has to follow the loop that sets
            // them.
            g->buildRamp();
            f = std::move(g);
        }
        }
        f->color = uint32_t(random());
        f->secondColor = uint32_t(random());
        // Steps of a tenth up to 15.9, so most trials have fractional blurs, and some fall below
        // one pixel.
        f->blurX = (random() % 160) / 10.0;
        f->blurY = (random() % 160) / 10.0;
        f->quality = int32_t(random() % 4);
        // 256 stands for a strength of 1, so this runs from no effect at all to almost four times
        // the mask.
        f->strength = int32_t(random() % 1024);
        f->angle = (random() % 628) / 100.0;
        f->distance = (random() % 90) / 10.0;
        f->inner = random() % 2;
        f->knockout = random() % 2;
        f->showObject = random() % 2;
        f->full = random() % 4 == 0;
        // Each axis gets its own scale between 0.5 and 2.0, so that mixing up x and y would show.
        const FilterScale scale { 0.5 + (random() % 16) / 10.0, 0.5 + (random() % 16) / 10.0 };
        const int32_t version = random() % 2 ? 10 : 9;

        auto src = filtertest::surface(3 + int32_t(random() % 30), 3 + int32_t(random() % 30));
        filtertest::fillRandom(*src, random);
        const SurfaceRect bounds = surfaceBounds(*src);
        // Up to two pixels are taken off each side. On a source 3 pixels wide the rect can even
        // turn out inverted, from 2 to 1, and the filter and the reference must still agree.
        const SurfaceRect srcRect { int32_t(random() % 3), src->width() - int32_t(random() % 3),
            int32_t(random() % 3), src->height() - int32_t(random() % 3) };
        const OutputPlacement place = filtertest::placeOutput(*f, srcRect, bounds, scale);
        // A destination that may clip the output on any side.
        const int32_t cx = int32_t(random() % 5) - 2, cy = int32_t(random() % 5) - 2;
        // The output is moved by -cx, so its right edge moves too, and taking cx off here keeps
        // the destination's edge within two pixels of it. With cx = 2 the first two columns are
        // cut off. The lower limit of 1 keeps the surface from being empty.
        const int32_t w = std::max(1, place.width + int32_t(random() % 5) - 2 - cx);
        const int32_t h = std::max(1, place.height + int32_t(random() % 5) - 2 - cy);
        auto dst = filtertest::surface(w, h);
        auto expect = filtertest::surface(w, h);
        // Both destinations start from the same pixel, so whatever the filter leaves alone also
        // compares equal, and a write outside the output would show.
        const uint32_t background = filtertest::randomPixel(random);
        filtertest::fillSolid(*dst, background);
        filtertest::fillSolid(*expect, background);
        const SurfaceRect dstRect = moveRect(place.dstRect, -cx, -cy);

        FilterEnvironment environment;
        environment.movieVersion = version;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " " << f->className());
        const bool ok = f->apply(src.get(), srcRect, dst.get(), dstRect, bounds, scale, environment);
        const bool want = filterref::shadowApply(*f, *src, srcRect, *expect, dstRect, bounds, scale, version);
        // A refusal has to match as well. The pixels are compared even then, so a failed call must
        // leave the same pixels as the reference.
        ASSERT_EQ(ok, want);
        ASSERT_EQ(filterref::readSurface(*dst).px, filterref::readSurface(*expect).px);
    }
}

TEST(ShadowFilter, DefaultGlowOnAnOpaqueSquare)
{
    auto src = square(10, 0);
    SGlowFilter glow;
    const ShadowRun run = runShadow(glow, *src);
    ASSERT_TRUE(run.result);
    // The glow reaches 4 pixels out on each side of the 10 × 10 square, which makes the output 18
    // × 18 with the object at 4 to 13.
    EXPECT_EQ(run.place.generated.xmin, -4);
    EXPECT_EQ(run.place.generated.xmax, 14);
    const Image out = run.image();
    ASSERT_EQ(out.w, 18);
    auto expect = filtertest::surface(18, 18);
    ASSERT_TRUE(filterref::shadowApply(
        glow, *src, { 0, 10, 0, 10 }, *expect, run.place.dstRect, { 0, 10, 0, 10 }, {}, 10));
    EXPECT_EQ(out.px, filterref::readSurface(*expect).px);
    for (int32_t y = 0; y < 18; ++y)
        for (int32_t x = 0; x < 18; ++x) {
            const uint32_t p = out.at(x, y);
            // The object is opaque and drawn over its glow, so its own colour comes through
            // unchanged.
            if (x >= 4 && x < 14 && y >= 4 && y < 14) {
                EXPECT_EQ(p, kBlue);
                continue;
            }
            // Red of the glow's own alpha, twice the blurred mask's.
            EXPECT_EQ(p & 0xFFFF, 0u);
            // Pixels are premultiplied. For pure red that makes the red channel equal to alpha,
            // with green and blue at 0.
            EXPECT_EQ((p >> 16) & 0xFF, p >> 24);
        }
    // The rim fades outward.
    EXPECT_GT(out.at(3, 9) >> 24, 0u);
    // Row 9 crosses the middle of the square, away from its corners, so alpha there depends only
    // on the distance from the left edge.
    EXPECT_LT(out.at(0, 9) >> 24, out.at(2, 9) >> 24);
}

TEST(ShadowFilter, FractionalOffsetWeighsTwoNeighbours)
{
    SDropShadowFilter shadow;
    shadow.distance = 2.5;
    shadow.angle = 0;
    // No blur passes, so each shadow pixel comes from the offset weights alone. Hiding the object
    // keeps its column at x = 5 out of the result.
    shadow.quality = 0;
    shadow.showObject = 0;
    const ShadowGeometry g = shadowGeometry(shadow, {});
    // 66176 is 65536 + 640, and 640 is 2.5 in 256ths: two whole pixels and 128 left over, the dx
    // and fx checked next.
    EXPECT_EQ(g.u, 66176);
    EXPECT_EQ(g.dx, 2);
    EXPECT_EQ(g.fx, 128);
    EXPECT_EQ(g.dy, 0);
    // The weights of the four neighbours add up to 256. There is no vertical fraction, so two of
    // them are 0 and the other two share the sum equally.
    EXPECT_EQ(g.q1, 128);
    EXPECT_EQ(g.q2, 128);
    EXPECT_EQ(g.q3, 0);
    EXPECT_EQ(g.q0, 0);
    // A one-pixel opaque column at x = 5: the shadow falls on x = 7 and 8,
    // each half of it.
    auto src = filtertest::surface(12, 12);
    src->fillRect({ 5, 6, 0, 12 }, kBlue);
    const ShadowRun run = runShadow(shadow, *src);
    ASSERT_TRUE(run.result);
    const Image out = run.image();
    // Where source pixel (0, 0) lies in the output, so the loop can count in source columns.
    const int32_t x0 = -run.place.generated.xmin, y0 = -run.place.generated.ymin;
    for (int32_t x = 0; x < 12; ++x)
        EXPECT_EQ(out.at(x0 + x, y0 + 6), x == 7 || x == 8 ? scalePixelByAlpha(0xFF000000, 127) : 0u) << x;
}

TEST(ShadowFilter, StrengthScalesTheMask)
{
    auto src = square(8, 4);
    SDropShadowFilter shadow;
    shadow.showObject = 0;
    // Strength 0 must wipe out the whole mask, leaving nothing since the object is hidden.
    shadow.strength = 0;
    for (uint32_t p : runShadow(shadow, *src).image().px)
        ASSERT_EQ(p, 0u);
    // 65280 is 255 × 256, a factor of 255. Even a mask value of 1 then reaches 255, so a pixel is
    // either empty or fully black, with no soft edge left.
    shadow.strength = 65280;
    shadow.blurX = shadow.blurY = 6;
    int32_t partial = 0;
    for (uint32_t p : runShadow(shadow, *src).image().px) {
        ASSERT_TRUE(p == 0 || p == 0xFF000000) << std::hex << p;
        partial += p != 0;
    }
    // The square alone has 8 × 8 = 64 pixels. More than that shows that the faint outskirts of the
    // blur were raised to full strength too.
    EXPECT_GT(partial, 64);
}

TEST(ShadowFilter, KnockoutAndInnerCombinations)
{
    auto src = square(8, 6);
    // Outer knockout: the opaque object's pixels are cleared, the shadow
    // stays elsewhere.
    SDropShadowFilter shadow;
    shadow.blurX = shadow.blurY = 8;
    shadow.knockout = 1;
    const ShadowRun knocked = runShadow(shadow, *src);
    // The same shadow without knockout and without the object, as the measure for the pixels
    // beside the object. The geometry is unchanged, so both images have the same size and origin.
    shadow.knockout = 0;
    shadow.showObject = 0;
    const ShadowRun plain = runShadow(shadow, *src);
    ASSERT_TRUE(knocked.result && plain.result);
    const Image a = knocked.image(), b = plain.image();
    const int32_t x0 = -knocked.place.generated.xmin, y0 = -knocked.place.generated.ymin;
    for (int32_t y = 0; y < a.h; ++y)
        for (int32_t x = 0; x < a.w; ++x) {
            const int32_t sx = x - x0, sy = y - y0;
            // The square starts after a border of 6 and is 8 wide, so it covers 6 to 13 in source
            // coordinates.
            const bool onObject = sx >= 6 && sx < 14 && sy >= 6 && sy < 14;
            EXPECT_EQ(a.at(x, y), onObject ? 0u : b.at(x, y)) << x << "," << y;
        }

    // Inner shadow with the object hidden: nothing outside the square,
    // inside the shadow colour weighted by the square's alpha.
    SDropShadowFilter innerShadow;
    innerShadow.inner = 1;
    innerShadow.showObject = 0;
    innerShadow.color = 0xFF00FF00;
    const ShadowRun inner = runShadow(innerShadow, *src);
    ASSERT_TRUE(inner.result);
    const Image c = inner.image();
    // An inner effect does not grow the output. It is as large as the source, 8 + 2 × 6 = 20, so
    // the loop can use source coordinates directly.
    ASSERT_EQ(c.w, 20);
    int32_t shaded = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const bool onObject = x >= 6 && x < 14 && y >= 6 && y < 14;
            if (!onObject)
                EXPECT_EQ(c.at(x, y), 0u);
            else
                shaded += c.at(x, y) != 0;
            // Green and alpha are the channels that may be set. Any blue would be the hidden
            // object showing through.
            EXPECT_EQ(c.at(x, y) & 0x00FF00FF, 0u);
        }
    // An entirely empty image would pass the checks in the loop, so at least one shaded pixel is
    // required.
    EXPECT_GT(shaded, 0);
}

TEST(ShadowFilter, BevelAtDistanceZeroIsTransparent)
{
    auto src = square(8, 4);
    SBevelFilter bevel;
    bevel.distance = 0;
    // Knockout takes the object away, so what remains is the bevel's own contribution, which is
    // nothing when its two offsets coincide.
    bevel.knockout = 1;
    for (uint32_t p : runShadow(bevel, *src).image().px)
        ASSERT_EQ(p, 0u);
    // Shown over the object, it leaves the object as it was.
    bevel.knockout = 0;
    // Comparing the whole vectors also requires an output of as many pixels as the 16 × 16 source.
    EXPECT_EQ(runShadow(bevel, *src).image().px, filterref::readSurface(*src).px);
}

// Filtering a surface onto itself must not read pixels it has already written. The same glow read
// from an untouched copy gives the expected result.
TEST(ShadowFilter, OntoItselfEqualsFilteringACopy)
{
    std::mt19937 random(8);
    auto object = filtertest::surface(30, 30);
    object->fillRect({ 8, 22, 8, 22 }, 0);
    filtertest::fillRandom(*object, random);
    // Transparent margins round the object so its glow fits the surface.
    for (const SurfaceRect& edge : { SurfaceRect { 0, 30, 0, 8 }, SurfaceRect { 0, 30, 22, 30 },
             SurfaceRect { 0, 8, 0, 30 }, SurfaceRect { 22, 30, 0, 30 } })
        object->fillRect(edge, 0);
    auto copy = filtertest::surface(30, 30);
    filterref::writeSurface(*copy, filterref::readSurface(*object));
    auto fromCopy = filtertest::surface(30, 30);
    // The second destination starts with the object's pixels, as the first does, because what the
    // filter keeps or draws over is part of the comparison.
    filterref::writeSurface(*fromCopy, filterref::readSurface(*object));

    SGlowFilter glow;
    const SurfaceRect rect { 8, 22, 8, 22 };
    SurfaceRect out;
    ASSERT_TRUE(glow.generateRect(surfaceBounds(*object), rect, &out, 1, {}));
    // Output at the generated place in the same coordinates, moved back by
    // the growth of 4.
    const SurfaceRect dstRect = moveRect(out, -4, -4);
    // Source and destination are one surface here, and the area read overlaps the area written.
    ASSERT_TRUE(glow.apply(object.get(), rect, object.get(), dstRect, surfaceBounds(*object), {}, {}));
    ASSERT_TRUE(glow.apply(copy.get(), rect, fromCopy.get(), dstRect, surfaceBounds(*copy), {}, {}));
    EXPECT_EQ(filterref::readSurface(*object).px, filterref::readSurface(*fromCopy).px);
}

TEST(ShadowFilter, VersionNineReadsTheObjectUnclipped)
{
    std::mt19937 random(12);
    auto src = filtertest::surface(16, 16);
    // Random pixels make the rows differ. On a uniform source, weighing by a row three higher
    // would give the same image and the last check could not tell the versions apart.
    filtertest::fillRandom(*src, random);
    SDropShadowFilter shadow;
    shadow.inner = 1;
    shadow.knockout = 1;
    const SurfaceRect bounds = surfaceBounds(*src);
    const OutputPlacement place = filtertest::placeOutput(shadow, bounds, bounds);
    // The destination's top three rows are cut off.
    const SurfaceRect dstRect = moveRect(place.dstRect, 0, -3);
    std::vector<uint32_t> results[2];
    for (int32_t version : { 9, 10 }) {
        // Fresh surfaces for each version, so the second pass does not draw over the first one's
        // pixels.
        auto dst = filtertest::surface(place.width, place.height);
        auto expect = filtertest::surface(place.width, place.height);
        FilterEnvironment environment;
        environment.movieVersion = version;
        ASSERT_TRUE(shadow.apply(src.get(), bounds, dst.get(), dstRect, bounds, {}, environment));
        ASSERT_TRUE(filterref::shadowApply(shadow, *src, bounds, *expect, dstRect, bounds, {}, version));
        // Version 9 goes to index 0 and version 10 to index 1.
        results[version - 9] = filterref::readSurface(*dst).px;
        EXPECT_EQ(results[version - 9], filterref::readSurface(*expect).px) << version;
    }
    // Version 9 weighs each effect row by the object three rows higher.
    EXPECT_NE(results[0], results[1]);
}

TEST(ShadowFilter, ShadowBesideTheObjectStillDraws)
{
    // The destination shows only the far end of a long shadow, whose
    // source positions lie wholly beside the source surface.
    auto src = square(10, 0);
    SDropShadowFilter shadow;
    shadow.angle = 0;
    // At angle 0 the shadow moves right, from 0 to 10 onto 40 to 50, well clear of the object.
    shadow.distance = 40;
    shadow.blurX = shadow.blurY = 2;
    const SurfaceRect bounds = surfaceBounds(*src);
    const OutputPlacement place = filtertest::placeOutput(shadow, bounds, bounds);
    auto dst = filtertest::surface(12, place.height);
    auto expect = filtertest::surface(12, place.height);
    // Moving the output 38 to the left brings the shadow into a destination 12 wide, while the
    // object falls off its left side.
    const SurfaceRect dstRect = moveRect(place.dstRect, -38, 0);
    ASSERT_TRUE(shadow.apply(src.get(), bounds, dst.get(), dstRect, bounds, {}, {}));
    ASSERT_TRUE(filterref::shadowApply(shadow, *src, bounds, *expect, dstRect, bounds, {}, 10));
    const Image out = filterref::readSurface(*dst);
    EXPECT_EQ(out.px, filterref::readSurface(*expect).px);
    // Two blank images would also compare equal, so one pixel inside the shadow has to be fully
    // black. The blur of 2 softens just the edges and leaves the middle solid.
    EXPECT_EQ(out.at(5, place.height / 2), 0xFF000000u);
}

TEST(ShadowFilter, UnusableParametersAndSurfaces)
{
    auto src = square(6, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN angles and distances count as 0.
    SDropShadowFilter a, b;
    a.angle = nan;
    a.distance = nan;
    // A NaN blur is treated in the same way as well: the whole image must equal that of a filter
    // with zeros in these three fields.
    a.blurX = nan;
    b.angle = 0;
    b.distance = 0;
    b.blurX = 0;
    EXPECT_EQ(runShadow(a, *src).image().px, runShadow(b, *src).image().px);

    SDropShadowFilter far;
    // Far more than a 32-bit pixel offset can hold. The filter has to report failure here rather
    // than draw at some wrapped position.
    far.distance = 1e12;
    auto dst = filtertest::surface(20, 20);
    const SurfaceRect bounds = surfaceBounds(*src);
    EXPECT_FALSE(far.apply(src.get(), bounds, dst.get(), bounds, bounds, {}, {}));
    // The glow refuses a destination of this opaque format, and below also a null source. Both
    // return false, unlike an output that merely misses the destination.
    auto opaque = filtertest::surface(20, 20, kSurface32Opaque);
    EXPECT_FALSE(SGlowFilter().apply(src.get(), bounds, opaque.get(), bounds, bounds, {}, {}));
    EXPECT_FALSE(SGlowFilter().apply(nullptr, bounds, dst.get(), bounds, bounds, {}, {}));
    // Nothing of the output on the destination: done, nothing to do.
    EXPECT_TRUE(SGlowFilter().apply(src.get(), bounds, dst.get(), { 100, 112, 0, 12 }, bounds, {}, {}));
    // An empty output rect counts as success too.
    EXPECT_TRUE(SGlowFilter().apply(src.get(), bounds, dst.get(), { 0, 0, 0, 0 }, bounds, {}, {}));
}

} // namespace
