// render/software/surfaces/cached/tests/SurfaceHitTest.cpp: hit tests see
// the content of a cached node where its surface shows it: the point is
// carried into the surface's units (its own space under a
// cacheAsBitmapMatrix), a scroll window clips it by its edges, and the
// display list keeps the nodes whose cacheAsBitmapMatrix waits for a
// refresh on a list of their own.
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SurfaceHitTest : public CachedFixture {
protected:
    // What the shape test finds at the middle of stage pixel (x, y).
    SObject* shapeAt(int32_t x, int32_t y)
    {
        return top->hitTestStagePoint(SPOINT { x * 20 + 10, y * 20 + 10 }, nullptr);
    }
    void remove(SObject* node)
    {
        top->removeChild(node);
        list->invalidateAll();
        list->render();
    }
};

// A small box inside the node lies elsewhere in the surface than on the
// stage; the test must find it where it shows, and only there.
TEST_F(SurfaceHitTest, APointIsCarriedIntoTheSurface)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        MATRIX node;
        bool cacheMatrix;
        // A stage pixel on the box, and one beside it inside the surface.
        int32_t onX, onY, offX, offY;
    };
    const Case cases[] = {
        { "cached", RenderTarget::kCacheAsBitmap, matrixOf(1, 0, 0, 1, 10, 10), false, 15, 15, 21, 15 },
        { "drawn from vectors", 0, matrixOf(1, 0, 0, 1, 10, 10), false, 15, 15, 21, 15 },
        { "cached, scaled twice", RenderTarget::kCacheAsBitmap, matrixOf(2, 0, 0, 2, 4, 4), false, 14, 14, 27,
            14 },
        { "cached, turned a quarter", RenderTarget::kCacheAsBitmap, matrixOf(0, 1, -1, 0, 60, 10), false, 55,
            15, 55, 21 },
        { "through a cacheAsBitmapMatrix", RenderTarget::kCacheAsBitmap, matrixOf(1, 0, 0, 1, 10, 10), true,
            15, 15, 21, 15 },
        { "through a cacheAsBitmapMatrix, node turned", RenderTarget::kCacheAsBitmap,
            matrixOf(0, 1, -1, 0, 60, 10), true, 55, 15, 55, 21 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = sprite(c.reasons);
        node->matrix = c.node;
        // The node's content: a large box (the surface's extent) and a
        // small one at 4..7 x 4..7 of the node.
        box(node, 0, 14, 0, 14, kBlue, 1);
        SObject* small = box(node, 4, 7, 4, 7, kRed, 2);
        const MATRIX twice = matrixOf(2, 0, 0, 2, 0, 0);
        if (c.cacheMatrix)
            node->setBitmapCacheMatrix(&twice);
        list->invalidateAll();
        list->render();
        EXPECT_EQ(node->ownTarget()->active(), c.reasons != 0);
        EXPECT_EQ(pixel(c.onX, c.onY), kRed);
        EXPECT_EQ(shapeAt(c.onX, c.onY), small);
        EXPECT_NE(shapeAt(c.offX, c.offY), small);
        EXPECT_EQ(shapeAt(c.offX, c.offY), node->firstChild()) << "the large box around it";
        EXPECT_EQ(shapeAt(90, 60), nullptr) << "outside the node";
        remove(node);
    }
}

// A turned scroll window: inside its rectangle in the parent but outside
// the window's edges misses; the scroll position moves what is hit.
TEST_F(SurfaceHitTest, ATurnedScrollWindowClipsByItsEdges)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        bool cacheMatrix;
    };
    const Case cases[] = {
        { "drawn without a surface", RenderTarget::kScrollRect, false },
        { "cached", RenderTarget::kScrollRect | RenderTarget::kCacheAsBitmap, false },
        { "through a cacheAsBitmapMatrix", RenderTarget::kScrollRect | RenderTarget::kCacheAsBitmap, true },
    };
    const double r = M_PI / 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 20 x 20 window turned 45 degrees about (48, 10): a diamond from
        // x 34 to 62 and y 10 to 38, scrolled right by 5 over a box that
        // covers it.
        SObject* node = sprite(c.reasons);
        node->matrix = matrixOf(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 48, 10);
        node->ownTarget()->scrollRect = RenderTarget::ScrollRect { 5 * 20, 0, 20 * 20, 20 * 20 };
        SObject* child = box(node, 0, 40, 0, 40, kRed);
        const MATRIX identity = matrixOf(1, 0, 0, 1, 0, 0);
        if (c.cacheMatrix)
            node->setBitmapCacheMatrix(&identity);
        list->invalidateAll();
        list->render();
        EXPECT_EQ(shapeAt(48, 24), child) << "the diamond's middle";
        EXPECT_EQ(shapeAt(37, 13), nullptr) << "a corner of its box, outside the diamond";
        EXPECT_EQ(shapeAt(59, 35), nullptr) << "the opposite corner";
        EXPECT_EQ(pixel(37, 13), 0xFFFFFFFFu);
        remove(node);
    }
}

