// The view's display surface: when contexts are made, in which mode, when
// they are dropped and made again, and what one frame paints and presents.
#include "player/core/PlayerSystemDisplay.h"
#include "player/core/SystemDisplay.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/VexaKey.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/software/surfaces/DisplayContexts.h"
#include "render/software/surfaces/tests/RecordingContext.h"

namespace {

// The tests drive the main display list's view through a recording client, then read back what the
// view asked for, painted and presented. Setting a client makes no context by itself; the first
// render does. A test therefore usually sets a window, renders once, and measures later frames
// against that state.
class ViewDisplayTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the stage size below is set through the player it
        // prepares.
        LegacyPlayerFixture::SetUp();
        installDisplayContexts();
        player()->rootMovie()->setStageSize(320, 240);
    }
    DisplayList& list() { return *player()->mainDisplayList(); }
    View& view() { return list().view(); }
    RecordingClient& useClient(const SRECT& window, const SRECT& screen)
    {
        // The reference is taken while this function still holds the pointer. The move hands the
        // object to the view without relocating it, so the reference stays good only until another
        // client replaces this one.
        auto client = std::make_unique<RecordingClient>(window, screen);
        RecordingClient& result = *client;
        view().setClient(std::move(client));
        return result;
    }
    RecordingClient& useWindow(int32_t width, int32_t height)
    {
        return useClient(SRECT { 0, width, 0, height }, SRECT { 0, 1024, 0, 768 });
    }
    // The cast is unchecked and relies on the view's client being a RecordingClient. A null
    // context stays null through it, so tests can compare the result with nullptr. Fetch it again
    // after a render that may replace the context.
    RecordingContext* context() { return static_cast<RecordingContext*>(view().displayContext()); }
    // A changed rectangle in pixels, as the calc pass records it.
    void touch(const SRECT& pixels)
    {
        // The list records dirty areas in raster units, so both axes are multiplied by the root
        // target's scale. With a scale of 4, for instance, pixels 10 to 20 would be recorded as 40
        // to 80.
        const int32_t s = list().rootTarget()->rasterScale();
        list().invalidateRect(SRECT { pixels.xmin * s, pixels.xmax * s, pixels.ymin * s, pixels.ymax * s });
    }
    uint32_t pixelAt(int32_t x, int32_t y)
    {
        PixelSurface* surface = context()->getRootSurface();
        EXPECT_TRUE(surface->lock(nullptr));
        // The row offset is in bytes, so it is added to the byte pointer before the cast, and only
        // x counts in 32-bit words. The value is copied out while the surface is still locked.
        // Nothing checks the range, so x and y must lie inside the surface.
        const uint32_t value = reinterpret_cast<const uint32_t*>(
            surface->getPixels() + ptrdiff_t(y) * surface->getRowBytes())[x];
        surface->unlock();
        return value;
    }
};

TEST_F(ViewDisplayTest, AZeroSizedWindowMakesNoContextAndDrawsNothing)
{
    // One empty side is enough to count as no window: the second case has width 0 with height 100,
    // and the third has width 100 but height 5 - 5 = 0 away from the origin.
    for (const SRECT& window :
        { SRECT { 0, 0, 0, 0 }, SRECT { 0, 0, 0, 100 }, SRECT { 0, 100, 5, 5 }, SRECT {} }) {
        RecordingClient& client = useClient(window, window);
        view().render();
        EXPECT_EQ(view().displayContext(), nullptr);
        EXPECT_TRUE(client.requests.empty());
        EXPECT_EQ(client.paints, 0);
    }
    // The default client has no window either.
    view().setClient(nullptr);
    view().render();
    EXPECT_EQ(view().displayContext(), nullptr);
}

// Each tick's network step runs the per-tick work of every view that has a
// display surface and a controller.
TEST_F(ViewDisplayTest, TheNetworkStepTicksTheControllerOfAViewWithADisplaySurface)
{
    struct CountingController final : View::Controller {
        void tick(View&) override { ++ticks; }
        int ticks = 0;
    } controller;
    useWindow(320, 240);
    view().setController(&controller);
    player()->pumpNetwork(false);
    // The controller is already set here, so a count of 0 shows that the missing display surface
    // alone holds the tick back.
    EXPECT_EQ(controller.ticks, 0) << "no display surface yet";
    view().render();
    ASSERT_NE(view().displayContext(), nullptr);
    player()->pumpNetwork(false);
    player()->pumpNetwork(false);
    EXPECT_EQ(controller.ticks, 2);
    // Detaching proves that ticks stop at 2, and it also keeps the view from holding a pointer to
    // a local object that dies with this test.
    view().setController(nullptr);
    player()->pumpNetwork(false);
    EXPECT_EQ(controller.ticks, 2);
}

