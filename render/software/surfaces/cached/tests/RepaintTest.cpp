// render/software/surfaces/cached/tests/RepaintTest.cpp: which changes
// paint a cached surface again, counted in rectangles painted into it:
// fades and whole-pixel moves never do, tints do, a scroll repaints only
// the uncovered strip, and a surface off the view is dropped and rebuilt.
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/surfaces/cached/GPUWalkSurface.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

// Renders small scenes through the fixture's list and compares a node's paint count before and
// after a change. A test renders once, notes the count, changes the node and renders again; an
// equal count means that the kept pixels were reused. Where the place of the painting matters,
// lastPaintedArea is emptied just before the render in question, so that what it holds afterwards
// comes from that render. Pixels read from the stage confirm what is shown, and the scrolling
// tests at the end compare whole frames with a fresh paint.
class RepaintTest : public CachedFixture {
protected:
    // A running total that dropping and rebuilding the surface does not set back, so tests compare
    // it with an earlier reading and not with a fixed number.
    uint64_t painted(SObject* node) { return stateOf(node).paintedRects; }
};

TEST_F(RepaintTest, AFadeRepaintsNothingATintRepaints)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 4, 30, 4, 30, kRed);
    list->render();
    const uint64_t first = painted(node);
    // Without a first paint, the equality below could hold as 0 against 0.
    ASSERT_GT(first, 0u);

    ColorTransform half;
    half.alphaMultiplier = 128;
    node->setColorTransform(half);
    list->render();
    EXPECT_EQ(painted(node), first) << "alpha 1.0 to 0.5";
    // The alpha is applied when the surface is drawn on its parent, and nothing of it is baked
    // into the pixels, which is why they can be kept.
    EXPECT_EQ(stateOf(node).drawColourTransform.alphaMultiplier, 128);
    EXPECT_EQ(stateOf(node).bakedColourTransform.flags, 0);

    // Starts from the fade, so the alpha of 128 is still in it. Once a colour multiplier joins,
    // the draw transform must be empty: the alpha has to be painted in along with the tint, or it
    // would be applied twice or lost.
    ColorTransform tint = half;
    tint.redMultiplier = 128;
    node->setColorTransform(tint);
    list->render();
    EXPECT_GT(painted(node), first) << "a tint is painted into the pixels";
    EXPECT_EQ(stateOf(node).drawColourTransform.flags, 0);
}

TEST_F(RepaintTest, AWholePixelMoveRepaintsNothing)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 4, 30, 4, 30, kRed);
    list->render();
    const uint64_t first = painted(node);
    const int32_t x = stateOf(node).surfaceOffsetX;
    // moveBy renders as well, so the count and the pixels can be read straight after it.
    moveBy(node, 7, 3);
    EXPECT_EQ(painted(node), first);
    EXPECT_EQ(stateOf(node).surfaceOffsetX, x + 7);
    // The box now spans 11 to 37 by 7 to 33, and (12, 8) is one pixel inside its new corner. The
    // old inside pixel (5, 5) lies clear of it.
    EXPECT_EQ(pixel(4 + 7 + 1, 4 + 3 + 1), kRed) << "the surface is drawn at the new place";
    EXPECT_EQ(pixel(5, 5), 0xFFFFFFFFu) << "the old place shows the background";
}

