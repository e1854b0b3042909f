// render/software/surfaces/cached/tests/ScrollWindowTest.cpp: a scroll
// window clips and moves what hit tests find under it and where its
// children's points reach the stage, and a rectangle
// invalidated inside cached surfaces lands in the innermost one and is
// painted there.
#include "player/display/ScrollWindow.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/ActiveMasks.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

class ScrollWindowTest : public CachedFixture { };

TEST_F(ScrollWindowTest, HitTestsSeeOnlyTheWindowAndFollowTheScroll)
{
    struct Case {
        const char* name;
        uint32_t reasons;
    };
    const Case cases[] = {
        { "drawn without a surface", RenderTarget::kScrollRect },
        { "cached", RenderTarget::kScrollRect | RenderTarget::kCacheAsBitmap },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 20 x 20 window at (10, 10) scrolled right by 5 over a box at
        // 20..40: the box shows from 25 to 30, where the window ends.
        SObject* node = sprite(c.reasons);
        node->matrix.tx = node->matrix.ty = 10 * 20;
        node->ownTarget()->scrollRect = RenderTarget::ScrollRect { 5 * 20, 0, 20 * 20, 20 * 20 };
        SObject* child = box(node, 20, 40, 0, 40, kRed);
        list->render();
        const auto hit = [&](int32_t x, int32_t y) {
            return node->hitTestStagePoint(SPOINT { x * 20 + 10, y * 20 + 10 }, nullptr) == child;
        };
        EXPECT_TRUE(hit(26, 15)) << "moved left by the scroll";
        EXPECT_FALSE(hit(32, 15)) << "outside the window";
        EXPECT_FALSE(hit(5, 15)) << "left of the window";
        EXPECT_EQ(pixel(26, 15), kRed);
        EXPECT_EQ(pixel(32, 15), 0xFFFFFFFFu);
        top->removeChild(node);
        list->render();
    }
}

// A point of a child of a scrolled node reaches the stage where the child
// shows: moved by minus the scroll position, cached or not; a suspended
// cache applies no scroll.
TEST_F(ScrollWindowTest, StagePointsPassTheScrollPosition)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        bool suspended;
        int32_t stageX; // pixels, of the child's origin
    };
    const Case cases[] = {
        { "drawn without a surface", RenderTarget::kScrollRect, false, 9 },
        { "cached", RenderTarget::kScrollRect | RenderTarget::kCacheAsBitmap, false, 9 },
        { "cached, suspended", RenderTarget::kScrollRect | RenderTarget::kCacheAsBitmap, true, 14 },
        { "no window", RenderTarget::kCacheAsBitmap, false, 14 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The node at 10, scrolled right by 5; the child at 4 in it.
        SObject* node = sprite(c.reasons);
        node->matrix.tx = node->matrix.ty = 10 * 20;
        node->ownTarget()->scrollRect = RenderTarget::ScrollRect { 5 * 20, 0, 40 * 20, 40 * 20 };
        SObject* child = box(node, 0, 6, 0, 6, kRed);
        child->matrix.tx = 4 * 20;
        if (c.suspended)
            node->suspendCache();
        list->render();
        // The child's right edge (its left one may lie outside the window).
        EXPECT_EQ(pixel(c.stageX + 5, 12), kRed);
        EXPECT_NE(pixel(c.stageX + 6, 12), kRed);
        SPOINT p { 0, 0 };
        player()->coordinates().localToGlobal(child, p, false);
        EXPECT_EQ(p.x, c.stageX * 20);
        EXPECT_EQ(p.y, 10 * 20);
        player()->coordinates().globalToLocal(child, p, false);
        EXPECT_EQ(p.x, 0);
        const SRECT onStage = player()->coordinates().getBoundsOnStage(child);
        EXPECT_EQ(onStage.xmin, c.stageX * 20);
        EXPECT_EQ(onStage.xmax, (c.stageX + 6) * 20);
        if (c.suspended)
            node->resumeCache();
        top->removeChild(node);
        list->invalidateAll();
        list->render();
    }
}

