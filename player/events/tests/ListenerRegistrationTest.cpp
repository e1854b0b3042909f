// Listener lists: order by priority, duplicates, phases, closures, weak
// registrations, the hash index, and the broadcast lists registration
// fills.
#include "player/core/vm/FrameLabelObject.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/events/tests/EventsFixture.h"

namespace tvmplus::player_vm_test {
namespace {

class ListenerRegistrationTest : public EventsFixture {
protected:
    void add(EventDispatcherObject* d, const char* type, FunctionObject* f, bool capture = false,
        int32_t priority = 0, bool weak = false)
    {
        d->addEventListener(str(type), f, capture, priority, weak);
    }
    void fire(EventDispatcherObject* d, const char* type)
    {
        log.clear();
        dispatchEvent(d, newEvent(type));
    }
};

TEST_F(ListenerRegistrationTest, HigherPrioritiesRunFirstAndEqualOnesInTheOrderAdded)
{
    EventDispatcherObject* d = newDispatcher();
    add(d, "x", logging("p0"), false, 0);
    add(d, "x", logging("p5"), false, 5);
    add(d, "x", logging("m3"), false, -3);
    add(d, "x", logging("p5b"), false, 5);
    fire(d, "x");
    EXPECT_EQ(log, "p5;p5b;p0;m3;");
}

TEST_F(ListenerRegistrationTest, AFunctionIsRegisteredOncePerTypeAndPhase)
{
    EventDispatcherObject* d = newDispatcher();
    TestListener* f = logging("f");
    add(d, "x", logging("a"), false, 1);
    add(d, "x", f, false, 0);
    add(d, "x", f, false, 7); // stays at its first priority
    add(d, "x", f, false, 0);
    fire(d, "x");
    EXPECT_EQ(log, "a;f;");

    // Capture and bubble are two registrations; removing one keeps the other.
    add(d, "x", f, true);
    d->removeEventListener(str("x"), f, false);
    fire(d, "x");
    EXPECT_EQ(log, "a;") << "a plain dispatcher hears no capture listener";
    EXPECT_TRUE(d->hasEventListener(str("x")));
    d->removeEventListener(str("x"), f, true);
    d->removeEventListener(str("x"), f, true); // not registered: nothing
    add(d, "y", f);
    EXPECT_TRUE(d->hasEventListener(str("y")));
    EXPECT_FALSE(d->hasEventListener(str("z")));
}

TEST_F(ListenerRegistrationTest, TwoClosuresOfOneMethodOnOneObjectAreOneListener)
{
    EventDispatcherObject* d = newDispatcher();
    EventDispatcherObject* receiver = newDispatcher();
    MethodEnv* env = receiver->vtable()->methodEnv(platformlib::EventDispatcherDispatch::toString);
    ClassClosure* closures = toplevel->builtinClass(builtinlib::classes::MethodClosure);
    MethodClosure* first
        = hold(MethodClosure::create(closures->ivtable(), closures->prototypePtr(), env, receiver->toAtom()));
    MethodClosure* second = hold(first->weakCopy());
    ASSERT_NE(first, second);
    add(d, "x", first);
    add(d, "x", second);
    d->removeEventListener(str("x"), second, false);
    EXPECT_FALSE(d->hasEventListener(str("x"))) << "the second closure found the first's entry";
}

TEST_F(ListenerRegistrationTest, AWeakPlainFunctionGoesAfterACollection)
{
    EventDispatcherObject* d = newDispatcher();
    int calls = 0;
    // Made in a frame of its own, so that no stack word keeps it.
    [&]() __attribute__((noinline))
    {
        add(d, "x", listener([&](EventObject*) { ++calls; }), false, 0, true);
    }
    ();
    add(d, "x", logging("strong"), false, 0, true);
    core()->gc()->collect();
    core()->gc()->collect();
    fire(d, "x");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log, "strong;") << "a weak entry whose function lives still hears";
    ListenerList* list = d->getListenerList(str("x"), false, 0, false);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->entries.size(), 1u) << "the dead entry went at the lookup";
}

