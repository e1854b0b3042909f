// render/software/surfaces/cached/tests/RenderTargetTest.cpp: a target's
// content bounds on the raster grid, masking one cached surface by
// another, the bitmap-cache items of its surfaces, and the counted link to
// the parent it drew into.
#include "render/software/surfaces/cached/MaskSurface.h"
#include "render/software/surfaces/cached/RenderTargetCacheItem.h"
#include "render/software/surfaces/cached/TargetGeometry.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

// Works on targets directly, without rendering a display list: a test makes them with target(),
// gives them pixels with filled(), runs one operation and reads back their state, or single pixels
// through at(). Targets live by reference count, and m_targets keeps one reference for each call
// of target(), so the raw pointers a test holds stay good until TearDown or until the test empties
// the slot itself. TearDown drops those references before the fixture's own teardown, since the
// targets were built with the fixture's list and player.
class RenderTargetTest : public CachedFixture {
protected:
    // A counted target of the fixture's list; released at the end.
    RenderTarget* target(int32_t scale = 1)
    {
        RenderTarget* t = new RenderTarget(list.get(), player());
        // A new target counts no references yet; assign takes the first one into the fresh null
        // slot. The slot's address may change when the vector grows, so it is used only here.
        RenderTarget::assign(m_targets.emplace_back(nullptr), t);
        t->setRasterScale(scale);
        return t;
    }
    void TearDown() override
    {
        // By reference, so that assign clears the slot itself. A slot that a test has already
        // emptied gets null over null.
        for (RenderTarget*& t : m_targets)
            RenderTarget::assign(t, nullptr);
        CachedFixture::TearDown();
    }
    static MemoryPixelSurface* filled(int32_t w, int32_t h, uint32_t argb)
    {
        auto* s = new MemoryPixelSurface(nullptr, nullptr, w, h, kSurface32Premultiplied);
        s->lock(nullptr);
        s->fillRect(SurfaceRect { 0, w, 0, h }, argb);
        s->unlock();
        return s;
    }
    static uint32_t at(PixelSurface* s, int32_t x, int32_t y)
    {
        s->lock(nullptr);
        const uint32_t v
            = reinterpret_cast<const uint32_t*>(s->getPixels() + size_t(y) * s->getRowBytes())[x];
        s->unlock();
        return v;
    }

    std::vector<RenderTarget*> m_targets;
};

