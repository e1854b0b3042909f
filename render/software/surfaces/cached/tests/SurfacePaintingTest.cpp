// render/software/surfaces/cached/tests/SurfacePaintingTest.cpp: how a
// cached surface reaches its parent (copied when its pixels line up, else
// drawn as a quadrilateral), what its filters re-run over, and a surface
// rebuilt after the bitmap cache took it, and the render metrics a
// recording telemetry session receives.
#include "render/software/surfaces/cached/SurfacePainting.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class SurfacePaintingTest : public CachedFixture {
protected:
    static std::vector<uint8_t> surfaceBytes(PixelSurface* s, int32_t w, int32_t h)
    {
        std::vector<uint8_t> out;
        s->lock(nullptr);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = s->getPixels() + size_t(y) * s->getRowBytes();
            out.insert(out.end(), row, row + size_t(w) * 4);
        }
        s->unlock();
        return out;
    }
};

// A copy is taken only where it splits no paint: opaque content over the
// whole stage. Anything else is drawn as a quadrilateral, and looks the same.
TEST_F(SurfacePaintingTest, AlignedSurfacesAreCopiedOthersDrawnAsQuadrilaterals)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        bool wholeStage; // the content covers the stage, else a box within it
        int16_t redMultiplier;
        int16_t alphaMultiplier;
        uint8_t blendMode;
        bool copied;
    };
    constexpr uint32_t kOpaque = RenderTarget::kCacheAsBitmap | RenderTarget::kOpaqueBackground;
    const Case cases[] = {
        { "opaque over the whole stage", kOpaque, true, 256, 256, 1, true },
        { "transparent over the whole stage", RenderTarget::kCacheAsBitmap, true, 256, 256, 1, false },
        { "opaque over part of the stage", kOpaque, false, 256, 256, 1, false },
        { "identity transform over part of the stage", RenderTarget::kCacheAsBitmap, false, 256, 256, 1,
            false },
        // An opaque surface has the colour transform painted in.
        { "a colour transform painted into an opaque surface", kOpaque, true, 256, 128, 1, true },
        { "a fade drawn with a transparent surface", RenderTarget::kCacheAsBitmap, true, 256, 128, 1, false },
        { "a blend mode", kOpaque, true, 256, 256, 3, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = sprite(c.reasons);
        if (c.wholeStage)
            box(node, 0, kWidth, 0, kHeight, kRed);
        else
            box(node, 4, 30, 4, 30, kRed);
        ColorTransform cx;
        cx.redMultiplier = c.redMultiplier;
        cx.alphaMultiplier = c.alphaMultiplier;
        node->setColorTransform(cx);
        node->setBlendMode(c.blendMode);
        list->render();
        const CachedSurfaceState& state = stateOf(node);
        EXPECT_EQ(state.blits, c.copied ? 1u : 0u);
        EXPECT_EQ(state.quadDraws, c.copied ? 0u : 1u);
        if (c.alphaMultiplier == 256 && c.blendMode == 1) {
            EXPECT_EQ(pixel(10, 10), kRed);
        }
        top->removeChild(node);
        list->render();
    }
}

// A surface copied straight in would paint what was filed below it in a
// pass of its own, and what follows over those pixels: the edges of a shape
// over the same edges below it would blend pass over pass instead of sample
// by sample. A shape moves away from the surface (the frame paints around
// it alone) or across it (the paint meets the surface); painting the whole
// stage again must change nothing.
TEST_F(SurfacePaintingTest, WhatFollowsASurfacePaintsAsInAFrameWithoutIt)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        int32_t shapeX; // the shape's left edge in whole pixels, before it moves
    };
    const Case cases[] = {
        { "a transparent surface away from the paint", RenderTarget::kCacheAsBitmap, 30 },
        { "an opaque surface away from the paint",
            RenderTarget::kCacheAsBitmap | RenderTarget::kOpaqueBackground, 30 },
        { "a transparent surface the paint meets", RenderTarget::kCacheAsBitmap, 8 },
        { "an opaque surface the paint meets", RenderTarget::kCacheAsBitmap | RenderTarget::kOpaqueBackground,
            8 },
    };
    setRasterScale(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Edges a fraction of a pixel off the pixel grid, on every side.
        const int32_t x0 = c.shapeX * 20 + 7, x1 = (c.shapeX + 22) * 20 + 13, y0 = 35 * 20 + 11,
                      y1 = 50 * 20 + 3;
        // Filed before the surface with the moved shape's very edges, as a
        // caption's lie over a line.
        SObject* panel = place(rectangle(x0 + 9 * 20, x1 + 9 * 20, y0 + 5 * 20, y1 + 5 * 20, 0xFFE0C090), 1,
            SRECT { x0 + 9 * 20, x1 + 9 * 20, y0 + 5 * 20, y1 + 5 * 20 });
        SObject* cached = sprite(c.reasons);
        cached->depth = 2;
        box(cached, 2, 16, 2, 30, kBlue);
        SObject* shape = place(rectangle(x0, x1, y0, y1, 0xFF202020), 3, SRECT { x0, x1, y0, y1 });
        list->render();
        moveBy(shape, 9, 5);
        ASSERT_EQ(pixel(5, 5), kBlue) << "the surface is on the stage";
        const std::vector<uint8_t> dirty = bytes();
        list->invalidateAll();
        list->render();
        EXPECT_EQ(largestDifference(dirty, bytes()), 0);
        for (SObject* node : { panel, cached, shape }) {
            top->removeChild(node);
            node->freeEdges();
        }
        list->invalidateAll();
        list->render();
    }
}

