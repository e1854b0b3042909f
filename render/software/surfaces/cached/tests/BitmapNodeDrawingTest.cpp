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
        s_snapping = kSnapAuto;
        s_smoothing = false;
        constexpr auto shown = [](SObject* node, BitmapNodeSource* out) {
            if (node != s_node || !s_bitmap)
                return false;
            out->bitmap = s_bitmap;
            out->pixelSnapping = s_snapping;
            out->smoothing = s_smoothing;
            return true;
        };
        static const BitmapNodeHooks table { shown, nullptr };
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
    SObject* bitmapNode(int32_t x, int32_t y, int32_t w, int32_t h, SObject* parent = nullptr)
    {
        SObject* node = place({}, 1, SRECT { 0, w * 20, 0, h * 20 }, parent);
        node->character()->kind = CharacterDefinition::kBitmapShape;
        node->setCharacter(node->character());
        node->matrix.tx = x * 20;
        node->matrix.ty = y * 20;
        s_node = node;
        return node;
    }
    static inline SBitmapCore* s_bitmap = nullptr;
    static inline SObject* s_node = nullptr;
    static inline int32_t s_snapping = kSnapAuto;
    static inline bool s_smoothing = false;

private:
    const BitmapNodeHooks* m_saved = nullptr;
};

// An opaque unscaled bitmap over the whole stage hides all that was filed
// below it: it is copied straight in, with no render data built, and a
// change above part of it later still shows above it.
TEST_F(BitmapCopyTest, AnUnscaledBitmapIsCopiedStraightIntoTheStage)
{
    auto blue = solid(kWidth, kHeight, 0xFF0000FF, false);
    s_bitmap = blue.get();
    SObject* node = bitmapNode(0, 0, kWidth, kHeight);
    list->render();
    EXPECT_EQ(node->colors, nullptr) << "copied, no render data built";
    EXPECT_EQ(pixel(0, 0), kBlue);
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), kBlue);
    EXPECT_TRUE(node->hasFlag(SObject::kDrawn));

    box(top, 0, 24, 0, 12, kRed, 2);
    list->render();
    EXPECT_EQ(pixel(22, 11), kRed) << "drawn above the bitmap";
    EXPECT_EQ(pixel(26, 14), kBlue);
    node->freeEdges();
}

// Over part of the stage an unscaled bitmap is drawn through the raster:
// a copy would paint it apart from what lies below and above it.
TEST_F(BitmapCopyTest, AnUnscaledBitmapOverPartOfTheStageShowsItsPixelsThere)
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
    // The fill reads the bitmap, which goes first.
    node->freeEdges();
}

// A copy straight into the stage knows no clip: under a scroll window (or
// a mask) the bitmap is drawn through the raster, so that it stays inside
// the window and the clip still holds for what is drawn after it.
TEST_F(BitmapCopyTest, ABitmapUnderAClipIsDrawnInsideItAndKeepsItForWhatFollows)
{
    auto blue = solid(30, 6, 0xFF0000FF, false);
    s_bitmap = blue.get();
    // A 20 x 20 window at (10, 10); the bitmap reaches past its right edge.
    SObject* window = sprite(RenderTarget::kScrollRect);
    window->matrix.tx = window->matrix.ty = 10 * 20;
    window->ownTarget()->scrollRect = RenderTarget::ScrollRect { 0, 0, 20 * 20, 20 * 20 };
    SObject* node = bitmapNode(0, 2, 30, 6, window);
    box(window, 2, 8, 12, 16, kRed, 2);
    list->render();
    EXPECT_EQ(pixel(25, 14), kBlue);
    EXPECT_EQ(pixel(35, 14), 0xFFFFFFFFu) << "past the window";
    EXPECT_EQ(pixel(15, 24), kRed) << "drawn after the bitmap, inside the window";
    // The fill reads the bitmap, which goes first.
    node->freeEdges();
}