TEST_F(ScrollWindowTest, TheWindowsEdgesDecideUnderARotation)
{
    RenderTarget* held = nullptr;
    RenderTarget::assign(held, new RenderTarget(nullptr, nullptr));
    RenderTarget& target = *held;
    target.requestedReasons = RenderTarget::kScrollRect;
    target.scrollRect = RenderTarget::ScrollRect { 0, 0, 100, 100 };
    MATRIX quarter; // a quarter turn: the window spans x -100..0, y 0..100
    quarter.setIdentity(nullptr);
    quarter.a = quarter.d = 0;
    quarter.b = 0x10000;
    quarter.c = -0x10000;
    EXPECT_TRUE(insideScrollWindow(&target, quarter, SPOINT { -50, 50 }));
    EXPECT_FALSE(insideScrollWindow(&target, quarter, SPOINT { 50, 50 }));
    EXPECT_FALSE(insideScrollWindow(&target, quarter, SPOINT { -50, 150 }));
    target.requestedReasons = 0;
    EXPECT_TRUE(insideScrollWindow(&target, quarter, SPOINT { 500, 500 })) << "no window clips nothing";
    RenderTarget::assign(held, nullptr);
}

// A window drawn without a surface clips by a fill of its own: upright it
// is a rectangular clip of the window's rectangle, turned it is none.
TEST_F(ScrollWindowTest, AnUprightWindowIsARectangularClip)
{
    for (const bool turned : { false, true }) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        SObject* node = sprite(RenderTarget::kScrollRect);
        node->matrix = turned ? matrixOf(0.8, 0.6, -0.6, 0.8, 30, 10) : matrixOf(1, 0, 0, 1, 10, 10);
        node->ownTarget()->scrollRect = RenderTarget::ScrollRect { 0, 0, 30 * 20, 20 * 20 };
        SObject* child = box(node, 0, 40, 0, 40, kRed);
        list->render();
        RColor* clip = nullptr;
        const REdge* edges = nullptr;
        ASSERT_TRUE(CachedSurfaceHooks::installed()->scrollClip(node, &clip, &edges));
        const ClipStackEntry entry { clip, nullptr };
        SRECT rect { 0, kWidth, 0, kHeight };
        EXPECT_EQ(maskClipRect(child, &entry, &rect, false), !turned);
        if (!turned) {
            EXPECT_EQ(rect, (SRECT { 10, 40, 10, 30 }));
        }
        const ClipStackEntry other { nullptr, nullptr };
        EXPECT_FALSE(maskClipRect(child, &other, nullptr, false)) << "another clip's entry";
        top->removeChild(node);
        list->invalidateAll();
        list->render();
    }
}

TEST_F(ScrollWindowTest, ARectangleInvalidatedThroughCachesIsPaintedInTheInnermostSurface)
{
    SObject* outer = sprite(RenderTarget::kCacheAsBitmap);
    outer->matrix.tx = 8 * 20;
    outer->matrix.ty = 4 * 20;
    SObject* inner = sprite(RenderTarget::kCacheAsBitmap, outer);
    inner->matrix.tx = 6 * 20;
    SObject* leaf = box(inner, 0, 30, 0, 30, kRed);
    list->render();
    const CachedSurfaceState& o = stateOf(outer);
    const CachedSurfaceState& i = stateOf(inner);
    const uint64_t outerPainted = o.paintedRects, innerPainted = i.paintedRects;
    // Pixels 20..24 x 10..14 of the stage.
    leaf->invalidateRectThroughCaches(SRECT { 20, 24, 10, 14 });
    ASSERT_EQ(inner->ownTarget()->dirtyCount(), 1);
    const SRECT& r = inner->ownTarget()->dirtyRect(0);
    EXPECT_EQ(r.xmin, 20 - o.surfaceOffsetX - i.surfaceOffsetX);
    EXPECT_EQ(r.ymin, 10 - o.surfaceOffsetY - i.surfaceOffsetY);
    list->render();
    EXPECT_EQ(i.paintedRects, innerPainted + 1);
    EXPECT_EQ(o.paintedRects, outerPainted + 1) << "carried out to the outer surface";
}

} // namespace