// The bitmap cache purges what it has not seen used for its age limit. A
// surface drawn as a bitmap on every frame (a fade keeps it from being
// copied) is in use: a box moving over it on each of those frames repaints
// neither the surface nor the whole view. A hidden one still ages out.
TEST_F(RepaintTest, ASurfaceDrawnOnEveryFrameOutlivesTheCachesAgeLimit)
{
    struct Case {
        const char* name;
        bool shown;
    };
    const Case cases[] = { { "drawn under a moving box", true }, { "hidden", false } };
    BitmapCache& cache = player()->bitmapCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = sprite(RenderTarget::kCacheAsBitmap);
        box(node, 4, 60, 4, 40, kRed);
        ColorTransform half;
        half.alphaMultiplier = 128;
        node->setColorTransform(half);
        SObject* ball = box(nullptr, 10, 16, 10, 16, kBlue, 2);
        list->render();
        // Both cases are first rendered visible, so the hidden one has a surface to lose.
        node->setFlag(SObject::kVisible, c.shown);
        node->invalidate();
        list->render();
        const uint64_t first = painted(node);
        const uint64_t quads = stateOf(node).quadDraws;
        // Runs kMaxAge + 2 frames, enough to pass the age limit.
        for (uint32_t frame = 0; frame <= BitmapCache::kMaxAge + 1; ++frame) {
            cache.nextFrame();
            // One pixel right, then one left: every frame has a change to draw, yet the ball stays
            // over the node.
            moveBy(ball, frame % 2 ? -1 : 1, 0);
        }
        EXPECT_EQ(stateOf(node).evicted, !c.shown);
        EXPECT_EQ(node->ownTarget()->pixelSurface() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(painted(node), first);
            // More than kMaxAge further draws means at least kMaxAge + 1 of the kMaxAge + 2 frames
            // drew the surface as a bitmap.
            EXPECT_GT(stateOf(node).quadDraws, quads + BitmapCache::kMaxAge)
                << "drawn as a bitmap each frame";
            // The node is half transparent, so the test asks only for something other than the
            // white background, at a point the ball never reaches.
            EXPECT_NE(pixel(30, 30), 0xFFFFFFFFu) << "still shown";
        }
        // Both nodes stay in the tree, so they are hidden and rendered away to keep them out of
        // the next case's picture.
        node->setFlag(SObject::kVisible, false);
        node->invalidate();
        ball->setFlag(SObject::kVisible, false);
        ball->invalidate();
        list->render();
    }
}

// The GPU walk binds a cached surface as a texture on each frame it draws
// it without painting it: that is a use too, so the surface outlives the
// cache's age limit and is never painted again for it.
TEST_F(RepaintTest, ASurfaceTheGPUWalkDrawsOnEveryFrameOutlivesTheCachesAgeLimit)
{
    BitmapCache& cache = player()->bitmapCache();
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 4, 60, 4, 40, kRed);
    // The normal render paints the surface once. The loop below never renders the list, so
    // surfaceForGPU alone has to count as the use that keeps it.
    list->render();
    const uint64_t first = painted(node);
    for (uint32_t frame = 0; frame <= BitmapCache::kMaxAge + 1; ++frame) {
        cache.nextFrame();
        CachedSurfaceDraw drawn;
        ASSERT_TRUE(surfaceForGPU(node, TransformState {}, &drawn)) << frame;
        ASSERT_NE(drawn.pixels, nullptr) << frame;
    }
    EXPECT_FALSE(stateOf(node).evicted);
    EXPECT_EQ(painted(node), first);
}

TEST_F(RepaintTest, ScrollingByWholePixelsRepaintsOnlyTheUncoveredStrip)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap | RenderTarget::kScrollRect);
    RenderTarget* own = node->ownTarget();
    // Scroll rectangles are in twips, 20 to a pixel: a window of 300 x 200 pixels over a box of
    // 600 x 400, so the scroll uncovers real content.
    own->scrollRect = RenderTarget::ScrollRect { 0, 0, 300 * 20, 200 * 20 };
    box(node, 0, 600, 0, 400, kRed);
    list->render();
    ASSERT_EQ(stateOf(node).width, 300);
    ASSERT_EQ(stateOf(node).height, 200);
    const uint64_t first = painted(node);

    own->scrollRect.x += 7 * 20;
    node->invalidate();
    // Calculating without rendering stops between planning and painting, the one point where the
    // pending scroll and the dirty strip can both be seen. The scroll of 7 pixels leaves columns
    // 293 to 300 of the 300 without kept pixels.
    list->calculate();
    EXPECT_EQ(stateOf(node).pendingScrollX, -7) << "the pixels move left";
    EXPECT_EQ(stateOf(node).pendingScrollY, 0);
    ASSERT_EQ(own->dirtyCount(), 1);
    EXPECT_EQ(own->dirtyRect(0), (SRECT { 293, 300, 0, 200 }));

    stateOf(node).lastPaintedArea.setEmpty();
    list->render();
    // Exactly one rectangle more: a full repaint in one rectangle would count the same, so the
    // area is checked as well.
    EXPECT_EQ(painted(node), first + 1);
    EXPECT_EQ(stateOf(node).lastPaintedArea, (SRECT { 293, 300, 0, 200 }));
    EXPECT_EQ(stateOf(node).pendingScrollX, 0) << "applied to the pixels";
}

