// Scale-9 regions, active masks and rectangular clips.
#include "player/display/ActiveMasks.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/RenderTarget.h"
#include "player/display/Scale9Mapping.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/tests/records/RecordsFixture.h"

namespace {

// Mapping tests use nodes that have only bounds and a matrix, while mask tests use nodes with real
// edges and a mask fill. The two groups share nothing but these helpers.
class Scale9AndMasksTest : public RecordsFixture {
protected:
    SObject* contentNode(int32_t kind, const SRECT& bounds)
    {
        SObject* node = shapeNode(kind);
        // The bounds are assigned directly and no edges are built; they are what the grid's
        // margins are measured against.
        node->bounds = bounds;
        return node;
    }
    // A rectangle's outline as the builder leaves it: its two vertical sides.
    void addRect(SObject* node, SPOINT a, SPOINT b, SPOINT c, SPOINT d)
    {
        EdgeBuilder builder;
        builder.init(player(), static_cast<DisplayList*>(nullptr), &node->edges);
        builder.contentLevel = 13;
        // The first corner is repeated at the end, so that four lines between neighbours close the
        // outline.
        const SPOINT corners[5] = { a, b, c, d, a };
        for (int i = 0; i < 4; ++i)
            builder.addCurve(ShapeCurve::line(corners[i], corners[i + 1]));
    }
    void addRect(SObject* node, const SRECT& r)
    {
        addRect(node, { r.xmin, r.ymin }, { r.xmax, r.ymin }, { r.xmax, r.ymax }, { r.xmin, r.ymax });
    }
    // A mask node: one mask fill and its rectangles.
    SObject* maskNode(SObject* parent)
    {
        SObject* mask = shapeNode();
        // shapeNode has already put the node under the root, so it is taken out before it joins
        // its real parent. It stays in the fixture's list and is freed with the others.
        level0()->removeChild(mask);
        parent->appendChild(mask);
        // The edges added later need this colour only as the node's fill. It is also the key by
        // which a clip entry refers to the mask.
        mask->colors = hooks->newColor(nullptr, nullptr);
        hooks->setMask(mask->colors);
        return mask;
    }
};

TEST_F(Scale9AndMasksTest, BuildFailsWithoutPositiveMarginsOrWithRotation)
{
    const SRECT bounds { 0, 100, 0, 100 };
    struct Case {
        SRECT grid;
        bool rotated;
        bool ok;
    };
    // Against bounds of 0 to 100, the second grid has no left margin, the third no right margin
    // (100 - 100 = 0) and the fourth no height in its centre (20 to 20). The last is the good
    // first grid again, on a rotated node.
    const Case cases[] = {
        { { 20, 80, 20, 80 }, false, true },
        { { 0, 80, 20, 80 }, false, false },
        { { 20, 100, 20, 80 }, false, false },
        { { 20, 80, 20, 20 }, false, false },
        { { 20, 80, 20, 80 }, true, false },
    };
    for (const Case& c : cases) {
        SObject* node = contentNode(CharacterDefinition::kSprite, bounds);
        // The angle is 16.16 fixed point, so this is 45 degrees.
        if (c.rotated)
            node->matrix.setRotationFixed(45 << 16);
        Scale9Mapping mapping;
        mapping.init(nullptr, MATRIX::identity());
        EXPECT_EQ(mapping.build(node, c.grid), c.ok);
    }
}

TEST_F(Scale9AndMasksTest, MarginsShrinkTogetherWhenTheObjectIsNarrower)
{
    // 100 wide with margins of 20, drawn 30 wide: each margin becomes
    // 20 x 30 / 41.
    SObject* node = contentNode(CharacterDefinition::kSprite, SRECT { 0, 100, 0, 100 });
    // 0.3 x 65536 is 19660.8. Truncated to 19660 it would make 100 units 29.999 wide; with the 1
    // added it becomes 19661, and the width is 30 even when truncated.
    node->matrix.setScaleFixed(int32_t(0.3 * 65536 + 1), MATRIX::kOne);
    Scale9Mapping mapping;
    mapping.init(nullptr, MATRIX::identity());
    ASSERT_TRUE(mapping.build(node, SRECT { 20, 80, 20, 80 }));
    // Adding 20, half the divisor, rounds to nearest: 600 / 41 is 14.6, and 620 / 41 gives 15.
    // Both margins are then 15, so the lines at 20 and 80 meet at 15 and the centre column has no
    // width left.
    const int32_t margin = (20 * 30 + 20) / 41;
    SPOINT out;
    mapping.mapPoint({ 20, 50 }, &out);
    EXPECT_EQ(out.x, margin);
    mapping.mapPoint({ 80, 50 }, &out);
    EXPECT_EQ(out.x, 30 - margin);
    mapping.mapPoint({ 100, 100 }, &out);
    EXPECT_EQ(out.x, 30);
    EXPECT_EQ(out.y, 100);
    // Rows keep their margins: 100 high stays 100 high.
    mapping.mapPoint({ 50, 20 }, &out);
    EXPECT_EQ(out.y, 20);
}

// A 3D node's 2D matrix is the identity: its 3D scales stretch the grid,
// and their reciprocals wait in its record for the renderer.
TEST_F(Scale9AndMasksTest, A3DNodeIsStretchedByIts3DScales)
{
    // In the first case the 100 units become 200 wide and 50 high. The margins of 20 keep their
    // size, so the far lines land at 180 and 30. A negative scale is refused.
    const struct {
        double scaleX, scaleY;
        bool ok;
        int32_t right, bottom; // where the grid's far lines land
    } cases[] = {
        { 2, 0.5, true, 200 - 20, 50 - 20 },
        { 1, 1, true, 80, 80 },
        { -1, 1, false, 0, 0 },
    };
    for (const auto& c : cases) {
        SObject* node = contentNode(CharacterDefinition::kSprite, SRECT { 0, 100, 0, 100 });
        // The 3D state is put together by hand: a target of the node's own, the transform record
        // on it, and the mode bit. The node's 2D matrix is left as it was created.
        RenderTarget* own = node->ensureOwnTarget(player());
        SurfaceTransform3D* record = own->ensureTransform3D();
        own->requestedReasons |= RenderTarget::k3DMode;
        record->setComponent(SurfaceTransform3D::kScaleX, c.scaleX);
        record->setComponent(SurfaceTransform3D::kScaleY, c.scaleY);
        Scale9Mapping mapping;
        mapping.init(nullptr, MATRIX::identity());
        // The build result is asserted, as mapping a point through a mapping that failed to build
        // would say nothing.
        ASSERT_EQ(mapping.build(node, SRECT { 20, 80, 20, 80 }), c.ok) << c.scaleX;
        if (!c.ok)
            continue;
        SPOINT out;
        mapping.mapPoint({ 80, 80 }, &out);
        EXPECT_EQ(out.x, c.right);
        EXPECT_EQ(out.y, c.bottom);
        // The record holds floats, hence the cast. Scales 2 and 0.5 leave reciprocals 0.5 and 2.
        EXPECT_FLOAT_EQ(record->scale9Reciprocal[0], float(1 / c.scaleX));
        EXPECT_FLOAT_EQ(record->scale9Reciprocal[1], float(1 / c.scaleY));
    }
}

TEST_F(Scale9AndMasksTest, PointsOnTheGridLinesFallInTheOuterCells)
{
    Scale9Mapping mapping;
    mapping.init(nullptr, MATRIX::identity());
    // The grid is assigned without a build, because regionOf is tested on the grid lines alone.
    mapping.grid = SRECT { 20, 80, 30, 70 };
    // Regions are numbered along the rows, as row x 3 + column. An x of 20 lies on the left line
    // and counts as column 0, so the middle row gives 3; one unit further in, 21 is column 1 and
    // gives 4. On the far side 80 already counts as column 2.
    EXPECT_EQ(mapping.regionOf({ 20, 50 }), 3);
    EXPECT_EQ(mapping.regionOf({ 21, 50 }), 4);
    EXPECT_EQ(mapping.regionOf({ 80, 50 }), 5);
    EXPECT_EQ(mapping.regionOf({ 50, 30 }), 1);
    // A y of 70 lies on the lower line, so the row is 2 and the region 2 x 3 + 1 = 7. The row rule
    // matches the column rule.
    EXPECT_EQ(mapping.regionOf({ 50, 70 }), 7);
}

TEST_F(Scale9AndMasksTest, AnOwnGridAppliesTheNodesMatrixOnce)
{
    // Scaled by 2 and moved by (6, 8) in a parent moved by (1000, 2000):
    // the content's outer lines scale, its margins keep their 20 units.
    SObject* node = contentNode(CharacterDefinition::kShape, SRECT { 0, 100, 0, 100 });
    // The arguments start with the move, then come the four matrix terms.
    node->matrix.set(6, 8, 2.0, 0, 0, 2.0);
    node->setScale9Grid(SRECT { 20, 80, 20, 80 });
    MATRIX own = node->matrix;
    MATRIX parentWorld;
    parentWorld.setTranslate(1000, 2000, nullptr);
    MATRIX world;
    // The node's own matrix is applied first and the parent's second, so content 0 lands at 6 +
    // 1000 = 1006 and content 100 at 200 + 1006 = 1206. The inner lines are 20 in from these, at
    // 1026 and 1186. With the node's matrix applied twice, content 0 would land at 1018 instead.
    MATRIX::concat(own, parentWorld, &world);
    Scale9Mapping mapping;
    // The caller supplies the storage, and getting its address back shows that a mapping was built
    // in it.
    ASSERT_EQ(node->getScale9Mapping(nullptr, world, &mapping, nullptr), &mapping);
    const struct {
        SPOINT content;
        SPOINT device;
    } cases[] = {
        { { 0, 0 }, { 1006, 2008 } },
        { { 20, 20 }, { 1026, 2028 } },
        { { 80, 80 }, { 1186, 2188 } },
        { { 100, 100 }, { 1206, 2208 } },
    };
    for (const auto& c : cases) {
        SPOINT out;
        mapping.mapPoint(c.content, &out);
        EXPECT_EQ(out.x, c.device.x) << c.content.x;
        EXPECT_EQ(out.y, c.device.y) << c.content.y;
    }
}

TEST_F(Scale9AndMasksTest, ChildShapesTakeTheParentsMappingChildSpritesDoNot)
{
    Scale9Mapping parent;
    parent.init(nullptr, MATRIX::identity());
    parent.grid = SRECT { 20, 80, 20, 80 };
    SObject* shape = contentNode(CharacterDefinition::kShape, SRECT { 0, 10, 0, 10 });
    shape->matrix.setTranslate(7, 9, nullptr);
    SObject* sprite = contentNode(CharacterDefinition::kSprite, SRECT { 0, 10, 0, 10 });
    Scale9Mapping mapping;
    Scale9Mapping* used = shape->getScale9Mapping(nullptr, MATRIX::identity(), &mapping, &parent);
    // The shape gets a mapping of its own with the parent's grid, not the parent's object. Its
    // move of (7, 9) goes into preMatrix, which differs from one child to the next.
    ASSERT_EQ(used, &mapping);
    EXPECT_EQ(mapping.grid, parent.grid);
    EXPECT_EQ(mapping.preMatrix.tx, 7);
    EXPECT_EQ(mapping.preMatrix.ty, 9);
    EXPECT_EQ(sprite->getScale9Mapping(nullptr, MATRIX::identity(), &mapping, &parent), nullptr);
    // A grid of the node's own that cannot apply leaves the parent's.
    sprite->setScale9Grid(SRECT { 0, 5, 0, 5 });
    EXPECT_EQ(sprite->getScale9Mapping(nullptr, MATRIX::identity(), &mapping, &parent), &parent);
}

TEST_F(Scale9AndMasksTest, MasksInsideTheirNodesOrUnderMasksAreInactive)
{
    SObject* parent = shapeNode(CharacterDefinition::kSprite);
    SObject* node = shapeNode();
    // A node has one parent at a time here: it leaves the root before it is appended elsewhere.
    level0()->removeChild(node);
    parent->appendChild(node);
    SObject* mask = shapeNode();
    node->setMask(mask);
    EXPECT_EQ(node->getActiveMask(), mask);
    // The mask half of the relation is not clipped by the node it masks.
    EXPECT_EQ(mask->getActiveMask(), nullptr);

    // The node's own parent as its mask.
    node->setMask(parent);
    // The mask contains the node it would clip, so the relation is set but gives no active mask.
    EXPECT_EQ(node->getActiveMask(), nullptr);

    // A mask below another mask.
    SObject* outer = shapeNode(CharacterDefinition::kSprite);
    SObject* inner = shapeNode();
    level0()->removeChild(inner);
    outer->appendChild(inner);
    SObject* other = shapeNode();
    // This makes outer a mask. inner lies below it and is then given to node as a mask, which is
    // refused although inner and node are not related in the tree.
    other->setMask(outer);
    node->setMask(inner);
    EXPECT_EQ(node->getActiveMask(), nullptr);
}

TEST_F(Scale9AndMasksTest, RectangularMasksAreOneRectangle)
{
    struct Case {
        const char* what;
        std::vector<SRECT> rects;
        bool rotated;
        bool rectangular;
        bool one;
    };
    // The smaller rectangle lies wholly inside the larger and adds nothing to the area, so the two
    // still count as one. The two side by side leave a gap from 100 to 200: every side is still
    // straight, but no single rectangle describes them.
    const Case cases[] = {
        { "one rectangle", { { 0, 100, 0, 100 } }, false, true, true },
        { "a smaller one inside", { { 0, 100, 0, 100 }, { 10, 50, 10, 50 } }, false, true, true },
        { "two side by side", { { 0, 100, 0, 100 }, { 200, 300, 0, 100 } }, false, true, false },
        { "turned 45 degrees", {}, true, false, false },
    };
    for (const Case& c : cases) {
        SObject* mask = shapeNode(CharacterDefinition::kSprite);
        for (const SRECT& r : c.rects) {
            SObject* piece = maskNode(mask);
            addRect(piece, r);
        }
        // The corners are the midpoints of a 100 unit square's sides, so none of the edges is
        // upright or level.
        if (c.rotated)
            addRect(maskNode(mask), { 50, 0 }, { 100, 50 }, { 50, 100 }, { 0, 50 });
        MaskRectState state;
        EXPECT_EQ(isRectangularMask(mask, &state), c.rectangular) << c.what;
        // oneRectangle is looked at only after the mask has passed as rectangular.
        if (c.rectangular) {
            EXPECT_EQ(state.oneRectangle, c.one) << c.what;
        }
    }
}

TEST_F(Scale9AndMasksTest, ClipRectanglesComeFromRectangularMasks)
{
    SObject* node = shapeNode();
    SObject* mask = maskNode(level0());
    addRect(mask, SRECT { 10, 60, 20, 80 });
    node->setMask(mask);
    // The entry names the mask by its colour record, and that is how the rectangle's source is
    // found again.
    const ClipStackEntry entry { mask->colors, nullptr };
    // The rectangle is both input and output: it comes in as the current clip and goes out cut
    // down to the mask, here from 0 to 1000 down to the mask's own extent.
    SRECT clip { 0, 1000, 0, 1000 };
    EXPECT_TRUE(maskClipRect(node, &entry, &clip, false));
    EXPECT_EQ(clip, (SRECT { 10, 60, 20, 80 }));
    // Outside the mask: an empty intersection.
    SRECT away { 500, 600, 500, 600 };
    EXPECT_FALSE(maskClipRect(node, &entry, &away, false));
    // A clip entry no source owns.
    RColor* stray = hooks->newColor(nullptr, nullptr);
    const ClipStackEntry unknown { stray, nullptr };
    EXPECT_FALSE(maskClipRect(node, &unknown, nullptr, false));
    // No node has this colour in its list, so the test has to free it.
    hooks->freeColors(stray);

    SRECT bounds;
    // The mask node's bounds were never assigned, so these values come from its edges. The two
    // upright sides are enough, as they give x 10 and 60 and both run from y 20 to 80.
    collectMaskEdgeBounds(mask, &bounds);
    EXPECT_EQ(bounds, (SRECT { 10, 60, 20, 80 }));
}

TEST_F(Scale9AndMasksTest, DisjointRectanglesIntersectToTheEmptyMarker)
{
    SRECT out;
    // The x ranges do not meet (the later start is 20, the earlier end 10), while the y ranges
    // overlap from 0 to 10. The y side is marked as well, so an empty result keeps no usable half.
    rectIntersect(SRECT { 0, 10, 0, 10 }, SRECT { 20, 30, 0, 10 }, &out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(out.xmax, SRECT::kEmpty);
    EXPECT_EQ(out.ymin, SRECT::kEmpty);
    // The later start and the earlier end are taken on each axis: x from 5 to 10, y from 2 to 4.
    rectIntersect(SRECT { 0, 10, 0, 10 }, SRECT { 5, 30, 2, 4 }, &out);
    EXPECT_EQ(out, (SRECT { 5, 10, 2, 4 }));
}

} // namespace
