// render/software/surfaces/cached/tests/ProjectedHitTest.cpp: content drawn
// through a 3D projection is hit, measured and dragged where the eye sees
// it, not where its 2D placement would put it; and the stage bounds of
// older content.
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/Surface3DHooks.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/input/MouseState.h"
#include "player/input/PlayerDrag.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/surfaces/Surfaces3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Component = SurfaceTransform3D::Component;

class ProjectedHitTest : public CachedFixture {
protected:
    void SetUp() override
    {
        CachedFixture::SetUp();
        installSurfaces3D();
        // The stage's own projection, centred on it, as a movie root has.
        top->setOwnProjection(new PerspectiveProjection(PerspectiveProjection::forMovieRoot(
            55, 1, SRECT { 0, kWidth * 20, 0, kHeight * 20 }, list->getProjectionViewMatrix())));
    }
    void TearDown() override
    {
        Surface3DHooks::install(nullptr);
        CachedFixture::TearDown();
    }

    // A card at (20, 10) holding a button with a 40 x 20 box, turned and
    // pushed back in 3D; nested puts the button in a second 3D card inside,
    // tipped about x.
    struct Card {
        SObject* card = nullptr;
        SObject* holder = nullptr; // the 3D node the button lies in
        SObject* button = nullptr;
        SObject* box = nullptr;
    };
    Card makeCard(double rotX, double rotY, double z, bool nested)
    {
        Card c;
        c.card = sprite(0);
        c.card->matrix = matrixOf(1, 0, 0, 1, 20, 10);
        c.card->enable3D(player());
        turn(c.card, rotX, rotY, z);
        c.holder = c.card;
        if (nested) {
            c.holder = sprite(0, c.card);
            c.holder->enable3D(player());
            turn(c.holder, 30, 0, 0);
        }
        c.button = shapeNode(CharacterDefinition::kButton);
        level0()->removeChild(c.button);
        c.button->setFlag(SObject::kVisible, true);
        c.holder->appendChild(c.button);
        c.box = box(c.button, 0, 40, 0, 20, kRed);
        list->invalidateAll();
        list->render();
        return c;
    }
    static void turn(SObject* node, double rotX, double rotY, double z)
    {
        SurfaceTransform3D* record = node->transform3D();
        record->setComponent(Component::kRotationX, rotX);
        record->setComponent(Component::kRotationY, rotY);
        record->setTranslation(2, z);
        node->invalidate(SObject::kContentChanged);
    }
    // Where the eye sees a point (pixels) of node's plane: stage pixels at
    // raster scale 1.
    SPOINTF seen(SObject* node, double x, double y)
    {
        PerspectiveProjection* projection = node->projectionInForce(player());
        Matrix3D world;
        EXPECT_TRUE(node->getMatrix3D(world, projection));
        Vector4 p
            = Matrix3D::multiply(projection->projection, world).transform(float(x * 20), float(y * 20), 0, 1);
        return SPOINTF { p.x / p.w, p.y / p.w };
    }
    // The point (pixels) of node's plane the eye sees at a stage pixel.
    SPOINTF under(SObject* node, SPOINTF stage)
    {
        PerspectiveProjection* projection = node->projectionInForce(player());
        Matrix3D world;
        double local[3] = { 0, 0, 0 };
        EXPECT_TRUE(node->getMatrix3D(world, projection));
        EXPECT_TRUE(unprojectGlobalPoint(world, *projection, stage.x, stage.y, local));
        return SPOINTF { float(local[0]), float(local[1]) };
    }
    static SPOINT pixel(SPOINTF p) { return SPOINT { int32_t(std::lrint(p.x)), int32_t(std::lrint(p.y)) }; }
    SObject* shapeAt(SPOINT p) { return top->hitTestStagePoint(SPOINT { p.x * 20, p.y * 20 }, nullptr); }
    SObject* pointerAt(SPOINT p) { return list->hitTestMouse(p, 0); }
};

