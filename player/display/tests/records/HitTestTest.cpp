// player/display/tests/records/HitTestTest.cpp: the shape hit test over a
// drawn stage: a donut's hole, clip layers and masks, invisible nodes, and
// the touch search that picks a nearby shape when a touch misses.
#include "player/display/TouchSearch.h"
#include "player/display/tests/records/FrameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint32_t kShapeRed = 0xFFFF0000;
constexpr int32_t kHitScale = 4;

// A square ring: the outer square clockwise filled on its right, the hole's
// square clockwise filled on its left (one fill, two contours).
std::vector<uint8_t> donut(int32_t x0, int32_t x1, int32_t h0, int32_t h1)
{
    using namespace qmvwriter;
    ShapeDefinition def;
    def.id = 1;
    def.version = 3;
    def.bounds = Rect { x0, x1, x0, x1 };
    FillStyle fill;
    fill.color = Rgba { 255, 0, 0, 255 };
    def.shape.styles.fills = { fill };
    ShapeRecord outer = ShapeRecord::moveTo(x0, x0);
    outer.fill1 = 1;
    ShapeRecord hole = ShapeRecord::moveTo(h0, h0);
    hole.fill0 = 1;
    hole.fill1 = 0;
    def.shape.records = { outer, ShapeRecord::lineBy(x1 - x0, 0), ShapeRecord::lineBy(0, x1 - x0),
        ShapeRecord::lineBy(x0 - x1, 0), ShapeRecord::lineBy(0, x0 - x1), hole,
        ShapeRecord::lineBy(h1 - h0, 0), ShapeRecord::lineBy(0, h1 - h0), ShapeRecord::lineBy(h0 - h1, 0),
        ShapeRecord::lineBy(0, h0 - h1) };
    return FrameFixture::shapeTagOf(def);
}

class HitTestTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        setRasterScale(kHitScale);
    }
    // The centre of pixel (x, y) in raster units.
    static SPOINT at(int32_t x, int32_t y)
    {
        return { x * kHitScale + kHitScale / 2, y * kHitScale + kHitScale / 2 };
    }
    TransformState stage() const
    {
        TransformState state;
        state.matrix = list->getStageMatrix();
        return state;
    }
    // What the shape test of the whole stage hits at pixel (x, y), and every
    // hit in order.
    SObject* hitAt(int32_t x, int32_t y, std::vector<SObject*>* all = nullptr, bool forced = false)
    {
        SObject* hit = nullptr;
        top->hitTestShape(&hit, stage(), at(x, y), nullptr, forced, false, all);
        return hit;
    }
};

TEST_F(HitTestTest, APointInTheHoleMissesAndOneOnTheRingHits)
{
    SObject* ring = place(donut(0, 800, 200, 600), 1, SRECT { 0, 800, 0, 800 });
    list->render();
    EXPECT_EQ(pixel(20, 20), 0xFFFFFFFFu) << "the hole is not drawn";
    EXPECT_EQ(pixel(5, 20), kShapeRed);
    EXPECT_EQ(hitAt(20, 20), nullptr);
    EXPECT_EQ(hitAt(5, 20), ring);
    EXPECT_EQ(hitAt(38, 38), ring);
    EXPECT_EQ(hitAt(45, 20), nullptr);
    // The winding count over the subtree agrees.
    EXPECT_EQ(ring->hitTestSubtree(stage(), nullptr, at(20, 20), true, nullptr), nullptr);
    EXPECT_EQ(ring->hitTestSubtree(stage(), nullptr, at(5, 20), true, nullptr), ring);
}

TEST_F(HitTestTest, ChildrenAfterTheirParentInvisibleNodesOnlyWhenForced)
{
    SObject* back = place(rectangle(0, 800, 0, 800, kShapeRed), 1, SRECT { 0, 800, 0, 800 });
    SObject* front = place(rectangle(400, 1200, 0, 800, kShapeRed), 2, SRECT { 400, 1200, 0, 800 });
    list->render();
    std::vector<SObject*> all;
    EXPECT_EQ(hitAt(30, 10, &all), front);
    EXPECT_EQ(all, (std::vector<SObject*> { back, front }));
    // The same from a stage point in twips.
    EXPECT_EQ(top->hitTestStagePoint(SPOINT { 30 * 20, 10 * 20 }, nullptr), front);
    std::vector<SObject*> under;
    top->collectObjectsUnderPoint(SPOINT { 30 * 20, 10 * 20 }, &under);
    EXPECT_EQ(under, all);
    front->setFlag(SObject::kVisible, false);
    EXPECT_EQ(hitAt(30, 10), back);
    EXPECT_EQ(hitAt(50, 10), nullptr);
    EXPECT_EQ(hitAt(50, 10, nullptr, true), front);
}