TEST_F(SurfacePaintingTest, ATransparentSurfaceIsNeverCopiedOntoSixteenBits)
{
    MemoryPixelSurface sixteen(nullptr, nullptr, kWidth, kHeight, kSurface16Opaque);
    for (const bool opaque : { false, true }) {
        SCOPED_TRACE(opaque ? "opaque background" : "transparent");
        SObject* node = sprite(RenderTarget::kCacheAsBitmap | (opaque ? RenderTarget::kOpaqueBackground : 0));
        box(node, 4, 30, 4, 30, kRed);
        list->render();
        ScanlineRasterizer raster(player()->globals(), player());
        sixteen.lock(nullptr);
        raster.attach(&sixteen, nullptr, 1);
        TransformState state;
        state.matrix = stateOf(node).contentMatrix;
        EXPECT_EQ(canBlitSurface(node->ownTarget(), node, &raster, state, 0), opaque);
        raster.attach(nullptr, nullptr, 0);
        sixteen.unlock();
        top->removeChild(node);
        list->render();
    }
}

TEST_F(SurfacePaintingTest, OneFilterRefiltersTheChangeTwoFiltersTheWholeSurface)
{
    for (const int filterCount : { 1, 2 }) {
        SCOPED_TRACE(filterCount);
        SObject* node = sprite(RenderTarget::kCacheAsBitmap);
        box(node, 2, 60, 2, 50, kBlue, 1);
        SObject* changing = box(node, 20, 30, 20, 30, kRed, 2);
        FilterList filters;
        filters.append(new SGlowFilter());
        if (filterCount == 2)
            filters.append(new SBlurFilter());
        setNodeFilters(node, player(), filters);
        list->render();
        CachedSurfaceState& state = stateOf(node);
        const uint64_t runs = state.filterRuns;

        // A 10 x 10 change: its area in the surface, grown by the 2 pixels
        // every invalidation adds.
        changing->invalidate();
        list->calculate();
        RenderTarget* own = node->ownTarget();
        ASSERT_EQ(own->dirtyCount(), 1);
        const SRECT changed = own->dirtyRect(0);
        EXPECT_EQ(changed, (SRECT { 16, 31, 16, 31 })) << "pixels 18 to 28 of the surface";
        list->render();
        EXPECT_EQ(state.filterRuns, runs + uint64_t(filterCount));
        if (filterCount == 1) {
            // The change grown by the glow's reach, in the filter surface
            // (where the content lies moved by the reach).
            const auto* glow = static_cast<const SBitmapFilter*>(state.filters.first());
            SurfaceRect grown;
            const SurfaceRect whole { 0, state.width, 0, state.height };
            const SurfaceRect area { changed.xmin, changed.xmax, changed.ymin, changed.ymax };
            ASSERT_TRUE(glow->generateRect(whole, area, &grown, 1, FilterScale {}));
            const int32_t reach = stateOf(node).surfaceOffsetX - stateOf(node).filteredOffsetX;
            EXPECT_EQ(state.lastFilteredArea,
                (SRECT { grown.xmin + reach, grown.xmax + reach, grown.ymin + reach, grown.ymax + reach }));
        } else {
            EXPECT_EQ(state.lastFilteredArea, (SRECT { 0, state.filterWidth, 0, state.filterHeight }));
        }
        top->removeChild(node);
        list->render();
    }
}

// Every span's name, and a text span's text after a colon.
class RenderMetrics final : public VHgc::TelemetrySession {
public:
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char* name, uint64_t, uint64_t) override { names.emplace_back(name); }
    void emitTextSpan(const char* name, uint64_t, const char* text) override
    {
        names.push_back(std::string(name) + ":" + text);
    }
    long count(const std::string& name) const { return std::count(names.begin(), names.end(), name); }
    std::vector<std::string> names;
};

