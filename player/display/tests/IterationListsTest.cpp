// The lists the player walks while the walk may change them (display
// lists, thread lists, the thread registry), and the removal of a dying
// thread and the initialisation of placed nodes.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/ActionList.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/DisplayScriptHooks.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/ScriptThreadList.h"
#include "runtime/gc/GCRoot.h"

namespace {

// Runs a live player from the base fixture, starts walks over its display lists, thread lists and
// thread registry, alters those collections mid-walk, and checks what the next step yields.
// Threads and character definitions made for a test are owned by the fixture's vectors, so the raw
// pointers handed to the player stay valid until teardown. The later tests check what a thread
// leaves behind once it is forgotten, how initialising a node reaches its children, and how action
// frames give back their registers.
class IterationListsTest : public LegacyPlayerFixture {
protected:
    void TearDown() override
    {
        // Threads go before the definitions their nodes were created from, and both before the
        // base teardown, because each thread was built with the fixture's player.
        m_extra.clear();
        m_kinds.clear();
        LegacyPlayerFixture::TearDown();
    }
    DisplayListManager& manager() { return player()->displayListManager(); }
    // The returned pointer is borrowed: m_extra owns the thread, and growth of the vector moves
    // only the owning pointers. Construction also takes a registry slot, which the registry test
    // uses to fill it up.
    ScriptThread* newThread()
    {
        m_extra.push_back(std::make_unique<ScriptThread>(player()));
        return m_extra.back().get();
    }
    std::vector<std::unique_ptr<ScriptThread>> m_extra;
    std::vector<std::unique_ptr<CharacterDefinition>> m_kinds;
};

TEST_F(IterationListsTest, AddingOrRemovingADisplayListEndsTheWalksInProgress)
{
    DisplayList* main = player()->mainDisplayList();
    DisplayList* second = player()->addDisplayList(SObject::create(gc(), nullptr));
    {
        DisplayListIterator walk(manager());
        EXPECT_EQ(walk.next(), second) << "newest first";
        // Without this addition the walk would return the main list next, since it is older than
        // the second.
        player()->addDisplayList(SObject::create(gc(), nullptr));
        EXPECT_EQ(walk.next(), nullptr) << "an addition ends the walk";
    }
    {
        // Three lists exist now. The first step returns the newest, leaving the walk due to return
        // the second, while the other walk has not started.
        DisplayListIterator walk(manager());
        DisplayListIterator other(manager());
        walk.next();
        // The list the walk would return next goes: the walk ends instead of
        // returning it.
        player()->removeDisplayList(second);
        EXPECT_EQ(walk.next(), nullptr);
        EXPECT_EQ(other.next(), nullptr);
        // An ended walk still counts as live until its iterator is destroyed, so the count reaches
        // 0 only after the block closes.
        EXPECT_EQ(manager().liveIterators(), 2u);
    }
    EXPECT_EQ(manager().liveIterators(), 0u);
    // The main list stays for the player's life.
    player()->removeDisplayList(main);
    EXPECT_EQ(player()->mainDisplayList(), main);
    std::vector<DisplayList*> seen;
    DisplayListIterator walk(manager());
    while (DisplayList* list = walk.next())
        seen.push_back(list);
    // Of the three lists only the second was removed, which leaves the newest and, last in the
    // walk, the main one.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back(), main);
}

TEST_F(IterationListsTest, RemovingTheThreadAnIteratorStandsOnMovesItOn)
{
    ScriptThreadList list;
    ScriptThread* a = newThread();
    ScriptThread* b = newThread();
    ScriptThread* c = newThread();
    // Each addition goes to the front, so adding c, b, a gives the walk order a, b, c.
    list.add(c);
    list.add(b);
    list.add(a);
    ScriptThreadListIterator onB(list);
    // Having returned a, the iterator already stands on b, the thread about to be removed.
    EXPECT_EQ(onB.next(), a);
    ScriptThreadListIterator atStart(list);
    list.remove(b);
    EXPECT_EQ(onB.next(), c) << "moved past the removed thread";
    EXPECT_EQ(onB.next(), nullptr);
    EXPECT_EQ(atStart.next(), a) << "others are unaffected";
    EXPECT_EQ(atStart.next(), c);
    atStart.rewind();
    EXPECT_EQ(atStart.next(), a);
    EXPECT_FALSE(list.contains(b));
}

TEST_F(IterationListsTest, NestedIterationsEndInAnyOrder)
{
    ScriptThreadList list;
    ScriptThread* a = newThread();
    list.add(a);
    for (int order = 0; order < 6; ++order) {
        auto first = std::make_unique<ScriptThreadListIterator>(list);
        auto second = std::make_unique<ScriptThreadListIterator>(list);
        auto third = std::make_unique<ScriptThreadListIterator>(list);
        // The table holds all six orderings of three iterators, as pointers to their owners so
        // that each reset destroys one at a chosen moment.
        std::unique_ptr<ScriptThreadListIterator>* ends[6][3]
            = { { &first, &second, &third }, { &first, &third, &second }, { &second, &first, &third },
                  { &second, &third, &first }, { &third, &first, &second }, { &third, &second, &first } };
        for (auto* it : ends[order])
            it->reset();
        // A removal after they ended reaches no stale iterator.
        list.remove(a);
        list.add(a);
    }
    ScriptThreadListIterator last(list);
    EXPECT_EQ(last.next(), a);
}

TEST_F(IterationListsTest, TheRegistryIsCompactedWhenTheLastWalkEndsIfEnoughSlotsAreEmpty)
{
    // The two values straddle the threshold. Slot 0 holds no thread, so 7 live in 10 slots leaves
    // three empty and the registry shrinks to 8; 8 live leaves two empty and it stays at 10.
    for (const int32_t live : { 7, 8 }) {
        m_extra.clear();
        {
            // A walk that ends on a registry this empty compacts it.
            PlayerThreadRegistry::ThreadWalk settle(player());
        }
        std::vector<ScriptThread*> made;
        {
            // Held on the heap so that this walk can end while the inner one, begun after it,
            // still runs.
            auto walk = std::make_unique<PlayerThreadRegistry::ThreadWalk>(player());
            PlayerThreadRegistry::ThreadWalk inner(player());
            while (player()->threadRegistry().threadSlots() < 10)
                made.push_back(newThread());
            ASSERT_EQ(player()->threadRegistry().threadSlots(), 10u);
            // Unregisters only as many as needed to reach the target. The thread objects
            // themselves live on in m_extra.
            for (ScriptThread* thread : made)
                if (player()->threadRegistry().threadCount() > live)
                    player()->threadRegistry().unregisterThread(thread);
            ASSERT_EQ(player()->threadRegistry().threadCount(), live);
            walk.reset();
            EXPECT_EQ(player()->threadRegistry().threadSlots(), 10u) << "a walk still runs";
        }
        EXPECT_EQ(player()->threadRegistry().threadSlots(), live == 7 ? 8u : 10u) << live << " live";
        EXPECT_EQ(player()->threadRegistry().threadAt(0), nullptr);
        // Compaction moves threads to lower slots, so each thread's stored index must follow, or a
        // later unregistration would look in the wrong slot.
        for (uint32_t slot = 1; slot < player()->threadRegistry().threadSlots(); ++slot)
            if (ScriptThread* thread = player()->threadRegistry().threadAt(slot)) {
                EXPECT_EQ(thread->registryIndex(), slot);
            }
    }
}

TEST_F(IterationListsTest, UnregisteringAThreadNotInItsSlotChangesNothing)
{
    ScriptThread* kept = newThread();
    const uint32_t slot = kept->registryIndex();
    const int32_t count = player()->threadRegistry().threadCount();
    ScriptThread stray(nullptr);
    // Tries the empty slot 0, a slot that holds another thread, and an index far past the end.
    // Unregistering must compare the slot's occupant with the thread, not trust the index alone.
    for (const uint32_t index : { 0u, slot, 9999u }) {
        stray.setRegistryIndex(index);
        player()->threadRegistry().unregisterThread(&stray);
        EXPECT_EQ(player()->threadRegistry().threadAt(slot), kept);
        EXPECT_EQ(player()->threadRegistry().threadCount(), count);
    }
}

TEST_F(IterationListsTest, ADyingThreadsActionsStayQueuedButNeverRun)
{
    int domain = 0;
    SecurityContext* context = SecurityContext::create(gc(), &domain, 8);
    // Roots the local pointer, so a collection during the test cannot reclaim the context.
    VHgc::GCRoot root(gc(), &context, sizeof context);
    ScriptThread* dying = newThread();
    ScriptThread* other = newThread();
    static const uint8_t code[] = { 0 };
    for (int queue = CorePlayer::kInitQueue; queue <= CorePlayer::kLateQueue; ++queue) {
        // Queued first, the dying thread's action is the head of each queue and the other thread's
        // is the tail.
        player()->actionList(queue)->queueAction(player(), code, 0, dying, -1, context, nullptr, 1, nullptr);
        player()->actionList(queue)->queueAction(player(), code, 0, other, -1, context, nullptr, 1, nullptr);
    }
    player()->frameWorkThreads().add(dying);
    player()->placedThreads().add(dying);
    player()->forgetThread(dying);
    for (int queue = CorePlayer::kInitQueue; queue <= CorePlayer::kLateQueue; ++queue) {
        ActionList* list = player()->actionList(queue);
        // The entry is blanked in place rather than unlinked, so the count stays 2 and the
        // neighbour is untouched.
        ASSERT_EQ(list->count(), 2u);
        EXPECT_EQ(list->head()->thread, nullptr);
        EXPECT_EQ(list->head()->code, nullptr);
        EXPECT_EQ(list->head()->length, -1);
        EXPECT_EQ(list->tail()->thread, other);
    }
    EXPECT_EQ(dying->registryIndex(), 0u);
    EXPECT_FALSE(player()->frameWorkThreads().contains(dying));
    EXPECT_FALSE(player()->placedThreads().contains(dying));
}

TEST_F(IterationListsTest, InitialisingAPlacedNodeTwiceDoesNothingTheSecondTime)
{
    int domain = 0;
    SecurityContext* context = SecurityContext::create(gc(), &domain, 8);
    VHgc::GCRoot root(gc(), &context, sizeof context);
    // Characters of the root movie, made older script generation's content.
    player()->rootMovie()->setTX3(false);
    // Builds a node with its own thread, linked in both directions before it joins the parent. The
    // definition is kept in m_kinds because the node receives only a raw pointer to it.
    const auto placed = [&](SObject* parent, int32_t kind) {
        m_kinds.push_back(std::make_unique<CharacterDefinition>());
        m_kinds.back()->kind = kind;
        m_kinds.back()->movie = player()->rootMovie();
        SObject* node = SObject::create(gc(), m_kinds.back().get());
        ScriptThread* thread = newThread();
        thread->setMovie(player()->rootMovie());
        thread->setRootObject(node);
        node->setThread(thread);
        parent->appendChild(node);
        return node;
    };
    SObject* sprite = placed(level0(), CharacterDefinition::kSprite);
    SObject* button = placed(sprite, CharacterDefinition::kButton);
    clip(sprite)->setSecurityContext(context);
    ActionList* construct = player()->actionList(CorePlayer::kConstructQueue);
    // Called on the sprite alone; the button is initialised too because the call descends to
    // children.
    player()->initPlacedNode(sprite);
    EXPECT_TRUE(sprite->hasFlag(SObject::kInitialised));
    EXPECT_TRUE(button->hasFlag(SObject::kInitialised));
    EXPECT_EQ(construct->count(), 1u) << "the sprite's construction is queued";
    EXPECT_NE(player()->clipScriptObject(button->thread()), nullptr) << "the button's object is made at once";
    EXPECT_FALSE(button->hasFlag(SObject::kConstructing));
    EXPECT_FALSE(sprite->hasFlag(SObject::kConstructing));
    player()->initPlacedNode(sprite);
    // The queue has not been run in between, so a repeated initialisation would show here as a
    // count of 2.
    EXPECT_EQ(construct->count(), 1u);
}

} // namespace

namespace {

class ActionFrameTest : public LegacyPlayerFixture { };

TEST_F(ActionFrameTest, PoppingLeavesTheFrameAndItsStackEntries)
{
    // Without a current frame nothing happens.
    const uint16_t nesting = player()->actionFrameNesting();
    player()->popActionFrame();
    EXPECT_EQ(player()->currentActionContext(), nullptr);
    EXPECT_EQ(player()->actionFrameNesting(), nesting);

    TessicStack& registers = player()->stack(CorePlayer::kRegisterStack);
    const uint32_t before = registers.depth();
    ActionContext* outer = ActionContext::create(player(), 0);
    player()->setCurrentActionContext(outer);
    // Created while the outer context is current, which is what the first pop returns to. Its 3
    // registers raise the stack depth by 3, whereas the outer context, created with 0, adds none.
    ActionContext* inner = ActionContext::create(player(), 3);
    player()->setCurrentActionContext(inner);
    EXPECT_EQ(registers.depth(), before + 3);
    player()->popActionFrame();
    EXPECT_EQ(player()->currentActionContext(), outer);
    EXPECT_EQ(registers.depth(), before);
    player()->popActionFrame();
    EXPECT_EQ(player()->currentActionContext(), nullptr);
}

} // namespace