// The pointer's search finds a button inside a cached or scrolled node
// where it shows, and not where it would stand without the surface or the
// scroll.
TEST_F(SurfaceHitTest, ThePointerFindsAButtonWhereTheSurfaceShowsIt)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        MATRIX node;
        bool cacheMatrix;
        int32_t scrollX;
        int32_t onX, onY, offX, offY;
    };
    const uint32_t cached = RenderTarget::kCacheAsBitmap;
    const uint32_t scrolled = RenderTarget::kScrollRect;
    const Case cases[] = {
        { "cached", cached, matrixOf(1, 0, 0, 1, 10, 10), false, 0, 15, 15, 21, 15 },
        { "cached, turned a quarter", cached, matrixOf(0, 1, -1, 0, 60, 10), false, 0, 55, 15, 55, 21 },
        { "through a cacheAsBitmapMatrix", cached, matrixOf(1, 0, 0, 1, 10, 10), true, 0, 15, 15, 21, 15 },
        { "scrolled, without a surface", scrolled, matrixOf(1, 0, 0, 1, 10, 10), false, 2, 13, 15, 16, 15 },
        { "scrolled and cached", scrolled | cached, matrixOf(1, 0, 0, 1, 10, 10), false, 2, 13, 15, 16, 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = sprite(c.reasons);
        node->matrix = c.node;
        node->ownTarget()->scrollRect = RenderTarget::ScrollRect { c.scrollX * 20, 0, 20 * 20, 20 * 20 };
        box(node, 0, 20, 0, 14, kBlue, 1);
        SObject* button = shapeNode(CharacterDefinition::kButton);
        level0()->removeChild(button);
        button->setFlag(SObject::kVisible, true);
        button->depth = 2;
        node->appendChild(button);
        box(button, 4, 7, 4, 7, kRed);
        const MATRIX twice = matrixOf(2, 0, 0, 2, 0, 0);
        if (c.cacheMatrix)
            node->setBitmapCacheMatrix(&twice);
        list->invalidateAll();
        list->render();
        EXPECT_EQ(pixel(c.onX, c.onY), kRed);
        EXPECT_EQ(list->hitTestMouse(SPOINT { c.onX, c.onY }, 0), button);
        EXPECT_EQ(list->hitTestMouse(SPOINT { c.offX, c.offY }, 0), nullptr);
        node->removeChild(button);
        remove(node);
    }
}

// A rectangle of the stage invalidated inside a surface painted through a
// cacheAsBitmapMatrix lands where that surface's own space has it.
TEST_F(SurfaceHitTest, ARectangleThroughACacheMatrixLandsInTheSurfacesSpace)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    node->matrix = matrixOf(1, 0, 0, 1, 10, 10);
    SObject* leaf = box(node, 0, 30, 0, 30, kRed);
    const MATRIX twice = matrixOf(2, 0, 0, 2, 0, 0);
    node->setBitmapCacheMatrix(&twice);
    list->render();
    const uint64_t before = stateOf(node).paintedRects;
    // Stage pixels 20..24 x 10..14: node pixels 10..14 x 0..4, twice as
    // large in the surface, whose content starts 2 pixels in.
    leaf->invalidateRectThroughCaches(SRECT { 20, 24, 10, 14 });
    ASSERT_EQ(node->ownTarget()->dirtyCount(), 1);
    const SRECT& r = node->ownTarget()->dirtyRect(0);
    EXPECT_EQ(r.xmin, 22);
    EXPECT_EQ(r.xmax, 30);
    EXPECT_EQ(r.ymin, 2);
    EXPECT_EQ(r.ymax, 10);
    list->render();
    EXPECT_EQ(stateOf(node).paintedRects, before + 1);
    remove(node);
}

