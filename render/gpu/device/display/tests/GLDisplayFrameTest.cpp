// The GL display context's frame: when present resets GL state, its
// telemetry spans and failed steps, the clear colour, plane drawing, the
// offscreen pool and the root surface's read-back.
#include "media/video/gl/GLFramebufferChain.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/RootSurfaceReadback.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"
#include "render/software/surfaces/DisplayGPULock.h"
#include "runtime/gc/TelemetrySpan.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using gldisplaytest::SpanLog;

using gldisplaytest::TestContext;
using gldisplaytest::TestPlatform;

// Drives a GL display context through presents, clears, plane draws, pooled offscreen targets and
// root snapshots, then checks the outcome by counted GL calls, logged span names or pixels read
// back. Most tests install a GLFakeDevice, build a TestContext over a TestPlatform and change the
// platform's public fields between calls to choose what happens next. The two clear tests need
// real pixels, so they run on the system's ES 2 driver and skip without one. The context owns its
// platform through a unique_ptr, so a test's raw platform pointer is good only while that context
// lives.
class GLDisplayFrameTest : public LegacyPlayerFixture {
protected:
    View& view() { return player()->mainDisplayList()->view(); }
};

// A present as the view makes it: inside the view's own lock section,
// which leaves no user recorded.
void presentFromView(GLDisplayContext& context)
{
    // The null user is what makes two presents in a row both reset GL state. The test below names
    // the context itself as user for its third present, and that one resets nothing.
    DisplayGPULock::Holder held(context.gpuLock(), DisplayGPULock::kPresent, nullptr);
    context.present(0);
}

TEST_F(GLDisplayFrameTest, OnlyAPresentAfterAnotherGLUserResetsState)
{
    const struct {
        int32_t kind;
        // Texture binds expected from one reset. Two resets give 2 * 16 = 32 binds in GPU mode and
        // 2 * 3 = 6 in direct mode.
        int64_t unitsPerReset;
    } cases[] = { { DisplayContext::kGPU, 16 }, { DisplayContext::kDirect, 3 } };
    GLFakeDevice fake;
    // A reset disables as many vertex attribute arrays as the driver reports, so 8 here and two
    // resets make the 16 calls expected below.
    fake.integers[GL_MAX_VERTEX_ATTRIBS] = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* platform = new TestPlatform;
        TestContext context(&view(), platform, c.kind);
        // Without this flag a present reaches neither presentContent nor presentDrawable, as the
        // next test shows, and the counts below would stay 0.
        context.drawableRequest().firstFlag = true;
        GLCallRecorder calls;
        presentFromView(context);
        presentFromView(context);
        EXPECT_EQ(calls.count(GLCall::glCullFace), 2) << "the view leaves lastUser null every time";
        EXPECT_EQ(calls.count(GLCall::glDisableVertexAttribArray), 16);
        EXPECT_EQ(calls.count(GLCall::glBindTexture), 2 * c.unitsPerReset);
        {
            // Naming the context as the lock's user tells the present that no other GL user came
            // between. The frame is still presented, so both present counts go to 3 while the
            // glCullFace count stays at 2.
            DisplayGPULock::Holder held(context.gpuLock(), DisplayGPULock::kPresent, &context);
            context.present(0);
        }
        EXPECT_EQ(calls.count(GLCall::glCullFace), 2)
            << "this context presented last: state is as it left it";
        EXPECT_EQ(context.contentPresents, 3);
        EXPECT_EQ(platform->presents, 3);
        EXPECT_EQ(context.gpuLock().lastUser(), &context);
        EXPECT_EQ(context.gpuLock().lastUse(), DisplayGPULock::kPresent);
    }
}

