// render/software/surfaces/cached/tests/Surface3DTest.cpp: three-dimensional
// nodes drawn through the raster. A card of two boxes (red, then blue) is
// made 3D, laid out before the calc pass and drawn as its projected polygon,
// its surface sampled in perspective; the pixels are checked against the
// eye ray through each pixel meeting the card's plane.
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/BlendMode.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/tests/QuietCompositor.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/surfaces/Surfaces3D.h"
#include "render/software/surfaces/cached/Surface3DDrawing.h"
#include "render/software/surfaces/cached/SurfaceFactory.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

class Surface3DTest : public CachedFixture {
protected:
    void SetUp() override
    {
        CachedFixture::SetUp();
        installSurfaces3D();
        // The top is no movie root: it is given the projection one would get.
        top->setOwnProjection(new PerspectiveProjection(PerspectiveProjection::forMovieRoot(
            55, 1, SRECT { 0, kWidth * 20, 0, kHeight * 20 }, MATRIX::identity())));
    }
    PerspectiveProjection& projection() { return *top->ownProjection(); }

    // A sprite at (x, y) pixels holding a red box over 0..40 x 0..30 pixels
    // and a blue one over 40..80 x 0..30; 3D when asked.
    SObject* card(int32_t x, int32_t y, bool threeD)
    {
        SObject* node = sprite(0);
        node->matrix.setTranslate(x * 20, y * 20, player());
        box(node, 0, 40, 0, 30, kRed, 1);
        box(node, 40, 80, 0, 30, kBlue, 2);
        if (threeD)
            node->enable3D(player());
        list->invalidateAll();
        list->render();
        return node;
    }
    void change(SObject* node, SurfaceTransform3D::Component which, double value)
    {
        node->transform3D()->setComponent(which, value);
        node->invalidate();
        list->render();
    }
    void moveInDepth(SObject* node, double zPixels)
    {
        node->transform3D()->setTranslation(2, zPixels);
        node->invalidate();
        list->render();
    }

    // What the card shows at pixel (x, y), found independently of the
    // mapping rows: the eye ray through the pixel meets the card's plane at
    // a local point, which is the content sampled there.
    // Points within a pixel and a half of an edge of the boxes answer 0.
    static uint32_t expectedAt(const SurfaceTransform3D& record, int32_t x, int32_t y)
    {
        double local[3];
        if (!unprojectGlobalPoint(record.world, *record.projection, x, y, local))
            return 0;
        const SRECT& s = record.surfaceRect;
        const double cx = local[0], cy = local[1];
        if (cx * 20 < s.xmin || cx * 20 > s.xmax || cy * 20 < s.ymin || cy * 20 > s.ymax)
            return kWhite; // outside the polygon
        const auto near = [](double value, double edge) { return std::fabs(value - edge) < 1.5; };
        if (near(cx, 0) || near(cx, 40) || near(cx, 80) || near(cy, 0) || near(cy, 30))
            return 0;
        if (cy < 0 || cy > 30 || cx < 0 || cx > 80)
            return kWhite;
        return cx < 40 ? kRed : kBlue;
    }
    // Every stage pixel the expectation is sure of agrees (but those of
    // skip, in pixels); the count of those of the card's colours.
    // A chain under a scroll window is drawn dx pixels left of where its
    // world matrix puts it.
    int32_t checkAgainstProjection(const SObject* node, const SRECT& skip = SRECT {}, int32_t dx = 0)
    {
        int32_t coloured = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (!skip.isEmpty() && x >= skip.xmin && x < skip.xmax && y >= skip.ymin && y < skip.ymax)
                    continue;
                const uint32_t want = expectedAt(*node->transform3D(), x + dx, y);
                if (want == 0)
                    continue;
                EXPECT_EQ(pixel(x, y), want) << "at " << x << "," << y;
                coloured += want != kWhite;
                if (HasFailure())
                    return coloured;
            }
        return coloured;
    }
    // The leftmost column with a pixel that is not the background.
    int32_t leftmostPainted()
    {
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t y = 0; y < kHeight; ++y)
                if (pixel(x, y) != kWhite)
                    return x;
        return -1;
    }
    bool blank() { return leftmostPainted() < 0; }
};

TEST_F(Surface3DTest, DepthZeroDrawsWhereTheFlatNodeDrew)
{
    SObject* flat = card(6, 10, false);
    const std::vector<uint8_t> before = bytes();
    top->removeChild(flat);
    list->invalidateAll();
    list->render();
    ASSERT_TRUE(blank());

    SObject* node = card(6, 10, true);
    ASSERT_TRUE(node->transform3D()->laidOut);
    EXPECT_EQ(node->transform3D()->vertexCount, 4);
    EXPECT_EQ(surface3DPaints(node), 1u);
    // The surface covers the content and 2 pixels around it.
    EXPECT_EQ(node->transform3D()->surfaceRect, (SRECT { -40, 1640, -40, 640 }));
    ASSERT_NE(surface3DOf(node), nullptr);
    EXPECT_EQ(surface3DOf(node)->width(), 84);
    // Texel for pixel: the frame is the flat one.
    EXPECT_EQ(bytes(), before);
    EXPECT_GT(checkAgainstProjection(node), 1500);
}

