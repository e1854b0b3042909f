// The drawing side of display lists and nodes: the stage matrix, the
// background colour, content scales, the calc pass with its colour
// transforms and invalidation, the texture-interface test, blend modes,
// the transform properties, masks, and what the player core asks of them.
#include "legacy/objects/LegacyBlendMode.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/BitmapNodeHooks.h"
#include "player/display/BlendMode.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/RasterFrameHooks.h"
#include "player/display/RenderTarget.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/core/PixelSurface.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Arguments run xmin, xmax, ymin, ymax, not left, top, right, bottom: rect(0, 1100, 0, 800) is
// 1100 wide and 800 high.
SRECT rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    return SRECT { xmin, xmax, ymin, ymax };
}

// Tests work on the main display list of the fixture's player. A typical one attaches a surface,
// builds nodes with node(), hangs them under level0(), marks them changed, runs calc() and
// compares dirty() with the rectangles it expects. Nodes made by node() start without a parent, so
// a calc pass cannot reach them until they are appended.
class DisplayDrawingTest : public LegacyPlayerFixture {
protected:
    DisplayList& mainList() { return *player()->mainDisplayList(); }
    RenderTarget& target() { return *mainList().rootTarget(); }
    // Gives the main list's target a surface so that it records changes.
    void attachSurface(int32_t width, int32_t height)
    {
        // The fixture owns the surface and the target gets a bare pointer, so the pointer has to
        // be taken back in TearDown() while the target still exists.
        surface = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, width, height, kSurface32Opaque);
        target().setPixelSurface(surface.get());
        // Starts the test from an empty dirty list, whatever attaching the surface may have
        // recorded.
        target().clearDirty();
    }
    void TearDown() override
    {
        // The detaching must come before the base tear-down, which disposes of the player, and
        // before the surface member is destroyed with the fixture. Tests that attached nothing
        // skip it.
        if (surface)
            target().setPixelSurface(nullptr);
        LegacyPlayerFixture::TearDown();
    }
    SObject* node(int32_t kind, const SRECT& bounds)
    {
        // The node is created from a raw pointer to its definition, so the definitions are kept
        // here for the whole test. Each is allocated on its own: when the vector grows it moves
        // the owning pointers, and the definitions that earlier nodes refer to stay where they
        // are.
        kinds.push_back(std::make_unique<CharacterDefinition>());
        kinds.back()->kind = kind;
        SObject* n = SObject::create(gc(), kinds.back().get());
        n->bounds = bounds;
        // Without this flag a node under test would invalidate nothing unless it is a mask, as the
        // hidden-node test shows.
        n->setFlag(SObject::kVisible, true);
        return n;
    }
    // The rectangles are copied out in the order they were recorded, so a comparison with this
    // result checks the order as well as the values.
    std::vector<SRECT> dirty()
    {
        std::vector<SRECT> out;
        for (int32_t i = 0; i < target().dirtyCount(); ++i)
            out.push_back(target().dirtyRect(i));
        return out;
    }
    // The calc pass from the main list's top, as the frame pass runs it.
    void calc()
    {
        // Starting from a default state means nothing is added above the top: a node with bounds
        // 0..200 moved by 500 gets device bounds 500..700.
        TransformState stage;
        mainList().getRoot()->calcTree(stage, 0);
    }

    std::unique_ptr<MemoryPixelSurface> surface;
    std::vector<std::unique_ptr<CharacterDefinition>> kinds;
};

// --- Display list -------------------------------------------------------------------------

TEST_F(DisplayDrawingTest, AMovieShownWholeInADoubleSizeViewIsScaledByATenth)
{
    // A surface is needed for the later check that nothing is invalidated; without one the target
    // records no changes and that check would prove nothing.
    attachSurface(1100, 800);
    DisplayList& list = mainList();
    // There are 20 units to a stage pixel, so 11000 x 8000 is a 550 x 400 movie. The scale is 1100
    // / 11000 = 800 / 8000 = 0.1 in both axes, leaving no spare room to centre in.
    list.updateStageMatrix(rect(0, 11000, 0, 8000), rect(0, 1100, 0, 800), 0, DisplayList::kShowAll);
    const MATRIX& m = list.getStageMatrix();
    EXPECT_NEAR(m.getA(), 0.1, 1e-4);
    EXPECT_NEAR(m.getD(), 0.1, 1e-4);
    EXPECT_EQ(m.getB(), 0);
    EXPECT_EQ(m.getC(), 0);
    EXPECT_EQ(m.tx, 0);
    EXPECT_EQ(m.ty, 0);
    EXPECT_EQ(target().rasterScale(), 1);
    // The root node carries its own copy of the stage matrix, which has to stay equal to the
    // list's.
    EXPECT_EQ(list.getRoot()->stageMatrix, m);
    double scale[2];
    list.getViewScale(scale);
    // The view scale is per stage pixel, not per unit: 0.1 * 20 = 2.
    EXPECT_NEAR(scale[0], 2.0, 1e-3) << "two pixels per stage pixel";

    // The same recomputation changes nothing and invalidates nothing.
    target().clearDirty();
    // Remembered so that the identical second call can be shown to ask for no redraw.
    const int32_t redraws = list.redrawsNow;
    list.updateStageMatrix(rect(0, 11000, 0, 8000), rect(0, 1100, 0, 800), 0, DisplayList::kShowAll);
    EXPECT_EQ(target().dirtyCount(), 0);
    EXPECT_EQ(list.redrawsNow, redraws);

    // A shift of 2 draws at raster scale 4 over a target four times wider.
    list.updateStageMatrix(rect(0, 11000, 0, 8000), rect(0, 1100, 0, 800), 2, DisplayList::kShowAll);
    // The raster scale is 1 << shift, here 1 << 2 = 4, and the target's bounds grow with it: 1100
    // * 4 = 4400 and 800 * 4 = 3200.
    EXPECT_EQ(target().rasterScale(), 4);
    EXPECT_EQ(target().bounds(), rect(0, 4400, 0, 3200));
    // The two earlier calls with shift 0 left the scale at 1 and are not counted; the step from 1
    // to 4 is.
    EXPECT_EQ(list.rasterScaleChanges, 1);
    EXPECT_EQ(DisplayList::getRasterScale(&list, nullptr), 4);
    // The casts pick the overload. A null list falls back to the player's main list, which is at
    // 4, and with no player either the answer is a fixed 2. A null node gives 2 even when a player
    // is passed.
    EXPECT_EQ(DisplayList::getRasterScale(static_cast<const DisplayList*>(nullptr), player()), 4);
    EXPECT_EQ(DisplayList::getRasterScale(static_cast<const DisplayList*>(nullptr), nullptr), 2);
    EXPECT_EQ(DisplayList::getRasterScale(static_cast<const SObject*>(nullptr), player()), 2);
}

