// The pass plans and the chain: pass counts and kinds, the blur's radius,
// halvings, taps and weights, the shadow family's offsets and margins, and
// the order in which the chain runs its filters and swaps its targets.
#include "render/bitmap/filters/DisplacementMap.h"
#include "render/gpu/filters/BlurPlan.h"
#include "render/gpu/filters/FilterKinds.h"
#include "render/gpu/filters/GPUFilters.h"
#include "render/gpu/filters/tests/PaintedMap.h"
#include "render/gpu/renderer/GPUFilterChain.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <memory>

namespace rendertest {
namespace {

// Checks the numbers behind the GPU filters without comparing any picture. The first tests call
// the blur planning functions directly; the next ones take filter objects through planPasses and
// setupPass, handing each pass's output to the next, and look at the recorded passes. The chain
// tests replace the real filters with runners that only log their calls, so that order, inputs and
// target swaps can be seen. Those fakes share the globals g_runs, g_filterCount and g_failing, and
// the installed hooks belong to the renderer class, so the fixture resets the log and the hooks
// around each test.
TEST(GPUBlurPlanTest, RadiusHalvingsAndTaps)
{
    struct Case {
        double blur;
        int32_t quality;
        float extent;
        float radius;
        int32_t down;
        float factor;
        int32_t taps;
    };
    // A blur of 20 has radius 10, which is halved to 5 and then 2.5 before it is at most 4: two
    // halvings, factor 4. A blur of 8 has radius 4, just inside the limit, and is not halved.
    const Case cases[] = {
        { 4, 1, 100, 2, 0, 1, 3 },
        { 20, 1, 200, 10, 2, 4, 5 },
        // A radius of at most 1 becomes 0: the blur passes only copy.
        { 2, 1, 100, 0, 0, 1, 0 },
        { 4, 0, 100, 0, 0, 1, 0 },
        { 8, 1, 100, 4, 0, 1, 5 },
        // NaN counts as no blur.
        { std::nan(""), 1, 100, 0, 0, 1, 0 },
    };
    for (const Case& c : cases) {
        const float radius = blurRadius(c.blur, 1, c.quality);
        EXPECT_FLOAT_EQ(radius, c.radius) << c.blur;
        const BlurAxis axis = planBlurAxis(radius, c.extent);
        EXPECT_EQ(axis.down, c.down) << c.blur;
        EXPECT_FLOAT_EQ(axis.factor, c.factor) << c.blur;
        EXPECT_EQ(axis.taps, c.taps) << c.blur;
    }
}

TEST(GPUBlurPlanTest, BoxTapsMergeIntoLinearFetches)
{
    float weight[5] = {};
    float offset[4] = {};
    ASSERT_EQ(blurTapWeights(3, 2, 1, 1, weight, offset), 1);
    // A radius 2 box weighs the centre and first neighbour 1/4 each and the second 1/8, its
    // half-covered end. The neighbours merge into one fetch of 3/8 at (1 x 1/4 + 2 x 1/8) / (3/8)
    // = 1.333.
    EXPECT_FLOAT_EQ(weight[0], 0.25f);
    EXPECT_FLOAT_EQ(weight[1], 0.375f);
    EXPECT_NEAR(offset[0], 1.3333333f, 1e-6);
    // Gaussian weights sum to one over the centre and both sides.
    ASSERT_EQ(blurTapWeights(9, 6, 1, 3, weight, offset), 4);
    float sum = weight[0];
    for (int k = 1; k < 5; ++k)
        sum += 2 * weight[k];
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    // Fetch k stands for the texels 2k + 1 and 2k + 2, so its offset has to fall strictly between
    // them; on either end one of the two would be lost.
    for (int k = 0; k < 4; ++k) {
        EXPECT_GT(offset[k], float(2 * k + 1)) << k;
        EXPECT_LT(offset[k], float(2 * k + 2)) << k;
    }
    EXPECT_EQ(blurTapWeights(0, 0, 1, 1, weight, offset), 0);
}

class GPUFilterPassesTest : public RendererFixture {
protected:
    // Plans every pass of object over running and placement.
    std::vector<FilterPass> plan(GPUFilterObject& object, SRECT running, FilterPlacement placement)
    {
        std::vector<FilterPass> passes;
        const int32_t count = object.planPasses(running, placement);
        FilterPass pass;
        for (int32_t i = 0; i < count; ++i) {
            // One FilterPass serves the whole loop and setupPass only adds bits to flags, so
            // without this reset a pass would inherit the flags and sampling of the one before.
            pass.flags = 0;
            pass.sampling = 0;
            object.setupPass(i, running, running, pass);
            passes.push_back(pass);
            // Each pass reads what the last one wrote, so its output becomes the next running
            // rectangle.
            running = pass.output;
        }
        return passes;
    }
};

TEST_F(GPUFilterPassesTest, BlurPassPlans)
{
    // Quality 0 makes the radius 0 on both axes, and the plan shrinks to one copy pass.
    SBlurFilter copy;
    copy.quality = 0;
    BlurGPUFilter copyObject(*renderer, copy);
    const std::vector<FilterPass> one = plan(copyObject, { 0, 50, 0, 40 }, { 0, 0, 50, 40 });
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].kind, uint32_t(kBlurCopyPass));
    EXPECT_EQ(one[0].output, (SRECT { 0, 50, 0, 40 }));