TEST_F(Surface3DTest, TurnedCardsAreSampledInPerspective)
{
    // A wide field of view: the eye is close and perspective strong.
    projection().fieldOfView = 120 * PerspectiveProjection::kDegreesToRadians;
    SObject* node = card(8, 16, true);
    struct Case {
        SurfaceTransform3D::Component which;
        double value;
    };
    const Case cases[] = {
        { SurfaceTransform3D::kRotationY, 60 },
        { SurfaceTransform3D::kRotationY, -35 },
        { SurfaceTransform3D::kRotationX, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        change(node, SurfaceTransform3D::kRotationY, 0);
        change(node, SurfaceTransform3D::kRotationX, 0);
        change(node, c.which, c.value);
        const SurfaceTransform3D& record = *node->transform3D();
        ASSERT_EQ(record.vertexCount, 4);
        // Where the boxes meet does not lie half way between the card's
        // projected edges: an affine mapping would draw it elsewhere.
        if (c.which == SurfaceTransform3D::kRotationY) {
            const RasterPoint left = projectPointToRaster(record.world, 0, 300, 0, record.projection);
            const RasterPoint middle = projectPointToRaster(record.world, 800, 300, 0, record.projection);
            const RasterPoint right = projectPointToRaster(record.world, 1600, 300, 0, record.projection);
            EXPECT_GT(std::abs(middle.x - (left.x + right.x) / 2), 2);
        }
        EXPECT_GT(checkAgainstProjection(node), 500);
        // Nothing is drawn outside the projected bounds.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const bool outside = x < record.bounds.xmin - 1 || x > record.bounds.xmax
                    || y < record.bounds.ymin - 1 || y > record.bounds.ymax;
                if (outside) {
                    ASSERT_EQ(pixel(x, y), kWhite) << x << "," << y;
                }
            }
    }
    // A change below the 3D node paints its surface again.
    const uint64_t paints = surface3DPaints(node);
    SObject* blue = node->firstChild()->nextSibling();
    blue->setFlag(SObject::kVisible, false);
    blue->invalidate();
    list->render();
    EXPECT_EQ(surface3DPaints(node), paints + 1);
    const int32_t y = (node->transform3D()->bounds.ymin + node->transform3D()->bounds.ymax) / 2;
    for (int32_t x = 0; x < kWidth; ++x)
        EXPECT_NE(pixel(x, y), kBlue) << x;
}

TEST_F(Surface3DTest, SurfacesBehindTheEyeOrEdgeOnDrawNothing)
{
    // Wholly behind the near plane.
    SObject* node = card(8, 16, true);
    ASSERT_FALSE(blank());
    moveInDepth(node, -1000);
    EXPECT_EQ(node->transform3D()->vertexCount, 0);
    EXPECT_TRUE(blank());
    // Back in front, it shows again where it was.
    moveInDepth(node, 0);
    EXPECT_EQ(leftmostPainted(), 8);
    // Edge-on: turned a quarter about y with its edge on the projection
    // centre, the plane holds the eye.
    node->matrix.setIdentity(player());
    node->transform3D()->setTranslation(0, projection().centreX);
    change(node, SurfaceTransform3D::kRotationY, 90);
    EXPECT_TRUE(node->transform3D()->bounds.isEmpty());
    EXPECT_TRUE(blank());
}

TEST_F(Surface3DTest, AMovedProjectionCentreMovesTheDrawing)
{
    SObject* node = card(8, 16, true);
    moveInDepth(node, 100);
    const int32_t before = leftmostPainted();
    const float focal = projection().focalLength;
    // Farther away, the card is drawn smaller, towards the centre.
    EXPECT_GT(before, 8);
    projection().centreX -= 30;
    top->invalidate();
    list->render();
    // Points at depth z move by (1 - f / (f + z)) of the centre's move.
    const float depth = 100 * projection().rasterFactor;
    const double moved = 30 * (1 - focal / (focal + depth));
    EXPECT_NEAR(before - leftmostPainted(), moved, 1.0);
    EXPECT_GT(checkAgainstProjection(node), 500);
}

TEST_F(Surface3DTest, ThreeDimensionalChildrenDrawTheirOwnPolygons)
{
    // A 3D card inside a 3D holder: the holder's surface holds no part of
    // the child, which draws over it through its own world matrix.
    SObject* holder = sprite(0);
    holder->matrix.setTranslate(4 * 20, 4 * 20, player());
    box(holder, 0, 10, 0, 10, kGreen, 1);
    SObject* child = sprite(0, holder);
    child->matrix.setTranslate(10 * 20, 20 * 20, player());
    box(child, 0, 40, 0, 30, kRed, 1);
    box(child, 40, 80, 0, 30, kBlue, 2);
    child->enable3D(player());
    holder->enable3D(player());
    list->invalidateAll();
    list->render();
    ASSERT_TRUE(child->transform3D()->laidOut);
    ASSERT_NE(surface3DOf(holder), nullptr);
    EXPECT_EQ(surface3DOf(holder)->width(), 14) << "the holder's own box only";
    EXPECT_EQ(pixel(6, 6), kGreen);
    change(child, SurfaceTransform3D::kRotationY, 40);
    EXPECT_GT(checkAgainstProjection(child, SRECT { 0, 16, 0, 16 }), 500);
    EXPECT_EQ(pixel(6, 6), kGreen);
}

