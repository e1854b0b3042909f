// The frame: how the background is cleared (one full glClear, a scissored
// glClear, or a stencil mask of the rectangles), the GPU lock around it,
// the frame rectangles, anti-aliasing and release.
#include "render/gpu/renderer/tests/RendererTestSupport.h"

namespace rendertest {
namespace {

constexpr uint32_t kBackground = 0xff336699;
const SRECT kEmptyRect;

class GPURendererFrameTest : public RendererFixture { };

TEST_F(GPURendererFrameTest, AFastFullClearIsOneGlClearWithNoScissorOrMask)
{
    TestTarget covering(100, 50, true);
    context.target = &covering;
    const SRECT rects[3] = { { 0, 10, 0, 10 }, kEmptyRect, { 50, 60, 20, 30 } };
    GLCallLog log;
    ASSERT_TRUE(renderer->beginFrame(nullptr, rects, 3, kBackground));
    EXPECT_TRUE(covering.clipRects.empty());
    EXPECT_EQ(renderer->getMaskDepth(), 0);
    renderer->endFrame(nullptr);
    const std::vector<GLEvent> clears = log.of(GLCall::glClear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    EXPECT_EQ(log.count(GLCall::glScissor), 0);
    EXPECT_EQ(log.switches(GLCall::glEnable, GL_STENCIL_TEST), 0);
    EXPECT_FALSE(context.lockHeld());
}

TEST_F(GPURendererFrameTest, OneRectangleClearsInsideItsScissor)
{
    // The empty rectangles are skipped: one is left.
    const SRECT rects[3] = { kEmptyRect, { 10, 30, 5, 15 }, kEmptyRect };
    GLCallLog log;
    ASSERT_TRUE(renderer->beginFrame(nullptr, rects, 3, kBackground));
    EXPECT_EQ(renderer->getMaskDepth(), 0);
    ASSERT_EQ(window.clipRects.size(), 1u);
    // y is flipped into the target: 50 - 15 .. 50 - 5.
    EXPECT_EQ(window.clipRects[0], (SRECT { 10, 30, 35, 45 }));
    ASSERT_EQ(renderer->getFrameRectCount(), 1);
    EXPECT_EQ(renderer->getFrameRects()[0], (SRECT { 10, 30, 35, 45 }));
    // The clear waits for a draw or the end of the frame.
    EXPECT_EQ(log.count(GLCall::glClear), 0);
    renderer->endFrame(nullptr);

    const std::vector<GLEvent>& events = log.events();
    int32_t clears = 0;
    std::vector<double> scissorAtClear;
    std::vector<double> scissor;
    for (const GLEvent& event : events) {
        if (event.call == GLCall::glScissor)
            scissor = event.args;
        if (event.call == GLCall::glClear) {
            ++clears;
            // Only colour: the depth clear was never needed by a draw.
            EXPECT_EQ(event.args[0], double(GL_COLOR_BUFFER_BIT));
            scissorAtClear = scissor;
        }
    }
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(scissorAtClear, (std::vector<double> { 10, 35, 20, 10 }));
    EXPECT_EQ(log.switches(GLCall::glEnable, GL_STENCIL_TEST), 0);
}

TEST_F(GPURendererFrameTest, SeveralRectanglesDrawTheBackgroundThroughAMaskThatEndFramePops)
{
    const SRECT rects[3] = { { 0, 10, 0, 10 }, kEmptyRect, { 50, 60, 20, 30 } };
    GLCallLog log;
    ASSERT_TRUE(renderer->beginFrame(nullptr, rects, 3, kBackground));
    EXPECT_EQ(renderer->getFrameRectCount(), 2);
    EXPECT_EQ(renderer->getMaskDepth(), 1);
    EXPECT_FALSE(renderer->isDrawingMask());
    // The mask bit is written with colour writes on, then tested.
    EXPECT_EQ(window.maskLevels, 1);
    EXPECT_EQ(window.stencilTestBits, 0x40);
    EXPECT_EQ(window.stencilWriteBits, 0);
    // While the mask bit is written (stencil mask 0x40), colour writes stay
    // on: the background is painted by the same fill.
    bool colourOnWhileWriting = false;
    bool colourOn = true;
    for (const GLEvent& event : log.events()) {
        if (event.call == GLCall::glColorMask)
            colourOn = event.args[0] != 0;
        if (event.call == GLCall::glStencilMask && event.args[0] == 0x40)
            colourOnWhileWriting = colourOn;
    }
    EXPECT_TRUE(colourOnWhileWriting);
    // The union's scissor and the mask's own.
    EXPECT_EQ(window.clipRects.size(), 2u);
    renderer->endFrame(nullptr);
    EXPECT_EQ(renderer->getMaskDepth(), 0);
    EXPECT_EQ(window.maskLevels, 0);
    EXPECT_EQ(window.stencilTestBits, 0);
    EXPECT_EQ(window.clipRects.size(), 1u);
    EXPECT_FALSE(context.lockHeld());
}

TEST_F(GPURendererFrameTest, ABackgroundFillThatCannotBeSetUpEndsTheFrame)
{
    // Under the inert table nothing compiles, so the solid program is missing.
    const GLEntryPoints* driver = setGLEntryPoints(&GLEntryPoints::inert());
    const SRECT rects[2] = { { 0, 10, 0, 10 }, { 50, 60, 20, 30 } };
    const bool begun = renderer->beginFrame(nullptr, rects, 2, kBackground);
    setGLEntryPoints(driver);
    EXPECT_FALSE(begun);
    EXPECT_FALSE(renderer->isInFrame());
    EXPECT_FALSE(context.lockHeld());
    EXPECT_EQ(renderer->getMaskDepth(), 0);
    EXPECT_FALSE(renderer->isDrawingMask());
    EXPECT_EQ(renderer->currentTarget(), nullptr);
    EXPECT_EQ(window.ends, 1);
    EXPECT_EQ(renderer->programCache().count(), 0u);
    // The next frame composes the program and runs.
    ASSERT_TRUE(renderer->beginFrame(nullptr, rects, 2, kBackground));
    renderer->endFrame(nullptr);
    EXPECT_EQ(renderer->programCache().count(), 1u);
}

TEST_F(GPURendererFrameTest, AUnionEqualToTheTargetPushesNoScissor)
{
    const SRECT rects[2] = { { 0, 100, 0, 30 }, { 0, 100, 30, 50 } };
    GLCallLog log;
    ASSERT_TRUE(renderer->beginFrameOnRect(nullptr, SRECT { 0, 100, 0, 50 }, false));
    EXPECT_TRUE(window.clipRects.empty());
    renderer->endFrame(nullptr);
    ASSERT_TRUE(renderer->beginFrame(nullptr, rects, 2, kBackground));
    // Only the mask's scissor, none of the union.
    EXPECT_EQ(window.clipRects.size(), 1u);
    renderer->endFrame(nullptr);
}

TEST_F(GPURendererFrameTest, AFailedBeginLeavesTheLockReleased)
{
    const SRECT rect { 0, 10, 0, 10 };
    const SRECT empties[2] = { kEmptyRect, kEmptyRect };
    // No rectangle left.
    EXPECT_FALSE(renderer->beginFrame(nullptr, empties, 2, kBackground));
    EXPECT_FALSE(context.lockHeld());
    // No target for the surface.
    context.target = nullptr;
    EXPECT_FALSE(renderer->beginFrame(nullptr, &rect, 1, kBackground));
    EXPECT_FALSE(context.lockHeld());
    // A target that cannot be bound.
    context.target = &window;
    window.bindFails = true;
    EXPECT_FALSE(renderer->beginFrame(nullptr, &rect, 1, kBackground));
    EXPECT_FALSE(context.lockHeld());
    EXPECT_FALSE(renderer->isInFrame());
    EXPECT_EQ(renderer->currentTarget(), nullptr);

    // A good frame holds the lock until its end.
    window.bindFails = false;
    ASSERT_TRUE(renderer->beginFrame(nullptr, &rect, 1, kBackground));
    EXPECT_TRUE(context.lockHeld());
    // A second begin inside the frame is refused and leaves the first alone.
    EXPECT_FALSE(renderer->beginFrame(nullptr, &rect, 1, kBackground));
    EXPECT_TRUE(renderer->isInFrame());
    renderer->endFrame(nullptr);
    EXPECT_FALSE(context.lockHeld());
    EXPECT_EQ(window.ends, 1);
    // An end outside a frame releases nothing.
    renderer->endFrame(nullptr);
    EXPECT_EQ(window.ends, 1);
}

TEST_F(GPURendererFrameTest, ActivateInsideAFrameTouchesNoGL)
{
    renderer->activate();
    EXPECT_EQ(context.makeCurrentCalls, 1);
    const SRECT rect { 0, 10, 0, 10 };
    ASSERT_TRUE(renderer->beginFrame(nullptr, &rect, 1, kBackground));
    const int32_t atBegin = context.makeCurrentCalls;
    renderer->activate();
    EXPECT_EQ(context.makeCurrentCalls, atBegin);
    renderer->endFrame(nullptr);
}

TEST_F(GPURendererFrameTest, GLStateMayHaveChangedInvalidatesTheCacheBeforeTheFirstTarget)
{
    context.caps.glStateMayHaveChanged = true;
    const SRECT rect { 0, 10, 0, 10 };
    ASSERT_TRUE(renderer->beginFrame(nullptr, &rect, 1, kBackground));
    EXPECT_EQ(context.invalidations, 1);
    renderer->endFrame(nullptr);
}

TEST_F(GPURendererFrameTest, AntialiasFactorsGiveLevelsAndLog2)
{
    struct Case {
        int32_t factor;
        int32_t deviceMaximum;
        int32_t level;
        int32_t log2;
    };
    const Case cases[] = {
        { 1, 2, 0, 0 },
        { 2, 2, 1, 1 },
        { 4, 2, 2, 2 },
        { 3, 2, 2, 1 },
        { 8, 2, 2, 3 },
        { 4, 1, 1, 2 },
        { 0, 2, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        context.caps.maxMultisampleLevel = c.deviceMaximum;
        renderer->setAntialiasFactor(c.factor);
        EXPECT_EQ(renderer->getAntialiasFactor(), c.factor);
        EXPECT_EQ(renderer->multisampleLevel(), c.level);
        EXPECT_EQ(renderer->antialiasLog2(), c.log2);
        EXPECT_EQ(context.antiAliasLevel, c.factor);
    }
}

TEST_F(GPURendererFrameTest, ReleasingTwiceIsHarmless)
{
    ASSERT_NE(renderer->programFor(renderer->programKey(kProgramSolidFill, 0, kBlendNormal)), nullptr);
    EXPECT_EQ(renderer->programCache().count(), 1u);
    renderer->releaseAllResources();
    EXPECT_EQ(renderer->programCache().count(), 0u);
    EXPECT_EQ(renderer->currentProgram(), nullptr);
    renderer->releaseAllResources();
    EXPECT_EQ(renderer->programCache().count(), 0u);
    EXPECT_EQ(renderer->programCache().bucketCount(), 16u);
}

} // namespace
} // namespace rendertest
