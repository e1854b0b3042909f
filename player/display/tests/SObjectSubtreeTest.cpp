// player/display/tests/SObjectSubtreeTest.cpp: whether a legacy sprite acts
// as a button, the bounds a scale-9 grid is laid over, and the two ways a
// subtree's children are taken down.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "net/access/SecurityContext.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/PlayerRebuilds.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObjectScriptQueries.h"

#include <set>
#include <string>
#include <vector>

namespace {

class SObjectSubtreeTest : public LegacyPlayerFixture {
protected:
    // A node below parent at (x, y), 100 twips square in its own space.
    SObject* square(SObject* parent, int32_t kind, int32_t x, int32_t y, const char* clipName = nullptr)
    {
        SObject* node = addClip(parent, clipName, kind);
        node->bounds = SRECT { 0, 100, 0, 100 };
        node->matrix.setIdentity(player());
        node->matrix.tx = x;
        node->matrix.ty = y;
        return node;
    }
    static std::string childNames(const SObject* node)
    {
        std::string out;
        for (const SObject* child = node->firstChild(); child; child = child->nextSibling())
            out += nameOf(child);
        return out;
    }
};

TEST_F(SObjectSubtreeTest, LegacySpritesWithPointerEventsActAsButtons)
{
    // Handlers count in content of version 6 on, on clips of a movie's
    // security context; TX3 content has no such clips.
    player()->rootMovie()->setVersion(8);
    player()->rootMovie()->setTX3(false);
    static const int kDomain = 0;
    SecurityContext* context = SecurityContext::create(gc(), &kDomain, 8);
    SObject* plain = addClip(level0(), "plain");
    EXPECT_FALSE(plain->actsAsButton(player()));
    SObject* pressed = addClip(level0(), "pressed");
    clip(pressed)->setSecurityContext(context);
    clip(pressed)->setMemberByName("onRelease", object(newObject()), 0);
    EXPECT_TRUE(pressed->actsAsButton(player()));
    // Other clip events make no button, and only sprites are asked.
    SObject* framed = addClip(level0(), "framed");
    clip(framed)->setSecurityContext(context);
    clip(framed)->setMemberByName("onEnterFrame", object(newObject()), 0);
    EXPECT_FALSE(framed->actsAsButton(player()));
    SObject* shape = addClip(level0(), "shape", CharacterDefinition::kShape);
    EXPECT_FALSE(shape->actsAsButton(player()));
    // A release clip action its placement gave makes one too, an unload
    // action does not.
    static const uint8_t onRelease[] = { 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 };
    static const uint8_t onUnload[] = { 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 };
    SObject* released = addClip(level0(), "released");
    released->thread()->clipEvents().addClipActions(onRelease, int32_t(sizeof onRelease), 8, 0);
    EXPECT_TRUE(released->actsAsButton(player()));
    SObject* unloads = addClip(level0(), "unloads");
    unloads->thread()->clipEvents().addClipActions(onUnload, int32_t(sizeof onUnload), 8, 0);
    EXPECT_FALSE(unloads->actsAsButton(player()));
    player()->rootMovie()->setTX3(true);
    EXPECT_FALSE(pressed->actsAsButton(player()));
    EXPECT_FALSE(released->actsAsButton(player()));
}

TEST_F(SObjectSubtreeTest, Scale9ChildrenOfVersion12ContentAddTheirMatrix)
{
    // A sprite at the origin with one shape child moved by (1000, 500).
    for (const int version : { 11, 12 }) {
        player()->rootMovie()->setVersion(version);
        SObject* grid = addClip(level0(), "grid");
        grid->bounds = SRECT { 0, 100, 0, 100 };
        square(grid, CharacterDefinition::kShape, 1000, 500);
        const SRECT expected = version == 11 ? SRECT { 0, 100, 0, 100 } : SRECT { 0, 1100, 0, 600 };
        EXPECT_EQ(grid->getScale9Bounds(player()), expected) << version;
    }
    // Text contributes nothing; a grandchild is not measured.
    SObject* text = addClip(level0(), "text", CharacterDefinition::kEditText);
    text->bounds = SRECT { 0, 5000, 0, 5000 };
    EXPECT_TRUE(text->getScale9Bounds(player()).isEmpty());
    SObject* outer = addClip(level0(), "outer");
    SObject* inner = addClip(outer, "inner");
    square(inner, CharacterDefinition::kShape, 9000, 9000);
    EXPECT_TRUE(outer->getScale9Bounds(player()).isEmpty());
}

TEST_F(SObjectSubtreeTest, MorphShapesAreMeasuredAtTheirRatio)
{
    SObject* morph = addClip(level0(), "m", CharacterDefinition::kMorphShape);
    CharacterDefinition* character = morph->character();
    character->edgeBounds = SRECT { 0, 100, 0, 100 };
    character->endEdgeBounds = SRECT { 100, 300, -100, 100 };
    morph->setRatio(0);
    EXPECT_EQ(morph->getScale9Bounds(player()), (SRECT { 0, 100, 0, 100 }));
    morph->setRatio(32768);
    EXPECT_EQ(morph->getScale9Bounds(player()), (SRECT { 50, 200, -50, 100 }));
}

TEST_F(SObjectSubtreeTest, UnloadingKeepsSpritesWhoseUnloadEventWaits)
{
    // waits (handlers), later (a sprite after it), shape (not a sprite),
    // nested (a sprite whose child has handlers).
    SObject* parent = addClip(level0(), "parent");
    SObject* before = addClip(parent, "before");
    SObject* waits = addClip(parent, "waits");
    square(parent, CharacterDefinition::kShape, 0, 0, "shape");
    SObject* later = addClip(parent, "later");
    SObject* nested = addClip(parent, "nested");
    SObject* deep = addClip(nested, "deep");
    square(nested, CharacterDefinition::kShape, 0, 0, "deepShape");
    const std::set<SObject*> withHandlers { waits, deep };
    std::vector<std::string> fired;
    const auto fire = [&](SObject* node) {
        fired.push_back(nameOf(node));
        return withHandlers.count(node) != 0;
    };
    EXPECT_TRUE(parent->unloadChildren(player(), fire));
    EXPECT_EQ(childNames(parent), "waitslaternested");
    EXPECT_EQ(childNames(nested), "deep");
    EXPECT_TRUE(before->isReleased());
    EXPECT_FALSE(waits->isReleased());
    EXPECT_FALSE(later->isReleased());
    // Each event fires once, children before their parent.
    EXPECT_EQ(fired, (std::vector<std::string> { "before", "waits", "later", "deep", "nested" }));
    // A second walk (the events ran): the sprites still waiting stay, no
    // event fires twice.
    fired.clear();
    EXPECT_TRUE(parent->unloadChildren(player(), fire));
    EXPECT_TRUE(fired.empty());

    // Without handlers everything goes.
    SObject* quiet = addClip(level0(), "quiet");
    addClip(quiet, "a");
    square(quiet, CharacterDefinition::kShape, 0, 0, "b");
    EXPECT_FALSE(quiet->unloadChildren(player(), [](SObject*) { return false; }));
    EXPECT_EQ(quiet->firstChild(), nullptr);
}

// A removed legacy clip whose unload event has actions (its own or a
// child's) waits at depth -depth - 1 with the children that wait and the
// later sprites beside them, until the player has run the actions; one
// without goes at once.
TEST_F(SObjectSubtreeTest, RemovingAClipWaitsForItsUnloadActions)
{
    player()->rootMovie()->setVersion(8);
    player()->rootMovie()->setTX3(false);
    // Clip actions of version-8 content: the reserved word, all events
    // (unload), one unload record of one action byte, the end.
    static const uint8_t onUnload[] = { 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 };
    SObject* parent = addClip(level0(), "parent");
    parent->depth = 5;
    SObject* before = addClip(parent, "before");
    SObject* waits = addClip(parent, "waits");
    waits->thread()->clipEvents().addClipActions(onUnload, int32_t(sizeof onUnload), 8, 0);
    SObject* shape = square(parent, CharacterDefinition::kShape, 0, 0, "shape");
    SObject* later = addClip(parent, "later");
    SObject* after = addClip(level0(), "after");
    after->depth = 9;

    EXPECT_FALSE(player()->removeChildNode(parent)) << "the removal waits";
    EXPECT_EQ(parent->parent(), level0());
    EXPECT_EQ(parent->depth, -6);
    EXPECT_EQ(level0()->firstChild(), parent) << "below every timeline depth";
    EXPECT_EQ(childNames(parent), "waitslater");
    EXPECT_TRUE(before->isReleased());
    EXPECT_TRUE(shape->isReleased());
    EXPECT_TRUE(parent->thread()->hasFlag(ScriptThread::kRemovingThread));
    EXPECT_FALSE(player()->removeChildNode(parent)) << "a second removal finds it removing";
    EXPECT_TRUE(player()->unloadsPending());

    // The actions ran: the parked clip goes with what waited in it, whose
    // timelines end.
    ScriptThread* waitsTimeline = waits->thread();
    ScriptThread* laterTimeline = later->thread();
    EXPECT_FALSE(waitsTimeline->isDestroyed());
    player()->finishPendingUnloads();
    EXPECT_FALSE(player()->unloadsPending());
    EXPECT_TRUE(parent->isReleased());
    EXPECT_TRUE(waitsTimeline->isDestroyed());
    EXPECT_TRUE(laterTimeline->isDestroyed());
    EXPECT_EQ(childNames(level0()), "after");

    // A clip parked inside a clip removed after it: both wait, and both go
    // at once when the actions ran.
    SObject* outer = addClip(level0(), "outer");
    outer->depth = 3;
    SObject* inner = addClip(outer, "inner");
    inner->depth = 2;
    inner->thread()->clipEvents().addClipActions(onUnload, int32_t(sizeof onUnload), 8, 0);
    ScriptThread* innerTimeline = inner->thread();
    EXPECT_FALSE(player()->removeChildNode(inner));
    EXPECT_EQ(inner->depth, -3);
    EXPECT_FALSE(player()->removeChildNode(outer)) << "its parked child keeps it";
    EXPECT_EQ(outer->depth, -4);
    player()->finishPendingUnloads();
    EXPECT_TRUE(outer->isReleased());
    EXPECT_TRUE(innerTimeline->isDestroyed());
    EXPECT_EQ(childNames(level0()), "after");

    // Nothing to run on unload: gone at once.
    SObject* quiet = addClip(level0(), "quiet");
    addClip(quiet, "inside");
    EXPECT_TRUE(player()->removeChildNode(quiet));
    EXPECT_TRUE(quiet->isReleased());
    EXPECT_FALSE(player()->unloadsPending());
}

TEST_F(SObjectSubtreeTest, ReleasingChildrenTakesEverySubtreeDownOnce)
{
    SObject* parent = addClip(level0(), "parent");
    SObject* a = addClip(parent, "a");
    SObject* deep = addClip(a, "deep");
    SObject* b = square(parent, CharacterDefinition::kShape, 0, 0, "b");
    std::vector<SObject*> visited;
    parent->releaseChildren(player(), &visited);
    EXPECT_EQ(parent->firstChild(), nullptr);
    EXPECT_EQ(visited, (std::vector<SObject*> { deep, a, b }));
    for (SObject* node : visited)
        EXPECT_TRUE(node->isReleased());
    EXPECT_FALSE(parent->isReleased());
}

TEST_F(SObjectSubtreeTest, SmallQueries)
{
    SObject* parent = addClip(level0(), "parent");
    SObject* child = addClip(parent, "child");
    EXPECT_TRUE(child->isDescendantOf(child));
    EXPECT_TRUE(child->isDescendantOf(level0()));
    EXPECT_FALSE(parent->isDescendantOf(child));
    EXPECT_FALSE(child->isDescendantOf(nullptr));
    // A render target on demand, for the main display list, kept.
    SObject* loose = SObject::create(gc(), nullptr);
    RenderTarget* target = loose->getRenderTarget(player());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(loose->renderTarget(), target);
    EXPECT_EQ(loose->getRenderTarget(player()), target);
    loose->release();
}

// A node's matrix in pixels: through the stage matrix into the raster,
// or without it relative to the stage. A parent scaled 2 at 200 twips holds
// a child at 100 twips, so the chain is scale 2 at 400 twips.
TEST_F(SObjectSubtreeTest, TheConcatenatedMatrixComesBackToPixelsOrToTheStage)
{
    SObject* parent = square(level0(), CharacterDefinition::kSprite, 200, 0);
    parent->matrix.setScaleFixed(2 * MATRIX::kOne, 2 * MATRIX::kOne);
    parent->matrix.tx = 200;
    SObject* child = square(parent, CharacterDefinition::kSprite, 100, 60);
    child->getRenderTarget(player()); // the main list's, as drawing gives it
    struct Case {
        const char* view;
        SRECT stage; // twips
        SRECT window; // pixels
        int32_t quality;
        double a; // device pixels per stage pixel, times the chain's 2
        int32_t tx;
        int32_t ty;
    };
    const Case cases[] = {
        // Twice the stage's size at raster scale 1, then 4.
        { "double", { 0, 11000, 0, 8000 }, { 0, 1100, 0, 800 }, 0, 4, 800, 240 },
        { "double, scale 4", { 0, 11000, 0, 8000 }, { 0, 1100, 0, 800 }, 2, 4, 800, 240 },
        // Shown whole and centred: 100 pixels in from the left.
        { "centred", { 0, 8000, 0, 8000 }, { 0, 1000, 0, 800 }, 2, 4, 2000 + 800, 240 },
    };
    DisplayList& list = *player()->mainDisplayList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        list.updateStageMatrix(c.stage, c.window, c.quality, DisplayList::kShowAll);
        const MATRIX device = child->getConcatenatedMatrix(false);
        EXPECT_NEAR(device.getA(), c.a, 1e-4);
        EXPECT_NEAR(device.getD(), c.a, 1e-4);
        EXPECT_NEAR(device.getB(), 0, 1e-6);
        EXPECT_EQ(device.tx, c.tx);
        EXPECT_EQ(device.ty, c.ty);
        const MATRIX staged = child->getConcatenatedMatrix(true);
        EXPECT_NEAR(staged.getA(), 2, 1e-4);
        EXPECT_EQ(staged.tx, 400);
        EXPECT_EQ(staged.ty, 120);
    }
    // Off a list, the chain alone either way.
    SObject* loose = SObject::create(gc(), nullptr);
    loose->matrix.setIdentity(player());
    loose->matrix.tx = 30;
    EXPECT_EQ(loose->getConcatenatedMatrix(false).tx, 30);
    EXPECT_EQ(loose->getConcatenatedMatrix(true).tx, 30);
    loose->release();
}

} // namespace