TEST_F(HitTestTest, AMissedClipLayerSkipsTheSiblingsItClips)
{
    // The layer at depth 1 clips depths up to 2 to the left 20 pixels.
    SObject* layer = place(rectangle(0, 400, 0, 800, kShapeRed), 1, SRECT { 0, 400, 0, 800 });
    layer->setClipDepth(2);
    SObject* clipped = place(rectangle(0, 1600, 0, 800, kShapeRed), 2, SRECT { 0, 1600, 0, 800 });
    SObject* unclipped = place(rectangle(1200, 1600, 0, 800, kShapeRed), 3, SRECT { 1200, 1600, 0, 800 });
    list->render();
    std::vector<SObject*> all;
    hitAt(10, 10, &all);
    EXPECT_NE(std::find(all.begin(), all.end(), clipped), all.end()) << "inside the clip";
    all.clear();
    EXPECT_EQ(hitAt(50, 10, &all), nullptr) << "outside the clip nothing it clips is hit";
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(hitAt(70, 10), unclipped);
}

TEST_F(HitTestTest, OutsideItsMaskANodeAndItsChildrenMiss)
{
    SObject* mask = place(rectangle(0, 400, 0, 400, kShapeRed), 1, SRECT { 0, 400, 0, 400 });
    SObject* masked = place(rectangle(0, 1200, 0, 1200, kShapeRed), 2, SRECT { 0, 1200, 0, 1200 });
    ASSERT_EQ(masked->setMask(mask), 1);
    list->render();
    std::vector<SObject*> all;
    hitAt(10, 10, &all);
    EXPECT_NE(std::find(all.begin(), all.end(), masked), all.end());
    all.clear();
    hitAt(40, 40, &all);
    EXPECT_EQ(std::find(all.begin(), all.end(), masked), all.end());
}

TEST_F(HitTestTest, AMissedTouchPicksTheNearestShapeWithinTheRadius)
{
    // A 2 x 2 pixel square at pixel 40; the touch lands 10 raster units to
    // the left of its top left corner.
    SObject* button = place(rectangle(800, 840, 800, 840, kShapeRed), 1, SRECT { 800, 840, 800, 840 });
    list->render();
    const SPOINT corner { 40 * kHitScale, 40 * kHitScale };
    const SPOINT touch { corner.x - 10, corner.y };
    TouchSearch search;
    TouchSearch::init(
        &search, touch, 20, 20, SRECT { touch.x - 20, touch.x + 20, touch.y - 20, touch.y + 20 });
    SObject* hit = nullptr;
    top->hitTestShape(&hit, stage(), touch, &search, false, false, nullptr);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(search.best, button);
    EXPECT_EQ(search.bestPoint.x, corner.x);
    EXPECT_EQ(search.bestPoint.y, corner.y);
    EXPECT_DOUBLE_EQ(search.bestDistance, 10.0);

    // Beyond the radius nothing is picked; an endpoint at distance 0 is no
    // candidate.
    TouchSearch::init(&search, { corner.x - 30, corner.y }, 20, 20,
        SRECT { corner.x - 50, corner.x - 10, corner.y - 20, corner.y + 20 });
    top->hitTestShape(&hit, stage(), search.point, &search, false, false, nullptr);
    EXPECT_EQ(search.best, nullptr);
    SPOINT nearest;
    EXPECT_FALSE(nearestEdgeEndpoint(nullptr, corner, &nearest));
}

TEST(TouchSearchRules, CandidatesAndRadii)
{
    TouchCandidate candidate;
    candidate.reset(SPOINT { 0, 0 }, 20);
    offerCandidate(&candidate, SPOINT { 30, 0 });
    EXPECT_FALSE(candidate.found());
    offerCandidate(&candidate, SPOINT { 12, 5 });
    EXPECT_TRUE(candidate.found());
    EXPECT_DOUBLE_EQ(candidate.distance, 13.0);
    // A unit matrix: the bounds grow by the radius minus half their size.
    MATRIX identity;
    const SRECT box { 0, 10, 0, 10 };
    EXPECT_TRUE(withinTouchRadius(identity, 20, SPOINT { 24, 5 }, box));
    EXPECT_FALSE(withinTouchRadius(identity, 20, SPOINT { 26, 5 }, box));
    EXPECT_FALSE(withinTouchRadius(identity, 20, SPOINT { 0, 0 }, SRECT {}));
}

} // namespace