TEST_F(DisplayDrawingTest, ShowAllCentresTheMovieWhenTheAspectsDiffer)
{
    DisplayList& list = mainList();
    // A 400 x 400 pixel movie in a 1000 x 800 view: scale 2 in both axes,
    // centred horizontally ((1000 - 800) / 2 pixels in).
    list.updateStageMatrix(rect(0, 8000, 0, 8000), rect(0, 1000, 0, 800), 0, DisplayList::kShowAll);
    const MATRIX& m = list.getStageMatrix();
    // The smaller of 1000 / 8000 = 0.125 and 800 / 8000 = 0.1 is used for both axes, so that the
    // whole movie fits. It then covers 800 of the 1000 pixels in width and the full height.
    EXPECT_NEAR(m.getA(), 0.1, 1e-4);
    EXPECT_NEAR(m.getD(), 0.1, 1e-4);
    // One pixel of tolerance allows for rounding in the scale, from which the offset is worked
    // out.
    EXPECT_NEAR(m.tx, 100, 1);
    EXPECT_EQ(m.ty, 0);
    // Alignment: left wins over right, no vertical alignment centres.
    struct Case {
        uint32_t flags;
        int32_t tx;
        int32_t ty;
    };
    // The width has 200 pixels to spare, all of them put on the left for right alignment and none
    // for left. The height has none to spare (8000 * 0.1 = 800), so bottom alignment moves
    // nothing. These flags name no scale mode, and the expected offsets are those of the show-all
    // fit.
    for (const Case& c : { Case { DisplayList::kAlignRight, 200, 0 },
             Case { DisplayList::kAlignLeft | DisplayList::kAlignRight, 0, 0 },
             Case { DisplayList::kAlignLeft | DisplayList::kAlignBottom, 0, 0 } }) {
        list.updateStageMatrix(rect(0, 8000, 0, 8000), rect(0, 1000, 0, 800), 0, c.flags);
        EXPECT_EQ(list.getStageMatrix().tx, c.tx) << c.flags;
        EXPECT_EQ(list.getStageMatrix().ty, c.ty) << c.flags;
    }
    // Showing a region puts its top-left corner at the origin.
    list.updateStageMatrix(rect(0, 8000, 0, 8000), rect(10, 810, 20, 820), 0, DisplayList::kShowRegion);
    EXPECT_EQ(list.getStageMatrix().tx, -10);
    EXPECT_EQ(list.getStageMatrix().ty, -20);
    // A frozen target takes its view scale as 1.
    double scale[2];
    list.getViewScale(scale);
    EXPECT_NEAR(scale[0], 2, 1e-3);
    // Freezing overrides the view scale while it lasts; the stage matrix still holds 0.1. It is
    // undone again below so that the exact-fit step runs on an ordinary target.
    target().setFrozen(true);
    list.getViewScale(scale);
    EXPECT_EQ(scale[0], 1.0);
    EXPECT_EQ(scale[1], 1.0);
    target().setFrozen(false);
    // Exact fit keeps the two scales apart.
    list.updateStageMatrix(rect(0, 8000, 0, 8000), rect(0, 1000, 0, 800), 0, DisplayList::kExactFit);
    // Each axis gets its own quotient here: 1000 / 8000 = 0.125 and 800 / 8000 = 0.1, which
    // distorts the square movie.
    EXPECT_NEAR(list.getStageMatrix().getA(), 0.125, 1e-4);
    EXPECT_NEAR(list.getStageMatrix().getD(), 0.1, 1e-4);
}

TEST_F(DisplayDrawingTest, TheViewsRectangleIsFittedToTheClientAtTheQualitysScale)
{
    // The quality level is the anti-aliasing shift; the movie's 320 x 240
    // pixels go to the client's rectangle by the scale mode.
    struct Case {
        const char* name;
        int32_t quality;
        uint32_t flags;
        int32_t clientWidth, clientHeight;
        int32_t rasterScale;
        double a; // raster units per twip
    };
    // The expected scale is the fit per unit times the raster scale. Unscaled, one pixel is 20
    // units, so 1 / 20 = 0.05 at shift 0 and 0.05 * 4 = 0.2 at shift 2. Shown whole at shift 1, it
    // is 640 / 6400 = 0.1 times 2, again 0.2.
    const Case cases[] = {
        { "low, unscaled", 0, DisplayList::kNoScale, 320, 240, 1, 0.05 },
        { "high, unscaled", 2, DisplayList::kNoScale, 320, 240, 4, 0.2 },
        { "medium, shown whole twice as large", 1, DisplayList::kShowAll, 640, 480, 2, 0.2 },
    };
    DisplayList& list = mainList();
    // The clients used below are locals of the loop, so the original is put back afterwards and
    // tear-down does not meet a client that is gone.
    ViewClient* const saved = list.viewClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewClient client(c.clientWidth, c.clientHeight);
        list.setViewClient(&client);
        // The client has to be in place before this call, because the rectangle is fitted to the
        // client's size.
        list.setViewRectangle(rect(0, 6400, 0, 4800), c.quality, c.flags);
        EXPECT_EQ(target().rasterScale(), c.rasterScale);
        EXPECT_NEAR(list.getStageMatrix().getA(), c.a, 1e-4);
        EXPECT_NEAR(list.getStageMatrix().getD(), c.a, 1e-4);
        // The client keeps the movie's 4:3 shape in each case, so centring has nothing to
        // distribute.
        EXPECT_EQ(list.getStageMatrix().tx, 0);
        EXPECT_EQ(list.getStageMatrix().ty, 0);
    }
    list.setViewClient(saved);
}