TEST_F(GLDisplayFrameTest, PresentRecordsItsSpansAndLeavesTheLockOnEveryPath)
{
    GLFakeDevice fake;
    SpanLog log;
    // The log is a local of this test while the player belongs to the fixture, so the pointer has
    // to be taken back at the end of the body.
    player()->gc()->setTelemetry(&log);
    auto* platform = new TestPlatform;
    TestContext context(&view(), platform);
    context.present(0);
    EXPECT_TRUE(log.names.empty()) << "nothing while no drawable shows";
    context.drawableRequest().firstFlag = true;
    context.present(0);
    // Names are listed in the order they are emitted: the swap span comes out before the screen
    // span, which the later cases get alone.
    EXPECT_EQ(log.names, (std::vector<std::string> { ".rend.gl.swap", ".rend.screen" }));

    log.names.clear();
    platform->current = false;
    // Twice the depth limit makes a lock level that was kept show up: if each failed present held
    // on to one, the lock would be full halfway through and the enter after the loop could not
    // succeed.
    for (int i = 0; i < 2 * DisplayGPULock::kMaxDepth; ++i)
        context.present(0);
    EXPECT_EQ(log.names.size(), size_t(2 * DisplayGPULock::kMaxDepth));
    EXPECT_EQ(log.names.front(), ".rend.screen");
    // Still the one good present from before: when makeCurrent fails, the frame stops before any
    // content is presented, although its screen span is recorded.
    EXPECT_EQ(context.contentPresents, 1);
    ASSERT_TRUE(context.gpuLock().enter(DisplayGPULock::kPresent, nullptr)) << "every failed present left it";
    // Balances the enter used as a probe, so the present below starts with the lock free.
    context.gpuLock().leave();

    log.names.clear();
    platform->current = true;
    context.setStage3DDirect(true);
    context.present(0);
    EXPECT_EQ(log.names, (std::vector<std::string> { ".rend.screen" }))
        << "the Stage3D plane presents itself";
    // In Stage3D direct mode the context does not call presentDrawable, so the count stays at 1
    // and no swap span appears.
    EXPECT_EQ(platform->presents, 1);
    player()->gc()->setTelemetry(nullptr);
}

TEST_F(GLDisplayFrameTest, OutOfMemoryAfterPresentReachesThePlayer)
{
    GLFakeDevice fake;
    auto* platform = new TestPlatform;
    TestContext context(&view(), platform);
    context.drawableRequest().firstFlag = true;
    context.present(0);
    EXPECT_FALSE(player()->gpuOutOfMemoryFlag());
    // Out of memory is queued second on purpose. A check that read a single error would stop at
    // the invalid value and miss it, so present has to read until the queue is empty.
    fake.errors = { GL_INVALID_VALUE, GL_OUT_OF_MEMORY };
    context.present(0);
    EXPECT_TRUE(player()->gpuOutOfMemoryFlag());
    EXPECT_TRUE(player()->outOfMemoryAbortRequested());
    EXPECT_TRUE(fake.errors.empty()) << "drained";
}

// The clear colour on the system's driver: the display list's background
// in blue-green-red bytes, or transparent black in render mode 5.
TEST_F(GLDisplayFrameTest, RenderModeFiveClearsToTransparentBlack)
{
    std::unique_ptr<EAGLContext> eagl = EAGLContext::create(EAGLContext::kAPI2);
    if (!eagl || !EAGLContext::setCurrentContext(eagl.get()))
        GTEST_SKIP() << "no GL ES 2 driver";
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glGenRenderbuffers(1, &renderbuffer);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Eight bits a channel let the bytes be compared exactly, and the alpha channel is what tells
    // the transparent clear from an opaque black one.
    gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 4, 4);
    // This framebuffer stays bound through the loop: the clears write to it and glReadPixels reads
    // from it, as TestPlatform binds no target of its own.
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    const struct {
        int32_t renderMode;
        // A background of -1 means that the list sets none, and the platform's default colour,
        // 0x112233 here, is used instead.
        int32_t background;
        uint8_t rgba[4];
    } cases[] = {
        { 1, 0x336699, { 0x33, 0x66, 0x99, 0xff } },
        { 5, 0x336699, { 0, 0, 0, 0 } },
        { 1, -1, { 0x11, 0x22, 0x33, 0xff } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.renderMode) + " " + std::to_string(c.background));
        auto* platform = new TestPlatform;
        platform->colour = 0x112233;
        TestContext context(&view(), platform);
        view().setRenderMode(c.renderMode);
        player()->mainDisplayList()->setBackgroundColor(c.background, -1);
        context.clear();
        uint8_t pixel[4] = {};
        gl().glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(c.rgba, c.rgba + 4));
    }
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    gl().glDeleteRenderbuffers(1, &renderbuffer);
    // Leaves nothing current before the unique_ptr destroys the context at the end of the body.
    EAGLContext::setCurrentContext(nullptr);
}

