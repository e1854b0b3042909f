// render/software/surfaces/cached/tests/MaskedSurfaceTest.cpp: a cached
// node's mask is painted into its surface (a vector mask as a clip, a
// cached mask by its alpha), so the masked surface is still drawn from its
// pixels; and a change of the mask paints the masked surface again.
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/MaskSurface.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

class MaskedSurfaceTest : public CachedFixture {
protected:
    // A sprite (reasons) holding a red box over 10..50 x 10..40, masked by
    // a box over 20..30 x 20..30 of colour maskArgb, itself a sprite asking
    // for maskReasons; the mask before or after the node.
    struct Scene {
        SObject* node;
        SObject* mask;
    };
    Scene scene(uint32_t reasons, uint32_t maskReasons, uint32_t maskArgb, bool maskFirst)
    {
        SObject* mask = nullptr;
        if (maskFirst)
            mask = maskSprite(maskReasons, maskArgb);
        SObject* node = sprite(reasons);
        box(node, 10, 50, 10, 40, kRed);
        if (!maskFirst)
            mask = maskSprite(maskReasons, maskArgb);
        node->setMask(mask);
        list->invalidateAll();
        list->render();
        return Scene { node, mask };
    }
    SObject* maskSprite(uint32_t reasons, uint32_t argb)
    {
        SObject* mask = sprite(reasons);
        box(mask, 20, 30, 20, 30, argb);
        return mask;
    }
    void clear(const Scene& s)
    {
        s.node->setMask(nullptr);
        top->removeChild(s.node);
        top->removeChild(s.mask);
        list->invalidateAll();
        list->render();
    }
};

TEST_F(MaskedSurfaceTest, AMaskedCachedNodeLooksAsItsMaskedVectorsDrawnFromItsSurface)
{
    struct Case {
        const char* name;
        uint32_t maskReasons;
        bool maskFirst;
    };
    const Case cases[] = {
        { "vector mask after the node", 0, false },
        { "vector mask before the node", 0, true },
        { "cached mask after the node", RenderTarget::kCacheAsBitmap, false },
        { "cached mask before the node", RenderTarget::kCacheAsBitmap, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene vectors = scene(0, 0, 0xFF000000, c.maskFirst);
        const std::vector<uint8_t> expected = bytes();
        EXPECT_EQ(pixel(25, 25), kRed);
        EXPECT_EQ(pixel(15, 15), kWhite) << "outside the mask";
        clear(vectors);

        Scene cached = scene(RenderTarget::kCacheAsBitmap, c.maskReasons, 0xFF000000, c.maskFirst);
        EXPECT_EQ(bytes(), expected);
        // Drawn as a bitmap, not copied: the mask's cut is clear, and a
        // copy would paint what lies below in a pass apart.
        EXPECT_GT(stateOf(cached.node).quadDraws, 0u) << "the masked surface is drawn";
        EXPECT_EQ(stateOf(cached.node).blits, 0u);
        clear(cached);
    }
}

// A cached mask masks by its alpha; painting part of the masked surface
// again does not mask the rest twice.
TEST_F(MaskedSurfaceTest, ACachedMaskMasksByItsAlphaOnce)
{
    Scene s = scene(RenderTarget::kCacheAsBitmap, RenderTarget::kCacheAsBitmap, 0x80000000, false);
    const uint32_t half = pixel(25, 25);
    EXPECT_EQ(half >> 16 & 0xFF, 0xFFu);
    EXPECT_NEAR(int(half >> 8 & 0xFF), 127, 2) << "red at half alpha over white";
    EXPECT_EQ(pixel(15, 15), kWhite);
    box(s.node, 40, 44, 12, 16, kBlue, 2);
    list->render();
    EXPECT_EQ(pixel(25, 25), half);
    clear(s);
}

TEST_F(MaskedSurfaceTest, MovingTheMaskPaintsTheMaskedSurfaceAgain)
{
    for (const uint32_t maskReasons : { 0u, uint32_t(RenderTarget::kCacheAsBitmap) }) {
        for (const bool maskFirst : { false, true }) {
            SCOPED_TRACE(std::string(maskReasons ? "cached" : "vector") + " mask "
                + (maskFirst ? "before" : "after") + " the node");
            Scene s = scene(RenderTarget::kCacheAsBitmap, maskReasons, 0xFF000000, maskFirst);
            const uint64_t before = stateOf(s.node).paintedRects;
            moveBy(s.mask, 10, 0);
            EXPECT_GT(stateOf(s.node).paintedRects, before);
            EXPECT_EQ(pixel(25, 25), kWhite) << "the old masked area";
            EXPECT_EQ(pixel(35, 25), kRed) << "the new one";
            clear(s);
        }
    }
}

// A mask on no list is never calculated; a change inside it still reaches
// the cached node it is painted into, which is painted again. A masked
// node drawn from its vectors is left alone.
TEST_F(MaskedSurfaceTest, AChangeInsideAMaskOnNoListReachesTheMaskedSurface)
{
    for (const uint32_t reasons : { 0u, uint32_t(RenderTarget::kCacheAsBitmap) }) {
        SCOPED_TRACE(reasons ? "cached" : "drawn from vectors");
        Scene s = scene(reasons, 0, 0xFF000000, false);
        top->removeChild(s.mask);
        list->render();
        top->clearFlags(SObject::kDescendantChanged);
        const uint64_t before = reasons ? stateOf(s.node).paintedRects : 0;
        s.mask->firstChild()->invalidate(SObject::kContentChanged);
        EXPECT_EQ(s.node->hasFlag(SObject::kContentChanged), reasons != 0);
        EXPECT_EQ(top->hasFlag(SObject::kDescendantChanged), reasons != 0);
        list->render();
        if (reasons) {
            EXPECT_GT(stateOf(s.node).paintedRects, before);
        }
        s.node->setMask(nullptr);
        top->removeChild(s.node);
        list->invalidateAll();
        list->render();
    }
}

} // namespace