// A straight copy paints what was filed before it, and what follows is
// drawn over the pixels read back: the edges of what follows must come out
// as when the copy is not in the painted area and everything is composited
// in one pass. A shape away from the bitmap moves, so that the frame paints
// only around it; painting the whole stage again (the copy in it) must
// change nothing.
TEST_F(BitmapCopyTest, WhatFollowsACopyPaintsAsInAFrameWithoutIt)
{
    struct Case {
        const char* name;
        uint32_t argb;
        bool panel; // a translucent panel under the shape, filed before the copy
        // An opaque panel filed before the copy with the moved shape's very
        // edges, as a caption's lie over a line: painted in a pass apart,
        // the shape's edge pixels blend over the panel's instead of sample
        // by sample.
        bool underneath = false;
    };
    const Case cases[] = {
        { "an opaque shape", 0xFF202020, false },
        { "a translucent shape", 0x80203040, false },
        { "a translucent shape over a translucent panel", 0x9A102030, true },
        { "an opaque shape over a translucent panel", 0xFF303030, true },
        { "an opaque shape over the same edges below it", 0xFF202020, false, true },
    };
    setRasterScale(4);
    auto blue = solid(10, 10, 0xFF0000FF, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_bitmap = blue.get();
        SObject* panel = c.panel ? place(rectangle(0, 96 * 20, 30 * 20, 60 * 20, 0x60C08040), 1,
                             SRECT { 0, 96 * 20, 30 * 20, 60 * 20 })
                                 : nullptr;
        // Edges a fraction of a pixel off the pixel grid, on every side.
        const int32_t x0 = 30 * 20 + 7, x1 = 52 * 20 + 13, y0 = 35 * 20 + 11, y1 = 50 * 20 + 3;
        if (c.underneath)
            panel = place(rectangle(x0 + 9 * 20, x1 + 9 * 20, y0 + 5 * 20, y1 + 5 * 20, 0xFFE0C090), 1,
                SRECT { x0 + 9 * 20, x1 + 9 * 20, y0 + 5 * 20, y1 + 5 * 20 });
        SObject* bitmap = bitmapNode(2, 2, 10, 10);
        bitmap->depth = 2;
        SObject* shape = place(rectangle(x0, x1, y0, y1, c.argb), 3, SRECT { x0, x1, y0, y1 });
        list->render();
        moveBy(shape, 9, 5);
        ASSERT_EQ(pixel(5, 5), kBlue) << "the bitmap is on the stage";
        const std::vector<uint8_t> dirty = bytes();
        list->invalidateAll();
        list->render();
        const std::vector<uint8_t> whole = bytes();
        EXPECT_EQ(largestDifference(dirty, whole), 0);
        for (SObject* node : { panel, bitmap, shape })
            if (node) {
                top->removeChild(node);
                node->freeEdges();
            }
        // The bare unlinking marks nothing dirty: the next case starts on a
        // stage painted whole.
        list->invalidateAll();
        list->render();
    }
}

TEST_F(BitmapCopyTest, OnlyWholePixelCopiesAreDoneHere)
{
    struct Case {
        const char* name;
        double scale;
        bool tinted;
        bool transparent;
        uint32_t format;
        int32_t size; // of the square bitmap at (0, 0), on 8 x 8
        bool dealt;
    };
    const Case cases[] = {
        { "unscaled over the whole surface", 1.0, false, false, kSurface32Opaque, 8, true },
        { "unscaled over part of it", 1.0, false, false, kSurface32Opaque, 4, false },
        { "scaled", 0.5, false, false, kSurface32Opaque, 8, false },
        { "tinted", 1.0, true, false, kSurface32Opaque, 8, false },
        { "with alpha onto 32 bits", 1.0, false, true, kSurface32Opaque, 8, false },
        { "with alpha onto 16 bits", 1.0, false, true, kSurface16Opaque, 8, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bits = solid(c.size, c.size, 0x80000080, c.transparent);
        MemoryPixelSurface target(nullptr, nullptr, 8, 8, c.format);
        ASSERT_TRUE(target.lock(nullptr));
        ScanlineRasterizer raster(player()->globals(), player());
        const SRECT clip { 0, 8, 0, 8 };
        raster.attach(&target, &clip, 1);
        raster.reset();
        TransformState state;
        state.matrix.set(0, 0, c.scale / 20, 0, 0, c.scale / 20);
        if (c.tinted) {
            state.colorTransform.redMultiplier = 128;
            state.colorTransform.updateFlags();
        }
        BitmapNodeSource source { bits.get(), kSnapAuto, false };
        EXPECT_EQ(drawBitmapPixels(source, nullptr, &raster, state, false), c.dealt);
        EXPECT_FALSE(drawBitmapPixels(source, nullptr, &raster, state, true)) << "noDirect";
        raster.attach(nullptr, nullptr, 0);
        target.unlock();
    }
}

} // namespace

