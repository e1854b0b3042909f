// render/software/surfaces/cached/tests/CacheStateTest.cpp: what the calc
// step decides for a cached node: whether it gets a surface at all, the
// size limit by content version and its warning, the filter surface's
// extent, and a failed allocation.
#include "platform/ios/player/tests/PlayerFixture.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/surfaces/cached/SurfaceFactory.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"
#include "tools/debug/PlayerDebugger.h"

#include <gtest/gtest.h>

namespace {

// Nodes get their cache reasons, filters or sizes set by hand, then go through the calc step,
// either as part of list->render() or by a direct call to updateCacheState or cannotCache. The
// outcome is read from three places: the node's own target (is there a pixel surface, is it
// active), the CachedSurfaceState with its sizes, offsets and sticky flags, and the stage pixels,
// which show that a node without a surface is still drawn. SizeWarningTest skips rendering and
// repeats the calc step on one node, because the warning depends on what earlier steps left in its
// state.
class CacheStateTest : public CachedFixture { };

TEST_F(CacheStateTest, OnlyReasonsThatNeedPixelsMakeASurface)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        bool surface;
    };
    const Case cases[] = {
        { "opaque background alone", RenderTarget::kOpaqueBackground, false },
        { "scroll window alone", RenderTarget::kScrollRect, false },
        { "cache as bitmap", RenderTarget::kCacheAsBitmap, true },
        { "cache as bitmap with a background", RenderTarget::kCacheAsBitmap | RenderTarget::kOpaqueBackground,
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = sprite(c.reasons);
        // The window is set in every case, so the reason bits alone decide the result; a stored
        // scrollRect asks for nothing by itself.
        node->ownTarget()->scrollRect = RenderTarget::ScrollRect { 0, 0, 400, 400 };
        box(node, 2, 12, 2, 12, kRed);
        list->render();
        EXPECT_EQ(node->ownTarget()->pixelSurface() != nullptr, c.surface);
        EXPECT_EQ(node->ownTarget()->active(), c.surface);
        EXPECT_EQ(node->getLegacyCacheAsBitmap(), c.surface);
        top->removeChild(node);
        list->render();
    }
}

// Sizes are written straight into the state and cannotCache is asked, so nothing is allocated even
// for 10000 x 50000. Version 9 stops at 2880 pixels a side. Version 11 has two limits: 8192 x 1
// fails on its side despite a tiny area, while 4096 x 4096 = 16777216 pixels fails on area with
// both sides allowed; 8191 x 2048 = 16775168 passes both.
TEST_F(CacheStateTest, TheBitmapSizeLimitFollowsTheContentVersion)
{
    struct Case {
        int version;
        int32_t width, height;
        bool refused;
    };
    const Case cases[] = {
        { 9, 2881, 10, true },
        { 9, 2880, 10, false },
        { 11, 8192, 1, true },
        { 11, 8191, 2048, false },
        { 11, 4096, 4096, true },
        { 13, 10000, 50000, false },
    };
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    RenderTarget* own = node->ownTarget();
    CachedSurfaceState& state = stateOf(node);
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.version) + ": " + std::to_string(c.width) + " x " + std::to_string(c.height));
        player()->setRootMovieVersion(c.version);
        // The plain and the filter size are kept equal, as for a node without filters, so a case
        // has just one size to judge.
        state.width = state.filterWidth = c.width;
        state.height = state.filterHeight = c.height;
        EXPECT_EQ(cannotCache(own), c.refused);
    }
}

TEST_F(CacheStateTest, ANodeAboveTheLimitIsDrawnFromItsVectors)
{
    player()->setRootMovieVersion(9);
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    // One pixel over the version 9 limit. The stage is only 96 pixels wide, so it is the content's
    // full width that counts, not the part that shows.
    box(node, 0, 2881, 0, 10, kRed);
    list->render();
    EXPECT_FALSE(node->ownTarget()->active());
    EXPECT_EQ(node->ownTarget()->pixelSurface(), nullptr);
    EXPECT_EQ(pixel(5, 5), kRed) << "drawn from vectors";
    EXPECT_TRUE(stateOf(node).stateFlags & CachedSurfaceState::kSizeWarningSent);
}