struct Pose {
    const char* name;
    double rotX, rotY, z;
    bool nested;
    // Whether the 2D place of the box's corner (38, 18) is still on it.
    bool flatCornerHits;
};
const Pose kPoses[] = {
    { "facing the eye", 0, 0, 0, false, true },
    { "turned about y", 0, 60, 0, false, false },
    { "tipped about x", 50, 0, 0, false, false },
    { "pushed back", 0, 0, 300, false, false },
    { "turned and pushed back", 30, 40, 150, false, false },
    { "inside a second 3D card", 0, 45, 0, true, false },
};

// Both hit tests find the button where its projection lies, and miss where
// its 2D bounds would be.
TEST_F(ProjectedHitTest, ContentIsHitWhereTheProjectionShowsIt)
{
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        const Card c = makeCard(pose.rotX, pose.rotY, pose.z, pose.nested);
        const SPOINT on = pixel(seen(c.holder, 30, 10));
        EXPECT_EQ(shapeAt(on), c.box);
        EXPECT_EQ(pointerAt(on), c.button);
        EXPECT_EQ(c.box->hitTestStagePoint(SPOINT { on.x * 20, on.y * 20 }, nullptr), c.box)
            << "the box's own test, from inside the 3D card";
        const SPOINT beside = pixel(seen(c.holder, 46, 10));
        EXPECT_EQ(shapeAt(beside), nullptr) << "right of the box";
        EXPECT_EQ(c.box->hitTestStagePoint(SPOINT { beside.x * 20, beside.y * 20 }, nullptr), nullptr);
        EXPECT_EQ(pointerAt(beside), nullptr);
        const SPOINT flatCorner { 20 + 38, 10 + 18 };
        EXPECT_EQ(shapeAt(flatCorner) == c.box, pose.flatCornerHits) << "the 2D place of a corner";
        EXPECT_EQ(pointerAt(flatCorner) == c.button, pose.flatCornerHits);
        top->removeChild(c.card);
    }
}

// A button in a turned 3D card that lies mostly off its 3D holder's own
// small box is hit where its projection shows it, both ways; with a drop
// shadow on the holder (the chain flattened into the holder's filtered
// surface) the shadow beside the button is drawn but never hit, also
// when the card lies below another 3D node and flattens its own chain.
TEST_F(ProjectedHitTest, A3DChildOffItsHoldersPictureIsHitWhereItIsDrawn)
{
    struct Case {
        bool shadowed;
        bool nested;
    };
    for (const auto [shadowed, nested] :
        { Case { false, false }, Case { true, false }, Case { true, true } }) {
        SCOPED_TRACE(shadowed);
        SCOPED_TRACE(nested);
        Card c;
        SObject* outer = nullptr;
        if (nested) {
            outer = sprite(0);
            outer->matrix = matrixOf(1, 0, 0, 1, 3, 2);
            outer->enable3D(player());
        }
        c.card = sprite(0, outer);
        c.card->matrix = matrixOf(1, 0, 0, 1, 10, 6);
        box(c.card, 0, 6, 0, 6, kGreen);
        c.card->enable3D(player());
        c.holder = sprite(0, c.card);
        c.holder->matrix = matrixOf(1, 0, 0, 1, 12, 14);
        c.holder->enable3D(player());
        turn(c.holder, 0, 35, 0);
        c.button = shapeNode(CharacterDefinition::kButton);
        level0()->removeChild(c.button);
        c.button->setFlag(SObject::kVisible, true);
        c.holder->appendChild(c.button);
        c.box = box(c.button, 0, 40, 0, 20, kRed);
        if (shadowed) {
            FilterList filters;
            auto* shadow = new SDropShadowFilter();
            shadow->blurX = shadow->blurY = 0;
            shadow->distance = 4;
            shadow->angle = 0;
            filters.append(shadow);
            setNodeFilters(c.card, player(), filters);
        }
        list->invalidateAll();
        list->render();
        for (const double x : { 4.0, 20.0, 36.0 }) {
            const SPOINT on = pixel(seen(c.holder, x, 10));
            EXPECT_EQ(CachedFixture::pixel(on.x, on.y), kRed) << x;
            EXPECT_EQ(shapeAt(on), c.box) << x;
            EXPECT_EQ(pointerAt(on), c.button) << x;
        }
        const SPOINT beside = pixel(seen(c.holder, 42.5, 10));
        EXPECT_EQ(CachedFixture::pixel(beside.x, beside.y), shadowed ? 0xFF000000u : 0xFFFFFFFFu);
        EXPECT_EQ(shapeAt(beside), nullptr);
        EXPECT_EQ(pointerAt(beside), nullptr);
        top->removeChild(outer ? outer : c.card);
    }
}