namespace {

// A Bitmap node that cannot be copied is drawn through the raster's bitmap
// fill. Each picture is checked against one computed here from the
// bitmap's pixels and the node's matrix: every stage pixel wholly inside
// the bitmap's quad, sampled at its centre mapped back onto the bitmap.
class BitmapResampleTest : public BitmapCopyTest {
protected:
    // bitmap pixel p -> stage pixel (a, b, c, d) p + (tx, ty).
    struct Affine {
        double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    };
    static uint32_t channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
    // Opaque, every pixel different from its neighbours.
    static uint32_t patternPixel(int32_t i, int32_t j)
    {
        return 0xFF000000u | uint32_t((i * 37 + 11) & 0xFF) << 16 | uint32_t((j * 53 + 7) & 0xFF) << 8
            | uint32_t(((i + j) * 23 + 90) & 0xFF);
    }
    // Four-by-four blocks of one colour: nearest sampling a quarter texel
    // either way reads the same block away from the block edges.
    static uint32_t blockPixel(int32_t i, int32_t j) { return patternPixel(i / 4, j / 4); }

    template <typename Pixel> std::unique_ptr<SBitmapCore> bitmapOf(int32_t w, int32_t h, Pixel pixelAt)
    {
        auto core = std::make_unique<SBitmapCore>();
        EXPECT_TRUE(core->setup(SBitmapCore::kFormat32, w, h));
        core->lockBits(true);
        uint8_t* bits = core->getPixelBuffer();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(core->rowBytes()))[x] = pixelAt(x, y);
        core->unlockBits();
        core->setTransparent(false);
        return core;
    }
    SObject* bitmapNodeUnder(const Affine& f, int32_t w, int32_t h, SObject* parent = nullptr)
    {
        SObject* node = bitmapNode(0, 0, w, h, parent);
        node->matrix.set(
            int32_t(std::lround(f.tx * 20)), int32_t(std::lround(f.ty * 20)), f.a, f.b, f.c, f.d);
        node->invalidate();
        return node;
    }
    // Off the stage, its fills (which hold the bitmap locked) freed.
    void drop(SObject* node)
    {
        node->parent()->removeChild(node);
        node->freeEdges();
        list->render();
    }
    // Stage pixel (x, y) back onto the bitmap.
    static void backOnto(const Affine& f, double x, double y, double* u, double* v)
    {
        const double det = f.a * f.d - f.b * f.c;
        const double px = x - f.tx, py = y - f.ty;
        *u = (f.d * px - f.c * py) / det;
        *v = (-f.b * px + f.a * py) / det;
    }
    // Whether every corner of stage pixel (x, y) lies inside the bitmap,
    // margin bitmap pixels in from its border.
    static bool inside(const Affine& f, int32_t x, int32_t y, int32_t w, int32_t h, double margin)
    {
        for (int32_t corner = 0; corner < 4; ++corner) {
            double u, v;
            backOnto(f, x + (corner & 1), y + (corner >> 1), &u, &v);
            if (u < margin || v < margin || u > w - margin || v > h - margin)
                return false;
        }
        return true;
    }
    // The count of checked pixels, failing on each one that differs from
    // expected(u, v) (u, v in bitmap pixels at the pixel's centre) by more
    // than tolerance in a channel.
    template <typename Expected>
    int32_t compare(
        const Affine& f, int32_t w, int32_t h, double margin, int32_t tolerance, Expected expected)
    {
        int32_t checked = 0;
        int32_t failures = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (!inside(f, x, y, w, h, margin))
                    continue;
                double u, v;
                backOnto(f, x + 0.5, y + 0.5, &u, &v);
                uint32_t want = 0;
                if (!expected(u, v, &want))
                    continue;
                ++checked;
                const uint32_t got = pixel(x, y);
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs(int32_t(channel(got, shift)) - int32_t(channel(want, shift))) > tolerance) {
                        if (++failures <= 5)
                            ADD_FAILURE() << "at (" << x << ", " << y << ") got " << std::hex << got
                                          << " want " << want;
                        break;
                    }
            }
        return checked;
    }
};

