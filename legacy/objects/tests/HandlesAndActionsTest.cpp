// legacy/objects/tests/HandlesAndActionsTest.cpp: handles, the action
// queues, execution contexts, stacks, scope links and calls.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyScriptFunction.h"
#include "legacy/objects/ScopeLink.h"
#include "legacy/objects/TessicStack.h"
#include "legacy/objects/tests/LegacyFixture.h"

namespace {

class HandlesAndActionsTest : public LegacyFixture {
protected:
    void TearDown() override
    {
        for (TestClip* clip : m_clips) {
            player()->setClipScriptObject(clip, nullptr);
            delete clip;
        }
        LegacyFixture::TearDown();
    }
    TestClip* newClip(const char* path, int version = 10)
    {
        auto* clip = new TestClip();
        clip->path = path;
        clip->version = version;
        m_clips.push_back(clip);
        player()->clips.push_back(clip);
        return clip;
    }
    SecurityContext* context(int version = 10) { return SecurityContext::create(gc(), &m_domain, version); }
    const uint8_t m_code[4] = { 0, 0, 0, 0 };

private:
    std::vector<TestClip*> m_clips;
    int m_domain = 0;
};

TEST_F(HandlesAndActionsTest, AClipRecreatedAtItsPathIsFoundAgain)
{
    TestClip* clip = newClip("_level0.a");
    ScriptAtom reference;
    reference.makeClipReference(player(), clip);
    ASSERT_EQ(reference.tag(), uint32_t(kAtomTagClip));
    LegacyScriptObject* first = clip->object;
    EXPECT_EQ(reference.handleValue()->getObject(false), first);
    EXPECT_EQ(reference.toScriptThread(), clip);
    // The clip unloads: its object is finalised; a new clip takes the path.
    player()->setClipScriptObject(clip, nullptr);
    first->finalize();
    EXPECT_FALSE(reference.handleValue()->hasWeakReference());
    TestClip* again = newClip("_level0.a");
    ScriptAtom fresh;
    fresh.makeClipReference(player(), again);
    EXPECT_EQ(reference.handleValue()->getObject(false), again->object);
    EXPECT_EQ(reference.toScriptThread(), again);
    // A handle of a plain object resolves to nothing once it is gone.
    LegacyScriptObject* plain = newObject();
    ScriptObjectHandle* handle = plain->getHandle();
    EXPECT_EQ(handle->getObject(false), plain);
    plain->finalize();
    EXPECT_EQ(handle->getObject(false), nullptr);
}

TEST_F(HandlesAndActionsTest, TheOwnerValueGivesAnObjectOnlyForAnObjectOrAClip)
{
    TestClip* clip = newClip("_level0.owner");
    LegacyScriptObject* plain = newObject();
    ScriptAtom clipReference;
    clipReference.makeClipReference(player(), clip);
    const struct {
        const char* what;
        ScriptAtom owner;
        LegacyScriptObject* expected;
    } cases[] = {
        { "undefined", ScriptAtom::undefined(), nullptr },
        { "null", ScriptAtom::null(), nullptr },
        { "a number", ScriptAtom::integer(7), nullptr },
        { "a name", name("owner"), nullptr },
        { "an object", ScriptAtom::object(plain), plain },
        { "a clip reference", clipReference, clip->object },
    };
    LegacyScriptObject* owned = newObject();
    EXPECT_EQ(owned->getOwnerObject(), nullptr) << "an object starts without an owner";
    for (const auto& c : cases) {
        owned->setOwnerValue(c.owner);
        EXPECT_EQ(owned->getOwnerObject(), c.expected) << c.what;
    }
    // The clip is replaced at its path: the reference finds the new one.
    LegacyScriptObject* first = clip->object;
    player()->setClipScriptObject(clip, nullptr);
    first->finalize();
    TestClip* again = newClip("_level0.owner");
    ScriptAtom fresh;
    fresh.makeClipReference(player(), again);
    EXPECT_EQ(owned->getOwnerObject(), again->object);
}

TEST_F(HandlesAndActionsTest, HandleAccessorsMakeTheObjectsOwnRecordOnlyForAChange)
{
    LegacyScriptObject* plain = newObject();
    plain->setHandle(nullptr);
    plain->setWeakHandle(nullptr);
    EXPECT_EQ(plain->auxiliary(), nullptr) << "no change: the shared record stays";
    LegacyScriptObject* other = newObject();
    ScriptObjectHandle* handle = other->getHandle();
    WeakObjectHandle* weak = other->getWeakHandle();
    plain->setHandle(handle);
    plain->setWeakHandle(weak);
    ASSERT_NE(plain->auxiliary(), nullptr);
    EXPECT_EQ(plain->getHandle(), handle);
    EXPECT_EQ(plain->getWeakHandle(), weak);
    plain->setHandle(nullptr);
    EXPECT_EQ(plain->auxiliary()->handle, nullptr);
    LegacyScriptObject* held = newObject();
    plain->setNativeDataTraced(held);
    EXPECT_EQ(plain->nativeData(), held);
}

TEST_F(HandlesAndActionsTest, TheAccessCheckCanBeSkipped)
{
    int otherDomain = 0;
    player()->setCurrentSecurityContext(SecurityContext::create(gc(), &otherDomain, 10));
    LegacyScriptObject* object = newObject();
    ScriptObjectHandle* handle = object->getHandle();
    player()->setCurrentSecurityContext(context());
    EXPECT_EQ(handle->getObject(false), nullptr);
    EXPECT_EQ(handle->getObject(true), object);
}

TEST_F(HandlesAndActionsTest, HandlerEntriesOfOldMoviesAreDropped)
{
    TestClip* old = newClip("_level0.old", 5);
    ActionList* list = ActionList::create(gc());
    list->queueAction(player(), nullptr, 0, old, 1, context(), nullptr, 0x7FFFFFFF, nullptr);
    EXPECT_TRUE(list->isEmpty());
    list->queueAction(player(), m_code, 10, old, -1, context(), nullptr, 4, nullptr);
    ASSERT_EQ(list->count(), 1u);
    EXPECT_EQ(list->head()->start, 10u);
    EXPECT_EQ(list->head()->position, 0);
    // Without any security context a block is dropped.
    list->queueAction(player(), m_code, 0, newClip("_level0.none"), -1, nullptr, nullptr, 4, nullptr);
    EXPECT_EQ(list->count(), 1u);
    list->setClosed(true);
    list->queueAction(player(), m_code, 0, old, -1, context(), nullptr, 4, nullptr);
    EXPECT_EQ(list->count(), 1u);
}

TEST_F(HandlesAndActionsTest, ListsMoveRecordsBetweenThem)
{
    TestClip* a = newClip("_level0.a");
    TestClip* b = newClip("_level0.b");
    ActionList* list = ActionList::create(gc());
    ActionList* other = ActionList::create(gc());
    list->prependList(other);
    EXPECT_TRUE(list->isEmpty());
    for (ScriptThread* clip : { a, b, a })
        list->queueAction(player(), m_code, 0, clip, -1, context(), nullptr, 4, nullptr);
    other->queueAction(player(), m_code, 1, b, -1, context(), nullptr, 4, nullptr);
    other->queueAction(player(), m_code, 2, b, -1, context(), nullptr, 4, nullptr);
    list->prependList(other);
    EXPECT_TRUE(other->isEmpty());
    ASSERT_EQ(list->count(), 5u);
    EXPECT_EQ(list->head()->start, 1u);
    EXPECT_EQ(list->head()->next->start, 2u);
    // keepHead leaves the first record even when it is the thread's.
    ActionList* parked = ActionList::create(gc());
    list->removeThreadActions(b, parked, true);
    EXPECT_EQ(list->count(), 3u);
    EXPECT_EQ(parked->count(), 2u);
    EXPECT_EQ(list->head()->thread, b);
    EXPECT_EQ(list->tail()->thread, a);
}

TEST_F(HandlesAndActionsTest, StacksGrowByDoublingOrToWhatIsNeeded)
{
    TessicStack stack(gc());
    stack.reserve(1);
    EXPECT_EQ(stack.capacity(), 128u);
    stack.pushUndefined(128);
    stack.reserve(200);
    EXPECT_EQ(stack.capacity(), 328u);
    stack.reserve(200);
    EXPECT_EQ(stack.capacity(), 328u);
    EXPECT_EQ(stack.pop(), ScriptAtom::undefined());
    EXPECT_EQ(stack.depth(), 127u);
    EXPECT_EQ(stack.at(200), ScriptAtom::undefined());
}

TEST_F(HandlesAndActionsTest, ScopeChainsStopAt16Links)
{
    ScopeLink* chain = nullptr;
    for (int i = 0; i < 16; ++i)
        chain = ScopeLink::make(newObject(), chain, nullptr, 0);
    EXPECT_EQ(ScopeLink::length(chain), 16);
    EXPECT_EQ(ScopeLink::make(newObject(), chain, nullptr, 0), chain);
    // The first link that resolves to a clip's object names the clip.
    TestClip* clip = newClip("_level0.c");
    ScriptAtom reference;
    reference.makeClipReference(player(), clip);
    ScopeLink* withClip
        = ScopeLink::make(newObject(), ScopeLink::make(clip->object, nullptr, nullptr, 0), nullptr, 0);
    EXPECT_EQ(ScopeLink::findClip(withClip), clip);
}

TEST_F(HandlesAndActionsTest, DoActionsEmptiesTheFourLists)
{
    TestClip* clip = newClip("_level0.a");
    for (int i = 0; i < 4; ++i)
        player()->actionList(i)->queueAction(player(), m_code, 0, clip, -1, context(), nullptr, 4, nullptr);
    player()->actionList(CorePlayer::kNormalQueue)->prependList(player()->actionList(CorePlayer::kLateQueue));
    EXPECT_EQ(player()->actionList(CorePlayer::kNormalQueue)->count(), 2u);
    player()->doActions(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(player()->actionList(i)->isEmpty()) << i;
}

TEST_F(HandlesAndActionsTest, ContextsReserveRegistersAndMakeActivations)
{
    const uint16_t switches = player()->contextSwitchCount();
    ActionContext* context = ActionContext::create(player(), 3);
    EXPECT_EQ(context->registerBase, 0);
    EXPECT_EQ(player()->stack(CorePlayer::kRegisterStack).depth(), 3u);
    EXPECT_EQ(context->getStackEntry(), nullptr);
    context->version = 6;
    player()->setCurrentActionContext(context);
    EXPECT_EQ(player()->contextSwitchCount(), uint16_t(switches + 1));
    EXPECT_EQ(player()->currentQMVVersion(), 6);
    LegacyScriptObject* activation = context->getActivationObject();
    EXPECT_EQ(context->getActivationObject(), activation);
    activation->setMember(name("local"), number(1), 0);
    EXPECT_TRUE(activation->findMember(name("local"))->getAttributes() & kMemberLocal);
    player()->setCurrentActionContext(nullptr);
    EXPECT_EQ(player()->currentQMVVersion(), 10);
}

TEST_F(HandlesAndActionsTest, CallsRunNativesAndQueueScriptBodiesPrivately)
{
    auto add = [](LegacyNativeCall& call) {
        call.result = ScriptAtom::integer(call.arguments[0].intValue() + call.arguments[1].intValue());
    };
    TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
    stack.push(ScriptAtom::integer(2));
    stack.push(ScriptAtom::integer(40)); // the first argument is on top
    EXPECT_FALSE(player()->callFunction(nullptr, nullptr, nativeFunction(add), 2, false));
    EXPECT_EQ(stack.pop(), ScriptAtom::integer(42));

    player()->setCurrentSecurityContext(context());
    LegacyScriptFunction* function = LegacyScriptFunction::create(player(), m_code, 4, 2, 7, nullptr);
    stack.push(ScriptAtom::integer(1));
    EXPECT_TRUE(player()->callFunction(newObject(), nullptr, function, 1, false));
    // The call's frame is current until the action run ends it, which
    // supplies its result.
    EXPECT_EQ(stack.depth(), 0u);
    ASSERT_NE(player()->currentActionContext(), nullptr);
    EXPECT_FALSE(player()->currentActionContext()->body()->isEmpty());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(player()->actionList(i)->isEmpty()) << i;
    player()->doActions(1);
    EXPECT_EQ(stack.depth(), 1u);
    EXPECT_EQ(stack.pop(), ScriptAtom::undefined());
    EXPECT_EQ(player()->currentActionContext(), nullptr);
}

} // namespace