    SBlurFilter box;
    BlurGPUFilter boxObject(*renderer, box);
    const std::vector<FilterPass> four = plan(boxObject, { 0, 50, 0, 40 }, { 0, 0, 50, 40 });
    ASSERT_EQ(four.size(), 4u);
    // The tap count sits from bit 16 up in a blur pass's kind, here 3 taps for radius 2 on both
    // axes.
    EXPECT_EQ(four[1].kind, uint32_t(kBlurTapsPass + 3 * 0x10000));
    EXPECT_EQ(four[2].kind, uint32_t(kBlurTapsPass + 3 * 0x10000));
    // The output grows by the radius, 2, on each side.
    EXPECT_EQ(four[3].output, (SRECT { 0, 54, 0, 44 }));
    EXPECT_FLOAT_EQ(four[3].stepX, -2);
    EXPECT_FLOAT_EQ(four[3].stepY, -2);

    SBlurFilter wide;
    wide.blurX = 20;
    // A blur of 1 has a radius under 1, which counts as 0. Only x is halved and widened, and the
    // height stays at 10 to the end.
    wide.blurY = 1;
    BlurGPUFilter wideObject(*renderer, wide);
    const std::vector<FilterPass> six = plan(wideObject, { 0, 200, 0, 10 }, { 0, 0, 200, 10 });
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(wideObject.plan().x.down, 2);
    EXPECT_EQ(six[1].kind, uint32_t(kBlurHalvePass));
    EXPECT_EQ(six[2].kind, uint32_t(kBlurHalvePass));
    // 200 -> 100 -> 50 wide, framed by 16 after the last halving.
    EXPECT_EQ(six[2].output, (SRECT { 0, 82, 0, 42 }));
    EXPECT_EQ(six[3].kind, uint32_t(kBlurTapsPass + 5 * 0x10000));
    // The halvings are undone and radius 10 is added on both sides: 10 + 200 + 10 = 220.
    EXPECT_EQ(six[5].output, (SRECT { 0, 220, 0, 10 }));
}