TEST_F(Surface3DTest, AChainInsideACachedSurfaceOrAScrollWindowDrawsInThatTargetsSpace)
{
    // A holder at (5, 7) with a box of its own; a turned 3D card in it
    // draws into the holder's surface, whose origin is not the stage's, or
    // is moved by the holder's scroll window (2 pixels to the left).
    struct Case {
        const char* what;
        uint32_t reasons;
        int32_t scrolled;
    };
    const Case cases[] = {
        { "cached", RenderTarget::kCacheAsBitmap, 0 },
        { "scroll window without a surface", RenderTarget::kScrollRect, 2 },
        { "cached scroll window", RenderTarget::kScrollRect | RenderTarget::kCacheAsBitmap, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SObject* holder = sprite(c.reasons);
        holder->ownTarget()->scrollRect = RenderTarget::ScrollRect { c.scrolled * 20, 0, 90 * 20, 60 * 20 };
        holder->matrix.setTranslate(5 * 20, 7 * 20, player());
        box(holder, 0, 6, 0, 6, kGreen, 1);
        SObject* child = sprite(0, holder);
        child->matrix.setTranslate(10 * 20, 14 * 20, player());
        box(child, 0, 40, 0, 30, kRed, 1);
        box(child, 40, 80, 0, 30, kBlue, 2);
        child->enable3D(player());
        list->invalidateAll();
        list->render();
        change(child, SurfaceTransform3D::kRotationY, 30);
        const bool cached = c.reasons & RenderTarget::kCacheAsBitmap;
        if (cached) {
            ASSERT_TRUE(holder->ownTarget()->active());
            ASSERT_NE(stateOf(holder).surfaceOffsetX, 0);
            // The surface covers the polygon: its far side is not cut off.
            const SRECT drawn = child->transform3D()->rootBounds();
            const SRECT& covered = stateOf(holder).surfaceRectInParent;
            EXPECT_LE(covered.xmin, drawn.xmin - c.scrolled);
            EXPECT_GE(covered.xmax, drawn.xmax - c.scrolled);
            EXPECT_GE(covered.ymax, drawn.ymax);
        }
        const SRECT ownBox { 0, 20, 0, 20 };
        EXPECT_GT(checkAgainstProjection(child, ownBox, c.scrolled), 500);
        EXPECT_EQ(pixel(7, 9), kGreen);
        // A whole-pixel move of the holder moves the card with it (and
        // repaints nothing when cached); a turn below it draws the card
        // where it now is.
        const uint64_t paints = surface3DPaints(child);
        moveBy(holder, 3, 2);
        if (cached) {
            EXPECT_EQ(surface3DPaints(child), paints);
        }
        EXPECT_GT(checkAgainstProjection(child, ownBox, c.scrolled), 500);
        change(child, SurfaceTransform3D::kRotationY, -20);
        EXPECT_GT(checkAgainstProjection(child, ownBox, c.scrolled), 500);
        EXPECT_EQ(pixel(9, 10), kGreen);
        top->removeChild(holder);
        list->invalidateAll();
        list->render();
    }
}

TEST_F(Surface3DTest, AChainUnderACacheAsBitmapMatrixDrawsWhereItWouldUncached)
{
    // The holder's surface has a space of its own, drawn into the stage
    // through its inverse: a turned card in it must land, be hit and be
    // covered where it would be without the surface.
    struct Case {
        const char* what;
        MATRIX holder;
        MATRIX cacheMatrix;
    };
    const double r = 12 * M_PI / 180;
    const Case cases[] = {
        { "twice the size", matrixOf(1, 0, 0, 1, 5, 7), matrixOf(2, 0, 0, 2) },
        { "half as wide", matrixOf(1, 0, 0, 1, 5, 7), matrixOf(0.5, 0, 0, 1) },
        { "a turned holder, unturned surface",
            matrixOf(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 8, 4), matrixOf(1, 0, 0, 1) },
    };
    const SRECT ownBox { 0, 18, 0, 18 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SObject* holder = sprite(RenderTarget::kCacheAsBitmap);
        holder->matrix = c.holder;
        box(holder, 0, 6, 0, 6, kGreen, 1);
        holder->setBitmapCacheMatrix(&c.cacheMatrix);
        SObject* child = sprite(0, holder);
        child->matrix.setTranslate(10 * 20, 14 * 20, player());
        SObject* red = box(child, 0, 40, 0, 30, kRed, 1);
        box(child, 40, 80, 0, 30, kBlue, 2);
        child->enable3D(player());
        list->invalidateAll();
        list->render();
        change(child, SurfaceTransform3D::kRotationY, 30);
        ASSERT_TRUE(holder->ownTarget()->active());
        ASSERT_TRUE(stateOf(holder).throughCacheMatrix);
        // Where the flat card lay outside the turned one shows the stage.
        EXPECT_GT(checkAgainstProjection(child, ownBox), 500);
        // The holder's surface covers the polygon where it is drawn.
        const SRECT drawn = child->transform3D()->rootBounds();
        const SRECT& covered = stateOf(holder).surfaceRectInParent;
        EXPECT_LE(covered.xmin, drawn.xmin);
        EXPECT_GE(covered.xmax, drawn.xmax);
        EXPECT_LE(covered.ymin, drawn.ymin);
        EXPECT_GE(covered.ymax, drawn.ymax);
        // Hit where the red is drawn, missed where the stage shows (two
        // pixels away from any other colour: the surface's draw matrix
        // lies on whole raster units).
        const auto around = [&](int32_t x, int32_t y) {
            const uint32_t seen = pixel(x, y);
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    if (pixel(x + dx, y + dy) != seen)
                        return 0u;
            return seen;
        };
        int32_t hits = 0;
        for (int32_t y = 18; y < kHeight - 2; y += 3)
            for (int32_t x = 18; x < kWidth - 2; x += 3) {
                const uint32_t seen = around(x, y);
                if (seen != kRed && seen != kWhite)
                    continue;
                const SObject* hit = top->hitTestStagePoint(SPOINT { x * 20, y * 20 }, nullptr);
                if (seen == kRed) {
                    EXPECT_EQ(hit, red) << x << "," << y;
                    ++hits;
                } else {
                    EXPECT_EQ(hit, nullptr) << x << "," << y;
                }
            }
        EXPECT_GT(hits, 10);
        // Moving the holder moves the card with it.
        moveBy(holder, 3, 2);
        EXPECT_GT(checkAgainstProjection(child, ownBox), 500);
        top->removeChild(holder);
        list->invalidateAll();
        list->render();
    }
}

TEST_F(Surface3DTest, ABlendModeOnA3DNodeCompositesItsWholeChainOnce)
{
    // A half-transparent 3D holder in a layer group, its red box over
    // 0..40 pixels, and a 3D child whose blue box starts 20 pixels in: the
    // chain is composited as one picture, so where they overlap the blue
    // shows over the white stage alone, not over half-transparent red.
    SObject* holder = sprite(0);
    holder->matrix.setTranslate(8 * 20, 16 * 20, player());
    box(holder, 0, 40, 0, 30, kRed, 1);
    SObject* child = sprite(0, holder);
    child->matrix.setTranslate(20 * 20, 0, player());
    box(child, 0, 40, 0, 30, kBlue, 1);
    child->enable3D(player());
    holder->enable3D(player());
    holder->setBlendMode(kBlendLayer);
    ColorTransform half;
    half.alphaMultiplier = 128;
    half.updateFlags();
    holder->setColorTransform(half);
    list->invalidateAll();
    list->render();
    ASSERT_TRUE(child->transform3D()->laidOut);
    // White under a colour at alpha 128 / 256, channel by channel.
    const auto over = [](uint32_t colour) {
        uint32_t out = 0xFF000000;
        for (const int32_t shift : { 0, 8, 16 }) {
            const uint32_t c = (colour >> shift) & 0xFF;
            out |= ((c * 128 + 255 * 128) / 256) << shift;
        }
        return out;
    };
    struct Case {
        int32_t x;
        uint32_t want;
    };
    const Case cases[] = { { 15, over(kRed) }, { 38, over(kBlue) }, { 58, over(kBlue) } };
    for (const Case& c : cases) {
        const uint32_t got = pixel(c.x, 30);
        for (const int32_t shift : { 0, 8, 16 })
            EXPECT_NEAR(int32_t((got >> shift) & 0xFF), int32_t((c.want >> shift) & 0xFF), 3)
                << "at " << c.x << " channel " << shift;
    }
}

// A 3D holder pushed back in depth, with a box of its own, holding a turned
// 3D card; a drop shadow without blur, 4 pixels to the right, on the
// holder. The chain is flattened into the holder's filtered surface: the
// card is drawn where its projection puts it (the holder's depth kept) and
// the shadow follows its projected outline; without the filter the chain
// draws through its projections again.
class FlattenedChainTest : public Surface3DTest {
protected:
    static constexpr int32_t kShadowDistance = 4;
    void SetUp() override
    {
        Surface3DTest::SetUp();
        build(top);
    }
    void build(SObject* parent)
    {
        holder = sprite(0, parent);
        holder->matrix.setTranslate(4 * 20, 6 * 20, player());
        box(holder, 0, 8, 0, 8, kGreen, 1);
        child = sprite(0, holder);
        child->matrix.setTranslate(6 * 20, 12 * 20, player());
        box(child, 0, 40, 0, 30, kRed, 1);
        box(child, 40, 80, 0, 30, kBlue, 2);
        child->enable3D(player());
        holder->enable3D(player());
        list->invalidateAll();
        list->render();
        moveInDepth(holder, 150);
    }
    void setShadow(bool on)
    {
        FilterList filters;
        if (on) {
            auto* shadow = new SDropShadowFilter();
            shadow->blurX = shadow->blurY = 0;
            shadow->distance = kShadowDistance;
            shadow->angle = 0;
            filters.append(shadow);
        }
        setNodeFilters(holder, player(), filters);
        list->render();
    }
    // The holder's own picture (and its shadow) are left out.
    SRECT holderArea() const
    {
        const SRECT b = holder->transform3D()->rootBounds();
        return SRECT { b.xmin - 1, b.xmax + kShadowDistance + 2, b.ymin - 1, b.ymax + 1 };
    }
    // Every pixel the card's projection is sure of agrees; a pixel sure to
    // lie off the card whose point kShadowDistance to the left is sure to
    // lie on it is the shadow's black when shadowed, else the stage. The counts of card and shadow pixels
    // checked.
    struct Checked {
        int32_t card = 0;
        int32_t shadow = 0;
    };
    Checked checkCardAndShadow(bool shadowed)
    {
        const SurfaceTransform3D& record = *child->transform3D();
        const SRECT skip = holderArea();
        Checked checked;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (x >= skip.xmin && x < skip.xmax && y >= skip.ymin && y < skip.ymax)
                    continue;
                const uint32_t here = expectedAt(record, x, y);
                if (here == 0)
                    continue;
                if (here != kWhite) {
                    EXPECT_EQ(pixel(x, y), here) << "card at " << x << "," << y;
                    ++checked.card;
                } else {
                    const auto onCard = [&](int32_t at) {
                        const uint32_t c = expectedAt(record, at, y);
                        return c != 0 && c != kWhite;
                    };
                    // The shadow is the content's alpha moved by whole
                    // pixels: black wherever the card is sure to lie that
                    // far to the left.
                    const int32_t from = x - kShadowDistance;
                    if (shadowed && onCard(from)) {
                        EXPECT_EQ(pixel(x, y), 0xFF000000u) << "shadow at " << x << "," << y;
                        ++checked.shadow;
                    } else if (!shadowed || expectedAt(record, from, y) == kWhite) {
                        EXPECT_EQ(pixel(x, y), kWhite) << "stage at " << x << "," << y;
                    }
                }
                if (HasFailure())
                    return checked;
            }
        return checked;
    }
    // The holder's own box is drawn where its projection puts it, not
    // where its 2D placement would.
    void checkHolderBox()
    {
        const SurfaceTransform3D& record = *holder->transform3D();
        const RasterPoint centre = projectPointToRaster(record.world, 4 * 20, 4 * 20, 0, record.projection);
        const int32_t x = int32_t(std::lrint(centre.x)), y = int32_t(std::lrint(centre.y));
        EXPECT_EQ(pixel(x, y), kGreen) << x << "," << y;
        const int32_t flatX = holder->matrix.tx / 20 + 4, flatY = holder->matrix.ty / 20 + 4;
        EXPECT_GT(std::abs(x - flatX) + std::abs(y - flatY), 3) << "not at the 2D place";
    }

    // The card's stage bounds hold every pixel of its colours, and no
    // more than a pixel past them: the shadow is no part of them.
    void checkStageBounds()
    {
        const SRECT b = player()->coordinates().getBoundsOnStage(child);
        SRECT painted;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (pixel(x, y) == kRed || pixel(x, y) == kBlue)
                    rectUnion(&painted, painted, SRECT { x * 20, (x + 1) * 20, y * 20, (y + 1) * 20 });
        ASSERT_FALSE(painted.isEmpty());
        EXPECT_LE(b.xmin, painted.xmin);
        EXPECT_GE(b.xmax, painted.xmax);
        EXPECT_LE(b.ymin, painted.ymin);
        EXPECT_GE(b.ymax, painted.ymax);
        EXPECT_LE(b.xmax, painted.xmax + 20);
        EXPECT_GE(b.xmin, painted.xmin - 20);
    }

    // The holder below a 3D node of its own, which flattens too when
    // outerFiltered.
    void checkNestedChain(bool outerFiltered);
    void checkFadedNestedChain(bool outerFiltered);
    // Flattens node's chain through a filter that leaves its pixels as
    // they are.
    void flattenWithoutChange(SObject* node)
    {
        FilterList same;
        auto* identity = new SConvolutionFilter();
        identity->resizeConvolutionMatrix(1, 1);
        identity->matrixX = identity->matrixY = 1;
        identity->matrix[0] = 1;
        same.append(identity);
        setNodeFilters(node, player(), same);
        list->render();
        ASSERT_NE(node->ownTarget()->pixelSurface(), nullptr) << "the outer flat surface";
    }

    SObject* holder = nullptr;
    SObject* child = nullptr;
};

