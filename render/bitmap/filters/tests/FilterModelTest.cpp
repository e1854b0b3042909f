// render/bitmap/filters/tests/FilterModelTest.cpp: quality factors, each
// kind's bounds, clones, comparisons and the GPU side's release.
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/FilterGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// A square that starts at 0 and ends at 100, so the margins a filter adds can be read straight
// from the resulting edges.
constexpr SurfaceRect kProbe { 0, 100, 0, 100 };

// The order is both x edges and then both y edges, as in SurfaceRect, not a corner and a size.
void expectRect(const SurfaceRect& r, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    EXPECT_EQ(r.xmin, xmin);
    EXPECT_EQ(r.xmax, xmax);
    EXPECT_EQ(r.ymin, ymin);
    EXPECT_EQ(r.ymax, ymax);
}

// Expects generateRect to succeed, so cases that must fail call it directly. The bounds matter
// only to kinds that look at the whole source, such as an inner glow or a shader.
SurfaceRect grown(const SBitmapFilter& f, const SurfaceRect& in = kProbe, int32_t direction = 1,
    const FilterScale& scale = {}, const SurfaceRect& bounds = kProbe)
{
    SurfaceRect out;
    EXPECT_TRUE(f.generateRect(bounds, in, &out, direction, scale));
    return out;
}

TEST(FilterModel, QualityFactors)
{
    EXPECT_EQ(qualityFactor(0), 0.0f);
    EXPECT_EQ(qualityFactor(3), 2.7f);
    EXPECT_EQ(qualityFactor(10), 4.6f);
    // Outside 0 to 10 the values match half the quality, truncated towards zero: 15 gives 7, -1
    // gives 0 and -5 gives -2. At 10 the factor is 4.6, so the two ranges do not meet smoothly.
    EXPECT_EQ(qualityFactor(11), 5.0f);
    EXPECT_EQ(qualityFactor(15), 7.0f);
    EXPECT_EQ(qualityFactor(-1), 0.0f);
    EXPECT_EQ(qualityFactor(-5), -2.0f);
}

TEST(FilterModel, BoundsOfEachKind)
{
    SBlurFilter blur;
    // The margins fit a blur amount of 4: lrint(4 * 1 + 1) >> 1 is 2, and with quality 3, whose
    // factor is 2.7, lrint(11.8) >> 1 is 6.
    expectRect(grown(blur), -2, 102, -2, 102);
    blur.quality = 3;
    expectRect(grown(blur), -6, 106, -6, 106);
    // Direction -1 moves every edge back by the same amounts.
    expectRect(grown(blur, kProbe, -1), 6, 94, 6, 94);

    SDropShadowFilter shadow;
    // The offset to the lower right cancels the blur margin at the left and top, so only the other
    // two edges move. A two-sided filter also casts the opposite way and needs the 4 pixels on
    // every side.
    expectRect(grown(shadow), 0, 104, 0, 104);
    shadow.twoSided = 1;
    expectRect(grown(shadow), -4, 104, -4, 104);

    SGlowFilter glow;
    expectRect(grown(glow), -4, 104, -4, 104);
    // An inner glow stays inside the source's bounds.
    glow.inner = 1;
    // With a margin of 4 the rectangle would be -14 to 54 by 16 to 134; cutting it to the bounds
    // of 0 to 100 leaves 0 to 54 by 16 to 100.
    expectRect(grown(glow, { -10, 50, 20, 130 }), 0, 54, 16, 100);

    SColorMatrixFilter matrix;
    expectRect(grown(matrix), 0, 100, 0, 100);
    SConvolutionFilter convolution;
    // The margin is half the kernel size, rounded down: 1 gives 0, 3 gives 1 and 4 gives 2.
    for (auto [size, by] : { std::pair { 1, 0 }, { 3, 1 }, { 4, 2 } }) {
        convolution.matrixX = convolution.matrixY = size;
        expectRect(grown(convolution), -by, 100 + by, -by, 100 + by);
    }
    SShaderFilter shader(nullptr);
    shader.leftExtension = 1;
    shader.rightExtension = 2;
    shader.topExtension = 3;
    shader.bottomExtension = 4;
    // The input rectangle plays no part here: the result is the full source bounds of 0 to 100,
    // widened by each side's own extension.
    expectRect(grown(shader, { 40, 50, 40, 50 }), -1, 102, -3, 104);
}