TEST_F(RepaintTest, ANodeLeavingTheViewLosesItsSurfaceAndRebuildsItOnReturn)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 4, 30, 4, 30, kRed);
    list->render();
    ASSERT_NE(node->ownTarget()->pixelSurface(), nullptr);
    const uint64_t first = painted(node);
    // Takes the box to 204 to 230, off the view. The target stays with the node and only its
    // surface goes.
    moveBy(node, 200, 0);
    EXPECT_EQ(node->ownTarget()->pixelSurface(), nullptr);
    EXPECT_FALSE(node->ownTarget()->active());
    moveBy(node, -200, 0);
    EXPECT_NE(node->ownTarget()->pixelSurface(), nullptr);
    EXPECT_GT(painted(node), first) << "rebuilt";
    EXPECT_EQ(pixel(10, 10), kRed);
}

TEST_F(RepaintTest, ClearingFiltersAndCacheAsBitmapFreesBothSurfaces)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 10, 40, 10, 30, kRed);
    FilterList filters;
    filters.append(new SBlurFilter());
    setNodeFilters(node, player(), filters);
    list->render();
    ASSERT_NE(node->ownTarget()->pixelSurface(), nullptr);
    ASSERT_NE(stateOf(node).filterSurface(), nullptr);
    // A copy, because the state is reset when the surfaces are freed. It records where the blurred
    // picture last lay on the parent.
    const SRECT last = stateOf(node).previousSurfaceRectInParent;

    setNodeFilters(node, player(), FilterList());
    // The filter and the cache request each call for a surface, so both have to go before the node
    // is drawn directly.
    node->ownTarget()->requestedReasons &= ~RenderTarget::kCacheAsBitmap;
    node->invalidate();
    // Wipes what the changes above have marked so far, so the union read below comes from
    // calculate() alone.
    list->rootTarget()->clearDirty();
    list->calculate();
    EXPECT_EQ(node->ownTarget()->pixelSurface(), nullptr);
    EXPECT_EQ(stateOf(node).filterSurface(), nullptr);
    EXPECT_EQ(stateOf(node).allocWidth, -1);
    const SRECT& dirty = list->rootTarget()->dirtyUnion();
    // The dirty area must cover the whole old rectangle, blurred margin included, or remains of
    // the blur would stay on the stage around the box.
    EXPECT_LE(dirty.xmin, last.xmin);
    EXPECT_GE(dirty.xmax, last.xmax);
    EXPECT_LE(dirty.ymin, last.ymin);
    EXPECT_GE(dirty.ymax, last.ymax);
    list->render();
    EXPECT_EQ(pixel(20, 20), kRed) << "drawn from vectors again";
}