namespace {

// A subtree moved onto another display list takes it along: the timelines
// of its own (whose buttons are tracked on that list) and the nodes' own
// surfaces; render data made for the old list goes. A shape keeps the
// timeline it shares with its parent.
TEST_F(SObjectSubtreeTest, ASubtreeMovedToAnotherListTakesItsTimelinesAndSurfaces)
{
    SObject* top = SObject::create(gc(), nullptr);
    DisplayList* second
        = player()->displayListManager().addDisplayList(std::make_unique<DisplayList>(player(), top));
    SObject* moved = addClip(level0(), "moved");
    SObject* inner = addClip(moved, "inner");
    SObject* shape = addClip(moved, "shape", CharacterDefinition::kShape);
    shape->setThread(moved->thread());
    ScriptThread* levelThread = level0()->thread();
    DisplayList* main = player()->mainDisplayList();
    for (SObject* node : { moved, inner })
        node->thread()->setDisplayList(main);
    inner->ensureOwnTarget(player());
    ASSERT_EQ(inner->ownTarget()->owner(), main);

    ASSERT_EQ(player()->insertChild(moved, top, 0, false), CorePlayer::ChildStatus::Done);
    EXPECT_EQ(moved->thread()->displayList(), second);
    EXPECT_EQ(inner->thread()->displayList(), second);
    EXPECT_EQ(inner->ownTarget()->owner(), second);
    EXPECT_EQ(level0()->thread(), levelThread);
    ASSERT_NE(levelThread, nullptr);
    EXPECT_EQ(levelThread->displayList(), main) << "the old parent's timeline stays";
    // Back on the main list, back again.
    ASSERT_EQ(player()->insertChild(moved, level0(), 0, false), CorePlayer::ChildStatus::Done);
    EXPECT_EQ(inner->thread()->displayList(), main);
    EXPECT_EQ(inner->ownTarget()->owner(), main);

    level0()->removeChild(moved);
    player()->displayListManager().removeDisplayList(second);
}

// A list made over a tree that holds a movie's root (a preloaded movie's
// list) is the list that movie plays on, not the main one its timeline
// would fall back to.
TEST_F(SObjectSubtreeTest, AListMadeOverAMoviesRootAttachesTheMovie)
{
    auto movie = std::make_unique<ScriptPlayer>(player());
    SObject* top = SObject::create(gc(), nullptr);
    SObject* holder = SObject::create(gc(), nullptr);
    top->appendChild(holder);
    holder->appendChild(movie->setRootNode(SObject::create(gc(), nullptr)));
    ASSERT_EQ(movie->displayList(), nullptr);
    DisplayList* list
        = player()->displayListManager().addDisplayList(std::make_unique<DisplayList>(player(), top));
    EXPECT_EQ(movie->displayList(), list);
    EXPECT_EQ(movie->rootObject()->displayList(), list);
    player()->displayListManager().removeDisplayList(list);
    movie->setRootNode(nullptr);
}

// A node's chain, the toplevel of the first movie up it, and the rebuild in
// force, for nodes of two movies, one without a timeline of its own, and one
// outside every tree.
TEST_F(SObjectSubtreeTest, ANodeAnswersForItsChainItsMoviesToplevelAndTheRebuildInForce)
{
    ScriptPlayer other(player());
    // The toplevels stand in as the addresses of two tokens.
    static int tokens[2];
    static ScriptPlayer* s_other = nullptr;
    s_other = &other;
    static const SObjectScriptQueries queries { .toplevelOf = [](ScriptPlayer* movie) {
        return reinterpret_cast<tvmplus::PlayerToplevel*>(&tokens[movie == s_other ? 1 : 0]);
    } };
    const SObjectScriptQueries* saved = sobjectScriptQueries();
    registerSObjectScriptQueries(&queries);
    tvmplus::PlayerToplevel* const rootToplevel = reinterpret_cast<tvmplus::PlayerToplevel*>(&tokens[0]);
    tvmplus::PlayerToplevel* const otherToplevel = reinterpret_cast<tvmplus::PlayerToplevel*>(&tokens[1]);

    SObject* clipA = addClip(level0(), "a");
    SObject* shapeB = SObject::create(gc(), nullptr);
    clipA->appendChild(shapeB);
    SObject* clipC = addClip(level0(), "c");
    clipC->thread()->setMovie(&other);
    SObject* shapeD = SObject::create(gc(), nullptr);
    clipC->appendChild(shapeD);
    SObject* loose = SObject::create(gc(), nullptr);

    struct Case {
        const char* name;
        SObject* node;
        SObject* target;
        bool onChain;
        tvmplus::PlayerToplevel* toplevel;
    };
    const Case cases[] = {
        { "itself", shapeB, shapeB, true, rootToplevel },
        { "its parent", shapeB, clipA, true, rootToplevel },
        { "the movie's root", shapeB, level0(), true, rootToplevel },
        { "a child is not on the chain", clipA, shapeB, false, rootToplevel },
        { "nor a sibling's child", shapeB, shapeD, false, rootToplevel },
        { "the first timeline up decides the movie", shapeD, clipC, true, otherToplevel },
        { "no target", shapeB, nullptr, false, rootToplevel },
        { "outside every tree", loose, level0(), false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SObject::isSelfOrAncestor(c.node, nullptr, c.target), c.onChain);
        EXPECT_EQ(SObject::getToplevelForNode(c.node), c.toplevel);
        EXPECT_EQ(SObject::currentRebuild(c.node), nullptr);
    }

    // Rebuilds nest; the innermost is in force for every node of the player,
    // and none outside a tree.
    player()->rebuilds().beginRebuild(clipA);
    player()->rebuilds().beginRebuild(clipC);
    ASSERT_NE(SObject::currentRebuild(clipC), nullptr);
    EXPECT_EQ(SObject::currentRebuild(clipC)->node, clipC);
    EXPECT_EQ(SObject::currentRebuild(clipA)->node, clipC);
    EXPECT_EQ(SObject::currentRebuild(loose), nullptr);
    player()->rebuilds().endRebuild();
    ASSERT_NE(SObject::currentRebuild(clipC), nullptr);
    EXPECT_EQ(SObject::currentRebuild(clipC)->node, clipA);
    player()->rebuilds().endRebuild();
    EXPECT_EQ(SObject::currentRebuild(clipC), nullptr);

    // Without the natives' answers no node has a toplevel.
    registerSObjectScriptQueries(nullptr);
    EXPECT_EQ(SObject::getToplevelForNode(clipA), nullptr);
    registerSObjectScriptQueries(saved);
    clipC->thread()->setMovie(nullptr);
}

} // namespace
