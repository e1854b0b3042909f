// Display nodes: creation, release, the auxiliary record, the two child
// primitives with their events and errors, invalidation and bounds.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayScriptHooks.h"
#include "runtime/gc/RCObject.h"

#include <string>
#include <vector>

namespace {

// What a script error thrown through the hooks looks like here.
struct ThrownError {
    DisplayScriptHooks::ErrorClass errorClass;
    int32_t id;
};

// Stands in for the script side of the player. Three of its methods add to the one events list, so
// a test can compare the order of calls across them. throwScriptError leaves by a C++ exception,
// which unwinds through insertChild or removeChild to the test's catch.
class RecordingHooks final : public DisplayScriptHooks {
public:
    void dispatchEventOfType(SObject* node, const char* type, bool bubbles, bool) override
    {
        // The suffix tells the calls apart: a bubbling "added" is recorded as "added^", while an
        // event sent to a whole subtree ends in "*", as in "addedToStage*".
        events.push_back(std::string(type) + (bubbles ? "^" : ""));
        // Runs after the push, so events raised from inside the callback are listed behind the one
        // that caused them. The test for empty is needed because calling an empty std::function
        // throws.
        if (onEvent)
            onEvent(node, type);
    }
    void dispatchEventOfTypeToSubtree(SObject* node, const char* type) override
    {
        events.push_back(std::string(type) + "*");
        if (onEvent)
            onEvent(node, type);
    }
    void registerBroadcastListeners(SObject*, DisplayList*) override { events.push_back("register"); }
    void buildPropagationPath(SObject* node, std::vector<SObject*>& out) override
    {
        // Runs before the walk, so a callback that throws leaves out untouched.
        if (onPath)
            onPath();
        // The path runs from the node itself up to the topmost ancestor; a null node adds nothing.
        for (; node; node = node->parent())
            out.push_back(node);
    }
    void throwScriptError(SObject*, ErrorClass errorClass, int32_t id) override
    {
        throw ThrownError { errorClass, id };
    }
    void queueConstruction(SObject* node) override { queued.push_back(node); }
    bool belongsToMovie(tvmplus::ScriptObject*, ScriptPlayer*) override { return false; }
    void forgetPlayerListenersOfMovie(ScriptPlayer*) override { }
    void listenerCounts(SObject* node, int32_t* touch, int32_t* gesture) override
    {
        *touch = node->depth == 7 ? 2 : 0;
        *gesture = 0;
    }

    std::vector<std::string> events;
    std::vector<SObject*> queued;
    std::function<void(SObject*, const char*)> onEvent;
    std::function<void()> onPath;
};

class SObjectTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        player()->setDisplayScriptHooks(&hooks);
    }
    void TearDown() override
    {
        // The hooks come off before the base teardown, so nothing it does can reach onEvent or
        // onPath, whose lambdas may hold references to locals of a test body that has ended.
        player()->setDisplayScriptHooks(nullptr);
        LegacyPlayerFixture::TearDown();
    }
    SObject* detached(int32_t kind = CharacterDefinition::kSprite)
    {
        // The node gets a raw pointer, so the definition is owned here and outlives TearDown. Each
        // node has its own, which lets a test change the newest node's definition through
        // m_kinds.back().
        m_kinds.push_back(std::make_unique<CharacterDefinition>());
        m_kinds.back()->kind = kind;
        return SObject::create(gc(), m_kinds.back().get());
    }
    static std::vector<SObject*> chain(SObject* parent)
    {
        // Follows the sibling links and not childList(), so the result does not depend on whether
        // the cached list is stale.
        std::vector<SObject*> out;
        for (SObject* child = parent->firstChild(); child; child = child->nextSibling())
            out.push_back(child);
        return out;
    }

    RecordingHooks hooks;
    std::vector<std::unique_ptr<CharacterDefinition>> m_kinds;
};