TEST_F(BitmapResampleTest, AScaledRotatedOrSkewedBitmapSamplesItsNearestPixels)
{
    struct Case {
        const char* name;
        int32_t rasterScale;
        Affine f;
    };
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const Case cases[] = {
        { "twice the size", 1, { 2, 0, 0, 2, 10, 6 } },
        { "half the size", 1, { 0.5, 0, 0, 0.5, 20, 10 } },
        { "three wide, one and a half high", 4, { 3, 0, 0, 1.5, 5, 3 } },
        { "turned a quarter", 1, { 0, 2, -2, 0, 60, 4 } },
        { "turned half", 4, { -2, 0, 0, -2, 70, 50 } },
        { "turned 30 degrees", 4, { 2 * c30, 2 * s30, -2 * s30, 2 * c30, 40, 2 } },
        { "skewed", 1, { 2, 0, 1, 2, 8, 4 } },
    };
    constexpr int32_t w = 24, h = 24;
    auto bits = bitmapOf(w, h, blockPixel);
    s_bitmap = bits.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRasterScale(c.rasterScale);
        SObject* node = bitmapNodeUnder(c.f, w, h);
        list->render();
        EXPECT_NE(node->colors, nullptr) << "drawn as a bitmap fill";
        // Away from the blocks' edges, by a quarter texel.
        const int32_t checked = compare(c.f, w, h, 0.5, 0, [](double u, double v, uint32_t* want) {
            const double fu = u / 4 - std::floor(u / 4), fv = v / 4 - std::floor(v / 4);
            if (fu < 1.0 / 16 || fu > 15.0 / 16 || fv < 1.0 / 16 || fv > 15.0 / 16)
                return false;
            *want = blockPixel(int32_t(u), int32_t(v));
            return true;
        });
        EXPECT_GT(checked, 20);
        drop(node);
    }
}

TEST_F(BitmapResampleTest, ASmoothedBitmapIsBlendedBetweenItsFourNearestPixels)
{
    struct Case {
        const char* name;
        bool smoothing;
        int32_t rasterScale;
        bool bilinear;
    };
    const Case cases[] = {
        { "smoothed on a sub-pixel raster", true, 4, true },
        { "not smoothed", false, 4, false },
        // A whole-pixel raster is the low quality: it never smooths.
        { "smoothed on a whole-pixel raster", true, 1, false },
    };
    constexpr int32_t w = 20, h = 16;
    auto bits = bitmapOf(w, h, patternPixel);
    s_bitmap = bits.get();
    const Affine f { 2, 0, 0, 2, 6, 4 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_smoothing = c.smoothing;
        setRasterScale(c.rasterScale);
        SObject* node = bitmapNodeUnder(f, w, h);
        list->render();
        const int32_t checked
            = compare(f, w, h, 1.0, c.bilinear ? 2 : 0, [&](double u, double v, uint32_t* want) {
                  if (!c.bilinear) {
                      *want = patternPixel(int32_t(u), int32_t(v));
                      return true;
                  }
                  // Texel centres at half pixels.
                  const double su = u - 0.5, sv = v - 0.5;
                  const int32_t i = int32_t(std::floor(su)), j = int32_t(std::floor(sv));
                  const double fu = su - i, fv = sv - j;
                  uint32_t out = 0xFF000000u;
                  for (int shift = 0; shift < 24; shift += 8) {
                      const double mixed = (1 - fu) * (1 - fv) * channel(patternPixel(i, j), shift)
                          + fu * (1 - fv) * channel(patternPixel(i + 1, j), shift)
                          + (1 - fu) * fv * channel(patternPixel(i, j + 1), shift)
                          + fu * fv * channel(patternPixel(i + 1, j + 1), shift);
                      out |= uint32_t(std::lround(mixed)) << shift;
                  }
                  *want = out;
                  return true;
              });
        EXPECT_GT(checked, 400);
        drop(node);
    }
}

TEST_F(BitmapResampleTest, AResampledBitmapDrawsAlikeInACachedSurface)
{
    struct Case {
        const char* name;
        bool smoothing;
        Affine f;
    };
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const Case cases[] = {
        { "smoothed, twice the size", true, { 2, 0, 0, 2, 6, 4 } },
        { "nearest, turned 30 degrees", false, { 2 * c30, 2 * s30, -2 * s30, 2 * c30, 40, 2 } },
    };
    constexpr int32_t w = 20, h = 16;
    auto bits = bitmapOf(w, h, patternPixel);
    s_bitmap = bits.get();
    setRasterScale(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_smoothing = c.smoothing;
        SObject* plain = bitmapNodeUnder(c.f, w, h);
        list->render();
        const std::vector<uint8_t> vectors = bytes();
        drop(plain);
        SObject* cached = sprite(RenderTarget::kCacheAsBitmap);
        SObject* inside = bitmapNodeUnder(c.f, w, h, cached);
        list->render();
        ASSERT_TRUE(cached->ownTarget()->pixelSurface()) << "drawn through a surface";
        const std::vector<uint8_t> throughSurface = bytes();
        EXPECT_LE(largestDifference(vectors, throughSurface), 2);
        drop(inside);
        top->removeChild(cached);
        list->render();
    }
}