TEST_F(GPUFilterPassesTest, ShadowFamilyOffsetsMarginsAndPasses)
{
    // Fixes the sign of the y offset, which planPasses negates when the renderer's y is flipped.
    renderer->setFlipY(false);
    SBevelFilter bevel;
    bevel.distance = 4;
    bevel.angle = 0.785398163;
    ShadowGPUFilter bevelObject(*renderer, bevel);
    const std::vector<FilterPass> passes = plan(bevelObject, { 0, 30, 0, 20 }, { 5, 5, 35, 25 });
    EXPECT_FLOAT_EQ(bevelObject.offsetX(), 3);
    EXPECT_FLOAT_EQ(bevelObject.offsetY(), 3);
    // A bevel reads the blurred alpha shifted both ways, so each side needs the radius plus the
    // whole offset, even the side the offset points away from.
    for (int side = 0; side < 4; ++side)
        EXPECT_FLOAT_EQ(bevelObject.margins()[side], 2 + 3) << side;
    ASSERT_EQ(passes.size(), 5u);
    EXPECT_TRUE(passes[0].flags & FilterPass::kIntoObjectTarget);
    EXPECT_TRUE(passes[4].flags & FilterPass::kTwoInputs);
    // The 30 x 20 object with a margin of 5 on each side. stepX is -5 because the output starts
    // that far left of the object.
    EXPECT_EQ(passes[4].output, (SRECT { 0, 40, 0, 30 }));
    EXPECT_FLOAT_EQ(passes[4].stepX, -5);
    // The renderer's flipped y turns the offset upward.
    renderer->setFlipY(true);
    plan(bevelObject, { 0, 30, 0, 20 }, { 5, 5, 35, 25 });
    EXPECT_FLOAT_EQ(bevelObject.offsetY(), -3);

    SDropShadowFilter still;
    // Without distance the offset is 0 at any angle, which leaves just the blur radius of 2 as
    // margin.
    still.distance = 0;
    ShadowGPUFilter stillObject(*renderer, still);
    plan(stillObject, { 0, 30, 0, 20 }, { 0, 0, 30, 20 });
    for (int side = 0; side < 4; ++side)
        EXPECT_FLOAT_EQ(stillObject.margins()[side], 2) << side;

    // An empty input plans no pass.
    EXPECT_EQ(stillObject.planPasses({ 0, 0, 0, 20 }, { 0, 0, 0, 20 }), 0);
}

TEST_F(GPUFilterPassesTest, ConvolutionAndDisplacementPlans)
{
    SConvolutionFilter empty;
    ConvolutionGPUFilter emptyObject(*renderer, empty);
    const std::vector<FilterPass> copy = plan(emptyObject, { 0, 20, 0, 10 }, { 0, 0, 20, 10 });
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].kind, uint32_t(kConvolutionCopyPass));

    // With clamp off, pixels beyond the edge take the filter's colour. An extra first pass
    // therefore lays the image in a frame of that colour, 2 wide for a 3 x 3 kernel: 20 + 4 by 10
    // + 4.
    SConvolutionFilter framed;
    framed.resizeConvolutionMatrix(3, 3);
    framed.matrixX = framed.matrixY = 3;
    framed.clamp = 0;
    framed.color = 0x80FF0000;
    ConvolutionGPUFilter framedObject(*renderer, framed);
    const std::vector<FilterPass> two = plan(framedObject, { 0, 20, 0, 10 }, { 0, 0, 20, 10 });
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].output, (SRECT { 0, 24, 0, 14 }));
    EXPECT_EQ(two[0].flags & (FilterPass::kClear | FilterPass::kClearFrame),
        FilterPass::kClear | FilterPass::kClearFrame);
    // The frame colour stays unpremultiplied: red is 1 although alpha is 128 / 255.
    EXPECT_FLOAT_EQ(two[0].clearColor[0], 1);
    EXPECT_FLOAT_EQ(two[0].clearColor[3], 128 / 255.0f);
    // The convolution grows by its reach, up and left too.
    EXPECT_EQ(two[1].output, (SRECT { 0, 22, 0, 12 }));
    EXPECT_FLOAT_EQ(two[1].stepX, -1);
    EXPECT_EQ(two[1].kind, uint32_t(kConvolutionPass + 9 * 0x80000 + 0x40000));

    SDisplacementMapFilter noMap;
    noMap.componentX = 1;
    noMap.mode = SDisplacementMapFilter::kColor;
    DisplacementMapGPUFilter noMapObject(*renderer, noMap);
    const std::vector<FilterPass> plain = plan(noMapObject, { 0, 20, 0, 10 }, { 0, 0, 20, 10 });
    ASSERT_EQ(plain.size(), 1u);
    // Without a map the filter still plans its one pass, but nothing moves and the output does not
    // grow.
    EXPECT_TRUE(noMapObject.noDisplacement());
    EXPECT_EQ(plain[0].kind, uint32_t(kDisplacementPass));
    EXPECT_EQ(plain[0].output, (SRECT { 0, 20, 0, 10 }));
}

