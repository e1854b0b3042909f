// The target stack's deferred clears, clips and depth layers: which clears
// merge into one glClear, which survive a pop, and the screen depth each
// clear and layer leaves.
#include "render/gpu/renderer/tests/RendererTestSupport.h"

namespace rendertest {
namespace {

class GPURendererTargetsTest : public RendererFixture {
protected:
    // A frame of one rectangle that is not the whole window: its colour
    // and depth clears are requested under the same clip.
    void beginSmallFrame()
    {
        const SRECT rect { 10, 30, 5, 15 };
        ASSERT_TRUE(renderer->beginFrame(nullptr, &rect, 1, 0xff000000));
    }
};

TEST_F(GPURendererTargetsTest, ColourAndDepthUnderOneClipAreOneGlClear)
{
    beginSmallFrame();
    GLCallLog log;
    // A depth layer makes the depth buffer one a draw relies on.
    renderer->beginDepthLayer();
    renderer->flushPendingClears();
    const std::vector<GLEvent> clears = log.of(GLCall::glClear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    // Nothing is left to clear.
    renderer->flushPendingClears();
    EXPECT_EQ(log.count(GLCall::glClear), 1);
    renderer->endDepthLayer();
    renderer->endFrame(nullptr);
    EXPECT_EQ(log.count(GLCall::glClear), 1);
}

TEST_F(GPURendererTargetsTest, APopRunsAColourClearButDropsADepthClear)
{
    beginSmallFrame();
    renderer->flushPendingClears();
    TestTarget layer(20, 20, false);
    ASSERT_TRUE(layer.begin(*renderer, false));
    ASSERT_TRUE(renderer->pushTarget(&layer));
    renderer->clearRect(nullptr, 0x80ff0000);
    renderer->requestDepthClear(nullptr, false);
    renderer->beginDepthLayer();
    renderer->endDepthLayer();
    GLCallLog log;
    EXPECT_EQ(renderer->popTarget(), &layer);
    const std::vector<GLEvent> clears = log.of(GLCall::glClear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[0], double(GL_COLOR_BUFFER_BIT));
    const std::vector<GLEvent> colours = log.of(GLCall::glClearColor);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_FLOAT_EQ(float(colours[0].args[0]), 1.0f);
    EXPECT_FLOAT_EQ(float(colours[0].args[3]), float(0x80) / 255.0f);
    // The window is bound again below.
    EXPECT_EQ(renderer->currentTarget(), &window);
    EXPECT_EQ(context.referenceWidth, 100);
    renderer->endFrame(nullptr);
}

TEST_F(GPURendererTargetsTest, TheFirstOfTwoStencilClearsHolds)
{
    beginSmallFrame();
    renderer->flushPendingClears();
    renderer->requestStencilClear(nullptr, 0x40);
    const SRECT inner { 12, 20, 6, 10 };
    renderer->requestStencilClear(&inner, 0x20);
    EXPECT_EQ(window.stencilClearMask, 0x40u);
    EXPECT_EQ(window.stencilClearRect, (SRECT { 10, 30, 35, 45 }));
    GLCallLog log;
    window.buffersInUse |= GPUTargetState::kStencilBit;
    renderer->flushPendingClears();
    ASSERT_EQ(log.count(GLCall::glClear), 1);
    // The write mask of the clear is the first request's.
    bool maskBeforeClear = false;
    double lastMask = -1;
    for (const GLEvent& event : log.events()) {
        if (event.call == GLCall::glStencilMask)
            lastMask = event.args[0];
        if (event.call == GLCall::glClear) {
            maskBeforeClear = lastMask == 0x40;
            EXPECT_EQ(event.args[0], double(GL_STENCIL_BUFFER_BIT));
        }
    }
    EXPECT_TRUE(maskBeforeClear);
    renderer->endFrame(nullptr);
}

TEST_F(GPURendererTargetsTest, AClipOutsideTheCurrentOneSkipsDrawsUntilPopped)
{
    beginSmallFrame();
    EXPECT_FALSE(renderer->skipsDraws());
    renderer->pushClip(SRECT { 60, 90, 20, 40 });
    EXPECT_TRUE(renderer->skipsDraws());
    // A clear asked for under an empty scissor is dropped.
    renderer->clearRect(nullptr, 0xffffffff);
    EXPECT_EQ(window.clearsRequested & GPUTargetState::kColorBit, 0u);
    renderer->popClip();
    EXPECT_FALSE(renderer->skipsDraws());
    // A clip inside narrows the scissor to the intersection.
    renderer->pushClip(SRECT { 20, 90, 0, 10 });
    EXPECT_EQ(window.clipRects.back(), (SRECT { 20, 30, 40, 45 }));
    renderer->popClip();
    EXPECT_EQ(window.clipRects.size(), 1u);
    renderer->endFrame(nullptr);
}

TEST_F(GPURendererTargetsTest, ScreenDepthAcrossClearsAndLayers)
{
    TestTarget fresh(10, 10, false);
    EXPECT_FLOAT_EQ(fresh.screenDepth, 0.999f);

    // The frame's depth clear restarts the sequence.
    beginSmallFrame();
    GLCallLog log;
    renderer->beginDepthLayer();
    renderer->flushPendingClears();
    std::vector<GLEvent> depths = log.of(GLCall::glClearDepthf);
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_FLOAT_EQ(float(depths[0].args[0]), 0.9995f);
    EXPECT_FLOAT_EQ(window.screenDepth, 0.998f);
    renderer->endDepthLayer();

    // A layer's depth clear does not.
    TestTarget layer(20, 20, false);
    ASSERT_TRUE(layer.begin(*renderer, false));
    ASSERT_TRUE(renderer->pushTarget(&layer));
    renderer->requestDepthClear(nullptr, false);
    renderer->beginDepthLayer();
    log.clear();
    renderer->flushPendingClears();
    depths = log.of(GLCall::glClearDepthf);
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_FLOAT_EQ(float(depths[0].args[0]), 1.0f);
    EXPECT_FLOAT_EQ(layer.screenDepth, 0.999f);
    renderer->endDepthLayer();

    // A step to -1 or below wraps to 1 - 2 steps.
    layer.screenDepth = -0.9995f;
    renderer->beginDepthLayer();
    EXPECT_FLOAT_EQ(layer.screenDepth, 0.998f);
    layer.screenDepth = 0.5f;
    renderer->beginDepthLayer();
    EXPECT_FLOAT_EQ(layer.screenDepth, 0.499f);
    EXPECT_TRUE(renderer->isDepthLayerActive());
    renderer->endDepthLayer();
    EXPECT_FALSE(renderer->isDepthLayerActive());
    renderer->popTarget();
    renderer->endFrame(nullptr);
}

TEST_F(GPURendererTargetsTest, NestedMasksUseOneStencilBitPerLevel)
{
    beginSmallFrame();
    const SRECT bounds { 10, 30, 5, 15 };
    renderer->beginMask(bounds);
    EXPECT_TRUE(renderer->isDrawingMask());
    EXPECT_EQ(window.stencilWriteBits, 0x40);
    renderer->endMaskContent();
    EXPECT_EQ(window.stencilTestBits, 0x40);
    renderer->beginMask(bounds);
    EXPECT_EQ(window.stencilWriteBits, 0x20);
    renderer->endMaskContent();
    EXPECT_EQ(window.stencilTestBits, 0x60);
    EXPECT_EQ(renderer->getMaskDepth(), 2);
    renderer->popMask();
    EXPECT_EQ(window.stencilTestBits, 0x40);
    renderer->popMask();
    EXPECT_EQ(window.stencilTestBits, 0);
    EXPECT_EQ(renderer->getMaskDepth(), 0);

    // A mask under an empty scissor counts but takes no bit.
    renderer->pushClip(SRECT { 60, 90, 20, 40 });
    renderer->beginMask(bounds);
    EXPECT_EQ(renderer->getMaskDepth(), 1);
    EXPECT_EQ(window.maskLevels, 0);
    renderer->endMaskContent();
    renderer->popMask();
    EXPECT_EQ(renderer->getMaskDepth(), 0);
    renderer->popClip();
    renderer->endFrame(nullptr);
}

} // namespace
} // namespace rendertest

namespace rendertest {
namespace {

class GPURendererStencilClipTest : public RendererFixture { };

TEST_F(GPURendererStencilClipTest, ADeviceThatClipsByStencilDrawsClipsIntoTheStencil)
{
    context.caps.clipsByStencil = true;
    remake();
    const SRECT rect { 10, 30, 5, 15 };
    ASSERT_TRUE(renderer->beginFrame(nullptr, &rect, 1, 0xff000000));
    const size_t scissorClips = window.clipRects.size();
    renderer->pushClip(SRECT { 12, 20, 6, 10 });
    EXPECT_EQ(window.clipKinds.back(), GPUTargetState::kStencilClip);
    EXPECT_EQ(window.clipRects.size(), scissorClips);
    EXPECT_EQ(renderer->getMaskDepth(), 1);
    EXPECT_FALSE(renderer->isDrawingMask());
    EXPECT_EQ(window.stencilTestBits, 0x40);
    renderer->popClip();
    EXPECT_EQ(renderer->getMaskDepth(), 0);
    EXPECT_EQ(window.stencilTestBits, 0);
    EXPECT_EQ(window.clipRects.size(), scissorClips);
    renderer->endFrame(nullptr);
}

} // namespace
} // namespace rendertest

namespace rendertest {
namespace {

class GPURendererDeepMaskTest : public RendererFixture { };

TEST_F(GPURendererDeepMaskTest, MasksNestedBeyondTheNestingBitsTakeNoStencilLevel)
{
    const SRECT rect { 10, 30, 5, 15 };
    ASSERT_TRUE(renderer->beginFrame(nullptr, &rect, 1, 0xff000000));
    constexpr int32_t kDepth = 40;
    for (int32_t i = 0; i < kDepth; ++i) {
        renderer->beginMask(rect);
        renderer->endMaskContent();
    }
    EXPECT_EQ(renderer->getMaskDepth(), kDepth);
    // One level per nesting bit; the eighth and later levels have no
    // stencil bit of their own.
    EXPECT_EQ(window.maskLevels, 31);
    EXPECT_EQ(window.stencilTestBits, 0x7f);
    for (int32_t i = 0; i < kDepth; ++i)
        renderer->popMask();
    EXPECT_EQ(renderer->getMaskDepth(), 0);
    EXPECT_EQ(window.maskLevels, 0);
    EXPECT_EQ(window.stencilTestBits, 0);
    EXPECT_EQ(window.clipRects.size(), 1u);
    renderer->endFrame(nullptr);
}

} // namespace
} // namespace rendertest
