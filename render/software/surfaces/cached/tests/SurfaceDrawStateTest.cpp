// render/software/surfaces/cached/tests/SurfaceDrawStateTest.cpp: drawing a
// subtree elsewhere (into a bitmap) moves a cached node's surface; its
// place is put back afterwards and the stage shows it as before.
#include "render/software/surfaces/cached/SurfaceDrawState.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

class SurfaceDrawStateTest : public CachedFixture { };

TEST_F(SurfaceDrawStateTest, ASurfaceMovedByAnotherDrawIsPutBackAndPaintedAgain)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    node->matrix.tx = 12 * 20;
    node->matrix.ty = 6 * 20;
    box(node, 0, 20, 0, 10, kRed);
    list->render();
    const std::vector<uint8_t> frame = bytes();
    const CachedSurfaceState& state = stateOf(node);
    const SRECT place = state.surfaceRectInParent;
    const int32_t offsetX = state.surfaceOffsetX;

    SurfaceDrawState saved;
    saveSurfaceDrawState(node, &saved);
    ASSERT_TRUE(saved.saved);
    // The subtree drawn at the origin of some bitmap.
    TransformState elsewhere;
    node->calcTree(elsewhere, SObject::kContentChanged);
    ASSERT_NE(state.surfaceOffsetX, offsetX);
    restoreSurfaceDrawState(node, saved);
    EXPECT_EQ(state.surfaceRectInParent, place);
    EXPECT_EQ(state.surfaceOffsetX, offsetX);
    EXPECT_NE(node->ownTarget()->stateFlags & RenderTarget::kTargetChanged, 0u);
    const uint64_t painted = state.paintedRects;
    list->render();
    EXPECT_GT(state.paintedRects, painted) << "painted again where it belongs";
    EXPECT_EQ(bytes(), frame);

    SObject* plain = sprite(0);
    SurfaceDrawState none;
    saveSurfaceDrawState(plain, &none);
    EXPECT_FALSE(none.saved) << "a node drawn from its vectors keeps nothing";
}

} // namespace
