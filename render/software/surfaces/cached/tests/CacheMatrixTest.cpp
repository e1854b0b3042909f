// render/software/surfaces/cached/tests/CacheMatrixTest.cpp: a node with a
// cacheAsBitmapMatrix is painted into a surface of its own space through
// that matrix and drawn into its parent through its own matrix, so moving,
// turning or scaling it draws the same pixels elsewhere.
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CacheMatrixTest : public CachedFixture {
protected:
    uint64_t painted(SObject* node) { return stateOf(node).paintedRects; }
    static MATRIX turned(double degrees, double scale, double txPixels, double tyPixels)
    {
        const double r = degrees * M_PI / 180;
        return matrixOf(scale * std::cos(r), scale * std::sin(r), -scale * std::sin(r), scale * std::cos(r),
            txPixels, tyPixels);
    }
    // A cached sprite at the node matrix m holding a red 20 x 12 box and a
    // blue one beside it, drawn through cacheMatrix (none: drawn as it is).
    SObject* scene(const MATRIX& m, const MATRIX* cacheMatrix)
    {
        SObject* node = sprite(RenderTarget::kCacheAsBitmap);
        node->matrix = m;
        box(node, 0, 20, 0, 12, kRed, 1);
        box(node, 22, 30, 0, 12, kBlue, 2);
        node->setBitmapCacheMatrix(cacheMatrix);
        list->invalidateAll();
        list->render();
        return node;
    }
    void remove(SObject* node)
    {
        top->removeChild(node);
        list->invalidateAll();
        list->render();
    }
    // The stage with the scene at m drawn as it is and through a
    // cacheAsBitmapMatrix of m's linear part, masked by a box over
    // 30..60 x 10..30 or not.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> framesAt(const MATRIX& m, bool masked)
    {
        std::vector<uint8_t> frames[2];
        for (int withMatrix = 0; withMatrix < 2; ++withMatrix) {
            MATRIX own = m;
            own.tx = own.ty = 0;
            SObject* node = scene(m, withMatrix ? &own : nullptr);
            SObject* mask = nullptr;
            if (masked) {
                mask = sprite(0);
                box(mask, 30, 60, 10, 30, kGreen);
                node->setMask(mask);
                list->invalidateAll();
                list->render();
            }
            EXPECT_TRUE(node->ownTarget()->active());
            EXPECT_EQ(stateOf(node).throughCacheMatrix, withMatrix == 1);
            frames[withMatrix] = bytes();
            if (mask) {
                node->setMask(nullptr);
                top->removeChild(mask);
            }
            remove(node);
        }
        return { frames[0], frames[1] };
    }
};