TEST_F(SObjectTest, ANewNodeIsEmptyDetachedAndUnnamed)
{
    SObject* node = SObject::create(gc(), nullptr);
    EXPECT_TRUE(node->bounds.isEmpty());
    EXPECT_EQ(node->firstChild(), nullptr);
    EXPECT_EQ(node->parent(), nullptr);
    // An unnamed node reads the word 2, not 0; the release test expects the same word once a named
    // node is released.
    EXPECT_EQ(node->name().word, uint64_t(2));
    EXPECT_EQ(node->characterType(), -1);
    EXPECT_FALSE(node->hasPrivateAux());
    EXPECT_TRUE(node->childList().empty());
}

TEST_F(SObjectTest, TheAuxiliaryRecordIsMadeOnlyForADifferentValue)
{
    SObject* node = detached();
    // Each value given here and below equals what the shared default already reads. A setter that
    // made the record before comparing would fail the check after them.
    node->setTabIndex(-1);
    node->setOwnFocusRect(-1);
    node->setColorTransform(ColorTransform());
    node->setScale9Grid(SRECT());
    node->setMaskLink(nullptr);
    EXPECT_FALSE(node->hasPrivateAux()) << "the current value keeps the shared default";

    // The first differing value gives the node its own record. Its other fields must start as the
    // default's, which are not all zero: blend mode 1 and flags 2.
    node->setTabIndex(4);
    ASSERT_TRUE(node->hasPrivateAux());
    const SObjectAuxiliaryData& aux = node->aux();
    EXPECT_EQ(aux.tabIndex, 4);
    EXPECT_EQ(aux.colorTransform, ColorTransform());
    EXPECT_TRUE(aux.scale9Grid.isEmpty());
    EXPECT_EQ(aux.blendMode, 1);
    EXPECT_EQ(aux.auxFlags, 2u);
    EXPECT_EQ(node->ownFocusRect(), -1);
    // The focus rect setting shows in auxFlags: -1 goes with flags 2, and writing 0 takes the
    // flags to 0.
    node->setOwnFocusRect(0);
    EXPECT_EQ(node->ownFocusRect(), 0);
    EXPECT_EQ(node->aux().auxFlags, 0u);

    // A fresh node still reads the untouched default.
    SObject* other = detached();
    // Had the writes above gone through to the shared record, this node would read 4 and 0.
    EXPECT_EQ(other->tabIndex(), -1);
    EXPECT_EQ(other->ownFocusRect(), -1);
}

namespace {
class CountedProbe : public VHgc::RCObject { };
constexpr uint32_t kCountedFlags
    = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocCounted;
} // namespace

TEST_F(SObjectTest, TheAuxiliaryObjectIsCountedAndTheTextEngineRecordStoredAsGiven)
{
    SObject* node = detached();
    node->setAuxObject(nullptr);
    EXPECT_FALSE(node->hasPrivateAux()) << "no object on a node without one keeps the shared default";

    auto* first = new (gc(), kCountedFlags) CountedProbe();
    auto* second = new (gc(), kCountedFlags) CountedProbe();
    node->setAuxObject(first);
    ASSERT_TRUE(node->hasPrivateAux());
    EXPECT_EQ(node->auxObject(), first);
    // The count starts at zero and the local pointer adds nothing to it, so the 1 is the node's
    // own hold.
    EXPECT_EQ(first->refCount(), 1u);
    node->setAuxObject(first);
    EXPECT_EQ(first->refCount(), 1u) << "the same object again is not counted twice";
    node->setAuxObject(second);
    EXPECT_EQ(first->refCount(), 0u) << "the replaced object is released";
    EXPECT_EQ(second->refCount(), 1u);
    node->setAuxObject(nullptr);
    EXPECT_EQ(second->refCount(), 0u);

    // The engine's record is stored without comparing: even null on a
    // node without a record gives it one for the engine to write.
    SObject* other = detached();
    other->setAuxData(nullptr);
    EXPECT_TRUE(other->hasPrivateAux());
    // The address serves only as a distinct non-null value; the test compares it and never reads a
    // record through it.
    auto* record = reinterpret_cast<TextFieldAuxData*>(&m_kinds);
    other->setAuxData(record);
    EXPECT_EQ(other->auxData(), record);
    EXPECT_EQ(detached()->auxData(), nullptr);
}