TEST_F(RenderTargetTest, ContentBoundsSnapOutToTheRasterGridByContentVersion)
{
    struct Case {
        const char* name;
        int version;
        SRECT bounds;
        SRECT snapped;
    };
    // Bounds read xmin, xmax, ymin, ymax. At scale 4 the far edge 9 goes up to 12, and under
    // version 8 it then gains 3 to make 15; 6 goes to 8, then 11. Below zero, -5 goes to -8 and -1
    // to 0.
    const Case cases[] = {
        { "version 9 snaps to multiples of 4", 9, { 1, 9, 2, 6 }, { 0, 12, 0, 8 } },
        { "version 8 adds scale - 1 to the far edges", 8, { 1, 9, 2, 6 }, { 0, 15, 0, 11 } },
        { "negative edges round down", 10, { -5, -1, -8, 3 }, { -8, 0, -8, 4 } },
        { "empty bounds give zeros, not the empty marker", 10, SRECT {}, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player()->setRootMovieVersion(c.version);
        RenderTarget* t = target(4);
        t->requestedReasons = RenderTarget::kCacheAsBitmap;
        SRECT bounds = c.bounds;
        ASSERT_TRUE(setContentMatrix(t, MATRIX::identity(), &bounds, false));
        const CachedSurfaceState& state = cachedState(t);
        EXPECT_EQ(state.contentBounds, c.snapped);
        EXPECT_EQ(state.filteredBounds, c.snapped);
        // The content's corner lands on the surface's origin.
        EXPECT_EQ(state.contentMatrix.tx, -c.snapped.xmin);
        // Only the row with negative edges gives a translation other than zero: a minimum of -8
        // becomes +8.
        EXPECT_EQ(state.contentMatrix.ty, -c.snapped.ymin);
    }
}

TEST_F(RenderTargetTest, AMaskKeepsTheMaskedPixelsUnderItsAlphaAndClearsTheRest)
{
    struct Case {
        const char* name;
        int32_t maskX, maskY;
        uint32_t inside; // pixel (3, 3)
        uint32_t outside; // pixel (0, 0)
    };
    // The 4 x 4 mask at (2, 2) covers pixels 2 to 5 both ways, so (3, 3) is under it while (0, 0)
    // and (7, 7) are not.
    const Case cases[] = {
        { "overlapping: kept under the mask, cleared around it", 2, 2, 0xFFFF0000, 0 },
        { "missing the masked surface: all of it cleared", 40, 40, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTarget* masked = target();
        CachedSurfaceState& t = cachedState(masked);
        t.setMainSurface(filled(8, 8, 0xFFFF0000));
        t.width = t.height = 8;
        RenderTarget* mask = target();
        CachedSurfaceState& m = cachedState(mask);
        // Opaque black: the kept pixel must still be red, so the mask's colour must not get into
        // the result.
        m.setMainSurface(filled(4, 4, 0xFF000000));
        // The mask is placed by its filtered size and offset, the masked target by width and
        // height. Nothing is laid out here, so the test fills them in.
        m.filterWidth = m.filterHeight = 4;
        m.filteredOffsetX = c.maskX;
        m.filteredOffsetY = c.maskY;
        applyMaskSurface(masked, mask, 0);
        EXPECT_EQ(at(masked->pixelSurface(), 3, 3), c.inside);
        EXPECT_EQ(at(masked->pixelSurface(), 0, 0), c.outside);
        EXPECT_EQ(at(masked->pixelSurface(), 7, 7), 0u);
    }
}

TEST_F(RenderTargetTest, TheCacheTakesASurfaceOnlyWhenNothingHoldsIt)
{
    struct Case {
        const char* name;
        bool painting;
        uint32_t lockFlags;
        int32_t usage;
        bool purged;
    };
    // Each later row differs from the idle one in a single field, so a failure points at the
    // condition that should have kept the surface.
    const Case cases[] = {
        { "idle", false, 0, 6, true },
        { "its target paints", true, 0, 6, false },
        { "locked for drawing", false, CachedSurfaceState::kMainSurfaceLocked, 6, false },
        { "3D bounds pending", false, CachedSurfaceState::k3DBoundsPending, 6, false },
        { "a pinned usage", false, 0, 4, false },
    };
    BitmapCache& cache = player()->bitmapCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTarget* t = target();
        CachedSurfaceState& state = cachedState(t);
        state.usageCode = c.usage;
        state.setMainSurface(filled(4, 4, 0xFF00FF00));
        // Listed in every row, the pinned one too, so a surface that stays was spared by the purge
        // and not merely unknown to the cache.
        ASSERT_TRUE(state.mainItem()->isListed());
        state.painting = c.painting;
        state.stateFlags |= c.lockFlags;
        cache.purgeOlderThan(BitmapCache::kPurgeAll);
        EXPECT_EQ(t->pixelSurface() == nullptr, c.purged);
        EXPECT_EQ(state.evicted, c.purged);
        EXPECT_TRUE(cache.checkTotals());
        // The target itself lives until TearDown, so its surface is taken away here; otherwise a
        // spared one would still be in the cache during the next row's purge.
        state.painting = false;
        state.setMainSurface(nullptr);
    }
}

// The parent a node drew into is held by the node's target: the parent's
// owner letting it go does not free it under the child.
TEST_F(RenderTargetTest, ThePreviousParentLivesWhileAChildNamesIt)
{
    // Not made by target(), whose slot would hold one more reference and upset the counts below.
    RenderTarget* parent = new RenderTarget(list.get(), player());
    RenderTarget* owned = nullptr;
    RenderTarget::assign(owned, parent);
    RenderTarget* child = target();
    RenderTarget::assign(cachedState(child).previousParentTarget, parent);
    EXPECT_EQ(parent->refCount(), 2u);
    RenderTarget::assign(owned, nullptr);
    ASSERT_EQ(parent->refCount(), 1u) << "the child still holds it";
    parent->invalidateAll(); // still a live object
    // The child is the last slot because the parent never went into m_targets.
    RenderTarget::assign(m_targets.back(), nullptr); // the child goes, and with it the parent
}

} // namespace