TEST_F(FlattenedChainTest, TheChainIsDrawnIntoTheFilteredSurfaceAndTheHaloFollowsItsProjection)
{
    // On the stage, and inside a cached sprite at the stage's origin whose
    // surface must hold the shadow too.
    for (const uint32_t ancestor : { 0u, RenderTarget::kCacheAsBitmap }) {
        SCOPED_TRACE(ancestor);
        SObject* outer = holder;
        if (ancestor) {
            top->removeChild(holder);
            outer = sprite(ancestor);
            build(outer);
        }
        setShadow(true);
        ASSERT_NE(holder->ownTarget()->pixelSurface(), nullptr) << "the flat surface";
        // Turned either way, then the holder moved: the surface is painted
        // again and nothing is left where the chain was.
        const std::function<void()> steps[] = {
            [&] { change(child, SurfaceTransform3D::kRotationY, 35); },
            [&] { change(child, SurfaceTransform3D::kRotationY, -25); },
            [&] { moveBy(holder, 5, 3); },
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(i);
            steps[i]();
            const Checked checked = checkCardAndShadow(true);
            EXPECT_GT(checked.card, 500);
            EXPECT_GT(checked.shadow, 20);
            checkHolderBox();
            checkStageBounds();
        }
        // The shadow lies within the surface drawn into the stage.
        const SRECT drawn = stateOf(outer).surfaceRectInParent;
        const SRECT card = child->transform3D()->rootBounds();
        EXPECT_LE(drawn.xmin, card.xmin);
        EXPECT_GE(drawn.xmax, card.xmax + kShadowDistance);

        setShadow(false);
        EXPECT_EQ(holder->ownTarget()->pixelSurface(), nullptr) << "the flat surface is freed";
        EXPECT_GT(checkCardAndShadow(false).card, 500);
        checkHolderBox();
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                ASSERT_NE(pixel(x, y), 0xFF000000u) << "no shadow left at " << x << "," << y;
        top->removeChild(outer);
        list->render();
    }
}