// A plane that is its own frame converter, so one object supplies both sides of drawPlane. The
// test sets what prepareFrame returns through answer: 0 means a frame is ready, while 1 and -1
// both mean there is nothing to draw.
class ConverterPlane final : public StagePlane, public FrameConverter {
public:
    ConverterPlane()
        : StagePlane(nullptr)
    {
    }
    uint32_t computeStageRect(SRECT&, SRECT&, bool) override { return 0; }
    void applyGeometry() override { }
    FrameConverter* frameConverter() override { return this; }
    int32_t prepareFrame(const SRECT&, PlaneColourMatrix&, const float*, float) override { return answer; }
    TextureProvider* textureProvider() override { return nullptr; }
    int32_t answer = 0;
};

TEST_F(GLDisplayFrameTest, APlaneIsDrawnOnlyWhenItsConverterHasAFrame)
{
    GLFakeDevice fake;
    TestContext context(&view(), new TestPlatform);
    ConverterPlane plane;
    ASSERT_TRUE(context.attachPlane(&plane, 0));
    EXPECT_EQ(context.attachedPlaneCount(), 1);
    const struct {
        int32_t answer;
        bool drawn;
    } cases[] = { { 0, true }, { -1, false }, { 1, false } };
    GLCallRecorder calls;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set again for each case because drawPlane clears it whether or not the plane was drawn.
        // A plane without a frame therefore does not keep asking for a redraw.
        plane.needsDrawing = true;
        EXPECT_TRUE(context.planesNeedDrawing());
        plane.answer = c.answer;
        EXPECT_EQ(context.drawPlane(&plane), c.drawn);
        EXPECT_FALSE(plane.needsDrawing);
        EXPECT_FALSE(context.planesNeedDrawing());
    }
    // No draw call is expected even for answer 0, where drawPlane reports success: this plane
    // offers no texture provider to draw from.
    EXPECT_EQ(calls.count(GLCall::glDrawArrays) + calls.count(GLCall::glDrawElements), 0);
}

TEST_F(GLDisplayFrameTest, ThePoolReusesTheCheapestTargetAndGrowsByDoubling)
{
    GLFakeDevice fake;
    TestContext context(&view(), new TestPlatform);
    GLFramebufferChain* large = context.takeOffscreenTarget(false, 512, 512);
    GLFramebufferChain* medium = context.takeOffscreenTarget(false, 300, 300);
    // The true argument asks for a single-sample target. Those are not matched by size, so this
    // one later serves a request for 1 by 1.
    GLFramebufferChain* plain = context.takeOffscreenTarget(true, 2000, 2000);
    ASSERT_NE(large, nullptr);
    context.returnOffscreenTarget(large);
    context.returnOffscreenTarget(medium);
    context.returnOffscreenTarget(plain);
    EXPECT_EQ(context.poolCapacity(), GLDisplayContext::kPoolMinimumCapacity);
    // The pool compares areas. The request covers 65536 pixels, the 512 target differs by 262144 -
    // 65536 = 196608 and the 300 one by 90000 - 65536 = 24464, so the 300 one is taken and changed
    // to the requested size.
    GLFramebufferChain* taken = context.takeOffscreenTarget(false, 256, 256);
    EXPECT_EQ(taken, medium) << "196608 against 24464";
    EXPECT_EQ(taken->width(), 256);
    EXPECT_EQ(context.takeOffscreenTarget(true, 1, 1), plain)
        << "the first single-sample target whatever its size";
    EXPECT_EQ(context.poolSize(), 1u);
    context.returnOffscreenTarget(taken);
    context.returnOffscreenTarget(plain);

    // Two of these sixteen reuse the two multisample targets in the pool, fourteen are new, and
    // the single-sample one stays pooled. Returning them gives 16 + 1 = 17 targets, more than 16
    // slots hold, so doubling ends at 32.
    std::vector<GLFramebufferChain*> more;
    for (int i = 0; i < 16; ++i)
        more.push_back(context.takeOffscreenTarget(false, 64 + i, 64));
    for (GLFramebufferChain* target : more)
        context.returnOffscreenTarget(target);
    EXPECT_EQ(context.poolSize(), 17u);
    EXPECT_EQ(context.poolCapacity(), 32u);
    // This target is already in the pool. Listing it a second time would let two later takers draw
    // into the same framebuffer.
    context.returnOffscreenTarget(more.front());
    EXPECT_EQ(context.poolSize(), 17u) << "a pooled target is not pooled twice";
}

