// "render" listeners: their registrations in the display list (use counts
// from version 10 on), listeners added off the stage that register when
// their subtree joins one, and the frame's render event, which hears each
// request to invalidate once; and the script run time each listener call
// starts over.
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerVMBinding.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/events/tests/EventsFixture.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test::renderevent {
namespace {

class RenderEventTest : public EventsFixture {
protected:
    RenderEventTest()
        : code(core(), toplevel->codeContext())
    {
        context = toplevel->codeContext()->securityContext();
        list = player()->mainDisplayList();
    }
    ~RenderEventTest() override { list->events().clearBroadcastLists(); }

    DisplayListEvents& events() { return list->events(); }
    int32_t useCount(EventDispatcherObject* d)
    {
        const int32_t at = events().findRenderRegistration(d, context);
        return at < 0 ? 0 : events().renderUseCount(uint32_t(at));
    }
    void add(EventDispatcherObject* d, FunctionObject* f)
    {
        d->addEventListener(str("render"), f, false, 0, false);
    }
    void remove(EventDispatcherObject* d, FunctionObject* f)
    {
        d->removeEventListener(str("render"), f, false);
    }

    // What the listeners are added as: code of the test's toplevel.
    CodeContextFrameGuard code;
    SecurityContext* context = nullptr;
    DisplayList* list = nullptr;
};

TEST_F(RenderEventTest, RegistrationsCountTheirUsesFromVersion10)
{
    struct Case {
        int version;
        int32_t afterTwo;
        int32_t afterOneRemoved;
    };
    for (const Case& c : { Case { 10, 2, 1 }, Case { 9, 1, 0 } }) {
        SCOPED_TRACE(c.version);
        player()->setRootMovieVersion(c.version);
        NodeDispatcher* sprite = displayObject(player()->displayTop());
        TestListener* f = logging("f");
        TestListener* g = logging("g");
        add(sprite, f);
        add(sprite, g);
        add(sprite, g); // the same listener again is no registration
        EXPECT_EQ(useCount(sprite), c.afterTwo);
        remove(sprite, f);
        EXPECT_EQ(useCount(sprite), c.afterOneRemoved);
        remove(sprite, g);
        EXPECT_EQ(useCount(sprite), 0);
        EXPECT_EQ(events().render.length(), 0u);
    }
    // A plain dispatcher is no display object: nothing registers.
    add(newDispatcher(), logging("plain"));
    EXPECT_EQ(events().render.length(), 0u);
}

TEST_F(RenderEventTest, ListenersAddedOffTheStageRegisterWhenTheirSubtreeJoinsIt)
{
    player()->setRootMovieVersion(10);
    NodeDispatcher* parent = displayObject(nullptr);
    NodeDispatcher* child = displayObject(parent->displayNode());
    add(child, logging("child"));
    add(parent, logging("parent"));
    EXPECT_EQ(events().render.length(), 0u) << "pending until a display list shows them";

    player()->displayTop()->appendChild(parent->displayNode());
    player()->displayScriptHooks()->registerBroadcastListeners(parent->displayNode(), list);
    ASSERT_EQ(events().render.length(), 2u);
    EXPECT_EQ(events().render.get(0), child->toAtom()) << "children first";
    EXPECT_EQ(useCount(parent), 1);
    // The pending contexts were used up: joining again adds nothing.
    EventDispatcherObject::attachPendingRender(parent->displayNode());
    EXPECT_EQ(events().render.length(), 2u);

    // A listener removed while still pending never registers.
    NodeDispatcher* loose = displayObject(nullptr);
    TestListener* f = logging("loose");
    add(loose, f);
    remove(loose, f);
    player()->displayTop()->appendChild(loose->displayNode());
    EventDispatcherObject::attachPendingRender(loose->displayNode());
    EXPECT_EQ(useCount(loose), 0);
}

TEST_F(RenderEventTest, EachFrameWithARequestRendersOnceAndEmptiesTheRequests)
{
    player()->setRootMovieVersion(10);
    NodeDispatcher* sprite = displayObject(player()->displayTop());
    add(sprite, logging("r"));
    // The binding the view's frame asks for the event.
    auto owned = std::make_unique<PlayerVMBinding>(core());
    CorePlayer::VMBinding* binding = owned.get();

    binding->dispatchRenderEvent(list);
    EXPECT_EQ(log, "") << "no request, no event";
    events().renderRequests.add(context);
    events().renderRequests.add(context);
    binding->dispatchRenderEvent(list);
    EXPECT_EQ(log, "r;") << "two requests of one frame: one event";
    binding->dispatchRenderEvent(list);
    EXPECT_EQ(log, "r;");

    // A request from a context the listener cannot reach renders nothing.
    int otherDomain = 0;
    events().renderRequests.add(SecurityContext::create(core()->gc(), &otherDomain, 10));
    binding->dispatchRenderEvent(list);
    EXPECT_EQ(log, "r;");

    // A long run of invalidating frames keeps one request at most.
    log.clear();
    for (int frame = 0; frame < 1000; ++frame) {
        events().renderRequests.add(context);
        binding->dispatchRenderEvent(list);
    }
    EXPECT_EQ(log.size(), 1000u * 2);
    events().renderRequests.add(context);
    EXPECT_EQ(events().renderRequests.length(), 1u);
}

// Each listener call of newer content starts the script's run time over
// (outside legacy actions), so a long chain of events is timed per listener.
TEST_F(RenderEventTest, AListenerCallRestartsTheScriptRunTime)
{
    static uint32_t s_now = 0;
    core()->setElapsedClock([](void*) { return s_now; }, nullptr);
    EventDispatcherObject* d = newDispatcher();
    uint32_t seen = 0;
    d->addEventListener(str("tick"),
        hold(listener([&](EventObject*) { seen = player()->scriptRunStartTime(); })), false, 0, false);
    player()->setScriptRunStartTime(7);
    s_now = 1234;
    dispatchEvent(d, newEvent("tick"));
    EXPECT_EQ(seen, 1234u);
    s_now = 5678;
    dispatchEvent(d, newEvent("tick"));
    EXPECT_EQ(player()->scriptRunStartTime(), 5678u);
    core()->setElapsedClock(nullptr, nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test::renderevent