// The filtered holder below another 3D node, pushed back and moved: it
// flattens its own chain into a flat surface in the space its picture is
// drawn into, and that surface is drawn where the holder sits in the outer
// chain, so the shadow follows the projected card; without the filter the
// frame is the unfiltered chain's, byte for byte.
TEST_F(FlattenedChainTest, BelowAnother3DNodeTheFilteredNodeFlattensItsOwnChain)
{
    // The outer node plain, then flattening too through a filter that
    // leaves its pixels as they are: its flat surface holds the inner flat
    // surface's shadow.
    for (const bool outerFiltered : { false, true }) {
        SCOPED_TRACE(outerFiltered);
        checkNestedChain(outerFiltered);
    }
}

// The outer 3D node at half alpha: the nested flat surface is drawn under
// it as the holder's picture would be, so the card shows as it did
// unfiltered, half faded, once (also when the outer node flattens too and
// its fade applies where its own flat surface is drawn).
TEST_F(FlattenedChainTest, AnOuterNodesFadeReachesTheNestedFlatSurfaceOnce)
{
    for (const bool outerFiltered : { false, true }) {
        SCOPED_TRACE(outerFiltered);
        checkFadedNestedChain(outerFiltered);
    }
}

void FlattenedChainTest::checkFadedNestedChain(bool outerFiltered)
{
    top->removeChild(top->firstChild());
    SObject* base = sprite(0);
    base->enable3D(player());
    ColorTransform half;
    half.alphaMultiplier = 128;
    half.updateFlags();
    base->setColorTransform(half);
    build(base);
    change(child, SurfaceTransform3D::kRotationY, 35);
    const SurfaceTransform3D& record = *child->transform3D();
    std::vector<std::pair<SPOINT, uint32_t>> onCard;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (const uint32_t want = expectedAt(record, x, y); want != 0 && want != kWhite)
                onCard.push_back({ SPOINT { x, y }, pixel(x, y) });
    ASSERT_GT(onCard.size(), 500u);
    ASSERT_NE(onCard[0].second, kRed);
    ASSERT_NE(onCard[0].second, kBlue);
    if (outerFiltered)
        flattenWithoutChange(base);
    setShadow(true);
    ASSERT_NE(holder->ownTarget()->pixelSurface(), nullptr) << "the flat surface";
    for (const auto& [at, faded] : onCard)
        ASSERT_EQ(pixel(at.x, at.y), faded) << "at " << at.x << "," << at.y;
}