TEST_F(DisplayDrawingTest, BackgroundColourFollowsItsLevel)
{
    attachSurface(100, 100);
    DisplayList& list = mainList();
    // The second argument is the level. A colour is taken when its level is not below the stored
    // one, so 3 loses against 5, while -1 bypasses the comparison and leaves the stored level
    // alone.
    list.setBackgroundColor(0x112233, 5);
    EXPECT_EQ(list.backgroundColor(), 0x112233);
    EXPECT_EQ(list.backgroundLevel(), 5);
    EXPECT_EQ(target().dirtyCount(), 1) << "a new colour repaints everything";

    list.setBackgroundColor(0x445566, 3);
    EXPECT_EQ(list.backgroundColor(), 0x112233) << "a lower level is ignored";

    list.setBackgroundColor(0x778899, -1);
    EXPECT_EQ(list.backgroundColor(), 0x778899) << "level -1 always applies";
    EXPECT_EQ(list.backgroundLevel(), 5) << "and keeps the level";

    // The earlier colour changes were recorded too, so the list is emptied before counting what
    // the repeated colour adds.
    target().clearDirty();
    list.setBackgroundColor(0x778899, -1);
    EXPECT_EQ(target().dirtyCount(), 0) << "the same colour invalidates nothing";
}

TEST_F(DisplayDrawingTest, ContentScaleRefusesWhatItCannotHold)
{
    ContentScale scale;
    // set() takes an axis, 0 or 1, and a factor, and returns true just when it changed something.
    // Zero, a negative factor and an axis of 2 are refused, and so is 1 here because both factors
    // start at 1.
    EXPECT_FALSE(scale.set(0, 0));
    EXPECT_FALSE(scale.set(1, -2));
    EXPECT_FALSE(scale.set(2, 3));
    EXPECT_FALSE(scale.set(0, 1)) << "an unchanged value";
    EXPECT_EQ(scale.get(2), 1);
    EXPECT_TRUE(scale.set(0, 2));
    EXPECT_TRUE(scale.set(1, 1.5f));
    // Index 2 reads the product of the two factors, 2 * 1.5 = 3, which was 1 * 1 = 1 before. An
    // index beyond that reads as 0.
    EXPECT_EQ(scale.get(2), 3);
    EXPECT_EQ(scale.get(3), 0);
    EXPECT_EQ(scale.toDevice(10), 30);
    // Conversion to device units multiplies by the product and the way back divides by it and
    // drops the fraction: 31 / 3 gives 10, so a round trip can lose up to a scale step.
    EXPECT_EQ(scale.fromDevice(31), 10);
    EXPECT_EQ(scale.rectFromDevice(rect(0, 30, 3, 60)), rect(0, 10, 1, 20));
    ContentScale other;
    EXPECT_TRUE(scale.differs(other));
}

TEST_F(DisplayDrawingTest, ThePlayerCoreConnectsItsMainList)
{
    DisplayList& list = mainList();
    EXPECT_EQ(list.rootMovie(), player()->rootMovie());
    EXPECT_EQ(target().player(), player());
    EXPECT_EQ(target().owner(), &list);
    EXPECT_EQ(level0()->renderTarget(), &target()) << "the tree is linked to the root target";

    // Resuming after a pause repaints the whole main view.
    attachSurface(200, 100);
    player()->resumeAfterPause();
    // attachSurface() left the dirty list empty, so this single rectangle, the size of the
    // surface, comes from the resume alone.
    EXPECT_EQ(dirty(), (std::vector<SRECT> { rect(0, 200, 0, 100) }));
}

TEST_F(DisplayDrawingTest, AResetLinksTheTreeToTheRootTargetAgain)
{
    SObject* clip = addClip(level0(), "clip");
    SObject* inner = addClip(clip, "inner");
    // This target belongs to no list and the test never deletes it: the nodes linked to it keep it
    // alive, and it goes when the reset relinks the last of them.
    RenderTarget* stray = new RenderTarget(nullptr, player());
    clip->setRenderTarget(stray);
    inner->setRenderTarget(stray);
    // A drawing root inside the tree must not survive a reset, so it is set here to show that it
    // is cleared.
    mainList().drawRoot = clip;
    player()->resetPlayer(false);
    EXPECT_EQ(mainList().drawRoot, nullptr);
    EXPECT_EQ(level0()->renderTarget(), &target());
    EXPECT_EQ(clip->renderTarget(), &target());
    EXPECT_EQ(inner->renderTarget(), &target()) << "the stray target is released with its last node";
}

// --- Calc pass -------------------------------------------------------------------------------