TEST_F(SObjectTest, ReleaseRunsOnceAndKeepsTheSiblingsChained)
{
    SObject* parent = detached();
    SObject* a = detached();
    SObject* b = detached();
    SObject* c = detached();
    parent->appendChild(a);
    parent->appendChild(b);
    parent->appendChild(c);
    SObject* mask = detached();
    b->setMaskLink(mask);
    // The link is set by hand on both sides. Releasing b has to clear the far side and its mask
    // flag too, or mask would keep pointing at a released node.
    mask->setMaskLink(b);
    mask->setFlag(SObject::kMask, true);
    b->setName(name("middle"));
    // Gives b a private record, so the check after the release shows that it was dropped and not
    // that it was never made.
    b->setTabIndex(3);

    b->release();
    EXPECT_TRUE(b->isReleased());
    EXPECT_TRUE(b->hasFlag(SObject::kDetached));
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->name().word, uint64_t(2));
    EXPECT_FALSE(b->hasPrivateAux());
    EXPECT_EQ(mask->maskLink(), nullptr);
    EXPECT_FALSE(mask->hasFlag(SObject::kMask));
    EXPECT_EQ(chain(parent), (std::vector<SObject*> { a, c }));

    // A second release finds nothing to do: the node stays where it is now.
    parent->appendChild(b);
    b->release();
    EXPECT_EQ(b->parent(), parent);
}

TEST_F(SObjectTest, ScriptInsertionAtZeroTakesTheScriptDepthAndStalesTheList)
{
    SObject* parent = addClip(level0(), "p");
    SObject* first = addClip(parent, "first");
    first->depth = 1;
    // Reading the list also brings it up to date, so the stale flag checked below can only come
    // from the insertion.
    EXPECT_EQ(parent->childList().size(), 1u);
    SObject* child = detached();
    hooks.events.clear();
    EXPECT_EQ(player()->insertChild(child, parent, 0, true), CorePlayer::ChildStatus::Done);
    EXPECT_EQ(parent->firstChild(), child);
    EXPECT_EQ(child->depth, SObject::kScriptDepth);
    EXPECT_TRUE(parent->hasFlag(SObject::kChildListStale));
    EXPECT_FALSE(child->hasFlag(SObject::kDetached));
    EXPECT_TRUE(child->hasFlag(SObject::kRefreshArea));
    EXPECT_TRUE(parent->hasFlag(SObject::kDescendantChanged));
    EXPECT_EQ(parent->childList(), (std::vector<SObject*> { child, first }));
    EXPECT_EQ(hooks.events, (std::vector<std::string> { "added^", "register", "addedToStage*" }));

    // Appending to an up-to-date list keeps it up to date.
    SObject* last = detached();
    // The parent holds child and first, so index 2 is the end. The list was read just above and is
    // current, and the new entry is added to it without a rebuild.
    player()->insertChild(last, parent, 2, false);
    EXPECT_FALSE(parent->hasFlag(SObject::kChildListStale));
    EXPECT_EQ(parent->childList().back(), last);
}