TEST_F(ViewDisplayTest, AfterSetRenderModeTheNextFrameMakesAContextInTheNewMode)
{
    RecordingClient& client = useWindow(320, 240);
    view().render();
    ASSERT_NE(context(), nullptr);
    // The first member of a recorded pair tells whether a GPU context was asked for.
    EXPECT_EQ(client.requests.back(), (std::pair<bool, int32_t>(false, 0)));
    player()->setRenderMode(CorePlayer::kRenderGpu);
    EXPECT_EQ(view().displayContext(), nullptr) << "released at once";
    EXPECT_EQ(view().getRenderMode(), View::kGpu);
    EXPECT_TRUE(list().displayContext() == nullptr);
    view().render();
    ASSERT_NE(context(), nullptr);
    // One request came from the first frame and two from this one: the GPU request, which this
    // client turns down, and the software request that follows it.
    EXPECT_EQ(client.requests.size(), 3u);
    EXPECT_EQ(client.requests[1], (std::pair<bool, int32_t>(true, 3)));
    // The same mode again keeps the context.
    RecordingContext* kept = context();
    player()->setRenderMode(CorePlayer::kRenderGpu);
    EXPECT_EQ(context(), kept);
}

TEST_F(ViewDisplayTest, AnInvalidSurfaceOrAFailedResizeReleasesTheContextAndANewOneIsMade)
{
    RecordingClient& client = useWindow(320, 240);
    view().render();
    ASSERT_NE(context(), nullptr);
    EXPECT_EQ(list().rootTarget()->pixelSurface(), context()->getRootSurface());

    // The surface loses its pixels: the next check drops the context and
    // makes another at once.
    context()->surface = RecordingContext::makeSurface(0, 0);
    // No rectangle has been touched, so this flag is what asks for the frame. Painting clears it,
    // which the check after the render relies on.
    view().setNeedsDisplay(true);
    EXPECT_TRUE(view().needsDisplay());
    view().render();
    EXPECT_FALSE(view().needsDisplay()) << "the frame was painted";
    EXPECT_EQ(view().lastDisplayError(), View::kSurfaceInvalid);
    // The first context and its replacement make two requests. Both the drop and the new request
    // happen inside the one render call, so no frame is lost in between.
    EXPECT_EQ(client.requests.size(), 2u);
    ASSERT_NE(context(), nullptr);
    EXPECT_TRUE(context()->getRootSurface()->hasPixels());

    // A window resize resizes in place and repaints the surface whole.
    list().setBackgroundColor(0x123456, -1);
    client.setClientRect(SRECT { 0, 400, 0, 300 });
    view().setNeedsDisplay(true);
    view().render();
    EXPECT_EQ(context()->resizes, 1);
    EXPECT_EQ(context()->getRootSurface()->width(), 400);
    EXPECT_EQ(list().rootTarget()->pixelSurface(), context()->getRootSurface());
    // The last pixel of the 400 by 300 surface lies outside the old 320 by 240 area, so it has the
    // background colour only if the enlarged surface was painted to its edges.
    EXPECT_EQ(pixelAt(399, 299), 0xFF123456u);
    EXPECT_EQ(list().rootTarget()->dirtyCount(), 0);

    // A resize that fails drops the context; the new one has the new size.
    context()->resizeWorks = false;
    client.setClientRect(SRECT { 0, 200, 0, 100 });
    view().setNeedsDisplay(true);
    view().render();
    EXPECT_EQ(view().lastDisplayError(), View::kResizeFailed);
    // The count was 2 before the resize that worked and is 3 now, so resizing in place asked the
    // client for nothing and only the failed resize led to a request.
    EXPECT_EQ(client.requests.size(), 3u);
    ASSERT_NE(context(), nullptr);
    EXPECT_EQ(context()->getRootSurface()->width(), 200);
}