TEST_F(DisplayDrawingTest, ColourTransformsCombineByTheParent)
{
    ColorTransform parent;
    parent.redMultiplier = 128;
    parent.redOffset = 10;
    parent.alphaMultiplier = 200;
    // The flags are derived from the fields, so they have to be brought up to date after the
    // fields were written by hand.
    parent.updateFlags();
    ColorTransform own;
    own.redMultiplier = 64;
    own.redOffset = 40;
    own.alphaOffset = 100;
    own.updateFlags();
    const ColorTransform combined = combineColorTransforms(parent, own);
    // Multipliers are fractions of 256, so 128 and 64 (a half and a quarter) combine to 32, an
    // eighth.
    EXPECT_EQ(combined.redMultiplier, 128 * 64 >> 8);
    // The node's own transform applies first: its offset of 40 is halved by the parent to 20, and
    // then the parent's 10 is added, giving 30. Swapping the two arguments would give a different
    // result.
    EXPECT_EQ(combined.redOffset, 10 + (128 * 40 >> 8));
    EXPECT_EQ(combined.alphaMultiplier, 200);
    EXPECT_EQ(combined.alphaOffset, 200 * 100 >> 8);
    // Both bits are set because the result has multipliers as well as offsets.
    EXPECT_EQ(combined.flags, 3);
    // An identity on either side copies the other.
    EXPECT_EQ(combineColorTransforms(ColorTransform(), own), own);
    EXPECT_EQ(combineColorTransforms(parent, ColorTransform()), parent);
}

TEST_F(DisplayDrawingTest, AMovedNodeInvalidatesItsOldAndNewBounds)
{
    attachSurface(1000, 1000);
    SObject* shape = node(CharacterDefinition::kSprite, rect(0, 200, 0, 200));
    level0()->appendChild(shape);
    shape->invalidate();
    calc();
    EXPECT_EQ(shape->renderTarget(), &target());
    EXPECT_EQ(shape->deviceBounds, rect(0, 200, 0, 200));
    // The new bounds, expanded and clipped.
    EXPECT_EQ(dirty(), (std::vector<SRECT> { rect(0, 202, 0, 202) }));
    // The render pass marks what it drew.
    shape->addFlags(SObject::kDrawn);
    target().clearDirty();

    // The matrix is written directly, which tells the calc pass nothing; the invalidate() call
    // that follows is what makes it look at the node.
    shape->matrix.tx = 500;
    shape->invalidate(SObject::kPositionChanged);
    calc();
    EXPECT_EQ(shape->deviceBounds, rect(500, 700, 0, 200));
    // The old place comes first, then the new one: 500 - 2 = 498 and 700 + 2 = 702. The two lie
    // apart, so they stay separate rectangles.
    EXPECT_EQ(dirty(), (std::vector<SRECT> { rect(0, 202, 0, 202), rect(498, 702, 0, 202) }));
    EXPECT_FALSE(shape->hasFlag(SObject::kDrawn));
    EXPECT_EQ(shape->flags() & (SObject::kPositionChanged | SObject::kDescendantChanged), 0u);
    // The pass uses up the change flags on its way, on the ancestors too. One left behind would
    // make the next pass walk this subtree again for nothing.
    EXPECT_FALSE(level0()->hasFlag(SObject::kDescendantChanged));
}

// A drawn Bitmap node whose pixels alone changed repaints only the changed
// pixels under its matrix, grown as every invalidation is; anything more
// (a move, a first draw) or no record of the pixels repaints the node.
TEST_F(DisplayDrawingTest, ABitmapWhosePixelsAloneChangedRepaintsThosePixels)
{
    // These are static because the hook is a plain function pointer: a lambda that captured locals
    // would not convert to one.
    static SRECT handed;
    static bool recorded;
    // The two results are separate answers. True with an empty rectangle means that no pixel needs
    // repainting, while false means that the pixels are unknown, so the rectangle is disregarded
    // and the whole node is repainted.
    static const BitmapNodeHooks fake { nullptr, [](SObject*, SRECT* out) {
                                           *out = handed;
                                           return recorded;
                                       } };
    // The installed hooks are shared beyond this test, so they are remembered here and put back at
    // the end.
    const BitmapNodeHooks* installed = BitmapNodeHooks::installed();
    BitmapNodeHooks::install(&fake);
    // For the first case, pixels 2..5 by 3..6 are 40..100 by 60..120 in units of a twentieth.
    // Moved by 1000 and grown by 2 they become 1038..1102 by 58..122. For the moved node, the old
    // 998..1202 and the new 1098..1302 overlap and come out as one rectangle, 998..1302.
    const struct {
        const char* name;
        bool drawn;
        bool moved;
        bool records;
        SRECT pixels;
        std::vector<SRECT> dirty;
    } cases[] = {
        { "pixels only", true, false, true, rect(2, 5, 3, 6), { rect(1038, 1102, 58, 122) } },
        { "nothing changed in the bitmap", true, false, true, SRECT(), {} },
        { "moved too", true, true, true, rect(2, 5, 3, 6), { rect(998, 1302, 0, 202) } },
        { "not drawn yet", false, false, true, rect(2, 5, 3, 6), { rect(998, 1202, 0, 202) } },
        { "no record of the pixels", true, false, false, rect(2, 5, 3, 6), { rect(998, 1202, 0, 202) } },
    };
    attachSurface(2000, 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* bitmap = node(CharacterDefinition::kBitmapShape, rect(0, 200, 0, 200));
        bitmap->matrix.tx = 1000;
        level0()->appendChild(bitmap);
        // This first full invalidation and calc pass give the node its device bounds and settle
        // its flags, so that the second pass sees just the changes that the case makes.
        bitmap->invalidate();
        calc();
        if (c.drawn)
            bitmap->addFlags(SObject::kDrawn);
        target().clearDirty();

        // The answer is set before the second pass, which is the one that is checked; in the first
        // pass the node is not drawn yet and is repainted whole.
        handed = c.pixels;
        recorded = c.records;
        if (c.moved) {
            bitmap->matrix.tx = 1100;
            bitmap->invalidate(SObject::kPositionChanged);
        }
        bitmap->invalidate(SObject::kPixelsChanged);
        calc();
        EXPECT_EQ(dirty(), c.dirty);
        EXPECT_EQ(bitmap->flags() & (SObject::kPixelsChanged | SObject::kDescendantChanged), 0u);
        // Whatever the removal leaves to repaint is worked off by a calc pass and then dropped, so
        // that it cannot show up among the next case's rectangles.
        level0()->removeChild(bitmap);
        calc();
        target().clearDirty();
    }
    BitmapNodeHooks::install(installed);
}