TEST_F(SObjectTest, MovingAndReaddingRaiseTheEventsOnlyWhenTheParentChanges)
{
    SObject* a = addClip(level0(), "a");
    SObject* b = addClip(level0(), "b");
    SObject* child = detached();
    player()->insertChild(child, a, 0, true);

    hooks.events.clear();
    player()->insertChild(child, a, 0, true);
    EXPECT_TRUE(hooks.events.empty()) << "re-added to its own parent";

    player()->insertChild(child, b, 0, true);
    // Both removal events come before the first event of the new place, and listeners are
    // registered between "added" and "addedToStage".
    EXPECT_EQ(hooks.events,
        (std::vector<std::string> {
            "removed^", "removedFromStage*", "added^", "register", "addedToStage*" }));
    EXPECT_EQ(child->parent(), b);
    EXPECT_EQ(chain(a), std::vector<SObject*> {});

    // Off the stage nothing is said about the stage.
    SObject* offStage = detached();
    hooks.events.clear();
    player()->insertChild(child, offStage, 0, true);
    // The old parent b was on the stage, so leaving it is still reported. The new one is on no
    // list, which leaves out the registration as well as "addedToStage".
    EXPECT_EQ(hooks.events, (std::vector<std::string> { "removed^", "removedFromStage*", "added^" }));
}

TEST_F(SObjectTest, AChildOfANodeOnNoListMovesOntoTheStage)
{
    // A loaded image's bitmap leaves its movie's root, which no display
    // list shows, for the Loader's node on the stage.
    SObject* offStage = detached();
    SObject* child = detached();
    player()->insertChild(child, offStage, 0, false);
    SObject* onStage = addClip(level0(), "loader");
    hooks.events.clear();
    EXPECT_EQ(player()->insertChild(child, onStage, 0, true), CorePlayer::ChildStatus::Done);
    EXPECT_EQ(child->parent(), onStage);
    EXPECT_EQ(offStage->firstChild(), nullptr);
    // The reverse of a move off the stage: no "removedFromStage", because the old parent was on no
    // list.
    EXPECT_EQ(hooks.events, (std::vector<std::string> { "removed^", "added^", "register", "addedToStage*" }));
}

TEST_F(SObjectTest, RemovalLeavesTheChildDetachedAtTheScriptDepth)
{
    SObject* parent = addClip(level0(), "p");
    SObject* child = addClip(parent, "c");
    // Any depth other than the script depth will do; it makes the reset by the removal visible.
    child->depth = 3;
    // Without a script object no event is raised.
    hooks.events.clear();
    EXPECT_EQ(player()->removeChild(child, true), CorePlayer::ChildStatus::Done);
    EXPECT_EQ(child->depth, SObject::kScriptDepth);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_TRUE(child->hasFlag(SObject::kDetached));
    EXPECT_TRUE(child->hasFlag(SObject::kScriptTransform));
    // This flag is set only while a removal runs; left behind, it would get the next removal
    // refused.
    EXPECT_FALSE(child->hasFlag(SObject::kRemoving));
    EXPECT_TRUE(hooks.events.empty());
    EXPECT_EQ(player()->removeChild(child, true), CorePlayer::ChildStatus::Done) << "no parent: nothing";
}

TEST_F(SObjectTest, InsertingIntoOwnSubtreeThrows2150)
{
    SObject* outer = addClip(level0(), "outer");
    SObject* inner = addClip(outer, "inner");
    SObject* deepest = addClip(inner, "deepest");
    // The node itself, its child and its grandchild: the check has to cover the whole chain above
    // the target, not just the target's parent.
    for (SObject* target : { outer, inner, deepest }) {
        try {
            player()->insertChild(outer, target, 0, false);
            ADD_FAILURE() << "no error";
        } catch (const ThrownError& error) {
            EXPECT_EQ(error.errorClass, DisplayScriptHooks::ErrorClass::ArgumentError);
            EXPECT_EQ(error.id, 2150);
        }
        // The error must come before anything is unlinked, so a refused insertion leaves outer
        // where it was.
        EXPECT_EQ(outer->parent(), level0());
    }
    // A detached node below its own descendant would loop the tree too.
    SObject* loose = detached();
    SObject* below = detached();
    loose->appendChild(below);
    loose->removeChild(below);
    // Now below is the root and loose its child, so putting below into loose would close a loop.
    below->appendChild(loose);
    // With no hooks there is nothing to throw the error, and the refusal comes back as the status
    // Cyclic.
    player()->setDisplayScriptHooks(nullptr);
    EXPECT_EQ(player()->insertChild(below, loose, 0, false), CorePlayer::ChildStatus::Cyclic);
    EXPECT_EQ(below->parent(), nullptr);
}