TEST_F(ViewDisplayTest, AFrameRepaintsOnlyTheDirtyRectanglesAndPresentsThem)
{
    RecordingClient& client = useWindow(320, 240);
    view().render();
    ASSERT_NE(context(), nullptr);
    ASSERT_EQ(context()->invalidated.size(), 1u) << "a new surface is painted whole";
    EXPECT_EQ(context()->invalidated[0].xmax, 320);
    EXPECT_EQ(context()->presents, 1);

    context()->invalidated.clear();
    // The two areas are far apart on purpose. If they were merged, their union would run from 10
    // to 210 and be 200 pixels wide, which the width limit below would catch.
    touch(SRECT { 10, 20, 10, 20 });
    touch(SRECT { 200, 210, 100, 110 });
    view().render();
    ASSERT_EQ(context()->invalidated.size(), 2u);
    for (const SurfaceRect& r : context()->invalidated) {
        // Each touched area is 10 pixels wide. The bounds accept 10 to 19, which leaves room for a
        // small margin around the change but not for a merged rectangle.
        EXPECT_LT(r.xmax - r.xmin, 20) << "only the changed area";
        EXPECT_GT(r.xmax - r.xmin, 9);
    }
    EXPECT_EQ(context()->presents, 2);
    // Paints are counted per frame, not per rectangle: one for the first frame and one for the
    // frame with two dirty areas.
    EXPECT_EQ(client.paints, 2);

    // Nothing dirty: nothing painted; only pending output is presented.
    context()->invalidated.clear();
    view().render();
    EXPECT_TRUE(context()->invalidated.empty());
    EXPECT_EQ(context()->presents, 2);
    // Output waiting in the context is a reason to present on its own, so the present count rises
    // to 3 although no area is invalidated.
    context()->pendingOutput = true;
    view().render();
    EXPECT_TRUE(context()->invalidated.empty());
    EXPECT_EQ(context()->presents, 3);
}

TEST_F(ViewDisplayTest, AContextThatKeepsNoContentIsRepaintedWhole)
{
    useWindow(320, 240);
    view().render();
    context()->retains = false;
    // A mark far from the change: only a whole repaint clears it.
    PixelSurface* surface = context()->getRootSurface();
    // The mark is drawn straight onto the surface, so the display list knows nothing of it. The
    // touched area ends at 20 on both axes, so a partial repaint would leave pixel (310, 230)
    // green.
    surface->fillRect(SurfaceRect { 300, 320, 220, 240 }, 0xFF00FF00);
    touch(SRECT { 10, 20, 10, 20 });
    view().render();
    EXPECT_EQ(pixelAt(310, 230), 0xFFFFFFFFu) << "the unset background, white";
    EXPECT_EQ(list().rootTarget()->dirtyCount(), 0);
}

TEST_F(ViewDisplayTest, OnAGPUContextFourRectanglesMakeOnePaint)
{
    const SRECT rects[4]
        = { { 10, 15, 10, 15 }, { 80, 85, 60, 65 }, { 150, 155, 110, 115 }, { 220, 225, 160, 165 } };
    for (bool gpu : { false, true }) {
        SCOPED_TRACE(gpu ? "gpu" : "software");
        RecordingClient& client = useWindow(320, 240);
        // This has to be set before the render below. Otherwise the GPU request would be turned
        // down, the view would fall back to software, and both passes would test the same thing.
        client.gpuWorks = true;
        view().setRenderMode(gpu ? View::kGpu : View::kCpu);
        view().render();
        ASSERT_NE(context(), nullptr);
        context()->invalidated.clear();
        // The render above has already painted, so the check compares against this count and not
        // against zero.
        const int paints = client.paints;
        view().paintDirtyRects(4, rects);
        EXPECT_EQ(client.paints, paints + 1);
        ASSERT_EQ(context()->invalidated.size(), gpu ? 1u : 4u);
        if (gpu) {
            // The union takes its lower bounds, 10 and 10, from the first rectangle and its upper
            // bounds, 225 and 165, from the fourth.
            const SurfaceRect& u = context()->invalidated[0];
            EXPECT_EQ(std::vector<int32_t>({ u.xmin, u.xmax, u.ymin, u.ymax }),
                std::vector<int32_t>({ 10, 225, 10, 165 }))
                << "their union";
        }
        // The list itself keeps at most 4 and merges at the fourth.
        for (const SRECT& r : rects)
            touch(r);
        SRECT collected[4];
        EXPECT_LE(list().collectDirtyRects(collected), 4);
        // Dropping the context here makes the next pass start without one, so its render has to
        // ask the new client in the new mode.
        view().releaseDisplayContext(0);
    }
}