// A surface update is reported when it paints, each filter it runs by its
// class name, and every draw of the surface into its parent; each raster
// paint besides.
TEST_F(SurfacePaintingTest, ARecordingSessionReceivesTheRenderMetrics)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 2, 60, 2, 50, kBlue, 1);
    SObject* changing = box(node, 20, 30, 20, 30, kRed, 2);
    FilterList filters;
    filters.append(new SGlowFilter());
    filters.append(new SBlurFilter());
    setNodeFilters(node, player(), filters);
    RenderMetrics metrics;
    gc()->setTelemetry(&metrics);
    struct Step {
        const char* what;
        void (*change)(SObject* node, SObject* child);
        long updates, filterRuns;
    };
    const Step steps[] = {
        { "first frame", [](SObject*, SObject*) {}, 1, 1 },
        { "moved, nothing inside changed",
            [](SObject* n, SObject*) {
                n->matrix.tx += 3 * 20;
                n->invalidate(SObject::kPositionChanged);
            },
            0, 0 },
        { "a child changed", [](SObject*, SObject* child) { child->invalidate(); }, 1, 1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        metrics.names.clear();
        step.change(node, changing);
        list->render();
        EXPECT_EQ(metrics.count(".rend.update.surface"), step.updates);
        EXPECT_EQ(metrics.count(".rend.surface.filter:vexa.filters.GlowFilter"), step.filterRuns);
        EXPECT_EQ(metrics.count(".rend.surface.filter:vexa.filters.BlurFilter"), step.filterRuns);
        EXPECT_EQ(metrics.count(".rend.update.cached.surface"), 1);
        // The stage's paint, and the surface's when it was updated.
        EXPECT_EQ(metrics.count(".rend.paintbits"), 1 + step.updates);
    }
    gc()->setTelemetry(nullptr);
    top->removeChild(node);
    list->render();
}

TEST_F(SurfacePaintingTest, ASurfaceRebuiltAfterAnEvictionEqualsTheLostOne)
{
    setRasterScale(4);
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 3, 40, 5, 30, kRed);
    // A sub-pixel position: the phase matters to the anti-aliased edges.
    node->matrix.tx = 7;
    node->matrix.ty = 3;
    node->invalidate();
    list->render();
    const CachedSurfaceState& state = stateOf(node);
    PixelSurface* lost = node->ownTarget()->pixelSurface();
    ASSERT_NE(lost, nullptr);
    const std::vector<uint8_t> before = surfaceBytes(lost, state.width, state.height);
    const std::vector<uint8_t> frame = bytes();

    player()->bitmapCache().purgeOlderThan(BitmapCache::kPurgeAll);
    EXPECT_TRUE(state.evicted);
    EXPECT_EQ(node->ownTarget()->pixelSurface(), nullptr);
    list->render();
    PixelSurface* rebuilt = node->ownTarget()->pixelSurface();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(surfaceBytes(rebuilt, state.width, state.height), before);
    EXPECT_EQ(bytes(), frame);
}

TEST_F(SurfacePaintingTest, QuadrilateralEdgesSkipHorizontalSides)
{
    REdge edges[4];
    const SPOINT square[4] = { { 0, 0 }, { 8, 0 }, { 8, 8 }, { 0, 8 } };
    EXPECT_EQ(buildQuadEdges(square, nullptr, edges), 2);
    EXPECT_EQ(edges[0].next, &edges[1]);
    EXPECT_EQ(edges[1].direction, -1) << "the left side runs upward";
    const SPOINT flat[4] = { { 0, 3 }, { 8, 3 }, { 9, 3 }, { 1, 3 } };
    EXPECT_EQ(buildQuadEdges(flat, nullptr, edges), 0);
    const SPOINT far[4] = { { -100000, 0 }, { 100000, 0 }, { 100000, 5 }, { -100000, 5 } };
    ASSERT_EQ(buildQuadEdges(far, nullptr, edges), 2);
    EXPECT_EQ(edges[0].x0, 0x7fff) << "coordinates clamped";
}

} // namespace