// A root surface that reads back what was drawn into it (its own memory
// standing for the GL target).
class ReadbackSurface final : public PixelSurface, public RootSurfaceReadback {
public:
    ReadbackSurface(int32_t width, int32_t height)
        : PixelSurface(nullptr, nullptr, width, height, kSurface32Premultiplied, kCpuAccessible)
        , pixels(size_t(width) * size_t(height))
    {
    }
    bool hasPixels() const override { return true; }
    // Copies row by row because the copy may have a wider row stride than this surface's packed
    // rows. It writes through the copy's getPixels, so the caller must have the copy mapped. When
    // readable is off it fails before touching the copy.
    bool readPixelsInto(PixelSurface& copy) override
    {
        if (!readable)
            return false;
        for (int32_t y = 0; y < height(); ++y)
            std::memcpy(copy.getPixels() + size_t(y) * size_t(copy.getRowBytes()),
                &pixels[size_t(y) * width()], size_t(width()) * 4);
        return true;
    }
    // Sized once in the constructor. Resizing it while mapped would leave the pointer given to
    // setMapping dangling.
    std::vector<uint32_t> pixels;
    bool readable = true;

protected:
    bool mapPixels() override
    {
        setMapping(reinterpret_cast<uint8_t*>(pixels.data()), width() * 4, nullptr);
        return true;
    }
};

TEST_F(GLDisplayFrameTest, ASnapshotCopiesWhatWasDrawnOrShowsTheRoot)
{
    GLFakeDevice fake;
    TestContext context(&view(), new TestPlatform);
    ReadbackSurface root(5, 3);
    // Each pixel gets its own value, so a misplaced row or column cannot match: pixel 1 is
    // 0xff010203 and pixel 14, the last, is 0xff0e1c2a.
    for (size_t i = 0; i < root.pixels.size(); ++i)
        root.pixels[i] = 0xff000000u | uint32_t(i * 0x10203);
    context.root = &root;
    std::unique_ptr<PixelSurface> copy(context.snapshotRootSurface(nullptr));
    ASSERT_NE(copy, nullptr);
    // A successful read gives a surface with its own memory, not a view on the root.
    EXPECT_EQ(dynamic_cast<SubPixelSurface*>(copy.get()), nullptr);
    EXPECT_EQ(copy->format(), uint32_t(kSurface32Premultiplied));
    ASSERT_TRUE(copy->lock(nullptr));
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(
            std::memcmp(copy->getPixels() + y * copy->getRowBytes(), &root.pixels[size_t(y) * 5], 20), 0)
            << y;
    copy->unlock();
    EXPECT_EQ(root.lockCount(), 0);

    root.readable = false;
    // The members run left, right, top, bottom, so the view is 4 - 1 = 3 pixels wide.
    const SRECT rect { 1, 4, 0, 2 };
    std::unique_ptr<PixelSurface> view(context.snapshotRootSurface(&rect));
    ASSERT_NE(dynamic_cast<SubPixelSurface*>(view.get()), nullptr) << "a failed read gives no copy";
    EXPECT_EQ(view->width(), 3);
    // The view goes first, so that any hold it has on the root is given back before the locks are
    // counted.
    view.reset();
    EXPECT_EQ(root.lockCount(), 0);
}

