// The Stage3D plane: anti-alias requests, the border strips it clears,
// the bottom-up viewport, presents before and after a Context3D, and the
// display context leaving presents to the plane of index 0, all on a
// direct-mode display; on a GPU-mode one the plane is an underlay the
// display draws and presents.
#include "render/gpu/device/display/Stage3DGLPlane.h"
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"
#include "runtime/gc/TelemetrySpan.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using gldisplaytest::SpanLog;

using gldisplaytest::TestContext;
using gldisplaytest::TestPlatform;

class TestContext3D final : public Context3D {
public:
    int32_t backBufferWidth() const override { return 320; }
    int32_t backBufferHeight() const override { return 400; }
};

class Stage3DGLPlaneTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        platform = new TestPlatform;
        context = std::make_unique<TestContext>(
            &player()->mainDisplayList()->view(), platform, GLDisplayContext::kDirect);
        root = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, 480, 480, 1, 0);
        context->root = root.get();
    }
    // A plane whose screen rectangle is screen; the window is the view's.
    Stage3DGLPlane* makePlane(int32_t index = 0) { return new Stage3DGLPlane(context.get(), index); }

    TestPlatform* platform = nullptr;
    std::unique_ptr<TestContext> context;
    std::unique_ptr<MemoryPixelSurface> root;
    GLFakeDevice fake;
};

TEST_F(Stage3DGLPlaneTest, AntiAliasLevelsRequestUpToFourSamples)
{
    Stage3DGLPlane* plane = makePlane();
    for (int32_t level : { 0, 1, 2, 3, 7 })
        plane->setAntiAlias(level);
    EXPECT_EQ(platform->requestedSamples, (std::vector<int32_t> { 0, 2, 4, 4, 4 }));
    plane->dispose();
}

TEST_F(Stage3DGLPlaneTest, TheViewportIsBottomUpAndOnlyTheBorderOutsideItIsCleared)
{
    const struct {
        SRECT screen;
        int32_t y;
        int64_t scissors;
    } cases[] = {
        { { 0, 480, 0, 480 }, 0, 0 },
        { { 0, 320, 40, 440 }, 40, 3 },
        { { 10, 470, 10, 470 }, 10, 4 },
    };
    TestContext3D context3D;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.xmax);
        Stage3DGLPlane* plane = makePlane();
        ASSERT_TRUE(plane->attachContext3D(&context3D));
        plane->setStageViewport(c.screen);
        plane->resizeContent(320, 400);
        ASSERT_EQ(plane->screenRect(), c.screen);
        EXPECT_EQ(plane->viewportY(), c.y);
        EXPECT_EQ(plane->viewportWidth(), c.screen.xmax - c.screen.xmin);
        ASSERT_TRUE(plane->present());
        GLCallRecorder calls;
        ASSERT_TRUE(plane->endFrame(false));
        EXPECT_EQ(calls.count(GLCall::glScissor), c.scissors);
        EXPECT_EQ(calls.count(GLCall::glClear), c.scissors);
        // Only a frame that was presented clears again.
        calls.reset();
        ASSERT_TRUE(plane->endFrame(false));
        EXPECT_EQ(calls.count(GLCall::glScissor), 0);
        plane->dispose();
    }
}

TEST_F(Stage3DGLPlaneTest, PresentNeedsAContext3DAndRecordsTheSwap)
{
    SpanLog log;
    ASSERT_NE(player()->gc(), nullptr);
    VHgc::TelemetrySession* previous = player()->gc()->telemetry();
    player()->gc()->setTelemetry(&log);
    Stage3DGLPlane* plane = makePlane();
    EXPECT_FALSE(plane->present());
    EXPECT_FALSE(plane->endFrame(false));
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(platform->presents, 0);
    TestContext3D context3D;
    ASSERT_TRUE(plane->attachContext3D(&context3D));
    EXPECT_EQ(context->beginPresents, 1);
    ASSERT_TRUE(plane->present());
    EXPECT_EQ(log.names, (std::vector<std::string> { ".rend.gl.swap" }));
    EXPECT_EQ(platform->presents, 1);
    EXPECT_EQ(plane->sourceRect(), (SRECT { 0, 320, 0, 400 }));
    EXPECT_TRUE(plane->hasFrame());
    EXPECT_EQ(context->gpuLock().lastUse(), DisplayGPULock::kPresent);
    plane->dispose();
    player()->gc()->setTelemetry(previous);
}

TEST_F(Stage3DGLPlaneTest, WhileThePlaneOfIndexZeroPresentsTheDisplayContextDoesNot)
{
    context->drawableRequest().firstFlag = true;
    Stage3DGLPlane* other = makePlane(1);
    EXPECT_EQ(context->stage3DPlane(), nullptr);
    Stage3DGLPlane* plane = makePlane(0);
    EXPECT_EQ(context->stage3DPlane(), plane);
    plane->setStageViewport({ 0, 320, 40, 440 });
    plane->resizeContent(320, 400);
    EXPECT_TRUE(context->stage3DDirect());
    context->present(0);
    EXPECT_EQ(platform->presents, 0);
    // An application that sets no depthAndStencil agrees with any back buffer.
    EXPECT_TRUE(plane->configureBackBuffer(3, true));
    EXPECT_EQ(plane->backBufferFlags(), 3);
    EXPECT_TRUE(context->stage3DDirect());
    plane->dispose();
    EXPECT_EQ(context->stage3DPlane(), nullptr);
    EXPECT_FALSE(context->stage3DDirect());
    other->dispose();
}

// On a GPU-mode display the plane never presents by itself nor clears the
// screen around it: the display draws its shown texture under its frame's
// content and presents.
TEST_F(Stage3DGLPlaneTest, OnAGPUModeDisplayThePlaneIsAnUnderlayTheDisplayPresents)
{
    auto* gpuPlatform = new TestPlatform;
    TestContext gpu(&player()->mainDisplayList()->view(), gpuPlatform, GLDisplayContext::kGPU);
    gpu.root = root.get();
    gpu.drawableRequest().firstFlag = true;
    auto* plane = new Stage3DGLPlane(&gpu, 0);
    EXPECT_FALSE(plane->presentsDirectly());
    TestContext3D context3D;
    ASSERT_TRUE(plane->attachContext3D(&context3D));
    plane->setStageViewport({ 0, 320, 40, 440 });
    plane->resizeContent(320, 400);
    EXPECT_TRUE(plane->configureBackBuffer(0, true));
    EXPECT_FALSE(gpu.stage3DDirect());
    plane->showTexture(7, 512, 512);
    ASSERT_TRUE(plane->present());
    EXPECT_EQ(gpuPlatform->presents, 0);
    EXPECT_TRUE(plane->needsDrawing);
    EXPECT_TRUE(plane->hasFrame());
    EXPECT_EQ(plane->sourceRect(), (SRECT { 0, 320, 0, 400 }));
    GLCallRecorder calls;
    ASSERT_TRUE(plane->endFrame(false));
    EXPECT_EQ(calls.count(GLCall::glClear), 0);
    // The display presents the frame that drew the plane.
    gpu.present(0);
    EXPECT_EQ(gpuPlatform->presents, 1);
    plane->dispose();
}

} // namespace
