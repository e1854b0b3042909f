// render/software/surfaces/cached/tests/CacheSuspendTest.cpp: while a
// node's cache suspend count is not 0 its surface is ignored: the node and
// its children draw from their vectors into the parent, are hit where
// they stand, and the surface is painted whole again once resumed.
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

class CacheSuspendTest : public CachedFixture {
protected:
    uint64_t drawnFromSurface(SObject* node) { return stateOf(node).blits + stateOf(node).quadDraws; }
};

TEST_F(CacheSuspendTest, ASuspendedNodeDrawsFromItsVectors)
{
    struct Case {
        const char* name;
        uint32_t reasons;
    };
    const Case cases[] = {
        { "cached", RenderTarget::kCacheAsBitmap },
        { "cached with a scroll window", RenderTarget::kCacheAsBitmap | RenderTarget::kScrollRect },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = sprite(c.reasons);
        node->matrix.tx = node->matrix.ty = 10 * 20;
        // A scroll position the suspended node no longer applies.
        node->ownTarget()->scrollRect = RenderTarget::ScrollRect { 4 * 20, 0, 40 * 20, 40 * 20 };
        SObject* child = box(node, 4, 14, 4, 14, kRed);
        list->render();
        const bool scrolls = (c.reasons & RenderTarget::kScrollRect) != 0;
        const int32_t shown = scrolls ? 10 : 14; // the box's left edge on the stage
        EXPECT_EQ(pixel(shown + 1, 15), kRed);
        const uint64_t painted = stateOf(node).paintedRects, drawn = drawnFromSurface(node);
        ASSERT_GT(drawn, 0u);

        node->suspendCache();
        node->suspendCache();
        child->matrix.tx += 20 * 20;
        child->invalidate(SObject::kPositionChanged);
        list->render();
        EXPECT_EQ(child->renderTarget(), list->rootTarget()) << "drawn into the parent";
        EXPECT_EQ(stateOf(node).paintedRects, painted) << "the surface is not painted";
        EXPECT_EQ(drawnFromSurface(node), drawn) << "nor drawn";
        // The child's vectors where its matrices put it, no scroll applied.
        EXPECT_EQ(pixel(35, 15), kRed);
        EXPECT_EQ(pixel(shown + 1, 15), 0xFFFFFFFFu);
        EXPECT_EQ(node->hitTestStagePoint(SPOINT { 35 * 20 + 10, 15 * 20 + 10 }, nullptr), child);
        const std::vector<uint8_t> suspended = bytes();

        node->resumeCache();
        list->render();
        EXPECT_EQ(stateOf(node).paintedRects, painted) << "still suspended once";
        node->resumeCache();
        node->resumeCache(); // below 0 is not counted
        EXPECT_EQ(node->cacheSuspendCount(), 0);
        list->render();
        EXPECT_GT(stateOf(node).paintedRects, painted) << "painted again on resuming";
        EXPECT_GT(drawnFromSurface(node), drawn);
        EXPECT_EQ(child->renderTarget(), node->ownTarget());
        EXPECT_EQ(pixel(shown + 20 + 1, 15), kRed);
        if (!scrolls) {
            EXPECT_EQ(bytes(), suspended) << "the same picture from the surface";
        }
        top->removeChild(node);
        list->invalidateAll();
        list->render();
    }
}

} // namespace