// Script that input runs may draw on the GPU: every entry makes the
// context's renderer current before it, and a software context has none.
TEST_F(ViewDisplayTest, EachInputEntryMakesTheGPURendererCurrentFirst)
{
    for (bool gpu : { false, true }) {
        SCOPED_TRACE(gpu ? "gpu" : "software");
        RecordingClient& client = useWindow(320, 240);
        client.gpuWorks = true;
        view().setRenderMode(gpu ? View::kGpu : View::kCpu);
        view().render();
        ASSERT_NE(context(), nullptr);
        // Rendering may itself make the renderer current, so the count is taken after it and only
        // the input calls are measured.
        const int before = context()->madeCurrent;
        const VexaKey key = VexaKey::character('a');
        bool prevented = false;
        view().onMouseMove(10, 10, true, false);
        view().onMouseDown(10, 10, 1);
        view().onMouseUp(10, 10, 1);
        view().onKeyDown(key, &prevented);
        view().onKeyPress(key, true, nullptr);
        view().onKeyUp(key);
        // Six entries are called: mouse move, down and up, then key down, press and up. Each must
        // add exactly one, so an entry that skips the step or does it twice changes the total.
        EXPECT_EQ(context()->madeCurrent - before, gpu ? 6 : 0);
        view().releaseDisplayContext(0);
    }
}

// Another GL context may have been made current since the last frame: the
// redraw check makes the context's renderer current again, and so does
// dropping the context, whose GPU resources go with it.
TEST_F(ViewDisplayTest, TheRedrawCheckAndTheDropMakeTheGPURendererCurrent)
{
    for (bool gpu : { false, true }) {
        SCOPED_TRACE(gpu ? "gpu" : "software");
        RecordingClient& client = useWindow(320, 240);
        client.gpuWorks = true;
        view().setRenderMode(gpu ? View::kGpu : View::kCpu);
        view().render();
        ASSERT_NE(context(), nullptr);
        int before = context()->madeCurrent;
        view().ensureDisplay(false);
        EXPECT_EQ(context()->madeCurrent - before, gpu ? 1 : 0) << "the redraw check";
        before = context()->madeCurrent;
        // The start value cannot pass for a result: if the context never wrote to it, -1 minus a
        // count of 0 or more would be negative, matching neither 0 nor 1.
        int atDrop = -1;
        // The context is gone once it is released, so its counter can't be read afterwards. It
        // reports the count through this pointer instead, and the local must outlive the release.
        context()->madeCurrentAtDrop = &atDrop;
        view().releaseDisplayContext(0);
        EXPECT_EQ(view().displayContext(), nullptr);
        EXPECT_EQ(atDrop - before, gpu ? 1 : 0) << "the drop";
    }
}

TEST_F(ViewDisplayTest, TheBackgroundColourFillsThePaintedArea)
{
    useWindow(64, 48);
    view().render();
    EXPECT_EQ(pixelAt(5, 5), 0xFFFFFFFFu) << "no background colour: the unset word, opaque white";
    list().setBackgroundColor(0x336699, -1);
    // No rectangle is touched and no redraw is requested, so the colour change by itself has to
    // cause this repaint, out to the last pixel at (63, 47).
    view().render();
    EXPECT_EQ(pixelAt(5, 5), 0xFF336699u);
    EXPECT_EQ(pixelAt(63, 47), 0xFF336699u);
}

TEST_F(ViewDisplayTest, ABlockedSurfaceIsSkippedAndStopsFramesWhileInactive)
{
    RecordingClient& client = useWindow(320, 240);
    EXPECT_FALSE(player()->mainSurfaceBlocked()) << "no surface yet";
    player()->renderViews();
    ASSERT_NE(context(), nullptr);
    EXPECT_FALSE(player()->mainSurfaceBlocked());
    client.drawable = false;
    EXPECT_TRUE(player()->mainSurfaceBlocked());
    const int presents = context()->presents;
    // The request made while the surface is blocked is not lost. It is not repeated once the
    // surface is drawable again, yet that frame presents exactly once more.
    view().setNeedsDisplay(true);
    player()->renderViews();
    EXPECT_EQ(context()->presents, presents) << "a blocked view is not rendered";
    client.drawable = true;
    player()->renderViews();
    EXPECT_EQ(context()->presents, presents + 1);
}