TEST_F(BitmapResampleTest, ATintedBitmapIsDrawnThroughItsColourTransform)
{
    struct Case {
        const char* name;
        int32_t rasterScale;
        Affine f;
        int32_t snapping;
    };
    const Case cases[] = {
        { "unscaled, on whole pixels", 1, { 1, 0, 0, 1, 10, 5 }, kSnapAuto },
        // 10.3 pixels snaps to 10: the fill then samples whole pixels.
        { "unscaled, snapped from 10.3 pixels", 4, { 1, 0, 0, 1, 10.3, 5 }, kSnapAuto },
        { "twice the size", 1, { 2, 0, 0, 2, 30, 8 }, kSnapAuto },
        { "turned a quarter", 1, { 0, 1, -1, 0, 80, 10 }, kSnapNever },
    };
    constexpr int32_t w = 12, h = 10;
    auto bits = bitmapOf(w, h, patternPixel);
    s_bitmap = bits.get();
    ColorTransform tint;
    tint.redMultiplier = 128;
    tint.greenMultiplier = 200;
    tint.blueOffset = 40;
    tint.updateFlags();
    const auto tinted = [](uint32_t argb) {
        const auto apply = [](uint32_t c, int32_t mult, int32_t offset) {
            return uint32_t(std::clamp(int32_t(c) * mult / 256 + offset, 0, 255));
        };
        return 0xFF000000u | apply(channel(argb, 16), 128, 0) << 16 | apply(channel(argb, 8), 200, 0) << 8
            | apply(channel(argb, 0), 256, 40);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_snapping = c.snapping;
        setRasterScale(c.rasterScale);
        SObject* node = bitmapNodeUnder(c.f, w, h);
        node->setColorTransform(tint);
        list->render();
        Affine drawn = c.f;
        drawn.tx = std::floor(drawn.tx);
        const int32_t checked = compare(drawn, w, h, 0.25, 1, [&](double u, double v, uint32_t* want) {
            *want = tinted(patternPixel(int32_t(u), int32_t(v)));
            return true;
        });
        EXPECT_GT(checked, 60);
        drop(node);
    }
}

// Whole pixels over the whole stage still skip the fill: the translation
// snaps to the pixel, and the copy gives each bitmap pixel its own.
TEST_F(BitmapResampleTest, WholePixelCopiesStillSkipTheFill)
{
    auto bits = bitmapOf(kWidth, kHeight, patternPixel);
    s_bitmap = bits.get();
    setRasterScale(4);
    SObject* node = bitmapNodeUnder(Affine { 1, 0, 0, 1, 0.3, 0 }, kWidth, kHeight);
    list->render();
    EXPECT_EQ(node->colors, nullptr) << "copied, no render data built";
    EXPECT_EQ(pixel(0, 0), patternPixel(0, 0));
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), patternPixel(kWidth - 1, kHeight - 1));
    drop(node);
}

// Whole pixels over part of the stage go through the fill (a copy would
// paint apart from the rest), which lands each bitmap pixel on one pixel.
TEST_F(BitmapResampleTest, WholePixelBitmapsOverPartOfTheStageAreFilledPixelForPixel)
{
    auto bits = bitmapOf(8, 8, patternPixel);
    s_bitmap = bits.get();
    setRasterScale(4);
    SObject* node = bitmapNodeUnder(Affine { 1, 0, 0, 1, 10.3, 5 }, 8, 8);
    list->render();
    EXPECT_NE(node->colors, nullptr) << "drawn as a fill";
    EXPECT_EQ(pixel(10, 5), patternPixel(0, 0));
    EXPECT_EQ(pixel(17, 12), patternPixel(7, 7));
    EXPECT_EQ(pixel(18, 12), 0xFFFFFFFFu);
    drop(node);
}

TEST_F(BitmapResampleTest, ABitmapWithoutPixelsDrawsNothing)
{
    struct Case {
        const char* name;
        bool setUp;
    };
    const Case cases[] = { { "never set up", false }, { "set up without pixels", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto core = std::make_unique<SBitmapCore>();
        if (c.setUp)
            core->setup(SBitmapCore::kFormat32, 0, 4);
        s_bitmap = core.get();
        SObject* node = bitmapNodeUnder(Affine { 2, 0, 0, 2, 4, 4 }, 4, 4);
        list->render();
        EXPECT_EQ(pixel(6, 6), 0xFFFFFFFFu);
        drop(node);
        s_bitmap = nullptr;
    }
}

} // namespace
