// The software display context: its memory surface becomes the display
// list's root surface, painted rectangles are handed to the host's
// presenter with the surface, and a resize makes a new surface.
#include "render/gpu/SoftwareDisplayContext.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/View.h"
#include "render/software/surfaces/DisplayContexts.h"

namespace {

using SoftwareDisplayContextTest = LegacyPlayerFixture;

// Exercises the software display context from both ends: the display list that takes over its
// surface, and the host that is handed the painted rectangles. This presenter stands in for the
// host and records each call, with surfaces and frames matching by index. It copies the rectangles
// because the context starts a new list after a present. The surfaces it notes are borrowed
// pointers, meant for comparing.
class RecordingPresenter final : public SoftwareDisplayContext::Presenter {
public:
    void present(PixelSurface& surface, const std::vector<SurfaceRect>& rects) override
    {
        surfaces.push_back(&surface);
        frames.push_back(rects);
    }
    std::vector<PixelSurface*> surfaces;
    std::vector<std::vector<SurfaceRect>> frames;
};

TEST_F(SoftwareDisplayContextTest, ItsMemorySurfaceIsTheListsRootSurface)
{
    installDisplayContexts();
    DisplayList& list = *player()->mainDisplayList();
    // No presenter is given, and this test never presents.
    SoftwareDisplayContext context(&list.view(), 320, 240, nullptr);
    EXPECT_EQ(context.getContextKind(), DisplayContext::kSoftware);
    EXPECT_EQ(context.getGPURenderer(), nullptr);
    EXPECT_TRUE(context.retainsBackBuffer());
    PixelSurface* surface = context.getRootSurface();
    EXPECT_EQ(surface->width(), 320);
    EXPECT_EQ(surface->height(), 240);
    EXPECT_EQ(surface->flags(), SoftwareDisplayContext::kRootSurfaceFlags);
    EXPECT_TRUE(surface->hasPixels());

    // The list's root target now borrows the context's surface. The list belongs to the player and
    // outlives this local context, so the context is taken off again below, which leaves the
    // target without a surface.
    list.setDisplayContext(&context);
    RenderTarget& target = *list.rootTarget();
    EXPECT_EQ(target.pixelSurface(), surface);
    EXPECT_TRUE(target.borrowedSurface());
    EXPECT_EQ(target.surfaceFormat(), uint32_t(kSurface32Opaque));
    // The target's bounds are in raster units, not pixels: at a scale of 4, a width of 320 would
    // give an xmax of 1280.
    EXPECT_EQ(target.bounds(), (SRECT { 0, 320 * target.rasterScale(), 0, 240 * target.rasterScale() }));
    ASSERT_EQ(target.dirtyCount(), 1) << "a new surface is painted whole";
    list.setDisplayContext(nullptr);
    EXPECT_EQ(target.pixelSurface(), nullptr);

    // A size it cannot have gives a surface without pixels.
    SoftwareDisplayContext refused(&list.view(), -1, 10, nullptr);
    EXPECT_FALSE(refused.getRootSurface()->hasPixels());
}

TEST_F(SoftwareDisplayContextTest, PresentHandsTheHostThePaintedRectangles)
{
    RecordingPresenter presenter;
    SoftwareDisplayContext context(&player()->mainDisplayList()->view(), 100, 50, &presenter);
    context.invalidateRect(10, 10, 20, 20);
    // The arguments are x, y, width and height: the right edge 90 + 30 = 120 is cut to 100, and
    // the bottom 40 + 30 = 70 to 50.
    context.invalidateRect(90, 40, 30, 30); // clipped to the surface
    context.invalidateRect(200, 0, 5, 5); // outside: dropped
    context.present(0);
    ASSERT_EQ(presenter.frames.size(), 1u);
    ASSERT_EQ(presenter.frames[0].size(), 2u);
    EXPECT_EQ(presenter.frames[0][1].xmax, 100);
    EXPECT_EQ(presenter.frames[0][1].ymax, 50);
    EXPECT_EQ(presenter.surfaces[0], context.getRootSurface());
    // A present with nothing painted still calls the presenter, with an empty list, and still
    // counts as a frame.
    context.present(0);
    EXPECT_TRUE(presenter.frames[1].empty()) << "nothing painted since";
    EXPECT_EQ(context.presentedFrames(), 2);

    const int32_t size[2] = { 64, 32 };
    // Leaves a rectangle pending, so that the resize has something to discard.
    context.invalidateRect(0, 0, 5, 5);
    EXPECT_TRUE(context.resize(size, size));
    EXPECT_EQ(context.getRootSurface()->width(), 64);
    EXPECT_TRUE(context.pendingRects().empty()) << "the old surface's rectangles are gone";
    // A refused size returns false and leaves the 64 pixel wide surface of the last good resize in
    // place.
    const int32_t impossible[2] = { -5, 32 };
    EXPECT_FALSE(context.resize(impossible, impossible));
    EXPECT_EQ(context.getRootSurface()->width(), 64) << "a failed resize keeps the surface";

    // The caller owns the surface it gets back, hence the unique_ptr; a refused format or size
    // gives null.
    std::unique_ptr<PixelSurface> made(context.createPixelSurface(8, 8, kSurface32Premultiplied, 0x100));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->format(), uint32_t(kSurface32Premultiplied));
    EXPECT_EQ(context.createPixelSurface(8, 8, 7, 0), nullptr) << "no such format";
    EXPECT_EQ(context.createPixelSurface(-8, 8, 1, 0), nullptr);
}

} // namespace