void FlattenedChainTest::checkNestedChain(bool outerFiltered)
{
    top->removeChild(top->firstChild());
    SObject* base = sprite(0);
    base->matrix.setTranslate(10 * 20, 4 * 20, player());
    base->enable3D(player());
    build(base);
    moveInDepth(base, 60);
    change(child, SurfaceTransform3D::kRotationY, -25);
    const std::vector<uint8_t> unfiltered = bytes();
    if (outerFiltered) {
        flattenWithoutChange(base);
        ASSERT_EQ(bytes(), unfiltered);
    }
    setShadow(true);
    ASSERT_NE(holder->ownTarget()->pixelSurface(), nullptr) << "the flat surface";
    const std::function<void()> steps[] = {
        [&] { change(child, SurfaceTransform3D::kRotationY, 35); },
        [&] { change(child, SurfaceTransform3D::kRotationY, -25); },
        [&] { moveBy(holder, 5, 3); },
        [&] { moveBy(holder, -5, -3); },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i]();
        const Checked checked = checkCardAndShadow(true);
        EXPECT_GT(checked.card, 500);
        EXPECT_GT(checked.shadow, 20);
        checkHolderBox();
        checkStageBounds();
    }
    setShadow(false);
    EXPECT_EQ(holder->ownTarget()->pixelSurface(), nullptr) << "the flat surface is freed";
    EXPECT_EQ(bytes(), unfiltered);
}

// A flat surface that cannot be made (its allocation fails) leaves the
// chain to its projections, that frame and after.
TEST_F(FlattenedChainTest, AFlatSurfaceThatCannotBeMadeLeavesTheChainToItsProjections)
{
    const CachedSurfaceMaker made = setCachedSurfaceMaker(
        [](RenderTarget*, int32_t, int32_t, uint32_t, uint32_t) -> PixelSurface* { return nullptr; });
    change(child, SurfaceTransform3D::kRotationY, 35);
    // The frame that finds it cannot be made, then the next ones.
    setShadow(true);
    for (const double turn : { 0.0, 35.0, -25.0 }) {
        SCOPED_TRACE(turn);
        if (turn != 0)
            change(child, SurfaceTransform3D::kRotationY, turn);
        EXPECT_GT(checkCardAndShadow(false).card, 500);
        checkHolderBox();
    }
    EXPECT_EQ(holder->ownTarget()->pixelSurface(), nullptr);
    setCachedSurfaceMaker(made);
}