TEST_F(GPUFilterPassesTest, ColourModeDisplacementGrowsByItsMargins)
{
    SDisplacementMapFilter filter;
    filter.mapBitmap = std::make_shared<PaintedMap>(8, 8, [](int32_t, int32_t) { return 0xFFFF8080u; });
    filter.componentX = 1;
    filter.componentY = 2;
    filter.scaleX = 16;
    filter.scaleY = 8;
    filter.mode = SDisplacementMapFilter::kColor;
    DisplacementMapGPUFilter object(*renderer, filter);
    const std::vector<FilterPass> pass = plan(object, { 0, 20, 0, 10 }, { 0, 0, 20, 10 });
    ASSERT_EQ(pass.size(), 1u);
    // Red 255 is 127 from the middle: 16 x 127 / 256 = 7; green 128: 0.
    EXPECT_FLOAT_EQ(object.marginX(), 7);
    EXPECT_FLOAT_EQ(object.marginY(), 0);
    // 16 x 127 / 256 is 7.94, cut down to 7, and the margin goes on both sides: 7 + 20 + 7 = 34.
    EXPECT_EQ(pass[0].output, (SRECT { 0, 34, 0, 10 }));
    EXPECT_FLOAT_EQ(pass[0].stepX, -7);
    EXPECT_FLOAT_EQ(pass[0].stepY, 0);
}

// --- The chain -------------------------------------------------------------------------------

// Fake GPU objects for the chain's order of calls: filters are named by
// their address, each run is logged.
struct ChainRun {
    int32_t filter;
    bool first, last;
    GPUTextureSource* input;
};
std::vector<ChainRun> g_runs;
int32_t g_filterCount = 0;
// The index of the runner that reports failure; -1 matches none of them.
int32_t g_failing = -1;

class LoggingRunner final : public GPUFilterRunner {
public:
    explicit LoggingRunner(int32_t index)
        : m_index(index)
    {
    }
    bool runFilter(const SRECT&, GPUTextureSource* input, bool first, bool last, SRECT&, FilterPlacement&,
        const FilterPassThrough*, float, float) override
    {
        g_runs.push_back({ m_index, first, last, input });
        return m_index != g_failing;
    }

private:
    int32_t m_index;
};

LoggingRunner g_runners[3] { LoggingRunner(0), LoggingRunner(1), LoggingRunner(2) };
char g_filters[3];

// The listed filters are just addresses inside g_filters, never real objects, so the fakes may
// subtract them but must not read through them.
int32_t indexOf(ListedFilter* filter)
{
    return int32_t(reinterpret_cast<char*>(filter) - g_filters);
}

const GPUFilterHooks kLoggingHooks {
    [](GPURenderer2D&, ListedFilter* f) -> GPUFilterRunner* { return &g_runners[indexOf(f)]; },
    [](GPURenderer2D&, ListedFilter*) -> GPUFilterRunner* { return nullptr; },
    [](ListedFilter* f) -> ListedFilter* {
        // g_filterCount ends the list, so one array serves chains of one to three filters.
        const int32_t next = indexOf(f) + 1;
        return next < g_filterCount ? reinterpret_cast<ListedFilter*>(&g_filters[next]) : nullptr;
    },
};

class GPUFilterChainTest : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        g_runs.clear();
        g_failing = -1;
        GPURenderer2D::installFilterHooks(&kLoggingHooks);
        ASSERT_TRUE(renderer->pushTarget(&window));
        source.setSize(40, 40);
    }
    void TearDown() override
    {
        // The hooks are installed for the class and not for one renderer, so the fakes have to go
        // before another fixture runs.
        GPURenderer2D::installFilterHooks(nullptr);
        RendererFixture::TearDown();
    }
    bool run(int32_t count, const SRECT& sourceRect, const SRECT& destination)
    {
        g_filterCount = count;
        return renderer->applyFilterChain(
            &source, sourceRect, destination, reinterpret_cast<ListedFilter*>(&g_filters[0]), nullptr, 1, 1);
    }

    TestOffscreenTarget source;
};

