// The GPU-mode and direct-mode display contexts on the faked device:
// the surfaces they hand out, the scratch texture, the renderer they
// make, resizing, and what a direct present draws.
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/DirectDisplayContext.h"
#include "render/gpu/device/display/GLTextureSurface.h"
#include "render/gpu/device/display/GLWindowSurface.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"
#include "render/gpu/renderer/GPURenderer2D.h"

#include <GLES2/gl2ext.h>

namespace {

using gldisplaytest::TestPlatform;

// Makes GPU-mode and direct-mode display contexts on a faked GL device and checks which surfaces,
// textures and renderer each one gives out or refuses. The fixture sets the fake's limits before a
// test builds its context, and gpuContext wires a TestPlatform into a 64 x 32 GPU context. The GPU
// tests follow resources through creation, reuse, growth, release and refused allocation. The
// direct tests use a context with a settable layout, put present rectangles in the view's display
// list and count the indexed draws of one present.
class GPUDirectContextsTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
        fake.integers[GL_MAX_VERTEX_ATTRIBS] = 8;
    }
    View& view() { return player()->mainDisplayList()->view(); }
    // The context owns the platform. The optional out pointer is only borrowed and must not be
    // used once the context is gone.
    std::unique_ptr<GPUDisplayContext> gpuContext(TestPlatform** platform = nullptr)
    {
        auto* p = new TestPlatform;
        if (platform)
            *platform = p;
        return std::make_unique<GPUDisplayContext>(&view(), 64, 32, std::unique_ptr<GLPlatformContext>(p));
    }

    GLFakeDevice fake;
};

TEST_F(GPUDirectContextsTest, PixelSurfacesAboveTheTextureLimitAreRefusedUnlessInCPUMemory)
{
    auto context = gpuContext();
    // 5000 is over the 4096 limit set in SetUp, so it is refused unless the caller asks for CPU
    // memory, which the limit does not bind. 100 x 50 fits and becomes a GLWindowSurface, but
    // asking for kTextureSurface is refused whatever the size.
    const struct {
        int32_t width, height;
        uint32_t flags;
        bool made, gpu;
    } cases[] = {
        { 5000, 10, 0, false, false },
        { 5000, 10, PixelSurface::kCpuAccessible, true, false },
        { 100, 50, 0, true, true },
        { 100, 50, GPUDisplayContext::kTextureSurface, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " flags " << c.flags);
        std::unique_ptr<PixelSurface> surface(
            context->createPixelSurface(c.width, c.height, kSurface32Premultiplied, c.flags));
        EXPECT_EQ(surface != nullptr, c.made);
        // dynamic_cast of a null pointer gives null, so the refused cases pass here with gpu
        // false.
        EXPECT_EQ(dynamic_cast<GLWindowSurface*>(surface.get()) != nullptr, c.gpu);
    }
    // A surface whose texture GL refuses falls back to CPU memory.
    std::unique_ptr<PixelSurface> fallback;
    {
        gldisplaytest::RefusedTextureImages outOfMemory;
        fallback.reset(context->createPixelSurface(100, 50, kSurface32Premultiplied, 0));
    }
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(dynamic_cast<GLWindowSurface*>(fallback.get()), nullptr);
    // The request carried no flags, yet the result is CPU accessible. A caller has to read the
    // flags of the surface it got, not those it asked for.
    EXPECT_TRUE(fallback->flags() & PixelSurface::kCpuAccessible);
}