// A stage-video plane at a fixed screen rectangle.
class PlacedPlane final : public StagePlane {
public:
    explicit PlacedPlane(const SRECT& screen)
        : StagePlane(nullptr)
    {
        // Set directly, since the two overrides below compute no geometry that would fill it in.
        m_screen = screen;
    }
    uint32_t computeStageRect(SRECT&, SRECT&, bool) override { return 0; }
    void applyGeometry() override { }
};

// Direct mode's clear on the system's driver: the rectangle of a stage
// video that shows is left transparent (rows counted from the top), only
// when the frame presents something; GPU mode and a hidden video keep the
// background.
TEST_F(GLDisplayFrameTest, DirectModeClearsLeaveHolesWhereStageVideosShow)
{
    std::unique_ptr<EAGLContext> eagl = EAGLContext::create(EAGLContext::kAPI2);
    if (!eagl || !EAGLContext::setCurrentContext(eagl.get()))
        GTEST_SKIP() << "no GL ES 2 driver";
    constexpr int32_t kSide = 8;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glGenRenderbuffers(1, &renderbuffer);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSide, kSide);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    DisplayList& list = *player()->mainDisplayList();
    list.setBackgroundColor(0x336699, -1);
    ReadbackSurface root(kSide, kSide);
    PlacedPlane plane({ 1, 4, 1, 4 });
    auto entry = std::make_shared<StageVideoEntry>();
    // The entry keeps a raw pointer to a local plane, so the view's list is cleared at the end,
    // before the plane goes out of scope.
    entry->plane = &plane;
    view().stageVideo().addAtHead(entry);

    const struct {
        const char* name;
        int32_t kind;
        bool shown;
        bool presents;
        // A hole needs all three together: direct mode, a shown video and a present rectangle.
        // Each later case takes one of them away.
        bool hole;
    } cases[] = {
        { "direct, shown", DisplayContext::kDirect, true, true, true },
        { "nothing presented", DisplayContext::kDirect, true, false, false },
        { "hidden", DisplayContext::kDirect, false, true, false },
        { "GPU mode", DisplayContext::kGPU, true, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext context(&view(), new TestPlatform, c.kind);
        context.root = &root;
        entry->shown = c.shown;
        // The rectangles live in the player's display list, not in the context made for each case,
        // so those of the case before must be dropped here.
        list.resetPresentRects();
        if (c.presents)
            list.addPresentRect({ 0, kSide, 0, kSide });
        context.clear();
        // Row 2 from the top is GL row 5; row 6 lies below the hole.
        uint8_t inside[4] = {};
        uint8_t below[4] = {};
        // GL counts rows from the bottom: 8 - 1 - 2 = 5 and 8 - 1 - 6 = 1. Column 2 lies within
        // the hole's columns 1 to 3 in both reads. A hole cut without turning the rows over would
        // cover GL rows 1 to 3, and the second read would catch it.
        gl().glReadPixels(2, kSide - 1 - 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
        gl().glReadPixels(2, kSide - 1 - 6, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, below);
        const std::vector<uint8_t> background { 0x33, 0x66, 0x99, 0xff };
        const std::vector<uint8_t> clear(4, 0);
        EXPECT_EQ(std::vector<uint8_t>(inside, inside + 4), c.hole ? clear : background);
        EXPECT_EQ(std::vector<uint8_t>(below, below + 4), background);
    }
    list.resetPresentRects();
    view().stageVideo().clear();
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    gl().glDeleteRenderbuffers(1, &renderbuffer);
    EAGLContext::setCurrentContext(nullptr);
}

} // namespace