// A node's raster is its own surface's while that surface is in use, else
// its render target's (the list's main raster on the root target). Fills
// are made for it only while its target has pixels to draw into; a
// surface's raster draws only while the surface paints.
TEST_F(DisplayDrawingTest, ANodesRasterIsItsOwnSurfacesWhileThatIsInUse)
{
    // The rasters below are addresses of plain bytes, good for comparing and nothing else. A
    // registered rasteriser would use them as real objects, so the test is skipped then.
    if (RenderTarget::rasterHooks() || rasterFrameHooks())
        GTEST_SKIP() << "a rasteriser is registered: the stand-in rasters would reach it";
    static char rasters[2];
    static int made = 0;
    // Creation hands out the two addresses in turn, so that the root target and the node's own
    // target can be told apart. The other callbacks do nothing and never touch the bytes.
    static const RenderTarget::RasterHooks standIns { [](RenderTarget*, CorePlayer*) {
                                                         return reinterpret_cast<ScanlineRasterizer*>(
                                                             &rasters[made++ % 2]);
                                                     },
        [](ScanlineRasterizer*) {}, [](ScanlineRasterizer*, int32_t) {} };
    // The hooks go in before the list is made, so that the list's targets get their rasters from
    // them.
    RenderTarget::setRasterHooks(&standIns);
    SObject* top = SObject::create(gc(), nullptr);
    DisplayList* list
        = player()->displayListManager().addDisplayList(std::make_unique<DisplayList>(player(), top));
    RenderTarget* root = list->rootTarget();
    SObject* cached = node(CharacterDefinition::kSprite, rect(0, 200, 0, 200));
    SObject* inner = node(CharacterDefinition::kShape, rect(0, 100, 0, 100));
    top->appendChild(cached);
    cached->appendChild(inner);
    // Nodes appended by hand are linked to the list's target here; the raster they report follows
    // from that link.
    list->relinkSubtree(top);
    ASSERT_NE(root->raster(), nullptr);
    EXPECT_EQ(cached->getRaster(), root->raster());
    EXPECT_EQ(cached->paintingRaster(), nullptr) << "the list has no pixels yet";
    MemoryPixelSurface pixels(nullptr, nullptr, 100, 100, kSurface32Opaque);
    // The raster stays the same; having pixels is what turns it from one that is merely assigned
    // into one that can be painted with.
    root->setPixelSurface(&pixels);
    EXPECT_EQ(cached->paintingRaster(), root->raster());

    RenderTarget* own = cached->ensureOwnTarget(player());
    own->requestedReasons |= RenderTarget::kCacheAsBitmap;
    ASSERT_NE(own->raster(), root->raster());
    // Creating the own target and requesting it does not switch the node over. That takes
    // setActive(), and the relinking after it brings the children along, which is why inner then
    // reports the same raster.
    EXPECT_EQ(cached->getRaster(), root->raster()) << "asked for, not in use yet";
    own->setActive(true);
    list->relinkSubtree(top);
    EXPECT_EQ(cached->getRaster(), own->raster());
    EXPECT_EQ(inner->getRaster(), own->raster());
    // The root target still has its pixels, but they do not count for nodes that draw into a
    // surface which is not being painted.
    EXPECT_EQ(cached->paintingRaster(), nullptr);
    EXPECT_EQ(inner->paintingRaster(), nullptr);

    root->setPixelSurface(nullptr);
    cached->freeSubtreeEdges();
    player()->displayListManager().removeDisplayList(list);
    RenderTarget::setRasterHooks(nullptr);
}

TEST_F(DisplayDrawingTest, AnUnchangedSubtreeIsNotVisited)
{
    attachSurface(1000, 1000);
    SObject* parent = node(CharacterDefinition::kSprite, rect(0, 100, 0, 100));
    SObject* child = node(CharacterDefinition::kSprite, rect(0, 100, 0, 100));
    level0()->appendChild(parent);
    parent->appendChild(child);
    child->invalidate();
    calc();
    // A stale value left on purpose stays: nothing recomputes it.
    child->deviceBounds = rect(1, 2, 3, 4);
    target().clearDirty();
    // The first pass cleared the change flags, so nothing on the way down leads to the child. The
    // wrong bounds would be put right if the pass visited it.
    calc();
    EXPECT_EQ(child->deviceBounds, rect(1, 2, 3, 4));
    EXPECT_EQ(target().dirtyCount(), 0);
}

