// The software display context: made through the display list's factory
// hook, it hands its memory surface to the list's root target.
#include "render/gpu/SoftwareDisplayContext.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"

namespace {

using SoftwareDisplayContextTest = LegacyPlayerFixture;

TEST_F(SoftwareDisplayContextTest, KindOneDrawsIntoAMemorySurfaceWithoutACompositor)
{
    installSoftwareDisplayContext();
    std::unique_ptr<DisplayContext> context = DisplayContext::create(DisplayContext::kSoftware, 320, 240);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->getKind(), 1);
    EXPECT_EQ(context->getGPUCompositing(), nullptr);
    EXPECT_FALSE(context->wantsDirtyRects());
    PixelSurface* surface = context->getPixelSurface();
    EXPECT_EQ(surface->width(), 320);
    EXPECT_EQ(surface->height(), 240);
    EXPECT_EQ(surface->flags(), SoftwareDisplayContext::kRootSurfaceFlags);
    EXPECT_TRUE(surface->hasPixels());
    EXPECT_TRUE(context->prepareFrame(4));
    context->present();
    EXPECT_EQ(static_cast<SoftwareDisplayContext*>(context.get())->presentedFrames(), 1);

    // A size it cannot have gives no context; an unregistered kind neither.
    EXPECT_EQ(DisplayContext::create(DisplayContext::kSoftware, -1, 10), nullptr);
    EXPECT_EQ(DisplayContext::create(5, 10, 10), nullptr);

    DisplayList& list = *player()->mainDisplayList();
    list.setDisplayContext(context.get());
    RenderTarget& target = *list.rootTarget();
    EXPECT_EQ(target.pixelSurface(), surface);
    EXPECT_TRUE(target.borrowedSurface());
    EXPECT_EQ(target.surfaceFormat(), uint32_t(kSurface32Opaque));
    EXPECT_EQ(target.bounds(), (SRECT { 0, 320, 0, 240 }));
    ASSERT_EQ(target.dirtyCount(), 1) << "a new surface is painted whole";
    EXPECT_EQ(target.dirtyRect(0), (SRECT { 0, 320, 0, 240 }));
    EXPECT_EQ(list.getGPUCompositing(), nullptr);
    list.setDisplayContext(nullptr);
    EXPECT_EQ(target.pixelSurface(), nullptr);
}

} // namespace