TEST_F(RepaintTest, AppendingToTheNodesOwnDrawingRepaintsTheWholeSurface)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 4, 16, 4, 16, kRed);
    VectorDrawing* drawing = node->ensureVectorDrawing();
    // Three sides of a square from 20 to 24 pixels are drawn before the first render, and the
    // closing side comes later.
    drawing->beginFill(node, 0x0000FF, false, 100);
    drawing->moveTo(node, 20 * 20, 20 * 20);
    drawing->lineTo(node, 24 * 20, 20 * 20);
    drawing->lineTo(node, 24 * 20, 24 * 20);
    drawing->lineTo(node, 20 * 20, 24 * 20);
    list->render();
    const uint64_t first = painted(node);
    const CachedSurfaceState& state = stateOf(node);
    const SRECT whole { 0, state.width, 0, state.height };

    stateOf(node).lastPaintedArea.setEmpty();
    // Ends on a point the path already has, so the bounds and the surface's size do not change and
    // the rectangle noted above still means all of it.
    drawing->lineTo(node, 20 * 20, 20 * 20);
    list->render();
    EXPECT_GT(painted(node), first);
    EXPECT_EQ(stateOf(node).lastPaintedArea, whole);
    EXPECT_EQ(pixel(22, 22), kBlue);
    EXPECT_EQ(pixel(5, 5), kRed);
    node->ensureVectorDrawing()->clear(node);
    node->freeEdges();
}

TEST_F(RepaintTest, ANewMaskRepaintsTheWholeSurface)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 4, 40, 4, 40, kRed);
    list->render();
    const CachedSurfaceState& state = stateOf(node);
    const SRECT whole { 0, state.width, 0, state.height };
    // The mask covers 10 to 20, inside the node's 4 to 40. Its blue must not show: (15, 15) stays
    // red.
    SObject* mask = box(top, 10, 20, 10, 20, kBlue, 5);
    stateOf(node).lastPaintedArea.setEmpty();
    node->setMask(mask);
    list->render();
    EXPECT_EQ(stateOf(node).lastPaintedArea, whole);
    EXPECT_EQ(pixel(15, 15), kRed);
    EXPECT_EQ(pixel(30, 30), 0xFFFFFFFFu) << "outside the mask";
}

TEST_F(RepaintTest, ANewRasterScalePaintsTheSurfaceAgainAtThatScale)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 4, 30, 4, 30, kRed);
    list->render();
    const uint64_t first = painted(node);
    ASSERT_EQ(node->ownTarget()->rasterScale(), 1);
    setRasterScale(4);
    list->render();
    EXPECT_GT(painted(node), first);
    EXPECT_EQ(node->ownTarget()->rasterScale(), 4);
    // The box from 4 to 30 is 26 pixels wide; a size that followed the raster scale would be 104.
    EXPECT_EQ(stateOf(node).width, 26) << "pixels, whatever the scale";
    EXPECT_EQ(pixel(10, 10), kRed);
    EXPECT_EQ(pixel(31, 31), 0xFFFFFFFFu);
}