TEST_F(DisplayDrawingTest, HiddenNodesComputeBoundsButOnlyMasksInvalidate)
{
    attachSurface(1000, 1000);
    struct Case {
        const char* what;
        bool mask;
        int32_t dirtyRects;
    };
    // The child is visible in both cases and just its holder is hidden. A hidden mask still
    // decides what the masked node shows, so a change below it has to repaint; a change below a
    // hidden clip cannot be seen.
    for (const Case& c : { Case { "an invisible mask", true, 1 }, Case { "an invisible clip", false, 0 } }) {
        SObject* holder = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
        holder->setFlag(SObject::kVisible, false);
        holder->setFlag(SObject::kMask, c.mask);
        SObject* child = node(CharacterDefinition::kSprite, rect(100, 200, 100, 200));
        level0()->appendChild(holder);
        holder->appendChild(child);
        child->invalidate();
        target().clearDirty();
        calc();
        EXPECT_EQ(child->deviceBounds, rect(100, 200, 100, 200)) << c.what;
        EXPECT_EQ(target().dirtyCount(), c.dirtyRects) << c.what;
        level0()->removeChild(holder);
    }
}

TEST_F(DisplayDrawingTest, AnEqualColourTransformInvalidatesNothing)
{
    SObject* shape = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    level0()->appendChild(shape);
    ColorTransform half;
    half.alphaMultiplier = 128;
    shape->setColorTransform(half);
    EXPECT_TRUE(shape->hasFlag(SObject::kContentChanged));
    // updateFlags() was not called on half, so the setter has to work the flags out itself.
    EXPECT_EQ(shape->colorTransform().flags, ColorTransform::kHasMultipliers);
    // The flag from the first call is removed so that the second, equal call can be seen not to
    // set it again.
    shape->clearFlags(SObject::kContentChanged);
    shape->setColorTransform(half);
    EXPECT_FALSE(shape->hasFlag(SObject::kContentChanged));
}

// It accepts whatever node it is offered, so a refusal by canCompositeTree() in these tests comes
// from the rules for the tree and not from the interface. The drawing methods stay empty because
// the tests ask for the verdict and draw nothing.
class AcceptingInterface final : public TextureInterface {
public:
    void fillRect(const SurfaceRect&, uint32_t) override { }
    void presentRect(const SurfaceRect&) override { }
    void drawRectOutline(const SurfaceRect&, uint32_t, int32_t) override { }
    bool acceptsNode(SObject*, int blendMode, const ColorTransform&) override
    {
        modes.push_back(blendMode);
        return true;
    }
    std::vector<int> modes;
};

TEST_F(DisplayDrawingTest, ASubtreeWithBlendModeAlphaIsNeverDrawnByATextureInterface)
{
    AcceptingInterface textureInterface;
    SObject* top = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    SObject* layer = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    SObject* leaf = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    top->appendChild(layer);
    layer->appendChild(leaf);
    layer->setBlendMode(kBlendLayer);
    EXPECT_TRUE(top->canCompositeTree(player(), &textureInterface, ColorTransform()));
    EXPECT_TRUE(top->drawnState & SObject::kDrawnByInterface);

    // The blend mode sits on the leaf, two levels down, and still rejects the whole tree. The bit
    // set by the successful call above must go from the top node as well, or it would keep a stale
    // verdict.
    for (int mode : { kBlendSubtract, kBlendInvert, kBlendAlpha, kBlendErase, kBlendShader }) {
        leaf->setBlendMode(uint8_t(mode));
        EXPECT_FALSE(top->canCompositeTree(player(), &textureInterface, ColorTransform())) << mode;
        EXPECT_FALSE(top->drawnState & SObject::kDrawnByInterface) << mode;
        EXPECT_FALSE(leaf->drawnState & SObject::kDrawnByInterface) << mode;
    }
    // The mode is set back to normal first, so that the clip depth is the one reason left for a
    // refusal.
    leaf->setBlendMode(kBlendNormal);
    leaf->setClipDepth(3);
    EXPECT_FALSE(top->canCompositeTree(player(), &textureInterface, ColorTransform())) << "a clip layer";
}

// A projected surface has no group a layer mode could blend: such a node is
// refused, one drawn normally is not.
TEST_F(DisplayDrawingTest, ALayerModeOnA3DNodeIsNeverDrawnByATextureInterface)
{
    AcceptingInterface textureInterface;
    SObject* top = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    SObject* card = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    top->appendChild(card);
    RenderTarget* own = card->ensureOwnTarget(player());
    own->ensureTransform3D();
    own->requestedReasons |= RenderTarget::k3DMode;
    // If the node did not count as 3D, the normal case would pass without testing anything. The
    // layer mode alone is no reason for refusal, as the previous test accepts it on a flat node.
    ASSERT_TRUE(card->is3DActive());
    const struct {
        uint8_t mode;
        bool drawn;
    } cases[] = { { kBlendNormal, true }, { kBlendLayer, false }, { kBlendMultiply, false } };
    for (const auto& c : cases) {
        card->setBlendMode(c.mode);
        EXPECT_EQ(top->canCompositeTree(player(), &textureInterface, ColorTransform()), c.drawn)
            << int(c.mode);
    }
}

// --- Blend modes -----------------------------------------------------------------------------