// A node joining a list with a cacheAsBitmapMatrix is registered once; a
// new matrix puts it on the list of those waiting for a refresh, which the
// next frame paints even while the node is hidden; leaving the tree or
// losing the matrix takes it off.
TEST_F(SurfaceHitTest, TheCacheMatrixListsFollowTheNode)
{
    const auto listed = [&](SObject* node, int which) {
        const std::vector<SObject*>& nodes = list->cacheMatrixNodes(which);
        return int(std::count(nodes.begin(), nodes.end(), node));
    };
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 0, 10, 0, 10, kRed);
    const MATRIX twice = matrixOf(2, 0, 0, 2, 0, 0);
    node->setBitmapCacheMatrix(&twice);
    node->setFlag(SObject::kVisible, false);
    // What insertion does when the node joins the list.
    list->addBitmapCacheObject(node);
    list->addBitmapCacheObject(node);
    ASSERT_EQ(node->cacheMatrixList(), list.get());
    EXPECT_EQ(listed(node, 1), 1) << "waits for its refresh, once";
    EXPECT_EQ(listed(node, 0), 0);
    list->render();
    EXPECT_EQ(listed(node, 1), 0);
    EXPECT_EQ(listed(node, 0), 1);
    EXPECT_TRUE(node->ownTarget()->active());
    EXPECT_GT(stateOf(node).paintedRects, 0u) << "painted though hidden";
    EXPECT_EQ(stateOf(node).width, 24);

    const MATRIX thrice = matrixOf(3, 0, 0, 3, 0, 0);
    node->setBitmapCacheMatrix(&thrice);
    EXPECT_EQ(listed(node, 1), 1) << "a new matrix waits again";
    EXPECT_EQ(listed(node, 0), 0);
    list->render();
    EXPECT_EQ(stateOf(node).width, 34);

    // What removal does when the node leaves the list's tree.
    list->forgetNodesInside(node);
    EXPECT_EQ(listed(node, 0) + listed(node, 1), 0) << "left the tree";
    EXPECT_EQ(node->cacheMatrixList(), nullptr);
    list->addBitmapCacheObject(node);
    EXPECT_EQ(listed(node, 0) + listed(node, 1), 1) << "joined again";
    node->setBitmapCacheMatrix(nullptr);
    EXPECT_EQ(listed(node, 0) + listed(node, 1), 0) << "the matrix cleared";
    EXPECT_EQ(node->cacheMatrixList(), nullptr);
    list->addBitmapCacheObject(node);
    EXPECT_EQ(node->cacheMatrixList(), nullptr) << "no matrix, no entry";

    // A node released while listed leaves the list with it.
    node->setBitmapCacheMatrix(&twice);
    list->addBitmapCacheObject(node);
    SObject* released = node;
    top->removeChild(node);
    released->release();
    EXPECT_EQ(listed(released, 0) + listed(released, 1), 0);
}

// A refresh inside a cached parent takes the transform the calc pass gave
// the node (in the parent's surface, under the parent's tint): the node is
// drawn where it shows, and the next frame paints nothing again.
TEST_F(SurfaceHitTest, ARefreshInsideACachedParentKeepsTheCalculatedPlace)
{
    SObject* outer = sprite(RenderTarget::kCacheAsBitmap);
    outer->matrix = matrixOf(1, 0, 0, 1, 10, 10);
    ColorTransform tint;
    tint.setIdentity();
    tint.greenMultiplier = 128;
    tint.updateFlags();
    outer->setColorTransform(tint);
    SObject* inner = sprite(RenderTarget::kCacheAsBitmap, outer);
    inner->matrix = matrixOf(1, 0, 0, 1, 5, 5);
    box(inner, 0, 10, 0, 10, kRed);
    const MATRIX identity = matrixOf(1, 0, 0, 1);
    inner->setBitmapCacheMatrix(&identity);
    list->addBitmapCacheObject(inner);
    list->render();
    EXPECT_EQ(list->cacheMatrixNodes(0).size(), 1u) << "refreshed";
    EXPECT_EQ(pixel(16, 16), kRed);
    EXPECT_EQ(pixel(14, 16), 0xFFFFFFFFu);
    const uint64_t innerPainted = stateOf(inner).paintedRects, outerPainted = stateOf(outer).paintedRects;
    list->render();
    list->render();
    EXPECT_EQ(stateOf(inner).paintedRects, innerPainted);
    EXPECT_EQ(stateOf(outer).paintedRects, outerPainted);
    list->invalidateAll();
    list->render();
    EXPECT_EQ(pixel(16, 16), kRed);
    top->removeChild(outer);
    list->invalidateAll();
    list->render();
}

} // namespace