TEST_F(GPUDirectContextsTest, TheScratchTextureOnlyGrowsAndAReleaseForgetsItsWidth)
{
    auto context = gpuContext();
    EXPECT_NE(context->ensureScratchTexture(100, 400), 0u);
    const GLuint first = context->scratchTexture();
    // Each dimension keeps its larger value: 100 x 400 followed by 300 x 200 gives 300 x 400.
    EXPECT_NE(context->ensureScratchTexture(300, 200), 0u);
    EXPECT_EQ(context->scratchWidth(), 300);
    EXPECT_EQ(context->scratchHeight(), 400);
    ASSERT_FALSE(fake.textureImages().empty());
    EXPECT_EQ(fake.textureImages().back().width, 300);
    EXPECT_EQ(fake.textureImages().back().height, 400);
    // Within the size: the same texture, nothing made.
    const size_t images = fake.textureImages().size();
    EXPECT_EQ(context->ensureScratchTexture(250, 100), context->scratchTexture());
    EXPECT_EQ(fake.textureImages().size(), images);
    // Growing changes the texture name, so a name kept from before a larger request is stale.
    EXPECT_NE(context->scratchTexture(), first);
    context->releaseGPUResources();
    EXPECT_EQ(context->scratchTexture(), 0u);
    // After the release the width starts again from the request while the height stays at 400, so
    // asking for 50 x 50 allocates 50 x 400.
    EXPECT_NE(context->ensureScratchTexture(50, 50), 0u);
    EXPECT_EQ(fake.textureImages().back().width, 50);
    EXPECT_EQ(fake.textureImages().back().height, 400);
    // A texture GL refuses stays absent.
    gldisplaytest::RefusedTextureImages outOfMemory;
    // 500 x 500 exceeds the present 50 x 400, so a new image is needed. When that is refused the
    // smaller texture is not kept either, and scratchTexture() reads 0.
    EXPECT_EQ(context->ensureScratchTexture(500, 500), 0u);
    EXPECT_EQ(context->scratchTexture(), 0u);
}

TEST_F(GPUDirectContextsTest, TheRendererIsMadeOnceAndGoesWithTheGPUResources)
{
    auto context = gpuContext();
    // Asking whether there is a renderer must not make one; the first getGPURenderer call does
    // that.
    EXPECT_FALSE(context->hasGPURenderer());
    GPURenderer2D* renderer = context->getGPURenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(context->getGPURenderer(), renderer);
    EXPECT_TRUE(context->hasGPURenderer());
    // With a renderer the window surface is the display framebuffer
    // itself: it has pixels without a texture.
    EXPECT_TRUE(context->getRootSurface()->hasPixels());
    context->releaseGPUResources();
    EXPECT_FALSE(context->hasGPURenderer());
    // currentGPURenderer is used here because getGPURenderer could make a new renderer and hide
    // that the old one went.
    EXPECT_EQ(context->currentGPURenderer(), nullptr);
}

TEST_F(GPUDirectContextsTest, ResizingRemakesTheRootSurfaceUnlessARebuildIsPending)
{
    TestPlatform* platform = nullptr;
    auto context = gpuContext(&platform);
    const int32_t size[2] = { 80, 40 };
    ASSERT_TRUE(context->resize(size, size));
    EXPECT_EQ(context->getRootSurface()->width(), 80);
    EXPECT_EQ(context->getRootSurface()->flags(), GPUDisplayContext::kRootFlags);
    EXPECT_TRUE(context->getRootSurface()->hasPixels());
    // The second flag marks the pending rebuild. From here resize returns false and leaves the 80
    // pixel wide root surface as it was.
    context->setPendingFlags(false, true);
    const int32_t other[2] = { 90, 40 };
    EXPECT_FALSE(context->resize(other, other));
    EXPECT_EQ(context->getRootSurface()->width(), 80);
}

// A direct context whose screen layout the test chooses.
class LaidOutDirectContext final : public DirectDisplayContext {
public:
    LaidOutDirectContext(View* view, TestPlatform* platform)
        : DirectDisplayContext(view, 64, 32, std::unique_ptr<GLPlatformContext>(platform))
    {
    }
    // Fills in only the source and viewport. The last two outputs are left untouched, so their
    // values stay the caller's.
    int32_t getScreenLayout(SRECT* source, SRECT* viewport, SRECT*, int32_t*) override
    {
        *source = sourceRect;
        *viewport = viewportRect;
        return 0;
    }
    // The order is xmin, xmax, ymin, ymax. Source and viewport start out equal, which shows the 64
    // x 32 back buffer unscaled.
    SRECT sourceRect { 0, 64, 0, 32 };
    SRECT viewportRect { 0, 64, 0, 32 };
};