// A cached window scrolled by fractions of a pixel, at raster scales 1 and
// 4, shows after each step what a fresh paint of the window at that
// position shows. The scroll moves the content by whole pixels; when the
// node also moves by a fraction in the same frame, the kept pixels lie a
// fraction away from where the content is painted now.
TEST_F(RepaintTest, AWindowScrolledByFractionsShowsWhatAFreshPaintShows)
{
    struct Step {
        int32_t scrollX, scrollY, moveX, moveY; // twips
    };
    struct Case {
        const char* name;
        int32_t rasterScale;
        double scale; // of the node
        std::vector<Step> steps;
    };
    // Twenty twips make a pixel. The horizontal scroll runs 6, 12, 18, 31, 22, 49, 9, 59, 40:
    // several steps within one pixel, then crossings both ways, and an end on a whole pixel. The
    // vertical one ends at -14, above the window's start.
    const std::vector<Step> scrolls { { 6, 0, 0, 0 }, { 6, 0, 0, 0 }, { 6, 0, 0, 0 }, { 13, 7, 0, 0 },
        { -9, 3, 0, 0 }, { 27, -11, 0, 0 }, { -40, 0, 0, 0 }, { 50, 0, 0, 0 }, { -19, -13, 0, 0 } };
    std::vector<Step> movingScrolls;
    for (int32_t i = 0; i < 8; ++i)
        movingScrolls.push_back(Step { 7, 2, 5, 3 });
    const Case cases[] = {
        { "raster scale 1", 1, 1, scrolls },
        { "raster scale 4", 4, 1, scrolls },
        { "raster scale 4, node scaled 1.5", 4, 1.5, scrolls },
        { "raster scale 4, moved by fractions while scrolled", 4, 1, movingScrolls },
        { "raster scale 4, scaled, moved while scrolled", 4, 1.5, movingScrolls },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRasterScale(c.rasterScale);
        SObject* node = sprite(RenderTarget::kCacheAsBitmap | RenderTarget::kScrollRect);
        node->matrix = matrixOf(c.scale, 0, 0, c.scale, 10, 6);
        RenderTarget* own = node->ownTarget();
        own->scrollRect = RenderTarget::ScrollRect { 0, 0, 50 * 20, 30 * 20 };
        // Stripes whose edges lie off whole pixels.
        for (int32_t i = 0; i < 12; ++i) {
            // The stripes reach 1707 twips across and the window is 1000 wide, so a scroll to the
            // right always brings in more of them.
            const int32_t x0 = i * 147 + 13, x1 = x0 + 77, y0 = 10 * i, y1 = 900 - 7 * i;
            place(rectangle(x0, x1, y0, y1, i % 2 ? kRed : kBlue), i + 1, SRECT { x0, x1, y0, y1 }, node);
        }
        list->render();
        bool movedPixels = false;
        for (const Step& step : c.steps) {
            own->scrollRect.x += step.scrollX;
            own->scrollRect.y += step.scrollY;
            node->matrix.tx += step.moveX;
            node->matrix.ty += step.moveY;
            // A step that moves the node reports a new position; a mere scroll reports changed
            // content.
            node->invalidate(step.moveX || step.moveY ? SObject::kPositionChanged : SObject::kContentChanged);
            stateOf(node).lastPaintedArea.setEmpty();
            list->render();
            const SRECT painted = stateOf(node).lastPaintedArea;
            // A painted area narrower than the surface shows that the remaining columns were kept
            // and shifted.
            movedPixels |= !painted.isEmpty() && painted.xmax - painted.xmin < stateOf(node).width;
            // Copied out before the same position is painted afresh over it.
            const std::vector<uint8_t> scrolled = bytes();
            // The target's call makes the surface itself paint again, the list's call the stage.
            // The next step then scrolls pixels from this fresh paint, so a difference belongs to
            // a single step.
            own->invalidateAll();
            list->invalidateAll();
            list->render();
            EXPECT_EQ(largestDifference(scrolled, bytes()), 0)
                << "scroll " << own->scrollRect.x << ", " << own->scrollRect.y << " twips";
        }
        // Demanded only of the steps that leave the node in place. With a fractional move the kept
        // pixels may not fit, and painting all of them again is allowed.
        if (c.steps[0].moveX == 0) {
            EXPECT_TRUE(movedPixels) << "the pixels were moved, not painted again";
        }
        top->removeChild(node);
        list->invalidateAll();
        list->render();
    }
}