TEST_F(CacheMatrixTest, TheSurfaceIsMeasuredInItsOwnSpace)
{
    struct Case {
        const char* name;
        MATRIX cacheMatrix;
        int32_t width, height;
    };
    const Case cases[] = {
        // 30 x 12 pixels of content, 2 pixels of margin a side.
        { "identity", matrixOf(1, 0, 0, 1), 34, 16 },
        { "twice the size", matrixOf(2, 0, 0, 2), 64, 28 },
        { "half as wide", matrixOf(0.5, 0, 0, 1), 19, 16 },
        { "turned a quarter", matrixOf(0, 1, -1, 0), 16, 34 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The node's own matrix does not reach the surface's size.
        SObject* node = scene(turned(30, 1.5, 40, 10), &c.cacheMatrix);
        ASSERT_TRUE(node->ownTarget()->active());
        EXPECT_EQ(stateOf(node).width, c.width);
        EXPECT_EQ(stateOf(node).height, c.height);
        EXPECT_TRUE(stateOf(node).throughCacheMatrix);
        remove(node);
    }
}

// Painted through its own matrix and drawn at a whole-pixel offset, the
// surface gives the picture of the vectors; a mask drawn from its vectors
// is carried into the surface's own space.
TEST_F(CacheMatrixTest, ThroughTheNodesOwnMatrixTheSurfaceLooksAsTheVectors)
{
    struct Case {
        const char* name;
        MATRIX m;
        bool masked;
    };
    const Case cases[] = {
        { "moved", matrixOf(1, 0, 0, 1, 13, 9), false },
        { "turned 30 degrees", turned(30, 1, 40, 6), false },
        { "scaled", matrixOf(1.5, 0, 0, 2, 10, 4), false },
        { "moved, masked", matrixOf(1, 0, 0, 1, 13, 9), true },
        { "turned 30 degrees, masked", turned(30, 1, 40, 6), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [vectors, throughMatrix] = framesAt(c.m, c.masked);
        EXPECT_LE(largestDifference(throughMatrix, vectors), 2);
        EXPECT_NE(vectors, std::vector<uint8_t>(vectors.size(), 0xFF)) << "something shows";
    }
}

TEST_F(CacheMatrixTest, MovingTurningOrScalingTheNodeRepaintsNothing)
{
    struct Case {
        const char* name;
        MATRIX next;
    };
    const Case cases[] = {
        { "moved by a fraction of a pixel", matrixOf(1, 0, 0, 1, 20.35, 12.6) },
        { "turned", turned(45, 1, 40, 8) },
        { "scaled", matrixOf(2, 0, 0, 1.5, 6, 6) },
    };
    const MATRIX identity = matrixOf(1, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = scene(matrixOf(1, 0, 0, 1, 20, 12), &identity);
        const uint64_t first = painted(node);
        ASSERT_GT(first, 0u);
        EXPECT_EQ(pixel(25, 17), kRed);
        node->matrix = c.next;
        node->invalidate(SObject::kPositionChanged);
        list->render();
        EXPECT_EQ(painted(node), first);
        // The red box's middle, (10, 6) of the node, where the matrix puts it.
        SPOINT middle;
        c.next.transformPoint(SPOINT { 10 * 20, 6 * 20 }, &middle);
        EXPECT_EQ(pixel(middle.x / 20, middle.y / 20), kRed);
        remove(node);
    }
}

TEST_F(CacheMatrixTest, ANewMatrixOrAChildChangeRepaints)
{
    const MATRIX identity = matrixOf(1, 0, 0, 1);
    SObject* node = scene(matrixOf(1, 0, 0, 1, 20, 12), &identity);
    uint64_t before = painted(node);
    const MATRIX larger = matrixOf(2, 0, 0, 2);
    node->setBitmapCacheMatrix(&larger);
    list->render();
    EXPECT_GT(painted(node), before) << "a new cacheAsBitmapMatrix";
    EXPECT_EQ(stateOf(node).width, 64);

    before = painted(node);
    SObject* child = node->firstChild();
    child->matrix.tx += 20;
    child->invalidate(SObject::kPositionChanged);
    list->render();
    EXPECT_GT(painted(node), before) << "a child moved inside the surface";

    before = painted(node);
    node->setBitmapCacheMatrix(nullptr);
    list->render();
    EXPECT_FALSE(stateOf(node).throughCacheMatrix);
    EXPECT_GT(painted(node), before) << "back to the node's own space";
    EXPECT_EQ(pixel(20 + 1 + 1, 12 + 1), kRed);
    remove(node);
}

// A surface whose content shrinks (the blue box moves over the red one)
// leaves nothing of what it drew outside its new place, which no dirty
// rectangle of its own reaches.
TEST_F(CacheMatrixTest, AShrinkingSurfaceLeavesNothingBehind)
{
    struct Case {
        const char* name;
        MATRIX m;
    };
    const Case cases[] = {
        { "moved", matrixOf(1, 0, 0, 1, 20, 12) },
        { "turned 30 degrees", turned(30, 1, 40, 6) },
    };
    const MATRIX identity = matrixOf(1, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = scene(c.m, &identity);
        SObject* blue = node->firstChild()->nextSibling();
        blue->matrix.tx -= 20 * 20;
        blue->invalidate(SObject::kPositionChanged);
        list->render();
        const std::vector<uint8_t> frame = bytes();
        list->invalidateAll();
        list->render();
        EXPECT_EQ(frame, bytes());
        remove(node);
    }
}

TEST_F(CacheMatrixTest, AMatrixIsInEffectOnlyWithCacheAsBitmap)
{
    const MATRIX identity = matrixOf(1, 0, 0, 1);
    SObject* node = scene(matrixOf(1, 0, 0, 1, 20, 12), &identity);
    ASSERT_NE(node->getCacheAsBitmapMatrix(), nullptr);
    node->ownTarget()->requestedReasons &= ~RenderTarget::kCacheAsBitmap;
    EXPECT_EQ(node->getCacheAsBitmapMatrix(), nullptr) << "cacheAsBitmap off";
    EXPECT_NE(node->bitmapCacheMatrix(), nullptr) << "yet still stored";
    node->ownTarget()->requestedReasons |= RenderTarget::kCacheAsBitmap;
    node->setFlag(SObject::kMask, true);
    EXPECT_EQ(node->getCacheAsBitmapMatrix(), nullptr) << "a mask";
    node->setFlag(SObject::kMask, false);
    remove(node);
}

} // namespace