// NaN blur amounts, angles and distances count as 0 in what filters
// compute (the records keep them); edges that leave 32 bits fail.
TEST(FilterModel, UnusableAmountsAndOverflow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SDropShadowFilter zero;
    zero.angle = 0;
    zero.distance = 0;
    zero.blurX = zero.blurY = 0;
    SDropShadowFilter shadow;
    shadow.angle = nan;
    shadow.distance = nan;
    shadow.blurX = shadow.blurY = nan;
    // Compared with a shadow whose amounts really are 0 instead of with fixed numbers, so the test
    // states the rule itself.
    const SurfaceRect a = grown(zero), b = grown(shadow);
    expectRect(b, a.xmin, a.xmax, a.ymin, a.ymax);
    EXPECT_TRUE(std::isnan(shadow.angle));
    // NaN is unequal even to itself, and the filter still holds it, so the filter does not equal
    // itself either.
    EXPECT_FALSE(shadow.equals(shadow));

    struct Case {
        const char* what;
        std::function<void(SDropShadowFilter&)> set;
        SurfaceRect in;
        FilterScale scale;
    };
    // Each row starts from a default shadow and spoils one thing. 4e9 is finite but larger than
    // INT32_MAX, 2147483647. In the row for the x edge the y edges stay small, so one axis out of
    // range must be enough to fail.
    const Case cases[] = {
        { "huge distance", [](SDropShadowFilter& f) { f.distance = 1e300; }, kProbe, {} },
        { "infinite distance", [](SDropShadowFilter& f) { f.distance = INFINITY; }, kProbe, {} },
        { "distance past 32 bits", [](SDropShadowFilter& f) { f.distance = 4e9; }, kProbe, {} },
        // Only the x edges leave the range.
        { "x edge", [](SDropShadowFilter& f) { f.angle = 0; }, { INT32_MAX - 2, INT32_MAX, 0, 10 }, {} },
        { "huge scale", [](SDropShadowFilter&) {}, kProbe, { 1e300, 1e300 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDropShadowFilter f;
        c.set(f);
        SurfaceRect out;
        EXPECT_FALSE(f.generateRect(kProbe, c.in, &out, 1, c.scale));
    }
    SBlurFilter blur;
    SurfaceRect out;
    // The left edge is already the lowest 32-bit value, so any margin to the left of it cannot be
    // represented.
    EXPECT_FALSE(blur.generateRect(kProbe, { INT32_MIN, 0, 0, 1 }, &out, 1, {}));
    blur.blurX = nan;
    // Only blurX is NaN. The x margin shrinks to 1 while y keeps its usual 2, and the call
    // succeeds.
    EXPECT_TRUE(blur.generateRect(kProbe, kProbe, &out, 1, {}));
    expectRect(out, -1, 101, -2, 102); // blurX 0: lrint(1 × 1 + 1) >> 1
}

TEST(FilterModel, ClonesKeepKindAndParameters)
{
    // One class serves both gradient kinds, and the constructor argument picks which. A clone must
    // carry that choice over, or a bevel would come back as a glow.
    SGradientFilter bevel(true), glow(false);
    bevel.gradientCount = 2;
    bevel.ratios[1] = 255;
    bevel.gradientColors[1] = 0xFFFFFFFF;
    bevel.buildRamp();
    std::unique_ptr<SBitmapFilter> bevelCopy(bevel.clone()), glowCopy(glow.clone());
    EXPECT_EQ(bevelCopy->filterType(), 7);
    EXPECT_EQ(bevelCopy->classNumber(), 33);
    EXPECT_STREQ(bevelCopy->className(), "vexa.filters.GradientBevelFilter");
    EXPECT_EQ(glowCopy->filterType(), 4);
    EXPECT_TRUE(bevelCopy->equals(bevel));
    // The ramp is derived from the stops by buildRamp, so it is checked on its own: the clone must
    // have it without building it again.
    EXPECT_EQ(static_cast<SGradientFilter&>(*bevelCopy).ramp[200], bevel.ramp[200]);

    SConvolutionFilter convolution;
    convolution.matrixX = convolution.matrixY = 2;
    convolution.matrix = { 1, 2, 3, 4 };
    SDisplacementMapFilter map;
    map.scaleY = 2;
    SShaderFilter shader(nullptr);
    int tag = 0;
    // Any distinct address will do, since the shader object is only compared and copied as a
    // pointer here.
    shader.shader = &tag;
    const SBitmapFilter* all[] = { &bevel, &glow, &convolution, &map, &shader };
    SDropShadowFilter s;
    SGlowFilter g;
    SBevelFilter b;
    SBlurFilter bl;
    SColorMatrixFilter cm;
    const SBitmapFilter* plain[] = { &s, &g, &b, &bl, &cm };
    // The arrays decay to pointers in the list and lose their length, so the 5 below must match
    // the size of both.
    for (const auto* list : { all, plain }) {
        for (int i = 0; i < 5; ++i) {
            std::unique_ptr<SBitmapFilter> copy(list[i]->clone());
            SCOPED_TRACE(copy->className());
            EXPECT_EQ(copy->filterType(), list[i]->filterType());
            EXPECT_TRUE(copy->equals(*list[i]));
            // A copy belongs to no list and no owner, whatever the original was linked to.
            EXPECT_EQ(copy->nextFilter, nullptr);
            EXPECT_EQ(copy->owner(), nullptr);
        }
    }
}

TEST(FilterModel, EqualsComparesTheKindsFields)
{
    // Each change makes a filter unequal to its default.
    const std::function<void(SDropShadowFilter&)> shadowChanges[] = {
        [](auto& f) { f.color = 1; },
        [](auto& f) { f.secondColor = 1; },
        [](auto& f) { f.blurX = 5; },
        [](auto& f) { f.blurY = 5; },
        [](auto& f) { f.quality = 2; },
        [](auto& f) { f.strength = 1; },
        [](auto& f) { f.angle = 1; },
        [](auto& f) { f.distance = 1; },
        [](auto& f) { f.inner ^= 1; },
        [](auto& f) { f.knockout ^= 1; },
        [](auto& f) { f.showObject ^= 1; },
        [](auto& f) { f.twoSided ^= 1; },
        [](auto& f) { f.full ^= 1; },
    };
    // Each change is applied to a fresh default filter. The flags are flipped, so those rows work
    // whatever the default is; the other rows need a value that differs from the default.
    for (const auto& change : shadowChanges) {
        SDropShadowFilter a, b;
        change(b);
        EXPECT_FALSE(a.equals(b));
    }
    SDropShadowFilter shadow;
    SGlowFilter glow;
    EXPECT_FALSE(shadow.equals(glow));
    EXPECT_TRUE(SDropShadowFilter().equals(shadow));

    // Gradients compare only the stops in use.
    SGradientFilter a(false), b(false);
    // With one stop in use, colour 5 is outside the comparison while ratio 0 is inside it.
    a.gradientCount = b.gradientCount = 1;
    b.gradientColors[5] = 7;
    EXPECT_TRUE(a.equals(b));
    b.ratios[0] = 3;
    EXPECT_FALSE(a.equals(b));
    // Both have the same fields at their defaults, so only the kind tells them apart.
    EXPECT_FALSE(SGradientFilter(false).equals(SGradientFilter(true)));

    SDisplacementMapFilter m1, m2;
    m2.scaleY = 1;
    EXPECT_FALSE(m1.equals(m2));
    SConvolutionFilter c1, c2;
    // A kernel holding a single zero is not the same as the default kernel.
    c2.matrix = { 0.0f };
    EXPECT_FALSE(c1.equals(c2));
    SColorMatrixFilter x1, x2;
    // The NaN sits in the last entry, so the comparison has to reach the end of the matrix to
    // notice it.
    x2.matrix[19] = NAN;
    EXPECT_FALSE(x2.equals(x2));
    EXPECT_FALSE(x1.equals(x2));
    // Shaders compare by the shader object alone.
    SShaderFilter s1(nullptr), s2(nullptr);
    s2.leftExtension = 4;
    EXPECT_TRUE(s1.equals(s2));
}

// Counts its living instances in an int of the test, which must outlive the object because the
// destructor writes to it.
struct CountedGPUObject : FilterGPUObject {
    explicit CountedGPUObject(int* alive)
        : alive(alive)
    {
        ++*alive;
    }
    ~CountedGPUObject() override { --*alive; }
    int* alive;
};

TEST(FilterModel, DeletingAFilterDeletesItsRegisteredGPUObject)
{
    RenderResourceList owner;
    int alive = 0;
    {
        // The inner scope ends the filter before its owner. Its destructor must delete the GPU
        // object and also unlink the filter, or the owner would be left pointing at a dead one.
        SBlurFilter blur;
        blur.gpuObject = std::make_unique<CountedGPUObject>(&alive);
        owner.adopt(&blur);
        EXPECT_EQ(owner.first(), &blur);
    }
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(owner.first(), nullptr);
    EXPECT_TRUE(owner.checkLinks());

    // releaseAll reaches it through the owner.
    SBlurFilter blur;
    blur.gpuObject = std::make_unique<CountedGPUObject>(&alive);
    owner.adopt(&blur);
    owner.releaseAll();
    EXPECT_EQ(alive, 0);
    // releaseAll drops the GPU object but leaves the filter registered, so the owner can reach it
    // again. Here blur is declared after owner and alive, and is therefore destroyed while both
    // still exist.
    EXPECT_EQ(blur.owner(), &owner);
}

} // namespace