TEST_F(DisplayDrawingTest, BlendModeCodesNameTheModesAndZeroReadsBackAsNull)
{
    // The order matters: the name at index i belongs to code i + 1, so "normal" is 1 and "shader"
    // is 15.
    const char* names[] = { "normal", "layer", "multiply", "screen", "lighten", "darken", "difference", "add",
        "subtract", "invert", "alpha", "erase", "overlay", "hardlight", "shader" };
    for (int code = 1; code <= 15; ++code) {
        EXPECT_STREQ(blendModeName(code), names[code - 1]);
        EXPECT_EQ(blendModeCode(names[code - 1]), code);
    }
    EXPECT_EQ(blendModeName(0), nullptr);
    EXPECT_EQ(blendModeName(16), nullptr);
    // Zero and -1 mean different things: "opaque" is a known name with code 0, which has no name
    // on the way back, while -1 stands for an unknown name. Matching is case-sensitive.
    EXPECT_EQ(blendModeCode("opaque"), 0);
    EXPECT_EQ(blendModeCode("Normal"), -1);

    // The older generation's values: names up to "hardlight", numbers 1 to 15.
    struct Case {
        ScriptAtom value;
        bool ok;
        int code;
    };
    // Undefined and null stand for normal, and numbers lose their fraction before use, so 15.7 is
    // 15. The last mode can be reached by its number but not by its name "shader", and 0 by the
    // name "opaque" but not by the number.
    const Case cases[] = { { ScriptAtom::undefined(), true, 1 }, { ScriptAtom::null(), true, 1 },
        { number(15.7), true, 15 }, { number(0), false, 0 }, { number(16), false, 0 },
        { string("opaque"), true, 0 }, { string("multiply"), true, 3 }, { string("Multiply"), false, 0 },
        { string("shader"), false, 0 }, { ScriptAtom::boolean(true), false, 0 } };
    for (const Case& c : cases) {
        // The output is compared for accepted values alone; for a refused one just the return
        // value counts.
        int code = -1;
        EXPECT_EQ(LegacyBlendMode::fromValue(player(), c.value, &code), c.ok) << text(c.value);
        if (c.ok) {
            EXPECT_EQ(code, c.code) << text(c.value);
        }
    }

    // The legacy accessors: code 0 reads as nothing; a valid change is
    // stored and invalidates.
    SObject* shape = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    shape->setBlendMode(kBlendOpaque);
    ScriptAtom out = ScriptAtom::null();
    shape->getLegacyBlendMode(player(), &out);
    EXPECT_EQ(out.typeCode(), uint32_t(kAtomTypeNull));
    const ScriptAtom screen = string("screen");
    shape->setLegacyBlendMode(player(), &screen, 1);
    EXPECT_EQ(shape->blendMode(), kBlendScreen);
    EXPECT_TRUE(shape->hasFlag(SObject::kContentChanged));
    shape->getLegacyBlendMode(player(), &out);
    EXPECT_EQ(text(out), "screen");
    const ScriptAtom bad = string("sepia");
    shape->setLegacyBlendMode(player(), &bad, 1);
    // A refused value leaves the earlier mode in place and does not fall back to normal.
    EXPECT_EQ(shape->blendMode(), kBlendScreen);
}

TEST_F(DisplayDrawingTest, CacheAsBitmapAsksForAnOwnSurface)
{
    SObject* shape = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    level0()->appendChild(shape);
    EXPECT_FALSE(shape->getLegacyCacheAsBitmap());
    shape->setLegacyCacheAsBitmap(player(), nullptr, 0);
    EXPECT_EQ(shape->ownTarget(), nullptr) << "no argument, nothing done";
    const ScriptAtom on = ScriptAtom::boolean(true);
    shape->setLegacyCacheAsBitmap(player(), &on, 1);
    EXPECT_TRUE(shape->getLegacyCacheAsBitmap());
    EXPECT_TRUE(shape->rendersThroughOwnSurface());
    EXPECT_TRUE(player()->cachedSurfaces());
    EXPECT_TRUE(shape->ownTarget()->stateFlags & RenderTarget::kTargetChanged);
    // The new target's owner is the display list, not the node that asked for it.
    EXPECT_EQ(shape->ownTarget()->owner(), &mainList());
    // Without pixels of its own the surface does not take its children's
    // changes from the list's target.
    EXPECT_EQ(shape->effectiveTarget(), shape->renderTarget());
}

// --- Transform properties and masks ------------------------------------------------------

TEST_F(DisplayDrawingTest, MatrixPropertiesFollowTheMatrix)
{
    SObject* shape = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    MATRIX stretch;
    // The last four arguments are a, b, c, d, so this matrix doubles the width and leaves the
    // height alone. Scales are kept in percent: 200 and 100.
    stretch.set(0, 0, 2, 0, 0, 1);
    shape->setMatrixAndProperties(stretch);
    EXPECT_EQ(shape->xScale, 200);
    EXPECT_EQ(shape->yScale, 100);
    EXPECT_EQ(shape->rotation, 0);
    EXPECT_EQ(shape->xAxisAngle, 0);
    EXPECT_EQ(shape->yAxisAngle, 0);

    // Mirrored (a d - b c < 0) and turned: a negative y scale.
    MATRIX mirrored;
    // Here a d - b c = 0 * 0 - 1 * 1 = -1. The x axis maps to (0, 1), which has length 1 and
    // points to 90 degrees, so the x scale stays positive and the mirroring goes into the y scale
    // as -100.
    mirrored.set(0, 0, 0, 1, 1, 0);
    shape->setMatrixAndProperties(mirrored);
    EXPECT_NEAR(shape->xScale, 100, 1e-9);
    EXPECT_NEAR(shape->yScale, -100, 1e-9);
    EXPECT_NEAR(shape->rotation, 90, 1e-9);

    // Rebuilt from the properties, the matrix turns by the rotation.
    shape->xScale = 200;
    shape->yScale = 100;
    shape->rotation = 90;
    shape->xAxisAngle = 0;
    shape->yAxisAngle = 0;
    // Writing the properties leaves the matrix as it was until this call. At 200 percent and 90
    // degrees the x axis becomes 2 * (cos 90, sin 90) = (0, 2), and the y axis (-sin 90, cos 90) =
    // (-1, 0).
    shape->rebuildMatrixFromProperties(nullptr);
    EXPECT_NEAR(shape->matrix.getA(), 0, 1e-3);
    EXPECT_NEAR(shape->matrix.getB(), 2, 1e-3);
    EXPECT_NEAR(shape->matrix.getC(), -1, 1e-3);
    EXPECT_NEAR(shape->matrix.getD(), 0, 1e-3);
}