namespace {

// A mask the parent raster holds now (its fill clips what is being filed,
// or its edges are filed) is left unused by the surface, whose painting
// would rebuild those records under the raster.
class RasterStateTest : public CachedFixture { };

TEST_F(RasterStateTest, ASubtreeUsesTheRasterThroughItsFillsOrFiledEdges)
{
    SObject* holder = sprite(0);
    SObject* shape = box(holder, 10, 20, 10, 20, kRed);
    list->render();
    ASSERT_NE(shape->edges, nullptr);
    ASSERT_NE(shape->colors, nullptr);
    MemoryPixelSurface pixels(nullptr, nullptr, 32, 32, kSurface32Opaque);
    ASSERT_TRUE(pixels.lock(nullptr));
    ScanlineRasterizer raster(player()->globals(), player());
    const SRECT clip { 0, 32, 0, 32 };
    raster.attach(&pixels, &clip, 1);
    raster.reset();
    RColor outer;
    outer.setType(RColor::kClip);
    outer.clipLink = reinterpret_cast<uintptr_t>(shape->colors);
    struct Case {
        const char* name;
        bool file;
        uintptr_t chain;
        bool uses;
    };
    const Case cases[] = {
        { "nothing filed, no chain", false, 0, false },
        { "its fill ends the chain", false, reinterpret_cast<uintptr_t>(shape->colors), true },
        { "its fill further down the chain", false, reinterpret_cast<uintptr_t>(&outer), true },
        { "an unrelated chain", false, 1, false },
        { "its edges filed", true, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster.reset();
        if (c.file)
            raster.addShape(shape->edges, shape->colors, 0, nullptr);
        EXPECT_EQ(usesRasterState(holder, &raster, c.chain), c.uses) << "through the child";
        EXPECT_EQ(usesRasterState(shape, &raster, c.chain), c.uses);
    }
    raster.reset();
    raster.attach(nullptr, nullptr, 0);
    pixels.unlock();
}

// A node that becomes a mask is no longer drawn where it stood, and is
// drawn there again once it masks nothing, cached or not.
TEST_F(MaskedSurfaceTest, ANodeThatBecomesAMaskLeavesItsPlace)
{
    for (const uint32_t reasons : { uint32_t(RenderTarget::kCacheAsBitmap), 0u }) {
        SCOPED_TRACE(reasons ? "cached" : "vectors");
        SObject* mask = sprite(reasons);
        box(mask, 4, 40, 4, 40, kRed);
        SObject* masked = sprite(0);
        box(masked, 50, 60, 10, 20, kBlue);
        list->render();
        ASSERT_EQ(pixel(6, 6), kRed);
        masked->setMask(mask);
        list->render();
        EXPECT_EQ(pixel(6, 6), kWhite) << "the mask draws only into the node it masks";
        EXPECT_EQ(pixel(55, 15), kWhite) << "outside the mask";
        masked->setMask(nullptr);
        list->render();
        EXPECT_EQ(pixel(6, 6), kRed);
        EXPECT_EQ(pixel(55, 15), kBlue);
        top->removeChild(mask);
        top->removeChild(masked);
        list->invalidateAll();
        list->render();
    }
}

} // namespace
