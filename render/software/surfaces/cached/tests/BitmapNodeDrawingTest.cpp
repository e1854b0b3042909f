// render/software/surfaces/cached/tests/BitmapNodeDrawingTest.cpp: a Bitmap
// node's translation snapped by its pixelSnapping setting, and the raster
// brought up to date before pixels are copied over it.
#include "render/software/surfaces/cached/BitmapNodeDrawing.h"
#include "player/display/BitmapNodeHooks.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/SurfacePainting.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

class BitmapNodeDrawingTest : public CachedFixture { };

TEST_F(BitmapNodeDrawingTest, TheTranslationSnapsToWholePixelsBySetting)
{
    struct Case {
        const char* name;
        int32_t snapping;
        int32_t rasterScale;
        double scale;
        int32_t tx;
        int32_t snapped;
    };
    const Case cases[] = {
        { "auto at exactly one pixel per pixel", kSnapAuto, 4, 0.2, 7, 8 },
        { "auto, slightly scaled", kSnapAuto, 4, 0.2002, 7, 7 },
        { "always, at any scale", kSnapAlways, 4, 0.2002, 5, 4 },
        { "never", kSnapNever, 4, 0.2, 7, 7 },
        { "whole-pixel rasters have nothing to snap", kSnapAlways, 1, 0.05, 7, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MATRIX m;
        m.set(c.tx, c.tx, c.scale, 0, 0, c.scale);
        snapBitmapTranslation(&m, c.rasterScale, c.snapping);
        EXPECT_EQ(m.tx, c.snapped);
        EXPECT_EQ(m.ty, c.snapped);
    }
}

TEST_F(BitmapNodeDrawingTest, AnOpaqueBitmapCoveringTheClipDiscardsWhatLiesBelow)
{
    struct Case {
        const char* name;
        SRECT dest;
        bool opaque;
        uint32_t below; // pixel (2, 2) after the call
    };
    const Case cases[] = {
        { "covering and opaque: reset", { 0, 8, 0, 8 }, true, 0 },
        { "covering but transparent: painted first", { 0, 8, 0, 8 }, false, 0xFFFF0000 },
        { "opaque, covering part: painted first", { 0, 4, 0, 8 }, true, 0xFFFF0000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPixelSurface target(nullptr, nullptr, 8, 8, kSurface32Premultiplied);
        ASSERT_TRUE(target.lock(nullptr));
        target.fillRect(SurfaceRect { 0, 8, 0, 8 }, 0);
        ScanlineRasterizer raster(player()->globals(), player());
        raster.attach(&target, nullptr, 1);
        raster.reset();
        RColor red;
        red.setSolid(nullptr, 255, 0, 0, 255);
        red.buildCache(&raster);
        REdge edges[4];
        const SPOINT square[4] = { { 0, 0 }, { 8, 0 }, { 8, 8 }, { 0, 8 } };
        buildQuadEdges(square, &red, edges);
        raster.addShape(edges, &red, 0, nullptr);
        prepareRasterForBitmapCopy(&raster, c.dest, c.opaque);
        EXPECT_FALSE(raster.hasEdges());
        EXPECT_EQ(
            reinterpret_cast<const uint32_t*>(target.getPixels() + 2 * target.getRowBytes())[2], c.below);
        raster.attach(nullptr, nullptr, 0);
        red.freeCache();
        target.unlock();
    }
}

} // namespace

namespace {

// A Bitmap node whose pixels the test's table hands the renderer.
class BitmapCopyTest : public CachedFixture {
protected:
    void SetUp() override
    {
        CachedFixture::SetUp();
        s_bitmap = nullptr;
        s_node = nullptr;
        m_saved = BitmapNodeHooks::installed();
        static const BitmapNodeHooks table {
            [](SObject* node, SBitmapCore** bitmap, int32_t* snapping) {
                if (node != s_node || !s_bitmap)
                    return false;
                *bitmap = s_bitmap;
                *snapping = kSnapAuto;
                return true;
            },
            nullptr,
        };
        BitmapNodeHooks::install(&table);
    }
    void TearDown() override
    {
        BitmapNodeHooks::install(m_saved);
        CachedFixture::TearDown();
    }
    // A w x h bitmap of one colour (premultiplied), with alpha or without.
    std::unique_ptr<SBitmapCore> solid(int32_t w, int32_t h, uint32_t argb, bool transparent)
    {
        auto core = std::make_unique<SBitmapCore>();
        EXPECT_TRUE(core->setup(SBitmapCore::kFormat32, w, h));
        core->lockBits(true);
        uint8_t* bits = core->getPixelBuffer();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(core->rowBytes()))[x] = argb;
        core->unlockBits();
        core->setTransparent(transparent);
        return core;
    }
    // A Bitmap node (kind 12) of w x h pixels at pixel (x, y).
    SObject* bitmapNode(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        SObject* node = place({}, 1, SRECT { 0, w * 20, 0, h * 20 });
        node->character()->kind = CharacterDefinition::kBitmapShape;
        node->setCharacter(node->character());
        node->matrix.tx = x * 20;
        node->matrix.ty = y * 20;
        s_node = node;
        return node;
    }
    static inline SBitmapCore* s_bitmap = nullptr;
    static inline SObject* s_node = nullptr;

private:
    const BitmapNodeHooks* m_saved = nullptr;
};

TEST_F(BitmapCopyTest, AnUnscaledBitmapIsCopiedStraightIntoTheStage)
{
    auto blue = solid(10, 6, 0xFF0000FF, false);
    s_bitmap = blue.get();
    SObject* node = bitmapNode(20, 10, 10, 6);
    list->render();
    EXPECT_EQ(pixel(20, 10), kBlue);
    EXPECT_EQ(pixel(29, 15), kBlue);
    EXPECT_EQ(pixel(30, 15), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(19, 10), 0xFFFFFFFFu);
    EXPECT_TRUE(node->hasFlag(SObject::kDrawn));

    // Another node changes above part of it: the copy stays inside the
    // frame's dirty area and does not cover the shape there.
    box(top, 0, 24, 0, 12, kRed, 2);
    list->render();
    EXPECT_EQ(pixel(22, 11), kRed) << "drawn above the bitmap";
    EXPECT_EQ(pixel(26, 14), kBlue);
}

TEST_F(BitmapCopyTest, OnlyWholePixelCopiesAreDoneHere)
{
    struct Case {
        const char* name;
        double scale;
        bool tinted;
        bool transparent;
        uint32_t format;
        bool dealt;
    };
    const Case cases[] = {
        { "unscaled", 1.0, false, false, kSurface32Opaque, true },
        { "scaled", 0.5, false, false, kSurface32Opaque, false },
        { "tinted", 1.0, true, false, kSurface32Opaque, false },
        { "with alpha onto 32 bits", 1.0, false, true, kSurface32Opaque, true },
        { "with alpha onto 16 bits", 1.0, false, true, kSurface16Opaque, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bits = solid(4, 4, 0x80000080, c.transparent);
        MemoryPixelSurface target(nullptr, nullptr, 8, 8, c.format);
        ASSERT_TRUE(target.lock(nullptr));
        ScanlineRasterizer raster(player()->globals(), player());
        const SRECT clip { 0, 8, 0, 8 };
        raster.attach(&target, &clip, 1);
        raster.reset();
        TransformState state;
        state.matrix.set(2, 2, c.scale / 20, 0, 0, c.scale / 20);
        if (c.tinted) {
            state.colorTransform.redMultiplier = 128;
            state.colorTransform.updateFlags();
        }
        BitmapNodeSource source { bits.get(), kSnapAuto };
        EXPECT_EQ(drawBitmapPixels(source, nullptr, &raster, state, false), c.dealt);
        EXPECT_FALSE(drawBitmapPixels(source, nullptr, &raster, state, true)) << "noDirect";
        raster.attach(nullptr, nullptr, 0);
        target.unlock();
    }
}

} // namespace