TEST_F(CacheStateTest, AFilterSurfaceReachesAsFarAsItsFilters)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 20, 60, 10, 40, kRed);
    // A 21 x 21 kernel spreads 10 pixels each way.
    FilterList filters;
    // A kernel of 21 reaches (21 - 1) / 2 = 10 pixels from its centre, so the 40 x 30 box needs a
    // 60 x 50 filter surface whose origin lies 10 pixels further left and up, at (10, 0) instead
    // of (20, 10).
    auto* spread = new SConvolutionFilter();
    spread->resizeConvolutionMatrix(21, 21);
    spread->matrixX = spread->matrixY = 21;
    filters.append(spread);
    setNodeFilters(node, player(), filters);
    list->render();
    const CachedSurfaceState& state = stateOf(node);
    EXPECT_EQ(state.width, 40);
    EXPECT_EQ(state.height, 30);
    EXPECT_EQ(state.filterWidth, state.width + 20);
    EXPECT_EQ(state.filterHeight, state.height + 20);
    EXPECT_EQ(state.filteredOffsetX, state.surfaceOffsetX - 10);
    EXPECT_EQ(state.filteredOffsetY, state.surfaceOffsetY - 10);
    EXPECT_EQ(state.surfaceOffsetX, 20);
    ASSERT_NE(state.filterSurface(), nullptr);
    // The surface may be larger than the size asked for, so only a lower bound holds.
    EXPECT_GE(state.filterSurface()->width(), state.filterWidth);
}

// Takes the place of the surface maker; returning null is how a maker reports that it failed.
PixelSurface* refuseSurface(RenderTarget*, int32_t, int32_t, uint32_t, uint32_t)
{
    return nullptr;
}

TEST_F(CacheStateTest, AfterAFailedAllocationTheNodeIsDrawnFromVectorsForGood)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    SObject* child = box(node, 4, 20, 4, 20, kRed);
    const CachedSurfaceMaker saved = setCachedSurfaceMaker(refuseSurface);
    list->render();
    // The working maker is put back before the later renders, so a surface still missing after
    // them is due to the kAllocationFailed flag and not to another refusal.
    setCachedSurfaceMaker(saved);
    EXPECT_TRUE(stateOf(node).stateFlags & CachedSurfaceState::kAllocationFailed);
    EXPECT_EQ(pixel(10, 10), kRed) << "drawn from vectors at once";
    // Surfaces could be made again; the node does not try.
    child->invalidate();
    list->render();
    child->invalidate();
    list->render();
    EXPECT_EQ(node->ownTarget()->pixelSurface(), nullptr);
    EXPECT_FALSE(node->ownTarget()->active());
    EXPECT_EQ(pixel(10, 10), kRed);
}

// The size warning needs the shell's texts and a debugger session.
class SizeWarningTest : public PlayerFixture {
protected:
    // The calc step of a cached node w pixels wide, at raster scale 1.
    void calcStep(SObject* node, int32_t w)
    {
        // Bounds are in twips with both x values first: w pixels wide and 200 / 20 = 10 high. The
        // 0.05 scale below is 1 / 20, which turns them back into pixels.
        node->bounds = SRECT { 0, w * 20, 0, 200 };
        TransformState state;
        state.matrix.set(0, 0, 0.05, 0, 0, 0.05);
        updateCacheState(node->ownTarget(), node, state, true);
    }
    // Counts every message sent to the debugger, not just size warnings, so the test must cause no
    // other kind.
    size_t warnings() const { return player->debugger().sentMessages().size(); }
};

TEST_F(SizeWarningTest, ATooLargeSurfaceWarnsADebuggerOnceUntilASizeFits)
{
    player->setRootMovieVersion(9);
    player->debugger().setSessionActive(true);
    SObject* node = SObject::create(m_gc.get(), nullptr);
    RenderTarget* own = node->ensureOwnTarget(player);
    own->setRasterScale(1);
    own->requestedReasons = RenderTarget::kCacheAsBitmap;
    calcStep(node, 2900);
    ASSERT_EQ(warnings(), 1u);
    const auto& sent = player->debugger().sentMessages()[0];
    const std::string payload(sent.payload.begin(), sent.payload.end());
    // The width is taken from the state rather than written as 2900, so the text is checked
    // against the size the calc step really measured.
    const std::string size = std::to_string(cachedState(own).filterWidth) + " x 10 pixels";
    EXPECT_GT(cachedState(own).filterWidth, 2880);
    EXPECT_NE(payload.find(size), std::string::npos) << payload;
    calcStep(node, 2950);
    EXPECT_EQ(warnings(), 1u) << "sent once";
    // A fitting size clears the sent mark, so the next size above 2880 warns again.
    calcStep(node, 100);
    calcStep(node, 3000);
    EXPECT_EQ(warnings(), 2u) << "a size that fitted arms it again";
    player->debugger().setSessionActive(false);
    // The fitting step comes first here too; otherwise the silence could come from the warning
    // already being sent instead of from the closed session.
    calcStep(node, 100);
    calcStep(node, 3000);
    EXPECT_EQ(warnings(), 2u) << "nothing without a debugger";
    // This node is not one of CachedFixture's sprites, so the test frees its surfaces itself,
    // while the node and its target still exist.
    releaseSurfaces(own, true);
    node->release();
}

} // namespace