// Rounds of odd sizes in a window scrolled by whole pixels, up and down the
// content and across it: the kept pixels were painted rows or columns away
// from where the content lies now, and curves are stepped the same wherever
// they start, so each frame equals the window painted afresh, byte for byte.
TEST_F(RepaintTest, CurvesScrolledByWholePixelsShowWhatAFreshPaintShows)
{
    struct Case {
        const char* name;
        int32_t rasterScale;
        int32_t stepX, stepY; // pixels a frame
    };
    const Case cases[] = {
        { "raster scale 4, down", 4, 0, 7 },
        { "raster scale 4, up", 4, 0, -3 },
        { "raster scale 4, across", 4, 3, 0 },
        { "raster scale 1, down", 1, 0, 9 },
    };
    // Rounds of four quadratics each, twips, one shape.
    qmvwriter::ShapeDefinition def;
    def.id = 1;
    def.version = 3;
    def.bounds = qmvwriter::Rect { 0, 120 * 20, 0, 600 * 20 };
    qmvwriter::FillStyle ink;
    ink.color = qmvwriter::Rgba { 0, 0, 0, 255 };
    def.shape.styles.fills = { ink };
    for (int32_t i = 0; i < 120; ++i) {
        // Radii run from 97 to 727 twips without repeating, since 631 is prime, and the centres
        // step down in three columns. For i = 1 the radius is 450 and the centre (1507, 887).
        const int32_t r = 97 + (i * 353) % 631, cx = 800 + (i % 3) * 700 + i * 7, cy = 800 + i * 87;
        // Starts at the rightmost point. The four curves pass the bottom, left and top points and
        // return here, so each outline is closed.
        qmvwriter::ShapeRecord start = qmvwriter::ShapeRecord::moveTo(cx + r, cy);
        start.fill1 = 1;
        def.shape.records.push_back(start);
        def.shape.records.push_back(qmvwriter::ShapeRecord::curveBy(0, r, -r, 0));
        def.shape.records.push_back(qmvwriter::ShapeRecord::curveBy(-r, 0, 0, -r));
        def.shape.records.push_back(qmvwriter::ShapeRecord::curveBy(0, -r, r, 0));
        def.shape.records.push_back(qmvwriter::ShapeRecord::curveBy(r, 0, 0, r));
    }
    // Content new enough that curves step in floats.
    player()->setRootMovieVersion(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRasterScale(c.rasterScale);
        SObject* node = sprite(RenderTarget::kCacheAsBitmap | RenderTarget::kScrollRect);
        node->matrix = matrixOf(1, 0, 0, 1, 4, 6);
        RenderTarget* own = node->ownTarget();
        // Scrolling up by 3 for 24 frames goes from 380 to 308 and never meets the top. Scrolling
        // down gets to 216 at most, and with the 200 of the window that is still within the 600 of
        // content.
        const int32_t startY = c.stepY < 0 ? 380 : 0;
        own->scrollRect = RenderTarget::ScrollRect { 0, startY * 20, 60 * 20, 200 * 20 };
        place(shapeTagOf(def), 1, SRECT { 0, 120 * 20, 0, 600 * 20 }, node);
        list->render();
        bool movedPixels = false;
        for (int32_t frame = 1; frame <= 24; ++frame) {
            SCOPED_TRACE(frame);
            // Wrapping at 50 keeps the 60 pixel window inside the 120 of content. At a step of 3,
            // frame 17 falls from 48 back to 1, a jump of 47 that still leaves 13 columns to keep.
            own->scrollRect.x = ((frame * c.stepX) % 50) * 20;
            own->scrollRect.y = (startY + frame * c.stepY) * 20;
            node->invalidate(SObject::kContentChanged);
            stateOf(node).lastPaintedArea.setEmpty();
            list->render();
            const SRECT painted = stateOf(node).lastPaintedArea;
            // Either side may be the short one, as the cases scroll down, up or across.
            movedPixels |= !painted.isEmpty()
                && (painted.ymax - painted.ymin < stateOf(node).height
                    || painted.xmax - painted.xmin < stateOf(node).width);
            const std::vector<uint8_t> scrolled = bytes();
            own->invalidateAll();
            list->invalidateAll();
            list->render();
            const std::vector<uint8_t> fresh = bytes();
            // The rounds are black on white, so a dark byte proves that the comparison below is
            // not between two blank frames.
            EXPECT_TRUE(std::any_of(scrolled.begin(), scrolled.end(), [](uint8_t b) { return b < 0x80; }))
                << "rounds show in the window";
            EXPECT_EQ(largestDifference(scrolled, fresh), 0);
        }
        EXPECT_TRUE(movedPixels) << "the pixels were moved, not painted again";
        top->removeChild(node);
        list->invalidateAll();
        list->render();
    }
}

} // namespace