// A card in a window scrolled 6 pixels right, drawn or not through the
// window's surface, is hit where its pixels are drawn (inside the edges of
// the red drawn on its middle row, by more than the few pixels the hit
// test's surface corner lies off the painted content), and its point
// conversions agree.
TEST_F(ProjectedHitTest, ACardUnderAScrolledWindowIsHitWhereItIsDrawn)
{
    struct Case {
        const char* what;
        uint32_t reasons;
        double rotY;
    };
    for (const Case& c : { Case { "facing the eye", RenderTarget::kScrollRect, 0 },
             Case { "turned", RenderTarget::kScrollRect, 40 },
             Case { "turned, in the window's surface",
                 RenderTarget::kScrollRect | RenderTarget::kCacheAsBitmap, 40 } }) {
        SCOPED_TRACE(c.what);
        SObject* window = sprite(c.reasons);
        window->ownTarget()->scrollRect = RenderTarget::ScrollRect { 6 * 20, 0, 90 * 20, 60 * 20 };
        window->matrix = matrixOf(1, 0, 0, 1, 10, 0);
        Card card;
        card.card = sprite(0, window);
        card.card->matrix = matrixOf(1, 0, 0, 1, 20, 10);
        card.card->enable3D(player());
        turn(card.card, 0, c.rotY, 0);
        card.button = shapeNode(CharacterDefinition::kButton);
        level0()->removeChild(card.button);
        card.button->setFlag(SObject::kVisible, true);
        card.card->appendChild(card.button);
        card.box = box(card.button, 0, 40, 0, 20, kRed);
        list->invalidateAll();
        list->render();
        const int32_t row = 20;
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < kWidth; ++x)
            if (CachedFixture::pixel(x, row) == kRed) {
                first = first < 0 ? x : first;
                last = x;
            }
        ASSERT_GT(last, first + 10);
        if (c.rotY == 0) {
            EXPECT_EQ(first, 10 + 20 - 6);
        }
        // Hit up to the drawn edges, missed just past them.
        for (const int32_t x : { first + 1, first + 5, last - 5, last - 1 }) {
            EXPECT_EQ(shapeAt(SPOINT { x, row }), card.box) << x;
            EXPECT_EQ(pointerAt(SPOINT { x, row }), card.button) << x;
        }
        for (const int32_t x : { first - 2, last + 2 }) {
            EXPECT_EQ(shapeAt(SPOINT { x, row }), nullptr) << x;
            EXPECT_EQ(pointerAt(SPOINT { x, row }), nullptr) << x;
        }
        // The card's middle row is seen where the red is drawn.
        const SPOINTF middle = seen(card.card, 20, 10);
        EXPECT_GT(middle.x, first);
        EXPECT_LT(middle.x, last);
        top->removeChild(window);
    }
}

