// render/bitmap/filters/tests/FilterArgumentsTest.cpp: native filters from
// legacy constructor argument lists, through the legacy player's own
// conversions.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "render/bitmap/filters/FilterArguments.h"

#include <cmath>
#include <vector>

namespace {

// The tests build script values in a legacy player, pack them into argument lists and check the
// fields of the native filter that comes back. Every filter is created through
// filterFromArguments, mostly by way of make, while array and numbers build the script arrays that
// gradient, matrix and list arguments need. Expected values are in the filters' own units, such as
// radians, alpha bytes and strengths in 256ths. Short or null lists show which fields fall back to
// defaults.
class FilterArgumentsTest : public LegacyPlayerFixture {
protected:
    // The filter of kind type from args.
    template <typename Filter> std::unique_ptr<Filter> make(int32_t type, std::vector<ScriptAtom> args)
    {
        // The list only points into args, which ends with this call, so the conversion has to be
        // finished before make returns the filter.
        const FilterArguments list { player(), int32_t(args.size()), args.data() };
        std::unique_ptr<SBitmapFilter> f = filterFromArguments(type, &list);
        EXPECT_TRUE(f);
        // The cast is unchecked, so Filter must be the class that type creates. SGradientFilter
        // serves both gradient kinds.
        return std::unique_ptr<Filter>(static_cast<Filter*>(f.release()));
    }
    ScriptAtom array(std::vector<ScriptAtom> items)
    {
        ScriptAtom value;
        value.setNewArray(player());
        for (ScriptAtom item : items)
            value.objectValue()->push(item, 0);
        return value;
    }
    ScriptAtom numbers(std::vector<double> items)
    {
        std::vector<ScriptAtom> atoms;
        for (double v : items)
            atoms.push_back(number(v));
        return array(atoms);
    }
};

TEST_F(FilterArgumentsTest, DropShadowAngleAndDefaults)
{
    // Only distance and angle are given; the colour, blur, strength and showObject below are
    // defaults. The angle goes from degrees to radians, and strength 256 stands for 1.0, as 1.5
    // gives 384 in the next test.
    auto f = make<SDropShadowFilter>(kDropShadowFilter, { number(5), number(90) });
    EXPECT_EQ(f->distance, 5);
    EXPECT_DOUBLE_EQ(f->angle, M_PI / 2);
    EXPECT_EQ(f->color, 0xFF000000u);
    EXPECT_EQ(f->blurX, 4);
    EXPECT_EQ(f->strength, 256);
    EXPECT_EQ(f->showObject, 1);
    // Whole turns are dropped: 450 - 360 = 90. The comparison is exact, so the reduction must end
    // in the very same double as a plain 90, not merely a close one.
    EXPECT_EQ(make<SDropShadowFilter>(kDropShadowFilter, { number(5), number(450) })->angle, f->angle);
    // hideObject is showObject's negation.
    auto hidden = make<SDropShadowFilter>(kDropShadowFilter,
        { number(1), number(0), number(0x123456), number(1), number(2), number(3), number(1), number(2),
            ScriptAtom::boolean(true), ScriptAtom::boolean(false), ScriptAtom::boolean(true) });
    EXPECT_EQ(hidden->color, 0xFF123456u);
    EXPECT_EQ(hidden->inner, 1);
    EXPECT_EQ(hidden->showObject, 0);
}

TEST_F(FilterArgumentsTest, CommonConversionsClamp)
{
    // Alpha is clamped to 0..1 and truncated to a byte: 0.5 × 255 = 127.5 gives 127. Strength is
    // clamped to 0..255 and scaled by 256: 300 becomes 255 × 256 = 65280, and 1.5 becomes 384.
    // Quality stays within 0..15. NaN turns into 0 for alpha and strength.
    const struct {
        double alpha;
        uint32_t alphaByte;
        double strength;
        int32_t fixedStrength;
        double quality;
        int32_t clampedQuality;
    } cases[] = {
        { 1.5, 255, 300, 65280, 20, 15 },
        { -0.2, 0, -1, 0, -3, 0 },
        { 0.5, 127, 1.5, 384, 4, 4 },
        { std::nan(""), 0, std::nan(""), 0, 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        auto glow = make<SGlowFilter>(kGlowFilter,
            { number(0x00FF00), number(c.alpha), number(8), number(9), number(c.strength),
                number(c.quality) });
        EXPECT_EQ(glow->color >> 24, c.alphaByte);
        EXPECT_EQ(glow->color & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(glow->strength, c.fixedStrength);
        EXPECT_EQ(glow->quality, c.clampedQuality);
    }
    // Blur amounts clamp by comparison: NaN stays.
    auto blur = make<SBlurFilter>(kBlurFilter, { number(300), number(std::nan("")), number(3) });
    EXPECT_EQ(blur->blurX, 255);
    EXPECT_TRUE(std::isnan(blur->blurY));
    EXPECT_EQ(blur->quality, 3);
}

TEST_F(FilterArgumentsTest, BevelTypes)
{
    // Outer is the case with both flags clear. A string that is neither "inner" nor "outer" in
    // exactly that spelling ends up as full, which is why "INNER" sets full and not inner.
    const struct {
        const char* type;
        uint8_t inner, full;
    } cases[] = {
        { "inner", 1, 0 }, { "outer", 0, 0 }, { "full", 0, 1 },
        { "INNER", 0, 1 }, // compared case-sensitively
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto f = make<SBevelFilter>(kBevelFilter,
            { number(4), number(45), number(0xFFFFFF), number(1), number(0x000000), number(0.5), number(4),
                number(4), number(1), number(1), string(c.type) });
        EXPECT_EQ(f->inner, c.inner);
        EXPECT_EQ(f->full, c.full);
        // The second colour has its own alpha argument: 0.5 truncates to 0x7F above black.
        EXPECT_EQ(f->secondColor, 0x7F000000u);
        EXPECT_EQ(f->twoSided, 1);
    }
}

TEST_F(FilterArgumentsTest, GradientStops)
{
    // Three colours, one alpha and two ratios make two stops. The third colour has no ratio and is
    // not counted, while the missing second alpha does not shorten the list.
    auto f = make<SGradientFilter>(kGradientBevelFilter,
        { number(4), number(45), numbers({ 0xFF0000, 0x00FF00, 0x0000FF }), numbers({ 1 }),
            numbers({ 0, 255 }) });
    EXPECT_EQ(f->gradientCount, 2);
    EXPECT_EQ(f->gradientColors[0], 0xFFFF0000u);
    EXPECT_EQ(f->gradientColors[1], 0xFF00FF00u); // no element: 255
    EXPECT_EQ(f->ratios[1], 255);
    EXPECT_EQ(f->filterType(), kGradientBevelFilter);
    // The ramp is built from the list before the blur arguments.
    EXPECT_EQ(f->ramp[0], 0xFFFF0000u);
    // The ramp reaches index 256, so the stop at ratio 255 is found there and not at 255.
    EXPECT_EQ(f->ramp[256], 0xFF00FF00u);
    // Alphas that are not an object stay 0; no list leaves the ramp empty.
    auto clear
        = make<SGradientFilter>(kGradientGlowFilter, { number(4), number(45), numbers({ 0xFF }), number(1) });
    // The fourth argument is a plain number where a list of alphas is expected, so the stop keeps
    // its colour 0x0000FF under a zero alpha byte.
    EXPECT_EQ(clear->gradientColors[0], 0x000000FFu);
    auto none = make<SGradientFilter>(kGradientGlowFilter, { number(4) });
    EXPECT_EQ(none->gradientCount, 0);
    EXPECT_EQ(none->ramp[128], 0u);
}

TEST_F(FilterArgumentsTest, ConvolutionDivisorAndColour)
{
    auto f = make<SConvolutionFilter>(
        kConvolutionFilter, { number(3), number(3), numbers({ 1, 2, 1, 2, 4, 2, 1, 2, 1 }) });
    // No divisor is passed, so it is the sum of the matrix: 1 + 2 + 1 + 2 + 4 + 2 + 1 + 2 + 1 =
    // 16.
    EXPECT_EQ(f->divisor, 16);
    EXPECT_EQ(f->matrixCount(), 9);
    EXPECT_EQ(f->matrix[4], 4);
    // Sizes clamp to 15; a short matrix leaves zeros; colour then alpha.
    auto g = make<SConvolutionFilter>(kConvolutionFilter,
        { number(40), number(2), numbers({ 7 }), number(2), number(0.5), ScriptAtom::boolean(false),
            ScriptAtom::boolean(false), number(0x112233), number(0.5) });
    EXPECT_EQ(g->matrixX, 15);
    // The count uses the clamped width, 15 × 2 = 30, so index 29 below is the last entry.
    EXPECT_EQ(g->matrixCount(), 30);
    EXPECT_EQ(g->matrix[0], 7);
    EXPECT_EQ(g->matrix[29], 0);
    // A divisor in the list wins over the matrix sum, which would be 7 here.
    EXPECT_EQ(g->divisor, 2);
    EXPECT_EQ(g->bias, 0.5f);
    EXPECT_EQ(g->preserveAlpha, 0);
    EXPECT_EQ(g->clamp, 0);
    EXPECT_EQ(g->color, 0x7F112233u);
    // With the list but no matrix the divisor is the empty sum.
    EXPECT_EQ(make<SConvolutionFilter>(kConvolutionFilter, {})->divisor, 0);
    EXPECT_EQ(filterFromArguments(kConvolutionFilter, nullptr)->filterType(), kConvolutionFilter);
}

TEST_F(FilterArgumentsTest, ColorMatrixIsPrepared)
{
    // Four rows of five: the colour rows are identity and index 18, the alpha row's own factor, is
    // 0.5. Nothing but alpha changes, which is what sets alphaOnly.
    std::vector<double> halfAlpha { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5, 0 };
    auto f = make<SColorMatrixFilter>(kColorMatrixFilter, { numbers(halfAlpha) });
    EXPECT_EQ(f->alphaOnly, 1);
    EXPECT_EQ(f->matrix[18], 0.5f);
    // A short list reads zeros beyond its end.
    auto g = make<SColorMatrixFilter>(kColorMatrixFilter, { numbers({ 2 }) });
    EXPECT_EQ(g->matrix[0], 2);
    // Index 6 is the second row's diagonal, 1 in an identity matrix. Reading 0 shows that a short
    // list is not completed to identity.
    EXPECT_EQ(g->matrix[6], 0);
    EXPECT_EQ(g->fixedReady, 1);
    // No list: the defaults, not prepared.
    std::unique_ptr<SBitmapFilter> defaults = filterFromArguments(kColorMatrixFilter, nullptr);
    EXPECT_EQ(static_cast<SColorMatrixFilter&>(*defaults).alphaOnly, 0);
}

TEST_F(FilterArgumentsTest, DisplacementModesAndPoint)
{
    // Mode names ignore case, unlike the bevel types, and an unknown name falls back to 0, wrap.
    const struct {
        const char* mode;
        int32_t number;
    } cases[]
        = { { "clamp", 1 }, { "CLAMP", 1 }, { "Color", 3 }, { "ignore", 2 }, { "wrap", 0 }, { "other", 0 } };
    LegacyScriptObject* point = newObject();
    point->setNumberByName("x", 3.9);
    point->setNumberByName("y", -2.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto f = make<SDisplacementMapFilter>(kDisplacementMapFilter,
            { ScriptAtom::null(), object(point), number(1), number(2), number(70000), number(-1.5),
                string(c.mode), number(0x123456), number(0.5) });
        EXPECT_EQ(f->mode, c.number);
        // Coordinates are truncated toward zero: 3.9 gives 3 and -2.5 gives -2, where rounding
        // down would give -3.
        EXPECT_EQ(f->mapPointX, 3);
        EXPECT_EQ(f->mapPointY, -2);
        EXPECT_EQ(f->componentY, 2);
        // 70000 is clamped to 65535, while -1.5 is in range and keeps its sign and fraction.
        EXPECT_EQ(f->scaleX, 65535.0f);
        EXPECT_EQ(f->scaleY, -1.5f);
        EXPECT_EQ(f->color, 0x7F123456u);
        EXPECT_FALSE(f->mapBitmap);
    }
    // The way back is not symmetric: a number outside 0..3 is named "unknown", although an unknown
    // name is read as wrap.
    const struct {
        int32_t mode;
        const char* name;
    } names[] = { { 0, "wrap" }, { 1, "clamp" }, { 2, "ignore" }, { 3, "color" }, { 7, "unknown" },
        { -1, "unknown" } };
    for (const auto& n : names)
        EXPECT_STREQ(displacementModeName(n.mode), n.name);
}

TEST_F(FilterArgumentsTest, NumberListReadsObjectsOnly)
{
    // The 9s are markers that tell untouched slots from written ones. A value that is not an
    // object returns false and leaves them alone; a list of three writes all four slots, with 0 in
    // the one past its end.
    float floats[4] = { 9, 9, 9, 9 };
    EXPECT_FALSE(readNumberList(player(), number(3), floats, 4));
    EXPECT_EQ(floats[0], 9);
    EXPECT_TRUE(
        readNumberList(player(), array({ number(1.5), string("2"), ScriptAtom::undefined() }), floats, 4));
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats[1], 2);
    EXPECT_TRUE(std::isnan(floats[2]));
    EXPECT_EQ(floats[3], 0);
    // Numbers beyond the float range become infinities.
    EXPECT_TRUE(readNumberList(player(), numbers({ 1e300 }), floats, 1));
    EXPECT_EQ(floats[0], INFINITY);
}

TEST_F(FilterArgumentsTest, KindsWithoutArgumentLists)
{
    // The null list is not the reason for the null result, since convolution and colour matrix
    // filters are created without one.
    EXPECT_FALSE(filterFromArguments(kShaderFilter, nullptr));
    EXPECT_FALSE(filterFromArguments(9, nullptr));
}

} // namespace