namespace {

class CachedAgainstVectorsTest : public SurfacePaintingTest {
protected:
    // The frame of the scene with the sprite cached (reasons) or not, alpha
    // applied to the sprite; the sprite at a sub-pixel place.
    std::vector<uint8_t> frameOf(uint32_t reasons, int16_t alpha)
    {
        SObject* node = sprite(reasons);
        node->ownTarget()->opaqueColor = 0xFFFFFF; // the stage's colour
        node->matrix.tx = 13 * 20 + 7;
        node->matrix.ty = 9 * 20 + 3;
        box(node, 0, 20, 0, 12, kRed, 1);
        box(node, 24, 50, 3, 30, kBlue, 2);
        box(node, 5, 18, 20, 40, kGreen, 3);
        ColorTransform cx;
        cx.alphaMultiplier = alpha;
        node->setColorTransform(cx);
        return frameAndRemove(node);
    }
    // The whole stage drawn with node, which then leaves it.
    std::vector<uint8_t> frameAndRemove(SObject* node)
    {
        list->invalidateAll();
        list->render();
        std::vector<uint8_t> out = bytes();
        top->removeChild(node);
        list->render();
        return out;
    }
};

// The node's children do not overlap, so fading them one by one is the
// same picture as fading the surface.
TEST_F(CachedAgainstVectorsTest, ACachedNodeLooksAsItsVectors)
{
    struct Case {
        const char* name;
        uint32_t reasons;
        int16_t alpha;
        int32_t tolerance;
    };
    const Case cases[] = {
        // Edges are anti-aliased over the same white in the surface.
        { "copied, opaque background", RenderTarget::kCacheAsBitmap | RenderTarget::kOpaqueBackground, 256,
            0 },
        // Edge pixels pass through premultiplied transparent pixels first.
        { "copied, transparent", RenderTarget::kCacheAsBitmap, 256, 1 },
        { "faded: a bitmap quadrilateral", RenderTarget::kCacheAsBitmap, 128, 2 },
    };
    for (const int32_t scale : { 1, 4 }) {
        setRasterScale(scale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at raster scale " + std::to_string(scale));
            const std::vector<uint8_t> cached = frameOf(c.reasons, c.alpha);
            const std::vector<uint8_t> vectors = frameOf(0, c.alpha);
            ASSERT_EQ(cached.size(), vectors.size());
            EXPECT_LE(largestDifference(cached, vectors), c.tolerance);
            EXPECT_NE(largestDifference(cached, std::vector<uint8_t>(cached.size(), 0xFF)), 0)
                << "drawn at all";
        }
    }
}

} // namespace