TEST_F(Surface3DTest, TheProjectionInForceAgreesWithTheDrawing)
{
    // Point conversions ask the projection in force and the node's world
    // matrix; the corners they project must be the polygon's, at any
    // raster scale and after a script changed the record between frames.
    for (const int32_t scale : { 1, 4 }) {
        for (const bool touched : { false, true }) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << (touched ? ", record changed" : ""));
            setRasterScale(scale);
            SObject* node = card(8, 16, true);
            change(node, SurfaceTransform3D::kRotationY, 40);
            const SurfaceTransform3D& record = *node->transform3D();
            ASSERT_EQ(record.vertexCount, 4);
            if (touched)
                projection().computed = false;
            PerspectiveProjection* inForce = node->projectionInForce(player());
            ASSERT_EQ(inForce, &projection());
            Matrix3D world;
            ASSERT_TRUE(node->getMatrix3D(world, inForce));
            const SRECT& s = record.surfaceRect;
            const int32_t xs[4] = { s.xmin, s.xmax, s.xmax, s.xmin };
            const int32_t ys[4] = { s.ymax, s.ymax, s.ymin, s.ymin };
            for (int32_t i = 0; i < 4; ++i) {
                const RasterPoint p = projectPointToRaster(world, float(xs[i]), float(ys[i]), 0, inForce);
                EXPECT_NEAR(p.x, record.vertices[i].x, 1) << "corner " << i;
                EXPECT_NEAR(p.y, record.vertices[i].y, 1) << "corner " << i;
            }
            top->removeChild(node);
        }
    }
}

TEST_F(Surface3DTest, ASurfaceTooLargeForTheContentIsNotMadeAndTheNodeDrawsFlat)
{
    // Version 9 content makes no bitmap wider than 2880 pixels.
    player()->setRootMovieVersion(9);
    SObject* node = sprite(0);
    box(node, 0, 3000, 0, 30, kRed, 1);
    node->enable3D(player());
    change(node, SurfaceTransform3D::kRotationY, 30);
    EXPECT_EQ(surface3DOf(node), nullptr);
    EXPECT_FALSE(node->ownTarget()->active());
    // Flat: the box as its 2D self would draw it, unturned.
    EXPECT_EQ(pixel(90, 20), kRed);
    EXPECT_EQ(pixel(90, 40), kWhite);
    // A size that fits draws through the surface again.
    player()->setRootMovieVersion(43);
    node->invalidate();
    list->render();
    EXPECT_NE(surface3DOf(node), nullptr);
}

// A compositor that keeps what a projected surface is drawn with.
class ProjectedRecorder final : public QuietCompositor {
public:
    bool drawProjectedSurface(PixelSurface* texture, const float rows[9], const float offset[2],
        const ColorTransform& colour, const float* xy, int32_t count) override
    {
        this->texture = texture;
        std::copy(rows, rows + 9, this->rows);
        this->offset[0] = offset[0];
        this->offset[1] = offset[1];
        this->colour = colour;
        points.assign(xy, xy + 2 * count);
        return true;
    }
    bool texturesUpsideDown() const override { return upsideDown; }

    bool upsideDown = false;
    PixelSurface* texture = nullptr;
    float rows[9] = {};
    float offset[2] = { -1, -1 };
    ColorTransform colour;
    std::vector<float> points;
};

// A turned card with a drop shadow of its own (no blur, offset along the
// card's x axis) and no 3D children: the shadow is made in the card's own
// space and turns with it. Each pixel's eye ray meets the card's plane at
// a local point: on a box it shows the box, 10 pixels right (or left) of
// one the shadow's black, else the stage.
TEST_F(Surface3DTest, AFilteredCardDrawsItsFilteredSurfaceThroughItsProjection)
{
    projection().fieldOfView = 120 * PerspectiveProjection::kDegreesToRadians;
    SObject* plain = card(8, 16, true);
    change(plain, SurfaceTransform3D::kRotationY, 35);
    const std::vector<uint8_t> neverFiltered = bytes();
    top->removeChild(plain);
    list->render();
    SObject* node = card(8, 16, true);
    change(node, SurfaceTransform3D::kRotationY, 35);
    const auto shadowed = [&](double angle) {
        FilterList filters;
        auto* shadow = new SDropShadowFilter();
        shadow->blurX = shadow->blurY = 0;
        shadow->distance = 10;
        shadow->angle = angle;
        filters.append(shadow);
        setNodeFilters(node, player(), filters);
        list->render();
    };
    // A new filter, then a new turn: nothing is left where the shadow was.
    struct Case {
        double angle; // radians
        int32_t offset; // of the shadow along the card's x axis, pixels
        double turn; // about y, degrees
    };
    for (const Case c : { Case { 0, 10, 35 }, Case { M_PI, -10, -25 }, Case { M_PI, -10, 35 } }) {
        SCOPED_TRACE(c.turn);
        SCOPED_TRACE(c.angle);
        shadowed(c.angle);
        change(node, SurfaceTransform3D::kRotationY, c.turn);
        const SurfaceTransform3D& record = *node->transform3D();
        ASSERT_EQ(record.vertexCount, 4);
        int32_t onCard = 0, onShadow = 0;
        SPOINT cardPixel {}, shadowPixel {};
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                double local[3];
                if (!unprojectGlobalPoint(record.world, *record.projection, x, y, local))
                    continue;
                const double cx = local[0], cy = local[1], sx = cx - c.offset;
                const auto near = [](double value, double edge) { return std::fabs(value - edge) < 1.5; };
                if (near(cy, 0) || near(cy, 30) || near(cx, 0) || near(cx, 40) || near(cx, 80) || near(sx, 0)
                    || near(sx, 80))
                    continue;
                const bool rows = cy > 0 && cy < 30;
                uint32_t want = kWhite;
                if (rows && cx > 0 && cx < 80) {
                    want = cx < 40 ? kRed : kBlue;
                    cardPixel = SPOINT { x, y };
                    ++onCard;
                } else if (rows && sx > 0 && sx < 80) {
                    want = 0xFF000000;
                    shadowPixel = SPOINT { x, y };
                    ++onShadow;
                }
                ASSERT_EQ(pixel(x, y), want) << "at " << x << "," << y;
            }
        EXPECT_GT(onCard, 500);
        EXPECT_GT(onShadow, 100);
        // The shadow lies inside what the node invalidates and draws; it
        // makes no hits, the card does.
        EXPECT_TRUE(record.bounds.xmin <= shadowPixel.x && shadowPixel.x < record.bounds.xmax);
        EXPECT_EQ(
            top->hitTestStagePoint(SPOINT { shadowPixel.x * 20, shadowPixel.y * 20 }, nullptr), nullptr);
        EXPECT_NE(top->hitTestStagePoint(SPOINT { cardPixel.x * 20, cardPixel.y * 20 }, nullptr), nullptr);
    }
    setNodeFilters(node, player(), FilterList {});
    list->render();
    EXPECT_EQ(bytes(), neverFiltered);
}