// Bounds on the stage are those of the projected box, whose corners round
// outward to whole pixels.
TEST_F(ProjectedHitTest, StageBoundsAreTheProjectedBounds)
{
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        const Card c = makeCard(pose.rotX, pose.rotY, pose.z, pose.nested);
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const SPOINT corner :
            { SPOINT { 0, 0 }, SPOINT { 40, 0 }, SPOINT { 40, 20 }, SPOINT { 0, 20 } }) {
            const SPOINTF p = seen(c.holder, corner.x, corner.y);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        for (SObject* node : { c.box, c.button }) {
            const SRECT b = player()->coordinates().getBoundsOnStage(node);
            EXPECT_NEAR(b.xmin, x0 * 20, 20);
            EXPECT_NEAR(b.xmax, x1 * 20, 20);
            EXPECT_NEAR(b.ymin, y0 * 20, 20);
            EXPECT_NEAR(b.ymax, y1 * 20, 20);
        }
        top->removeChild(c.card);
    }
}

// On a stage shown at twice its size the projection maps through the
// stage's view once: the box is hit where it is drawn, and its stage bounds
// are in the stage's own twips.
TEST_F(ProjectedHitTest, AZoomedStageIsMappedThroughOnce)
{
    list->updateStageMatrix(SRECT { 0, 48 * 20, 0, 32 * 20 }, SRECT { 0, kWidth, 0, kHeight }, 0, 0);
    top->setOwnProjection(new PerspectiveProjection(PerspectiveProjection::forMovieRoot(
        55, 1, SRECT { 0, 48 * 20, 0, 32 * 20 }, list->getProjectionViewMatrix())));
    for (const double rotY : { 0.0, 50.0 }) {
        SCOPED_TRACE(rotY);
        const Card c = makeCard(0, rotY, 0, false);
        c.card->transform3D()->setTranslation(0, 5);
        c.card->transform3D()->setTranslation(1, 5);
        c.card->invalidate();
        list->render();
        // Raster pixels are half pixels of the stage: its twips are 10 a
        // raster unit.
        const auto stageTwips = [](SPOINTF raster) {
            return SPOINT { int32_t(std::lrint(raster.x * 10)), int32_t(std::lrint(raster.y * 10)) };
        };
        const SPOINTF middle = seen(c.holder, 20, 10);
        if (rotY == 0) {
            EXPECT_NEAR(middle.x, 2 * (5 + 20), 0.01) << "depth 0 lands on the zoomed 2D place";
            EXPECT_NEAR(middle.y, 2 * (5 + 10), 0.01);
        }
        EXPECT_EQ(top->hitTestStagePoint(stageTwips(middle), nullptr), c.box);
        EXPECT_EQ(pointerAt(pixel(middle)), c.button);
        EXPECT_EQ(FrameFixture::pixel(pixel(middle).x, pixel(middle).y), kRed) << "drawn where it is hit";
        EXPECT_EQ(top->hitTestStagePoint(stageTwips(seen(c.holder, 46, 10)), nullptr), nullptr);
        EXPECT_EQ(pointerAt(pixel(seen(c.holder, 46, 10))), nullptr);
        const SPOINT beside = pixel(seen(c.holder, 46, 10));
        EXPECT_NE(FrameFixture::pixel(beside.x, beside.y), kRed) << "nothing drawn where nothing is hit";
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const SPOINT corner :
            { SPOINT { 0, 0 }, SPOINT { 40, 0 }, SPOINT { 40, 20 }, SPOINT { 0, 20 } }) {
            const SPOINTF p = seen(c.holder, corner.x, corner.y);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        const SRECT b = player()->coordinates().getBoundsOnStage(c.box);
        EXPECT_NEAR(b.xmin, x0 * 10, 10);
        EXPECT_NEAR(b.xmax, x1 * 10, 10);
        EXPECT_NEAR(b.ymin, y0 * 10, 10);
        EXPECT_NEAR(b.ymax, y1 * 10, 10);
        top->removeChild(c.card);
    }
}