TEST_F(ListenerRegistrationTest, DuplicatesAreFoundPastTheIndexThreshold)
{
    EventDispatcherObject* d = newDispatcher();
    std::vector<TestListener*> listeners;
    for (int i = 0; i < 80; ++i) {
        listeners.push_back(hold(listener(nullptr)));
        add(d, "x", listeners.back());
    }
    for (TestListener* f : listeners)
        add(d, "x", f);
    ListenerList* list = d->getListenerList(str("x"), false, 0, false);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->entries.size(), 80u);
    EXPECT_TRUE(list->index) << "the list of 50 or more entries keeps an index";
    d->removeEventListener(str("x"), listeners[60], false);
    add(d, "x", listeners[60]);
    add(d, "x", listeners[61]);
    EXPECT_EQ(list->entries.size(), 80u);
}

TEST_F(ListenerRegistrationTest, FrameLabelListenersBelongToFrameLabels)
{
    EventDispatcherObject* sprite = newDispatcher(511);
    try {
        add(sprite, "frameLabel", logging("f"));
        ADD_FAILURE() << "no error";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 3722);
        EXPECT_EQ(messageOf(e),
            "Error #3722: Event.FRAME_LABEL event can only be registered with FrameLabel object.");
    }
    EXPECT_TRUE(sprite->hasEventListener(str("frameLabel"))) << "the entry stays";

    EventDispatcherObject* label = newFrameLabel("label", 1);
    add(label, "frameLabel", logging("f"));
    DisplayListEvents& events = player()->mainDisplayList()->events();
    ASSERT_EQ(events.frameLabel.length(), 1u);
    EXPECT_EQ(events.frameLabel.get(0), label);
    events.clearBroadcastLists();
}

TEST_F(ListenerRegistrationTest, TheLastEnterFrameListenerTakesTheObjectOffTheList)
{
    // A display object on no display list registers with the main one.
    EventDispatcherObject* sprite = newDispatcher(511);
    TestListener* f[3] = { logging("a"), logging("b"), logging("c") };
    for (TestListener* each : f)
        add(sprite, "enterFrame", each);
    DisplayListEvents& events = player()->mainDisplayList()->events();
    EXPECT_EQ(events.enterFrame.length(), 1u) << "once, however many listeners";
    sprite->removeEventListener(str("enterFrame"), f[0], false);
    sprite->removeEventListener(str("enterFrame"), f[1], false);
    EXPECT_EQ(events.enterFrame.length(), 1u);
    sprite->removeEventListener(str("enterFrame"), f[2], false);
    EXPECT_EQ(events.enterFrame.length(), 0u);

    // A plain dispatcher is no display object: no list.
    add(newDispatcher(), "enterFrame", f[0]);
    EXPECT_EQ(events.enterFrame.length(), 0u);
}

TEST_F(ListenerRegistrationTest, UncaughtErrorAndActivateListenersAreCountedByThePlayer)
{
    EventDispatcherObject* d = newDispatcher();
    TestListener* f = logging("f");
    EXPECT_FALSE(core()->hasUncaughtErrorListeners());
    add(d, "uncaughtError", f);
    add(d, "uncaughtError", f);
    EXPECT_TRUE(core()->hasUncaughtErrorListeners());
    d->removeEventListener(str("uncaughtError"), f, false);
    EXPECT_FALSE(core()->hasUncaughtErrorListeners()) << "the duplicate was never counted";

    add(d, "activate", f);
    add(d, "deactivate", f);
    d->removeEventListener(str("deactivate"), f, false);
    log.clear();
    core()->dispatchActivateEvent(true);
    core()->dispatchActivateEvent(false);
    EXPECT_EQ(log, "f;") << "removing the deactivate listener left the activate one";
}

} // namespace
} // namespace tvmplus::player_vm_test