TEST_F(SObjectTest, RemovalStartedDuringARemovalThrows2094)
{
    SObject* child = addClip(level0(), "c");
    SObject* pointed = addClip(child, "pointed");
    // The removal asks for the pointer target's path; a removal of the same
    // node started from there is refused.
    player()->trackedPointerNode = pointed;
    // The inner call throws from within buildPropagationPath, so the exception passes through the
    // outer removeChild as well before it reaches the catch.
    hooks.onPath = [&] { player()->removeChild(child, true); };
    try {
        player()->removeChild(child, true);
        ADD_FAILURE() << "no error";
    } catch (const ThrownError& error) {
        EXPECT_EQ(error.errorClass, DisplayScriptHooks::ErrorClass::Error);
        EXPECT_EQ(error.id, 2094);
    }
    // The flag has to be cleared on the throwing path too. The node is still linked because the
    // path is asked for before the unlinking.
    EXPECT_FALSE(child->hasFlag(SObject::kRemoving));
    EXPECT_EQ(child->parent(), level0());
    hooks.onPath = nullptr;
    player()->removeChild(child, true);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(player()->trackedPointerNode, nullptr);
    // The path reaches past child to the display top, so it was taken while child still had its
    // parent; built after the unlinking it would end at child.
    EXPECT_EQ(player()->pointerPath(),
        (std::vector<SObject*> { pointed, child, level0(), player()->displayTop() }));
}

// The list read after a timeline placed its children (each placement
// stales it) is the chain in order, a stage video placeholder left out;
// it stays exact as it grows past the size it was rebuilt at and as it
// shrinks again.
TEST_F(SObjectTest, AStaleChildListIsRebuiltFromTheChainAtAnyLength)
{
    // From 2 on, one child is the stage video, so the list is one shorter than the chain: 2
    // children list 1, and 33 list 32. Counts 0 and 1 have no video.
    for (const int32_t count : { 0, 1, 2, 3, 4, 9, 33 }) {
        SCOPED_TRACE(count);
        SObject* parent = detached();
        std::vector<SObject*> listed;
        SObject* after = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            SObject* child = detached(i == 1 ? CharacterDefinition::kVideo : CharacterDefinition::kSprite);
            // The newest definition is that of the child just made. The flag is set before the
            // child is linked, so no list is built without it.
            if (i == 1)
                m_kinds.back()->flags |= CharacterDefinition::kStageVideo;
            else
                listed.push_back(child);
            // A null after, as in the first round, puts the child at the head; later rounds chain
            // each child behind the one before.
            parent->linkChildAfter(child, after);
            parent->invalidateChildList();
            after = child;
        }
        EXPECT_EQ(parent->childList(), listed);
        EXPECT_EQ(parent->childListCount(), uint32_t(listed.size()));

        // Appended to the current list, past the size it was made at.
        for (int32_t i = 0; i < 3; ++i) {
            SObject* more = detached();
            parent->appendChild(more);
            listed.push_back(more);
            EXPECT_FALSE(parent->hasFlag(SObject::kChildListStale));
            EXPECT_EQ(parent->childList(), listed);
        }

        // Every other listed child taken out: no entry outlives its place.
        std::vector<SObject*> kept;
        // Entries at odd places go. With count 4, three are listed and three appended, and of
        // those six the ones at 0, 2 and 4 stay.
        for (size_t i = 0; i < listed.size(); ++i)
            if (i % 2 == 0)
                kept.push_back(listed[i]);
            else
                EXPECT_TRUE(parent->removeChild(listed[i]));
        EXPECT_EQ(parent->childList(), kept);
        // The index one past the end must give null, even though the list held more entries before
        // the removals.
        EXPECT_EQ(parent->childAt(uint32_t(kept.size())), nullptr);
    }
}

} // namespace