namespace {

TEST_F(CacheStateTest, AScrollWindowWithoutASurfaceClipsAndShiftsItsChildren)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        // The window on the red box's shape itself, not on a sprite
        // holding it: the shape's own drawing is what the window moves.
        bool onTheShape;
        uint32_t uncovered; // pixel (16, 12): in the window, right of the box
    };
    const Case cases[] = {
        { "scroll window", RenderTarget::kScrollRect, false, 0xFFFFFFFF },
        { "with an opaque background", RenderTarget::kScrollRect | RenderTarget::kOpaqueBackground, false,
            kBlue },
        { "scroll window on a shape", RenderTarget::kScrollRect, true, 0xFFFFFFFF },
        { "with an opaque background on a shape", RenderTarget::kScrollRect | RenderTarget::kOpaqueBackground,
            true, kBlue },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = c.onTheShape ? box(top, 0, 8, 0, 60, kRed) : sprite(c.reasons);
        if (!c.onTheShape)
            box(node, 0, 8, 0, 60, kRed);
        // A box has no own target until one is asked for; for a sprite this returns the one it
        // already has.
        RenderTarget* own = node->ensureOwnTarget(player());
        own->requestedReasons = c.reasons;
        // Content x 5 lands on the node's origin at stage x 10, so the box's columns 5 to 8 show
        // at 10 to 13. The window ends at stage y 10 + 20 = 30, while the box would reach 70, so
        // red at y 35 would mean no clipping.
        own->scrollRect = RenderTarget::ScrollRect { 5 * 20, 0, 20 * 20, 20 * 20 };
        // Set in every case, yet it may show only where kOpaqueBackground is among the reasons:
        // the plain scroll cases expect white at (16, 12).
        own->opaqueColor = kBlue & 0xFFFFFF;
        node->matrix.tx = 10 * 20;
        node->matrix.ty = 10 * 20;
        node->invalidate();
        list->invalidateAll();
        list->render();
        EXPECT_EQ(own->pixelSurface(), nullptr);
        EXPECT_EQ(pixel(11, 12), kRed) << "the box's pixels 5 to 8 at the window's left";
        EXPECT_EQ(pixel(16, 12), c.uncovered);
        EXPECT_EQ(pixel(11, 35), 0xFFFFFFFFu) << "below the window: clipped";
        top->removeChild(node);
        list->invalidateAll();
        list->render();
    }
}

} // namespace

namespace {

// A subtree that leaves the display list frees every surface in it, its
// own and its descendants'; shown again, it makes them afresh.
TEST_F(CacheStateTest, ARemovedSubtreeFreesItsSurfaces)
{
    SObject* outer = sprite(RenderTarget::kCacheAsBitmap);
    SObject* inner = sprite(RenderTarget::kCacheAsBitmap, outer);
    box(inner, 2, 12, 2, 12, kRed);
    list->render();
    ASSERT_NE(outer->ownTarget()->pixelSurface(), nullptr);
    ASSERT_NE(inner->ownTarget()->pixelSurface(), nullptr);

    top->removeChild(outer);
    // Only the outer node is passed; the inner surface must go through the walk over its
    // descendants. The targets themselves stay, so both can be asked afterwards.
    CachedSurfaceHooks::releaseSubtreeSurfaces(outer);
    EXPECT_EQ(outer->ownTarget()->pixelSurface(), nullptr);
    EXPECT_EQ(inner->ownTarget()->pixelSurface(), nullptr);

    top->appendChild(outer);
    outer->invalidate();
    list->render();
    EXPECT_NE(outer->ownTarget()->pixelSurface(), nullptr) << "made again";
}

} // namespace
