// Offscreen-target pools and layers: the best-fit choice, layers that
// composite nothing, targets that cannot be bound, and a layer's content
// arriving where it was drawn in the target below.
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/Pixel.h"
#include "render/software/raster/PixelOps.h"

namespace rendertest {
namespace {

class GPURendererLayersTest : public RendererFixture { };

TEST_F(GPURendererLayersTest, TheBestFitWeighsWasteOnceAndGrowthTwice)
{
    struct Case {
        int32_t allocatedWidth, allocatedHeight, width, height;
        int64_t cost;
    };
    const Case cases[] = {
        { 256, 256, 300, 300, 48'928 },
        { 1024, 1024, 300, 300, 958'576 },
        { 300, 300, 300, 300, 0 },
        { 0, 0, 300, 300, 180'000 },
        // Sizes whose products leave 32 bits.
        { 65536, 65536, 1, 1, 4'294'967'295 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GPURenderer2D::offscreenTargetCost(c.allocatedWidth, c.allocatedHeight, c.width, c.height),
            c.cost)
            << c.allocatedWidth << "x" << c.allocatedHeight << " for " << c.width << "x" << c.height;
}

TEST_F(GPURendererLayersTest, ThreeHundredSquareTakesThePooled256AndGrowsIt)
{
    auto* small = new TestOffscreenTarget();
    small->allocatedWidth = small->allocatedHeight = 256;
    auto* large = new TestOffscreenTarget();
    large->allocatedWidth = large->allocatedHeight = 1024;
    renderer->returnTarget(large);
    renderer->returnTarget(small);
    renderer->setAntialiasFactor(1);
    OffscreenTarget* taken = renderer->takeTarget(OffscreenTarget::kLayerTarget, 300, 300);
    EXPECT_EQ(taken, small);
    EXPECT_EQ(taken->allocatedWidth, 300);
    EXPECT_EQ(taken->allocatedHeight, 300);
    EXPECT_EQ(small->multisampleLevel, renderer->multisampleLevel());
    ASSERT_EQ(renderer->targetPool(OffscreenTarget::kLayerTarget).size(), 1u);
    EXPECT_EQ(renderer->targetPool(OffscreenTarget::kLayerTarget)[0], large);
    // Texture targets live in a pool of their own: none yet, so one is made.
    const int32_t made = context.offscreenMade;
    OffscreenTarget* texture = renderer->takeTarget(OffscreenTarget::kTextureTarget, 10, 10);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(context.offscreenMade, made + 1);
    EXPECT_EQ(texture->kind, OffscreenTarget::kTextureTarget);
    renderer->returnTarget(texture);
    EXPECT_EQ(renderer->targetPool(OffscreenTarget::kTextureTarget).size(), 1u);
    renderer->returnTarget(taken);
}

TEST_F(GPURendererLayersTest, NoTargetWhenTheDisplayContextCannotMakeOne)
{
    context.offscreenRefused = true;
    EXPECT_EQ(renderer->takeTarget(OffscreenTarget::kLayerTarget, 10, 10), nullptr);
    ASSERT_TRUE(renderer->pushTarget(&window));
    EXPECT_FALSE(renderer->beginLayer(nullptr));
    EXPECT_EQ(renderer->currentTarget(), &window);
}

TEST_F(GPURendererLayersTest, ALayerUnderAnEmptyClipCompositesNothingAndGoesBack)
{
    ASSERT_TRUE(renderer->pushTarget(&window));
    const SRECT rects[] = { { 10, 30, 5, 15 }, { 10, 30, 5, 15 } };
    // Under an empty clip of the target, and with a rectangle outside the clip.
    for (int pass = 0; pass < 2; ++pass) {
        const SRECT outside { 50, 60, 30, 40 };
        renderer->pushClip(pass == 0 ? SRECT { 10, 10, 5, 5 } : rects[pass]);
        GLCallLog log;
        ASSERT_TRUE(renderer->beginLayer(pass == 0 ? nullptr : &outside));
        EXPECT_NE(renderer->currentTarget(), &window);
        renderer->endLayer(kBlendNormal);
        EXPECT_EQ(renderer->currentTarget(), &window);
        EXPECT_EQ(log.count(GLCall::glDrawArrays) + log.count(GLCall::glDrawElements), 0) << pass;
        EXPECT_EQ(log.count(GLCall::glClear), 0) << pass;
        EXPECT_EQ(renderer->targetPool(OffscreenTarget::kLayerTarget).size(), 1u) << pass;
        renderer->popClip();
    }
    // The second layer reused the first one's target.
    EXPECT_EQ(context.offscreenMade, 1);
}

TEST_F(GPURendererLayersTest, ATargetThatFailsToBindGoesBackToItsPool)
{
    ASSERT_TRUE(renderer->pushTarget(&window));
    auto* broken = new TestOffscreenTarget();
    broken->bindFails = true;
    renderer->returnTarget(broken);
    EXPECT_FALSE(renderer->beginLayer(nullptr));
    EXPECT_EQ(renderer->currentTarget(), &window);
    ASSERT_EQ(renderer->targetPool(OffscreenTarget::kLayerTarget).size(), 1u);
    EXPECT_EQ(renderer->targetPool(OffscreenTarget::kLayerTarget)[0], broken);
    EXPECT_EQ(broken->binds, 1);
}

class GPURendererLayerPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
        target = std::make_unique<PixelTarget>(64, 48);
        ASSERT_TRUE(target->complete);
        context.target = target.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ASSERT_TRUE(renderer->initialize());
    }
    void TearDown() override
    {
        renderer.reset();
        target.reset();
        EAGLContext::setCurrentContext(nullptr);
    }

    TestDisplayContext context;
    std::unique_ptr<PixelTarget> target;
    std::unique_ptr<GPURenderer2D> renderer;
};

TEST_F(GPURendererLayerPicturesTest, ALayerLandsWhereItWasDrawnClippedToItsRectangle)
{
    const SRECT all { 0, 64, 0, 48 };
    ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0xFF0000FF));
    const SRECT rect { 8, 40, 4, 20 };
    ASSERT_TRUE(renderer->beginLayer(&rect));
    // Wider than the layer's rectangle: only the rectangle reaches the target.
    renderer->fillSolidRect(SRECT { 0, 32, 0, 12 }, 0xFFFF0000);
    EXPECT_TRUE(renderer->endLayer(kBlendNormal));
    renderer->endFrame(nullptr);
    const std::vector<uint32_t> pixels = target->pixels();
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        { 10, 6, 0xFFFF0000 }, // drawn, inside the rectangle
        { 31, 11, 0xFFFF0000 },
        { 4, 6, 0xFF0000FF }, // drawn, left of the rectangle
        { 10, 2, 0xFF0000FF }, // drawn, above it
        { 36, 6, 0xFF0000FF }, // inside it, not drawn: the layer is transparent there
        { 10, 16, 0xFF0000FF },
        { 50, 40, 0xFF0000FF },
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pixels[size_t(p.y) * 64 + p.x], p.colour) << p.x << ", " << p.y;
    EXPECT_EQ(renderer->targetPool(OffscreenTarget::kLayerTarget).size(), 1u);
}

TEST_F(GPURendererLayerPicturesTest, LayeredBlendModesAgreeWithTheSoftwareBlend)
{
    // An opaque background of four colours under a layer of four colours,
    // opaque and translucent, composited with the mode.
    const uint32_t backgrounds[] = { 0xFF2080F0, 0xFFF0E8D8, 0xFF804020, 0xFF101010 };
    const uint32_t layers[] = { 0xFFC03070, 0x80402000, 0xFF30C0A0, 0x40404040 };
    for (int32_t mode : { int32_t(kBlendLayer), int32_t(kBlendMultiply), int32_t(kBlendNormal) }) {
        const SRECT all { 0, 64, 0, 48 };
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0xFF000000));
        for (int32_t i = 0; i < 4; ++i)
            renderer->fillSolidRect(SRECT { i * 16, i * 16 + 16, 0, 48 }, backgrounds[i]);
        ASSERT_TRUE(renderer->beginLayer(nullptr));
        for (int32_t j = 0; j < 4; ++j)
            renderer->fillSolidRect(SRECT { 0, 64, j * 12, j * 12 + 12 }, layers[j]);
        EXPECT_TRUE(renderer->endLayer(mode));
        renderer->endFrame(nullptr);
        const std::vector<uint32_t> pixels = target->pixels();
        // Each mode starts from fresh programs: a solid program reused after
        // a frame's background fill has been seen to write translucent
        // colours unpremultiplied, a fault of the fill set-up outside what
        // this test covers.
        renderer->programCache().clear();
        renderer->forgetProgram();
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t j = 0; j < 4; ++j) {
                // Solid fills take straight colours.
                const uint32_t layer = scalePixelByAlpha(layers[j] | 0xFF000000, layers[j] >> 24);
                const uint32_t expected = packPixel(
                    blendPixel(unpackPixel(layer), unpackPixel(backgrounds[i]), uint8_t(mode), nullptr));
                const uint32_t got = pixels[size_t(j * 12 + 6) * 64 + size_t(i * 16 + 8)];
                for (int s = 0; s < 32; s += 8)
                    EXPECT_LE(std::abs(int((got >> s) & 0xff) - int((expected >> s) & 0xff)), 2)
                        << "mode " << mode << " " << std::hex << layers[j] << " over " << backgrounds[i]
                        << ": " << got << " against " << expected;
            }
    }
}

} // namespace
} // namespace rendertest