// A filtered surface that cannot be made: the card draws unfiltered in
// that frame and after, byte for byte as a card never filtered, and no
// surface is asked for again once surfaces can be had.
TEST_F(Surface3DTest, AFilteredCardWhoseFilteredSurfaceCannotBeMadeDrawsUnfilteredForGood)
{
    const double turns[] = { 35, -25, 35 };
    std::vector<std::vector<uint8_t>> neverFiltered;
    SObject* plain = card(8, 16, true);
    for (const double turn : turns) {
        change(plain, SurfaceTransform3D::kRotationY, turn);
        neverFiltered.push_back(bytes());
    }
    top->removeChild(plain);
    list->render();
    SObject* node = card(8, 16, true);
    change(node, SurfaceTransform3D::kRotationY, turns[0]);
    const CachedSurfaceMaker made = setCachedSurfaceMaker(
        [](RenderTarget*, int32_t, int32_t, uint32_t, uint32_t) -> PixelSurface* { return nullptr; });
    FilterList filters;
    auto* shadow = new SDropShadowFilter();
    shadow->blurX = shadow->blurY = 0;
    shadow->distance = 10;
    filters.append(shadow);
    setNodeFilters(node, player(), filters);
    list->render();
    EXPECT_EQ(bytes(), neverFiltered[0]) << "the frame the surface could not be made";
    for (size_t i = 1; i < std::size(turns); ++i) {
        SCOPED_TRACE(i);
        // Surfaces can be had again for the last turn.
        if (i + 1 == std::size(turns))
            setCachedSurfaceMaker(made);
        change(node, SurfaceTransform3D::kRotationY, turns[i]);
        EXPECT_EQ(bytes(), neverFiltered[i]);
        EXPECT_EQ(node->transform3D()->surfaceRect, node->transform3D()->contentRect);
    }
    setCachedSurfaceMaker(made);
}

TEST_F(Surface3DTest, TheGPUCompositorTakesTheRowsAndVertices)
{
    setRasterScale(4);
    SObject* node = card(8, 16, true);
    change(node, SurfaceTransform3D::kRotationY, 50);
    SurfaceTransform3D& record = *node->transform3D();
    ASSERT_EQ(record.vertexCount, 4);
    ColorTransform tint;
    tint.redMultiplier = 128;
    tint.updateFlags();
    // The corners of the surface rectangle, in the order of the polygon.
    const float corners[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    for (const bool upsideDown : { false, true }) {
        SCOPED_TRACE(upsideDown);
        ProjectedRecorder g;
        g.upsideDown = upsideDown;
        ASSERT_TRUE(record.draw(nullptr, tint, surface3DOf(node), &g));
        EXPECT_EQ(g.texture, surface3DOf(node));
        EXPECT_EQ(g.colour, tint);
        EXPECT_EQ(g.offset[0], 0);
        ASSERT_EQ(g.points.size(), 8u);
        for (int32_t i = 0; i < 4; ++i) {
            const float x = g.points[2 * i], y = g.points[2 * i + 1];
            EXPECT_EQ(x, record.vertices[i].x);
            // Normalised texture coordinates at each corner, over raster
            // units; t runs from the bottom when textures are upside down.
            const float w = g.rows[6] * x + g.rows[7] * y + g.rows[8];
            const float s = (g.rows[0] * x + g.rows[1] * y + g.rows[2]) / w;
            const float t = (g.rows[3] * x + g.rows[4] * y + g.rows[5]) / w;
            EXPECT_NEAR(s, corners[i][0], 0.01) << "corner " << i;
            EXPECT_NEAR(t, upsideDown ? 1 - corners[i][1] : corners[i][1], 0.01) << "corner " << i;
        }
    }
    // No polygon, or no pixels: nothing is drawn.
    ProjectedRecorder g;
    EXPECT_FALSE(record.draw(nullptr, tint, nullptr, &g));
    moveInDepth(node, -1000);
    EXPECT_FALSE(record.draw(nullptr, tint, surface3DOf(node), &g));
    EXPECT_TRUE(g.points.empty());
}

} // namespace