TEST_F(GPUDirectContextsTest, ADirectPresentDrawsTheBackBufferOnlyWhereItShows)
{
    auto* platform = new TestPlatform;
    platform->drawableWidth = 64;
    platform->drawableHeight = 32;
    LaidOutDirectContext context(&view(), platform);
    // Comes after the platform's drawable size is set, since that is the size it has to pick up.
    context.updateDrawableSize();
    ASSERT_TRUE(context.backBuffer()->createTexture());
    EXPECT_EQ(context.getContextKind(), DisplayContext::kDirect);
    EXPECT_EQ(context.getGPURenderer(), nullptr);
    DisplayList& list = view().displayList();
    const SRECT letterboxed { 8, 56, 0, 32 };
    // In the first case one rectangle starts at x 70, past 64, and the other at y 40, past 32, so
    // nothing is drawn. Under the letterboxed viewport two rectangles cost one quad. An empty list
    // also draws one quad rather than none. In the last case the piece starting at x 64 only
    // touches the exclusive right edge, which leaves two.
    const struct {
        const char* name;
        std::vector<SRECT> rects;
        SRECT viewport;
        int64_t draws;
    } cases[] = {
        { "all outside", { { 70, 80, 0, 10 }, { 0, 10, 40, 50 } }, { 0, 64, 0, 32 }, 0 },
        { "letterboxed", { { 0, 10, 0, 10 }, { 20, 30, 0, 10 } }, letterboxed, 1 },
        { "none recorded", {}, { 0, 64, 0, 32 }, 1 },
        { "two pieces, one touching", { { 0, 10, 0, 10 }, { 64, 70, 0, 10 }, { 20, 30, 5, 9 } },
            { 0, 64, 0, 32 }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the player's view and outlives each case, so rectangles of the case
        // before would add draws.
        list.resetPresentRects();
        for (const SRECT& r : c.rects)
            list.addPresentRect(r);
        context.viewportRect = c.viewport;
        // Made after the setup so that only the draws of presentContent are counted.
        GLCallRecorder calls;
        context.presentContent();
        // Each blit is one indexed quad.
        EXPECT_EQ(calls.count(GLCall::glDrawElements), c.draws);
    }
    list.resetPresentRects();
}

TEST_F(GPUDirectContextsTest, DirectModeHandsOutCPUSurfacesOnly)
{
    auto* platform = new TestPlatform;
    DirectDisplayContext context(&view(), 64, 32, std::unique_ptr<GLPlatformContext>(platform));
    EXPECT_EQ(context.getRootSurface()->flags(), DirectDisplayContext::kRootFlags);
    std::unique_ptr<PixelSurface> cpu(
        context.createPixelSurface(20, 10, kSurface32Premultiplied, PixelSurface::kCpuAccessible));
    EXPECT_NE(cpu, nullptr);
    // Without kCpuAccessible there is no surface at all, and kTextureSurface is refused even
    // together with it.
    EXPECT_EQ(context.createPixelSurface(20, 10, kSurface32Premultiplied, 0), nullptr);
    EXPECT_EQ(context.createPixelSurface(20, 10, kSurface32Premultiplied,
                  DirectDisplayContext::kTextureSurface | PixelSurface::kCpuAccessible),
        nullptr);
    EXPECT_TRUE(context.retainsBackBuffer());
    // A resize to another size makes a new back buffer with its texture
    // and CPU buffer.
    const int32_t size[2] = { 40, 20 };
    ASSERT_TRUE(context.resize(size, size));
    // The back buffer is fetched anew for each check because resize replaced it; a pointer from
    // before would be stale.
    EXPECT_EQ(context.backBuffer()->width(), 40);
    EXPECT_TRUE(context.backBuffer()->hasCpuBuffer());
    EXPECT_NE(context.backBuffer()->texture(), 0u);
    // The release empties the back buffer but keeps the object, so backBuffer() can still be
    // called.
    context.releaseGPUResources();
    EXPECT_FALSE(context.backBuffer()->hasCpuBuffer());
}

} // namespace