TEST_F(DisplayDrawingTest, LegacyWidthsScaleNodesAndSizeTextFields)
{
    SObject* field = node(CharacterDefinition::kEditText, rect(0, 2000, 0, 400));
    // A negative width is ignored altogether: neither the bounds nor the change flag may move.
    field->setTransformProperty(player(), SObject::kWidthProperty, -5);
    EXPECT_EQ(field->bounds, rect(0, 2000, 0, 400));
    EXPECT_EQ(field->flags() & SObject::kContentChanged, 0u);
    field->setTransformProperty(player(), SObject::kWidthProperty, 50);
    // Widths are given in pixels, so 50 becomes 50 * 20 = 1000 units. A text field is resized this
    // way so that its text is not stretched.
    EXPECT_EQ(field->bounds, rect(0, 1000, 0, 400)) << "the bounds, not the matrix";
    EXPECT_EQ(field->matrix, MATRIX());

    SObject* clip = node(CharacterDefinition::kSprite, rect(0, 2000, 0, 400));
    clip->setTransformProperty(player(), SObject::kWidthProperty, 200);
    // The clip is 2000 / 20 = 100 pixels wide, so a width of 200 is a scale of 200 percent. The
    // height keeps its own scale.
    EXPECT_NEAR(clip->xScale, 200, 1e-9);
    EXPECT_NEAR(clip->yScale, 100, 1e-9);
    EXPECT_NEAR(clip->matrix.getA(), 2, 1e-3);
    EXPECT_TRUE(clip->hasFlag(SObject::kContentChanged));

    // Through the player's numbered property: _rotation then _xscale.
    SObject* turned = addClip(level0(), "turned");
    turned->bounds = rect(0, 200, 0, 200);
    player()->setNumericProperty(turned, 10, 90);
    player()->setNumericProperty(turned, 2, 200);
    // The rotation set first has to survive the later scale change: the doubled x axis still
    // points along 90 degrees, giving (0, 2) and not (2, 0).
    EXPECT_NEAR(turned->matrix.getA(), 0, 1e-3);
    EXPECT_NEAR(turned->matrix.getB(), 2, 1e-3);
}

// A clip made this frame has no bounds of its own yet: its size is its
// children's, so a width set before the calc pass scales by them.
TEST_F(DisplayDrawingTest, AWidthSetBeforeTheCalcPassScalesByTheChildren)
{
    SObject* holder = addClip(level0(), "holder");
    SObject* inner = addClip(holder, "inner");
    inner->bounds = rect(0, 2000, 0, 400);
    ASSERT_TRUE(holder->bounds.isEmpty());
    holder->setTransformProperty(player(), SObject::kWidthProperty, 50);
    // The child is 2000 / 20 = 100 pixels wide and 400 / 20 = 20 high, so a width of 50 gives 50
    // percent and the height of 40 below gives 200 percent. Setting the height leaves the x scale
    // at 0.5.
    EXPECT_NEAR(holder->xScale, 50, 1e-9);
    holder->setTransformProperty(player(), SObject::kHeightProperty, 40);
    EXPECT_NEAR(holder->yScale, 200, 1e-9);
    EXPECT_NEAR(holder->matrix.getA(), 0.5, 1e-3);
}

TEST_F(DisplayDrawingTest, AuxiliarySettersKeepTheSharedRecordForTheCurrentValue)
{
    SObject* shape = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    // Each of these calls sets the value that a fresh node already has, so none may give it a
    // record of its own. The first differing value, the smoothing flag below, does.
    shape->clearTabIndex();
    shape->setTabIndex(-1);
    shape->setClipDepth(0);
    shape->setBlendMode(kBlendNormal);
    shape->setRatio(0);
    EXPECT_FALSE(shape->hasPrivateAux());
    shape->setSmoothBitmapFills(true);
    ASSERT_TRUE(shape->hasPrivateAux());
    EXPECT_TRUE(shape->aux().auxFlags & SObjectAuxiliaryData::kSmoothBitmapFills);
}

TEST_F(DisplayDrawingTest, MasksMoveBetweenNodes)
{
    SObject* first = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    SObject* second = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    SObject* mask = node(CharacterDefinition::kSprite, rect(0, 10, 0, 10));
    // A node cannot mask itself; the call returns 0 and leaves links and flags untouched.
    EXPECT_EQ(first->setMask(first), 0);
    EXPECT_EQ(first->maskLink(), nullptr);
    EXPECT_FALSE(first->hasFlag(SObject::kContentChanged)) << "nothing changes";

    EXPECT_EQ(first->setMask(mask), 1);
    EXPECT_EQ(first->maskLink(), mask);
    // The link is held at both ends and the mask flag at the mask's end alone, so the three have
    // to be changed together.
    EXPECT_EQ(mask->maskLink(), first);
    EXPECT_TRUE(mask->hasFlag(SObject::kMask));
    EXPECT_TRUE(first->hasFlag(SObject::kForceCalc));

    // A mask serves one node at a time, so giving it to the second node must also clear the first
    // node's link, which would otherwise still point to a mask that no longer points back.
    EXPECT_EQ(second->setMask(mask), 1);
    EXPECT_EQ(first->maskLink(), nullptr) << "the first node is unmasked";
    EXPECT_FALSE(first->hasFlag(SObject::kMask));
    EXPECT_EQ(second->maskLink(), mask);
    EXPECT_EQ(mask->maskLink(), second);

    // Passing null removes the mask, clearing both ends of the link and the flag, so the former
    // mask is an ordinary node again.
    second->setMask(nullptr);
    EXPECT_EQ(second->maskLink(), nullptr);
    EXPECT_EQ(mask->maskLink(), nullptr);
    EXPECT_FALSE(mask->hasFlag(SObject::kMask));
}

} // namespace