// Older content measures a subtree's stage bounds through the whole chain,
// each part under its own matrix; later content maps the subtree's own
// bounds, which a turn widens.
TEST_F(ProjectedHitTest, OlderContentMeasuresStageBoundsThroughTheChain)
{
    const double r = M_PI / 4;
    SObject* node = sprite(0);
    node->matrix = matrixOf(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 40, 20);
    SObject* leaf = box(node, 0, 20, 0, 10, kRed);
    leaf->matrix = matrixOf(std::cos(r), -std::sin(r), std::sin(r), std::cos(r));
    list->render();
    const SRECT mapped = player()->coordinates().getBoundsOnStage(node);
    EXPECT_LE(mapped.xmin, 800 - 80);
    EXPECT_GT(mapped.ymax, 600 + 100);
    player()->lowerApiLevel(7);
    const SRECT walked = player()->coordinates().getBoundsOnStage(node);
    EXPECT_NEAR(walked.xmin, 800, 2);
    EXPECT_NEAR(walked.xmax, 1200, 2);
    EXPECT_NEAR(walked.ymin, 400, 2);
    EXPECT_NEAR(walked.ymax, 600, 2);
}

// A node whose mask is drawn through 3D is passed by.
TEST_F(ProjectedHitTest, ANodeMaskedByA3DNodeIsPassedBy)
{
    SObject* masked = sprite(0);
    SObject* leaf = box(masked, 0, 60, 0, 40, kBlue);
    SObject* mask = sprite(0);
    box(mask, 0, 96, 0, 64, kRed);
    masked->setMask(mask);
    const auto leafHit = [&] {
        std::vector<SObject*> hits;
        top->hitTestStagePoint(SPOINT { 10 * 20, 10 * 20 }, &hits);
        return std::count(hits.begin(), hits.end(), leaf) != 0;
    };
    list->render();
    EXPECT_TRUE(leafHit());
    mask->enable3D(player());
    list->render();
    EXPECT_FALSE(leafHit());
    masked->setMask(nullptr);
}

// A dragged 3D card keeps the point grabbed under the pointer (with the
// centre locked, its origin); a 2D node inside a 3D card does too.
TEST_F(ProjectedHitTest, ADraggedNodeStaysUnderThePointer)
{
    struct Case {
        const char* name;
        double rotX, rotY, z;
        bool inner2D;
        bool lockCenter;
    };
    const Case cases[] = {
        { "facing the eye", 0, 0, 0, false, false },
        { "turned about y", 0, 60, 0, false, false },
        { "turned and pushed back", 30, 40, 150, false, false },
        { "turned, centre locked", 20, 50, 0, false, true },
        { "a 2D node in a turned card", 30, 40, 0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Card card = makeCard(c.rotX, c.rotY, c.z, false);
        SObject* dragged = c.inner2D ? card.button : card.card;
        const SPOINT grab = pixel(seen(card.card, 30, 10));
        const SPOINTF held = under(card.card, SPOINTF { float(grab.x), float(grab.y) });
        player()->mouse().mousePosition = grab;
        player()->drag().startDrag(dragged, c.lockCenter, false, 0, 0, 0, 0);
        for (const SPOINT to : { SPOINT { 50, 30 }, SPOINT { 30, 36 } }) {
            player()->drag().updateDrag(to);
            list->render();
            const SPOINTF stage { float(to.x), float(to.y) };
            if (c.lockCenter) {
                const SPOINTF origin = seen(card.card, 0, 0);
                EXPECT_NEAR(origin.x, stage.x, 0.1);
                EXPECT_NEAR(origin.y, stage.y, 0.1);
                continue;
            }
            // The card's point under the pointer is the one grabbed (the
            // inner node moves in the card's plane, offset from it).
            const SPOINTF now = under(card.card, stage);
            const float dx = c.inner2D ? float(dragged->matrix.tx) / 20 : 0;
            const float dy = c.inner2D ? float(dragged->matrix.ty) / 20 : 0;
            EXPECT_NEAR(now.x - dx, held.x, 0.1);
            EXPECT_NEAR(now.y - dy, held.y, 0.1);
        }
        player()->drag().stopDrag();
        top->removeChild(card.card);
    }
}

} // namespace