namespace {

class ShadowAgainstVectorsTest : public SurfacePaintingTest { };

// An unblurred drop shadow is the node's shape moved by the distance in
// the shadow's colour, under the node: the same picture as two boxes.
TEST_F(ShadowAgainstVectorsTest, AnUnblurredShadowLooksAsAShiftedCopyBelow)
{
    struct Case {
        const char* name;
        double angle;
        int32_t dx, dy;
    };
    const Case cases[] = {
        { "to the right", 0, 4, 0 },
        { "down", 1.5707963267948966, 0, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* below = box(top, 10 + c.dx, 30 + c.dx, 10 + c.dy, 30 + c.dy, 0xFF000000, 1);
        SObject* above = box(top, 10, 30, 10, 30, kRed, 2);
        list->invalidateAll();
        list->render();
        const std::vector<uint8_t> vectors = bytes();
        top->removeChild(below);
        top->removeChild(above);

        SObject* node = sprite(RenderTarget::kCacheAsBitmap);
        box(node, 10, 30, 10, 30, kRed);
        FilterList filters;
        auto* shadow = new SDropShadowFilter();
        shadow->blurX = shadow->blurY = 0;
        shadow->distance = 4;
        shadow->angle = c.angle;
        filters.append(shadow);
        setNodeFilters(node, player(), filters);
        list->invalidateAll();
        list->render();
        EXPECT_EQ(pixel(c.dx ? 32 : 20, c.dy ? 32 : 20), 0xFF000000u) << "the shadow shows beside the node";
        EXPECT_EQ(bytes(), vectors);
        top->removeChild(node);
        list->render();
    }
}

} // namespace

namespace {

class TurnedAgainstVectorsTest : public CachedAgainstVectorsTest {
protected:
    // A node turned by 30 degrees at (40, 8) whose window or background
    // colour is set, holding a red box that overhangs the window; cached
    // or not.
    std::vector<uint8_t> turnedFrame(uint32_t reasons)
    {
        SObject* node = sprite(reasons);
        RenderTarget* own = node->ownTarget();
        own->opaqueColor = 0x0000FF;
        own->scrollRect = RenderTarget::ScrollRect { 4 * 20, 2 * 20, 24 * 20, 16 * 20 };
        node->matrix.set(40 * 20, 8 * 20, 0.8660254037844387, 0.5, -0.5, 0.8660254037844387);
        box(node, 0, 40, 0, 30, kRed);
        return frameAndRemove(node);
    }
};

TEST_F(TurnedAgainstVectorsTest, ATurnedBackgroundOrWindowIsAQuadrilateralInTheSurface)
{
    struct Case {
        const char* name;
        uint32_t reasons;
    };
    const Case cases[] = {
        { "opaque background", RenderTarget::kOpaqueBackground },
        { "scroll window", RenderTarget::kScrollRect },
        { "both", RenderTarget::kOpaqueBackground | RenderTarget::kScrollRect },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> vectors = turnedFrame(c.reasons);
        const std::vector<uint8_t> cached = turnedFrame(c.reasons | RenderTarget::kCacheAsBitmap);
        ASSERT_EQ(cached.size(), vectors.size());
        // Edge pixels pass through premultiplied transparent pixels first.
        EXPECT_LE(largestDifference(cached, vectors), 2);
        EXPECT_NE(largestDifference(cached, std::vector<uint8_t>(cached.size(), 0xFF)), 0) << "drawn at all";
    }
}

} // namespace

namespace {

class Scale9AgainstVectorsTest : public CachedAgainstVectorsTest {
protected:
    // A sprite stretched three times wide whose grid keeps its 10-pixel
    // border unstretched, cached or not; area is where its surface lies.
    std::vector<uint8_t> stretchedFrame(uint32_t reasons, SRECT* area)
    {
        SObject* node = sprite(reasons);
        node->ownTarget()->opaqueColor = 0xFFFFFF;
        node->setScale9Grid(SRECT { 10 * 20, 20 * 20, 10 * 20, 20 * 20 });
        node->bounds = SRECT { 0, 30 * 20, 0, 30 * 20 };
        node->matrix.set(4 * 20, 4 * 20, 3.0, 0, 0, 1.0);
        box(node, 0, 30, 0, 30, kRed, 1);
        box(node, 12, 18, 12, 18, kBlue, 2);
        list->invalidateAll();
        list->render();
        std::vector<uint8_t> out = bytes();
        if (area)
            *area = stateOf(node).parentRect;
        top->removeChild(node);
        list->render();
        return out;
    }
    // A sprite shrunk to half whose 10-pixel grid border keeps more than
    // its share. A child of content without a movie adds its bounds to the
    // grid's content untransformed, so a box moved 24 pixels lies 10 past
    // that content, where the grid's outer cells carry it further than the
    // half-size matrix does.
    std::vector<uint8_t> shrunkFrame(uint32_t reasons)
    {
        SObject* node = sprite(reasons);
        node->setScale9Grid(SRECT { 10 * 20, 20 * 20, 10 * 20, 20 * 20 });
        node->bounds = SRECT { 0, 30 * 20, 0, 30 * 20 };
        node->matrix.set(20 * 20, 10 * 20, 0.5, 0, 0, 0.5);
        box(node, 0, 30, 0, 30, kRed, 1);
        SObject* moved = box(node, 0, 16, 0, 16, kBlue, 2);
        moved->matrix.tx = moved->matrix.ty = 24 * 20;
        return frameAndRemove(node);
    }
};

TEST_F(Scale9AgainstVectorsTest, ContentPastTheGridIsMeasuredThroughIt)
{
    const std::vector<uint8_t> vectors = shrunkFrame(0);
    const std::vector<uint8_t> cached = shrunkFrame(RenderTarget::kCacheAsBitmap);
    ASSERT_EQ(cached.size(), vectors.size());
    EXPECT_EQ(largestDifference(cached, vectors), 0);
}

// Inside its surface a cached scale-9 node is mapped by its grid as when
// drawn in place.
TEST_F(Scale9AgainstVectorsTest, ACachedScale9NodeIsMappedByItsGrid)
{
    const std::vector<uint8_t> vectors = stretchedFrame(0, nullptr);
    SRECT area;
    const std::vector<uint8_t> cached
        = stretchedFrame(RenderTarget::kCacheAsBitmap | RenderTarget::kOpaqueBackground, &area);
    ASSERT_EQ(cached.size(), vectors.size());
    ASSERT_FALSE(area.isEmpty());
    int32_t most = 0, blue = 0;
    for (int32_t y = area.ymin; y < area.ymax; ++y)
        for (int32_t x = area.xmin; x < area.xmax; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                const size_t i = (size_t(y) * kWidth + size_t(x)) * 4 + size_t(c);
                most = std::max(most, std::abs(int32_t(cached[i]) - int32_t(vectors[i])));
                blue += c == 0 && cached[i] == 0xFF && cached[i + 2] == 0;
            }
    EXPECT_EQ(most, 0);
    EXPECT_GT(blue, 0) << "the inner box is drawn";
}

} // namespace