TEST_F(GPUFilterChainTest, OneFilterIsFirstAndLastAndSwapsThePairOnce)
{
    OffscreenTarget* second = renderer->filterTarget(1);
    OffscreenTarget* third = renderer->filterTarget(2);
    ASSERT_TRUE(run(1, { 0, 10, 0, 10 }, { 5, 15, 5, 15 }));
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_TRUE(g_runs[0].first);
    EXPECT_TRUE(g_runs[0].last);
    EXPECT_EQ(g_runs[0].input, &source);
    // One filter swaps the two targets once, so each is now found at the other's index.
    EXPECT_EQ(renderer->filterTarget(1), third);
    EXPECT_EQ(renderer->filterTarget(2), second);
}

TEST_F(GPUFilterChainTest, LaterFiltersReadTheSecondFilterTarget)
{
    ASSERT_TRUE(run(3, { 0, 10, 0, 10 }, { 5, 15, 5, 15 }));
    ASSERT_EQ(g_runs.size(), 3u);
    const bool firsts[] = { true, false, false };
    const bool lasts[] = { false, false, true };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_runs[i].filter, i);
        EXPECT_EQ(g_runs[i].first, firsts[i]) << i;
        EXPECT_EQ(g_runs[i].last, lasts[i]) << i;
    }
    EXPECT_NE(g_runs[1].input, &source);
}

TEST_F(GPUFilterChainTest, EmptyRectanglesRunNothingAndSucceed)
{
    OffscreenTarget* second = renderer->filterTarget(1);
    // SRECT order is xmin, xmax, ymin, ymax: a destination without width, one without height, a
    // source without width and one whose ymax lies below its ymin. Each counts as nothing to draw,
    // not as a failure.
    const struct {
        SRECT source, destination;
    } cases[] = {
        { { 0, 10, 0, 10 }, { 5, 5, 5, 15 } },
        { { 0, 10, 0, 10 }, { 5, 15, 7, 7 } },
        { { 4, 4, 0, 10 }, { 5, 15, 5, 15 } },
        { { 0, 10, 6, 2 }, { 5, 15, 5, 15 } },
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(run(2, c.source, c.destination));
        EXPECT_TRUE(g_runs.empty());
        EXPECT_EQ(renderer->filterTarget(1), second);
    }
}

TEST_F(GPUFilterChainTest, AFailingFilterFailsTheChain)
{
    g_failing = 1;
    EXPECT_FALSE(run(3, { 0, 10, 0, 10 }, { 5, 15, 5, 15 }));
    // Filters 0 and 1 ran; the failure of 1 stopped the chain before 2.
    EXPECT_EQ(g_runs.size(), 2u);
    // Without hooks no filter has a GPU object.
    GPURenderer2D::installFilterHooks(nullptr);
    EXPECT_FALSE(run(1, { 0, 10, 0, 10 }, { 5, 15, 5, 15 }));
}

TEST_F(GPUFilterChainTest, TheShaderFilterHasNoGPUObject)
{
    // Puts the real hooks in place of the logging ones from SetUp, since this test needs actual
    // filter records.
    installGPUFilters();
    SShaderFilter shader(nullptr);
    EXPECT_EQ(renderer->createFilter(&shader), nullptr);
    SColorMatrixFilter matrix;
    // The caller owns what createFilter returns. Declared after matrix, the object is destroyed
    // first, while the record it refers to still exists.
    std::unique_ptr<GPUFilterRunner> made(renderer->createFilter(&matrix));
    EXPECT_NE(made, nullptr);
    // The chain fails on it, and the node is drawn another way.
    EXPECT_FALSE(
        renderer->applyFilterChain(&source, { 0, 10, 0, 10 }, { 5, 15, 5, 15 }, &shader, nullptr, 1, 1));
}

} // namespace
} // namespace rendertest