TEST_F(ViewDisplayTest, TheSystemDisplayIsMadeByTheViewAndKeptWhileItFits)
{
    useWindow(320, 240);
    EXPECT_EQ(player()->systemDisplay().acquireSystemDisplay(&view(), SRECT { 0, 10, 0, 10 }, 1), nullptr)
        << "without a context the view makes no surface";
    view().render();
    PlayerSystemDisplay::SystemDisplay* display
        = player()->systemDisplay().acquireSystemDisplay(&view(), SRECT { 0, 40, 0, 30 }, 1);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->surface->width(), 40);
    EXPECT_GT(display->surface->lockCount(), 0) << "locked for the CPU";
    EXPECT_TRUE(player()->systemDisplay().systemDisplayInUse());
    // A 4 by 3 rectangle would fit the 40 by 30 surface, so only the use still outstanding can
    // make this fail. Each successful acquire needs a release before the next one.
    EXPECT_EQ(player()->systemDisplay().acquireSystemDisplay(&view(), SRECT { 0, 4, 0, 3 }, 1), nullptr)
        << "in use";
    player()->systemDisplay().releaseSystemDisplayUse();
    PixelSurface* first = display->surface.get();
    // The rectangle is 20 by 30 and fits the existing 40 by 30 surface. The clip is moved to the
    // origin, so 5 to 25 becomes 0 to 20.
    display = player()->systemDisplay().acquireSystemDisplay(&view(), SRECT { 5, 25, 0, 30 }, 1);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->surface.get(), first) << "a smaller rectangle reuses it";
    EXPECT_EQ(display->clip, (SRECT { 0, 20, 0, 30 }));
    player()->systemDisplay().releaseSystemDisplayUse();
    display = player()->systemDisplay().acquireSystemDisplay(&view(), SRECT { 0, 80, 0, 30 }, 1);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->surface->width(), 80) << "a larger one replaces it";
    player()->systemDisplay().releaseSystemDisplayUse();
    // The size is the same as before and only the format differs, so a surface that fits is not
    // enough: the format must match the request too.
    EXPECT_EQ(player()->systemDisplay().acquireSystemDisplay(&view(), SRECT { 0, 80, 0, 30 }, 2)->format, 2);
    // The last acquire is still in use at this point, and dropping the display clears that state
    // as well.
    player()->systemDisplay().releaseSystemDisplay();
    EXPECT_FALSE(player()->systemDisplay().systemDisplayInUse());
}

} // namespace

namespace {

TEST_F(ViewDisplayTest, EachDisplaySurfaceCountsInTheBitmapCache)
{
    BitmapCache& cache = player()->bitmapCache();
    RecordingClient& client = useWindow(320, 240);
    EXPECT_EQ(cache.count(View::kDisplaySurfaceItem), 0);
    view().render();
    EXPECT_EQ(cache.count(View::kDisplaySurfaceItem), 1);
    // At four bytes a pixel this is 307200 bytes. After the resize the total must be 100 * 50 * 4
    // = 20000, with nothing left over from the old surface.
    EXPECT_EQ(cache.totalSize(View::kDisplaySurfaceItem), 320u * 240u * 4u);
    view().render();
    EXPECT_EQ(cache.count(View::kDisplaySurfaceItem), 1) << "once per surface";
    // A resized surface replaces the item with one of its own size.
    client.setClientRect(SRECT { 0, 100, 0, 50 });
    view().setNeedsDisplay(true);
    view().render();
    EXPECT_EQ(cache.count(View::kDisplaySurfaceItem), 1);
    EXPECT_EQ(cache.totalSize(View::kDisplaySurfaceItem), 100u * 50u * 4u);
    EXPECT_TRUE(cache.checkTotals());
    view().releaseDisplayContext(0);
    EXPECT_EQ(cache.count(View::kDisplaySurfaceItem), 0);
    EXPECT_EQ(cache.totalSize(View::kDisplaySurfaceItem), 0u);
}

} // namespace
