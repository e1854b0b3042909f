// Event dispatch through the display tree: paths, phases, stops, the
// application object, re-entrant listeners, errors, the recursion limit,
// subtrees and broadcast registration, the errors of the child primitives,
// what an unloaded movie leaves behind, and the reports of unheard error
// events.
#include "net/access/SecurityContext.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/SymbolClassTable.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/events/tests/EventsFixture.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

constexpr int32_t kStage = 514;

// Every test starts with a chain on the stage: stage holds a, a holds b, b holds c. Listeners
// append to the shared log, and the order of its entries is what most tests compare. A test that
// dispatches more than once has to clear the log in between, or earlier entries stay in front.
class EventDispatchTest : public EventsFixture {
protected:
    EventDispatchTest()
    {
        stageNode = player()->displayTop();
        stage = bind(stageNode, kStage);
        a = displayObject(stageNode);
        b = displayObject(a->displayNode());
        c = displayObject(b->displayNode());
    }
    // The threads were built on the base fixture's player, so they are dropped before the base is
    // torn down.
    ~EventDispatchTest() override { m_threads.clear(); }

    // Registers at priority 0, so listeners added with this helper to one object and phase share a
    // group and run in the order they were added. Tests about priorities call addEventListener
    // directly.
    void add(EventDispatcherObject* d, const char* type, FunctionObject* f, bool capture = false)
    {
        d->addEventListener(str(type), f, capture, 0, false);
    }
    // The thread of a movie that placed n.
    void placeBy(SObject* n, ScriptPlayer* by)
    {
        // The node keeps a bare pointer to its thread, and the vector owns it. Because each thread
        // is allocated on its own, growing the vector does not move the ones already handed out.
        m_threads.push_back(std::make_unique<ScriptThread>(player()));
        m_threads.back()->setMovie(by);
        m_threads.back()->setRootObject(n);
        n->setThread(m_threads.back().get());
    }

    SObject* stageNode = nullptr;
    NodeDispatcher* stage = nullptr;
    NodeDispatcher* a = nullptr;
    NodeDispatcher* b = nullptr;
    NodeDispatcher* c = nullptr;

private:
    std::vector<std::unique_ptr<ScriptThread>> m_threads;
};

TEST_F(EventDispatchTest, InstallsItselfForTheCoreAndThePlayerAndLeavesWithIt)
{
    EXPECT_EQ(core()->eventDelivery(), &dispatch);
    EXPECT_EQ(player()->displayScriptHooks(), &dispatch);
    {
        // A second EventDispatch takes over as soon as it is constructed. When it goes, it leaves
        // null behind and does not bring back the one it replaced.
        EventDispatch other(core());
        EXPECT_EQ(core()->eventDelivery(), &other);
    }
    EXPECT_EQ(core()->eventDelivery(), nullptr);
    EXPECT_EQ(player()->displayScriptHooks(), nullptr);
    // Puts the fixture's own object back by hand, since leaving the inner block cleared both
    // pointers.
    core()->setEventDelivery(&dispatch);
    player()->setDisplayScriptHooks(&dispatch);
}

TEST_F(EventDispatchTest, APathRunsThroughScriptObjectsUpToTheStageRoot)
{
    // A display node that no script object is bound to. It sits between c and d, so it separates d
    // from the stage as far as the path is concerned.
    SObject* plain = SObject::create(core()->gc(), nullptr);
    c->displayNode()->appendChild(plain);
    NodeDispatcher* d = bind(SObject::create(core()->gc(), nullptr));
    plain->appendChild(d->displayNode());
    std::vector<SObject*> path;
    dispatch.buildPropagationPath(c->displayNode(), path);
    // The path starts with the target and ends at the root. Bubbling can follow it in this order,
    // and capture reads it backwards.
    EXPECT_EQ(
        path, (std::vector<SObject*> { c->displayNode(), b->displayNode(), a->displayNode(), stageNode }));
    path.clear();
    dispatch.buildPropagationPath(d->displayNode(), path);
    EXPECT_EQ(path, std::vector<SObject*> { d->displayNode() })
        << "a node without a script object ends the path";
    // Off the stage the path ends at the last ancestor with a script object.
    NodeDispatcher* loose = displayObject(nullptr);
    // These two are not connected to the stage, so the path holds just the pair and neither the
    // stage root nor anything else.
    NodeDispatcher* inner = displayObject(loose->displayNode());
    path.clear();
    dispatch.buildPropagationPath(inner->displayNode(), path);
    EXPECT_EQ(path, (std::vector<SObject*> { inner->displayNode(), loose->displayNode() }));
}

TEST_F(EventDispatchTest, CaptureRunsFromTheTopThenTheTargetThenBubbling)
{
    // The digit is the depth: 0 for the stage, 1 for a, 2 for b. Each entry is name:phase, where
    // phase 1 is capture, 2 is the target and 3 is bubbling, so "bub2:3" is b hearing the event on
    // its way up.
    for (NodeDispatcher* d : { stage, a, b }) {
        add(d, "x", tracing("cap" + std::to_string(d == stage ? 0 : d == a ? 1 : 2)), true);
        add(d, "x", tracing("bub" + std::to_string(d == stage ? 0 : d == a ? 1 : 2)));
    }
    add(c, "x", tracing("target"));
    add(c, "x", tracing("ownCapture"), true); // only a Stage hears its own capture listeners
    EXPECT_TRUE(dispatchEvent(c, newEvent("x", true)));
    EXPECT_EQ(log, "cap0:1;cap1:1;cap2:1;target:2;bub2:3;bub1:3;bub0:3;");
    log.clear();
    // The bubbles flag affects the way up and nothing else: the capture listeners above the target
    // are still called.
    dispatchEvent(c, newEvent("x", false));
    EXPECT_EQ(log, "cap0:1;cap1:1;cap2:1;target:2;") << "not bubbling";

    // The Stage's own capture listeners run when the event is its own.
    log.clear();
    dispatchEvent(stage, newEvent("x", true));
    EXPECT_EQ(log, "cap0:1;bub0:2;");

    // Nobody listens: no event is built and delivery answers so.
    log.clear();
    // The record is the route for events raised by the player itself: it names a type and an event
    // object is built from it when somebody listens. The result tells whether that happened.
    EventDispatch::EventRecord record;
    record.type = str("nobody");
    EXPECT_FALSE(dispatch.dispatch(c, record));
    record.type = str("x");
    EXPECT_TRUE(dispatch.dispatch(c, record));
}

TEST_F(EventDispatchTest, StopPropagationLetsTheCurrentObjectFinish)
{
    add(c, "x", hold(listener([this](EventObject* e) {
        // c's second listener still runs because it is on the same object; b is the next object on
        // the path and hears nothing, though the event bubbles.
        log += "first;";
        e->stopPropagation();
    })));
    add(c, "x", logging("second"));
    add(b, "x", logging("parent"));
    dispatchEvent(c, newEvent("x", true));
    EXPECT_EQ(log, "first;second;");

    // A fresh object, so the listeners already on c play no part. Here even the listener after the
    // first on the same object is skipped.
    NodeDispatcher* d = displayObject(stageNode);
    add(d, "x", hold(listener([this](EventObject* e) {
        log += "first;";
        e->stopImmediatePropagation();
    })));
    add(d, "x", logging("second"));
    log.clear();
    dispatchEvent(d, newEvent("x", true));
    EXPECT_EQ(log, "first;");
}

TEST_F(EventDispatchTest, AKeyboardEventMeetsTheApplicationFirstAndLast)
{
    EventDispatcherObject* application = newDispatcher(443);
    core()->setApplicationObjects(toplevel, str("1.0"), 0, false);
    // Checked before the listeners are added, because of() must yield a dispatcher for the
    // application root or the calls below would go through null.
    ASSERT_TRUE(EventDispatcherObject::of(core()->getApplicationRootObject()));
    application = EventDispatcherObject::of(core()->getApplicationRootObject());
    add(application, "keyDown", tracing("appCapture"), true);
    add(application, "keyDown", tracing("app"));
    add(c, "keyDown", tracing("target"));
    // The event class is passed explicitly. The last dispatch of the test uses the same type
    // "keyDown" with the default class and does not reach the application, so it is the class that
    // decides and not the type's name.
    dispatchEvent(c, newEvent("keyDown", true, false, kKeyboardEventClass));
    EXPECT_EQ(log, "appCapture:1;target:2;app:3;");
    log.clear();
    dispatchEvent(c, newEvent("keyDown", false, false, kKeyboardEventClass));
    // Without bubbling the application's listener is still called after the target, but it sees
    // phase 2 and not 3.
    EXPECT_EQ(log, "appCapture:1;target:2;app:2;") << "after the target phase when not bubbling";
    log.clear();
    dispatchEvent(c, newEvent("keyDown", true));
    EXPECT_EQ(log, "target:2;") << "another event class passes the application by";
}

TEST_F(EventDispatchTest, ListenersAddedDuringADispatchRunOnlyInGroupsNotYetReached)
{
    // Both listeners are made up front, and the running one adds them in the middle of the
    // dispatch.
    TestListener* late = logging("late");
    TestListener* sameGroup = logging("same");
    // Priority 5 runs before -1. While the group at 5 is running, "late" joins the group at -1,
    // which is still to come and so includes it; "same" joins the group that is already running
    // and has to wait for another dispatch.
    c->addEventListener(str("x"), logging("low"), false, -1, false);
    c->addEventListener(str("x"), hold(listener([&](EventObject*) {
        log += "adder;";
        c->addEventListener(str("x"), late, false, -1, false);
        c->addEventListener(str("x"), sameGroup, false, 5, false);
    })),
        false, 5, false);
    dispatchEvent(c, newEvent("x"));
    EXPECT_EQ(log, "adder;low;late;");
}

TEST_F(EventDispatchTest, AReceivedEventIsDispatchedAgainAsAClone)
{
    EventObject* seen = nullptr;
    add(c, "x", hold(listener([&](EventObject* e) {
        // Lets the redispatch happen once; a further call of this listener returns at once.
        if (seen)
            return;
        seen = e;
        // The inner dispatch finishes before its result is appended, so b's "clone;" stands in the
        // log ahead of "again;". An event that already has a target is not sent a second time
        // itself; b receives a copy.
        log += dispatchEvent(b, e) ? "again;" : "refused;";
    })));
    add(b, "x", hold(listener([&](EventObject* e) { log += e == seen ? "same;" : "clone;"; })));
    EventObject* event = newEvent("x");
    dispatchEvent(c, event);
    EXPECT_EQ(log, "clone;again;");
    EXPECT_EQ(event->currentTarget(), c) << "the first event keeps its current target";
}

TEST_F(EventDispatchTest, DispatchEventIsFalseOnlyAfterPreventDefaultOnACancelableEvent)
{
    add(c, "x", hold(listener([](EventObject* e) { e->preventDefault(); })));
    EXPECT_FALSE(dispatchEvent(c, newEvent("x", false, true)));
    EXPECT_TRUE(dispatchEvent(c, newEvent("x", false, false)));
    // Cancelable but unheard: nobody can call preventDefault, so the answer is true.
    EXPECT_TRUE(dispatchEvent(c, newEvent("unheard", false, true)));
    EventObject* done = newEvent("x", false, true);
    // A target marks the event as already dispatched. c's listener would have cancelled this
    // cancelable event, so the true below shows that the listener was not called.
    done->setTarget(a);
    EXPECT_TRUE(c->dispatchEventFunction(done)) << "an event with a target is not delivered";
}

TEST_F(EventDispatchTest, AThrowingListenerIsReportedAndTheOthersStillRun)
{
    add(c, "x", hold(listener([this](EventObject*) {
        log += "thrower;";
        // The number merely makes the error easy to find in the console; no recursion is involved
        // here.
        toplevel->throwError(2094);
    })));
    add(c, "x", logging("next"));
    // The console is emptied first, so that the text found below comes from this dispatch.
    console.text.clear();
    dispatchEvent(c, newEvent("x"));
    EXPECT_EQ(log, "thrower;next;");
    EXPECT_NE(console.text.find("Error #2094"), std::string::npos) << console.text;
}

TEST_F(EventDispatchTest, RecursionOnOneDisplayObjectStopsAtTheLimitOnce)
{
    int depth = 0;
    int errors = 0;
    // Each call dispatches to the same object again. The attempt made from the 256th call is
    // refused with the error, which that call counts and throws on; the levels outside it see no
    // exception, so the count stays at 1.
    add(c, "x", hold(listener([&](EventObject*) {
        ++depth;
        try {
            dispatchEvent(c, newEvent("x"));
        } catch (const ScriptException& e) {
            if (errorIdOf(e) == 2094 && messageOf(e) == "Error #2094: Event dispatch recursion overflow.")
                ++errors;
            throw;
        }
    })));
    dispatchEvent(c, newEvent("x"));
    EXPECT_EQ(depth, 256);
    EXPECT_EQ(errors, 1) << "the outer levels deliver nothing once the error was thrown";
    // The depth has to return to 0 even though the nest ended in an error, or later dispatches to
    // c would start with less room.
    EXPECT_EQ(c->dispatchDepth(), 0u);

    // A plain dispatcher is not counted.
    EventDispatcherObject* plain = newDispatcher();
    int plainDepth = 0;
    add(plain, "x", hold(listener([&](EventObject*) {
        // Nothing stops this nest from outside, so the listener ends it itself at 300, well past
        // the 256 allowed to a display object.
        if (++plainDepth < 300)
            dispatchEvent(plain, newEvent("x"));
    })));
    dispatchEvent(plain, newEvent("x"));
    EXPECT_EQ(plainDepth, 300);
}

TEST_F(EventDispatchTest, SubtreesAreServedDepthFirstAndBroadcastListenersRegisteredOnce)
{
    // s holds s1 and s2, and s1 holds s1x. The loop below numbers them parent first and each
    // branch to its end, which is the order the walk has to produce.
    NodeDispatcher* s = displayObject(stageNode);
    NodeDispatcher* s1 = displayObject(s->displayNode());
    NodeDispatcher* s1x = displayObject(s1->displayNode());
    NodeDispatcher* s2 = displayObject(s->displayNode());
    int index = 0;
    for (NodeDispatcher* d : { s, s1, s1x, s2 })
        add(d, "addedToStage", logging("n" + std::to_string(index++)));
    player()->displayScriptHooks()->dispatchEventOfTypeToSubtree(s->displayNode(), "addedToStage");
    EXPECT_EQ(log, "n0;n1;n2;n3;");

    DisplayList* list = player()->mainDisplayList();
    DisplayListEvents& events = list->events();
    add(s1, "enterFrame", logging("e"));
    add(s, "exitFrame", logging("e"));
    // Adding an enterFrame or exitFrame listener may already have listed its object. Emptying the
    // lists here makes the entries found below the work of registerBroadcastListeners.
    events.clearBroadcastLists();
    // Registering the same subtree twice must leave one entry for an object, or it would hear each
    // frame event twice. The call is given s and finds s1 below it.
    for (int i = 0; i < 2; ++i)
        player()->displayScriptHooks()->registerBroadcastListeners(s->displayNode(), list);
    ASSERT_EQ(events.enterFrame.length(), 1u);
    EXPECT_EQ(events.enterFrame.get(0), s1);
    ASSERT_EQ(events.exitFrame.length(), 1u);
    // A type that nobody in the subtree listens for gets no entry.
    EXPECT_EQ(events.frameConstructed.length(), 0u);
    events.clearBroadcastLists();
}

// A subtree below c: s, then s1 with s1x, then s2; each case arranges its
// listeners and the walk of "addedToStage" from s delivers to them alone,
// the same whether or not a dispatcher outside the tree listens for the
// type too (which keeps the walk from skipping the type). Each entry logs
// its name, the phase and the target.
TEST_F(EventDispatchTest, ASubtreeWalkDeliversTheSameWhoeverListens)
{
    struct Tree {
        NodeDispatcher *s, *s1, *s1x, *s2;
    };
    // One arrangement of listeners and the log it must produce. The tree is passed in because a
    // new one is built for every run of a case.
    struct Case {
        const char* name;
        std::function<void(Tree&)> arrange;
        const char* heard;
    };
    // Maps the current tree's objects to short names for the log. The entries look it up when they
    // run, so it must be refilled for each new tree before the walk.
    std::map<ScriptObject*, std::string> names;
    auto entry = [&](const std::string& name) {
        // The name is captured by value: it arrives as a reference to a temporary that is gone by
        // the time the listener runs. The log and the map are captured by reference.
        return hold(listener([&, name](EventObject* e) {
            log += name + ":" + std::to_string(e->getEventPhase()) + "@" + names[e->target()] + ";";
        }));
    };
    const Case cases[] = {
        { "nobody", [](Tree&) {}, "" },
        { "another type", [&](Tree& n) { add(n.s1, "removedFromStage", entry("s1")); }, "" },
        { "the node", [&](Tree& n) { add(n.s1x, "addedToStage", entry("s1x")); }, "s1x:2@s1x;" },
        { "an ancestor's capture", [&](Tree&) { add(a, "addedToStage", entry("a"), true); },
            "a:1@s;a:1@s1;a:1@s1x;a:1@s2;" },
        { "an ancestor's bubble phase", [&](Tree&) { add(a, "addedToStage", entry("a")); }, "" },
        { "the stage's capture", [&](Tree&) { add(stage, "addedToStage", entry("stage"), true); },
            "stage:1@s;stage:1@s1;stage:1@s1x;stage:1@s2;" },
        { "the application root and a node",
            [&](Tree& n) {
                // The application root listens in both phases, yet the expected log names s2
                // alone: the application's early and late turn does not apply to this walk.
                auto* application = EventDispatcherObject::of(core()->getApplicationRootObject());
                add(application, "addedToStage", entry("app"), true);
                add(application, "addedToStage", entry("app"));
                add(n.s2, "addedToStage", entry("s2"));
            },
            "s2:2@s2;" },
        { "a listener that adds one to a later node",
            [&](Tree& n) {
                // s2 has no listener when the walk starts and gains one while s1 is being served.
                // It must still be heard, so whether a node has listeners is asked when the walk
                // gets there.
                TestListener* late = entry("late");
                add(n.s1, "addedToStage", hold(listener([&n, late, this](EventObject*) {
                    log += "s1;";
                    add(n.s2, "addedToStage", late);
                })));
            },
            "s1;late:2@s2;" },
        { "a listener that removes the rest of the subtree",
            [&](Tree& n) {
                add(n.s1, "addedToStage", hold(listener([&n, this](EventObject*) {
                    log += "s1;";
                    // Takes s2 out from below s and hangs it under c. It is still on the stage,
                    // but no longer part of the subtree, so the walk must not serve it.
                    n.s->displayNode()->removeChild(n.s2->displayNode());
                    c->displayNode()->appendChild(n.s2->displayNode());
                })));
                add(n.s1x, "addedToStage", entry("s1x"));
                add(n.s2, "addedToStage", entry("s2"));
            },
            "s1;s1x:2@s1x;" },
        { "a listener that moves its own node out",
            [&](Tree& n) {
                add(n.s1, "addedToStage", hold(listener([&n, this](EventObject*) {
                    log += "s1;";
                    // s1 leaves s while it is being served. Its own child s1x is still reached,
                    // but the walk does not go back to s for s2.
                    n.s->displayNode()->removeChild(n.s1->displayNode());
                    c->displayNode()->appendChild(n.s1->displayNode());
                })));
                add(n.s1x, "addedToStage", entry("s1x"));
                add(n.s2, "addedToStage", entry("s2"));
            },
            "s1;s1x:2@s1x;" },
        { "a listener removed again",
            [&](Tree& n) {
                TestListener* gone = entry("s1");
                add(n.s1, "addedToStage", gone);
                n.s1->removeEventListener(str("addedToStage"), gone, false);
            },
            "" },
        { "the removal of a listener never added",
            [&](Tree& n) {
                add(n.s1, "addedToStage", entry("s1"));
                // Tries to remove listeners that were never added, once for each phase. Were the
                // tally lowered anyway, the walk could take the type for unheard and skip s1.
                n.s1->removeEventListener(str("addedToStage"), entry("never"), false);
                n.s1->removeEventListener(str("addedToStage"), entry("never"), true);
            },
            "s1:2@s1;" },
    };
    String* type = str("addedToStage");
    EventDispatcherObject* loose = newDispatcher();
    core()->setApplicationObjects(toplevel, str("1.0"), 0, false);
    // The loop variable hides the fixture's node c, which is why the body writes this->c for the
    // node.
    for (const Case& c : cases)
        for (bool elsewhere : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (elsewhere ? ", heard elsewhere too" : ""));
            if (elsewhere)
                add(loose, "addedToStage", entry("loose"));
            // Checks the starting point: no entry for the type is left over from the run before,
            // and the outside listener, when there is one, is counted.
            ASSERT_EQ(core()->mayHaveListeners(type), elsewhere);
            Tree n;
            n.s = displayObject(this->c->displayNode()); // earlier cases' trees stay before it
            n.s1 = displayObject(n.s->displayNode());
            n.s1x = displayObject(n.s1->displayNode());
            n.s2 = displayObject(n.s->displayNode());
            // Has to follow the creation of the tree and precede the walk, since the listeners
            // print targets through this map.
            names = { { n.s, "s" }, { n.s1, "s1" }, { n.s1x, "s1x" }, { n.s2, "s2" } };
            log.clear();
            c.arrange(n);
            player()->displayScriptHooks()->dispatchEventOfTypeToSubtree(n.s->displayNode(), "addedToStage");
            EXPECT_EQ(log, c.heard);
            // The next case starts from nobody listening.
            for (EventDispatcherObject* d : std::initializer_list<EventDispatcherObject*> {
                     loose, stage, a, b, this->c, n.s, n.s1, n.s1x, n.s2 })
                d->dropAllRegistrations();
            if (auto* application = EventDispatcherObject::of(core()->getApplicationRootObject()))
                application->dropAllRegistrations();
        }
}

// The core's tally of entries by type follows additions and every kind of
// removal, and a removal that finds nothing lowers nothing.
TEST_F(EventDispatchTest, TheCoreCountsListenerEntriesByType)
{
    String* type = str("addedToStage");
    TestListener* one = logging("one");
    TestListener* two = logging("two");
    EXPECT_FALSE(core()->mayHaveListeners(type));
    add(a, "addedToStage", one);
    // Adding the same listener again for the same phase makes no second entry. If it were counted,
    // the tally would still be 1 after the three removals and the last check of this part would
    // fail.
    add(a, "addedToStage", one);
    add(b, "addedToStage", two, true);
    // "two" is registered on b and not on a, so this removal finds nothing and the tally must stay
    // as it is.
    a->removeEventListener(type, two, false);
    a->removeEventListener(type, one, false);
    EXPECT_TRUE(core()->mayHaveListeners(type)) << "b's capture entry";
    // The phase is part of the entry: b's listener was added for capture and is found when removed
    // with true.
    b->removeEventListener(type, two, true);
    EXPECT_FALSE(core()->mayHaveListeners(type)) << "a second add of one made no entry";

    // Entries that leave with their movie, or with all their dispatcher's.
    PlayerToplevel* otherTop = newToplevel();
    ScriptPlayer other(player());
    // Ties the second toplevel to the second movie, so that a listener added while that toplevel's
    // context is in force counts as the movie's own.
    core()->setMovieToplevel(&other, otherTop);
    {
        CodeContextFrameGuard frame(core(), otherTop->codeContext());
        add(a, "addedToStage", one);
    }
    add(b, "addedToStage", two);
    // Takes away a's entry, made inside the guarded block. b's entry was made outside it and on
    // another object, so the type is still heard.
    a->removeListenersOfMovie(&other);
    EXPECT_TRUE(core()->mayHaveListeners(type)) << "b's entry";
    b->dropAllRegistrations();
    EXPECT_FALSE(core()->mayHaveListeners(type));
}

TEST_F(EventDispatchTest, TheChildPrimitivesThrowTheirScriptErrors)
{
    try {
        // a already holds b, so placing a under b would close the tree into a loop.
        player()->insertChild(a->displayNode(), b->displayNode(), 0, true);
        ADD_FAILURE() << "no error";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2150);
        EXPECT_EQ(messageOf(e),
            "Error #2150: An object cannot be added as a child to one of it's children (or children's "
            "children, etc.).");
    }
    // The refusal comes before any change: a is still where it was.
    EXPECT_EQ(a->displayNode()->parent(), stageNode);
}

// A timeline's removal of TX3 content is heard while the child is still in
// the tree: "removed" bubbles through the parents it leaves, and
// "removedFromStage" reaches the subtree; then the child is gone.
TEST_F(EventDispatchTest, ATimelineRemovalIsHeardBeforeTheChildLeaves)
{
    NodeDispatcher* d = displayObject(c->displayNode());
    add(a, "removed", tracing("removed@a"));
    add(b, "removed", tracing("removed@b"));
    add(d, "removedFromStage", tracing("offStage@d"));
    // b is the node that leaves. It hears "removed" as the target and a hears it bubbling, while
    // d, two levels below b, gets "removedFromStage" as a target of its own.
    EXPECT_FALSE(player()->removeChildNode(b->displayNode())) << "script holds it: it lives on detached";
    EXPECT_EQ(log, "removed@b:2;removed@a:3;offStage@d:2;");
    // The subtree is detached after the events: b has no parent and a has no child, although b
    // itself goes on existing.
    EXPECT_EQ(b->displayNode()->parent(), nullptr);
    EXPECT_EQ(a->displayNode()->firstChild(), nullptr);
}

TEST_F(EventDispatchTest, AnUnloadedMoviesListenersLeaveEveryBroadcastList)
{
    ScriptPlayer other(player());
    NodeDispatcher* mine = displayObject(stageNode);
    NodeDispatcher* theirs = displayObject(stageNode);
    // Each node gets a thread that names the movie that placed it, and that is how the two are
    // told apart when one movie is unloaded.
    placeBy(mine->displayNode(), &movie);
    placeBy(theirs->displayNode(), &other);
    auto* label = static_cast<FrameLabelObject*>(newFrameLabel("label", 1));
    // Ties the label to the first clip's node. The label itself has no place in the display tree,
    // so this link is what makes it leave with the clip.
    label->setLabel(mine->displayNode(), 1, 0);
    DisplayListEvents& events = player()->mainDisplayList()->events();
    // Emptied before the listeners are added, so that the lengths below count this test's objects
    // alone.
    events.clearBroadcastLists();
    for (NodeDispatcher* n : { mine, theirs }) {
        add(n, "enterFrame", logging("e"));
        add(n, "activate", tracing(n == mine ? "mine" : "theirs"));
    }
    add(label, "frameLabel", logging("label"));
    player()->forgetUnloadedContent(&movie);
    ASSERT_EQ(events.enterFrame.length(), 1u);
    EXPECT_EQ(events.enterFrame.get(0), theirs);
    EXPECT_EQ(events.frameLabel.length(), 0u) << "a label of a clip of the movie";
    log.clear();
    // "activate" goes to the listening objects directly and not along a frame list, so this checks
    // that the unloaded clip has left that route too.
    core()->dispatchActivateEvent(true);
    EXPECT_EQ(log, "theirs:2;");
    events.clearBroadcastLists();
}

// An object whose class the movie bound to one of its symbols leaves with
// the movie, though none of its timelines placed it; a class it did not bind
// stays.
TEST_F(EventDispatchTest, AnUnloadedMoviesSymbolClassesTakeTheirObjectsAlong)
{
    constexpr int32_t kSprite = 511;
    constexpr int32_t kMovieClip = 512;
    CharacterDefinition sound;
    // The symbol is a sound although the class bound to it is a display class; what counts for the
    // unloading is the binding, whatever the kind of symbol.
    sound.kind = CharacterDefinition::kSound;
    sound.movie = &movie;
    SymbolClassTable* symbols = core()->symbolClasses(&movie);
    symbols->bindClass(&sound, platformClass(kMovieClip));
    // The table refers to a local variable, so the binding must go before that variable does.
    // Doing it in a destructor covers the early return of a failed assertion too, and being
    // declared after the character it is destroyed first.
    struct Unbind {
        SymbolClassTable* table;
        CharacterDefinition* character;
        ~Unbind() { table->unbindCharacter(character); }
    } unbind { symbols, &sound };
    // Neither object is given a thread, so placement cannot decide which one leaves. The first is
    // of the bound class and goes; the second is of another class and stays.
    NodeDispatcher* clip = displayObject(stageNode, kMovieClip);
    NodeDispatcher* sprite = displayObject(stageNode, kSprite);
    DisplayListEvents& events = player()->mainDisplayList()->events();
    events.clearBroadcastLists();
    for (NodeDispatcher* n : { clip, sprite }) {
        add(n, "enterFrame", logging("e"));
        add(n, "activate", tracing(n == clip ? "clip" : "sprite"));
    }
    player()->forgetUnloadedContent(&movie);
    ASSERT_EQ(events.enterFrame.length(), 1u);
    EXPECT_EQ(events.enterFrame.get(0), sprite);
    log.clear();
    core()->dispatchActivateEvent(true);
    EXPECT_EQ(log, "sprite:2;");
    events.clearBroadcastLists();
}

// A listener belongs to the movie whose code registered it: that movie's
// unloading takes its listeners off the stage, and the stage off the
// broadcast list once none is left, while another movie's stay.
TEST_F(EventDispatchTest, TheListenersAMovieRegisteredLeaveWithIt)
{
    PlayerToplevel* otherTop = newToplevel();
    ScriptPlayer other(player());
    core()->setMovieToplevel(&other, otherTop);
    DisplayListEvents& events = player()->mainDisplayList()->events();
    events.clearBroadcastLists();
    {
        // While this guard lives, the other movie's context is the current one, and listeners
        // added now are recorded as that movie's.
        CodeContextFrameGuard frame(core(), otherTop->codeContext());
        add(stage, "enterFrame", logging("theirs"));
        add(stage, "activate", tracing("theirs"));
    }
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        add(stage, "enterFrame", logging("mine"));
    }
    // Two listeners of two movies on the same object still make one entry in the list, so that
    // entry may go only with the last of them.
    ASSERT_EQ(events.enterFrame.length(), 1u);
    stage->removeListenersOfMovie(&movie);
    EXPECT_EQ(events.enterFrame.length(), 1u) << "the other movie still listens";
    stage->removeListenersOfMovie(&other);
    EXPECT_EQ(events.enterFrame.length(), 0u);
    log.clear();
    // The second movie's "activate" listener must be gone too, not just its frame listener.
    core()->dispatchActivateEvent(true);
    EXPECT_EQ(log, "");

    // A render registration leaves under the context that made it, though
    // the code unloading the movie is another's.
    player()->setRootMovieVersion(10);
    // Render registrations are looked up by object and security context, so the stage can be
    // listed once for each of the two movies.
    SecurityContext* theirs = otherTop->codeContext()->securityContext();
    SecurityContext* mine = toplevel->codeContext()->securityContext();
    // Stays in force during the unloading below. Removing by the current context would hit the
    // wrong registration, which the last two checks would show.
    CodeContextFrameGuard unloader(core(), toplevel->codeContext());
    {
        CodeContextFrameGuard frame(core(), otherTop->codeContext());
        add(stage, "render", logging("theirs"));
    }
    add(stage, "render", logging("mine"));
    // The search answers with an index, or a negative number when there is none. This assertion
    // makes sure the registration existed before its removal is tested.
    ASSERT_GE(events.findRenderRegistration(stage, theirs), 0);
    stage->removeListenersOfMovie(&other);
    EXPECT_LT(events.findRenderRegistration(stage, theirs), 0);
    EXPECT_GE(events.findRenderRegistration(stage, mine), 0) << "the unloader's own registration stays";
    events.clearBroadcastLists();
}

// While telemetry records, each listener walk of a dispatcher is timed with
// its event's type; a dispatcher that nobody listens to records nothing.
TEST_F(EventDispatchTest, ADeliveryToListenersIsTimedWithItsType)
{
    // A session that claims to be recording and writes down the names it is given. Times are
    // ignored, so the result does not depend on how fast the test runs.
    struct Spans final : VHgc::TelemetrySession {
        bool isRecording() const override { return true; }
        uint64_t spanStartValue() override { return 0; }
        void emitSpan(const char* name, uint64_t, uint64_t) override { emitted += std::string(name) + ";"; }
        void emitTextSpan(const char* name, uint64_t, const char* text) override
        {
            emitted += std::string(name) + "=" + text + ";";
        }
        std::string emitted;
    } spans;
    EventDispatcherObject* heard = newDispatcher();
    add(heard, "scoop", logging("heard"));
    core()->gc()->setTelemetry(&spans);
    dispatchEvent(newDispatcher(), newEvent("scoop"));
    EXPECT_EQ(spans.emitted, "");
    dispatchEvent(heard, newEvent("scoop"));
    // Taken off before the checks, since the session is a local object and must not be used after
    // the test returns.
    core()->gc()->setTelemetry(nullptr);
    EXPECT_EQ(spans.emitted, ".tx.event=scoop;");
    EXPECT_EQ(log, "heard;");
}

// A dispatcher made in script while the core keeps call stacks (its
// debugger does) keeps the stack that made it, and the report of an error
// event nobody heard ends with it on a line of its own. Made without kept
// stacks, or outside script, it keeps nothing; dropping its registrations
// forgets the stack.
TEST_F(EventDispatchTest, AnUnheardErrorEndsWithTheStackThatMadeItsDispatcher)
{
    ClassClosure* ioError = platformClass(474);
    // Sends a new error event to a target without listeners and returns what the console printed
    // for it. The console is emptied first, so each result holds one report.
    auto unheard = [&](EventDispatcherObject* target) {
        Atom argv[6] = { ioError->toAtom(), str("ioError")->toAtom(), kFalseAtom, kFalseAtom,
            str("Error #2032: Stream Error.")->toAtom(), intToAtom(2032) };
        console.text.clear();
        dispatchEvent(
            target, static_cast<EventObject*>(atomPointer<ScriptObject>(ioError->construct(5, argv))));
        return console.text;
    };
    const std::string report = "Error #2044: Unhandled ioError:. text=Error #2032: Stream Error.";
    ASSERT_TRUE(core()->keepsCallStack());
    EventDispatcherObject* outside = newDispatcher();
    // No script method is on the call stack at this point, so there is nothing to record.
    outside->recordCreationStack();
    // The entry below needs some method to stand for the running script. toString is borrowed for
    // that and is not called.
    MethodEnv* env = outside->vtable()->methodEnv(platformlib::EventDispatcherDispatch::toString);
    EventDispatcherObject* unkept = nullptr;
    EventDispatcherObject* traced = nullptr;
    {
        // Until this block ends, the core behaves as if a script method were running, which gives
        // recordCreationStack a stack to copy.
        CallStackEntry making(core(), nullptr);
        making.enterMethod(env, nullptr, nullptr, nullptr);
        traced = newDispatcher();
        traced->recordCreationStack();
        Debugger* debugger = core()->debugger();
        // Without a debugger the core keeps no stacks, so "unkept" records nothing even inside the
        // running method. The debugger is put back before the entry leaves its scope.
        core()->setDebugger(nullptr);
        unkept = newDispatcher();
        unkept->recordCreationStack();
        core()->setDebugger(debugger);
    }
    for (EventDispatcherObject* plain : { outside, unkept }) {
        EXPECT_EQ(plain->creationStack(), nullptr);
        EXPECT_EQ(unheard(plain), report + "\n");
    }
    ASSERT_NE(traced->creationStack(), nullptr);
    // Formatted here from the recorded stack, so the report can be compared exactly: the usual
    // line, a line break, the stack and a final line break.
    const std::string stack = textOf(StackTrace::format(traced->creationStack(), core()));
    EXPECT_EQ(stack.rfind("\tat ", 0), 0u) << stack;
    EXPECT_EQ(unheard(traced), report + "\n" + stack + "\n");
    traced->dropAllRegistrations();
    EXPECT_EQ(traced->creationStack(), nullptr);
}

TEST_F(EventDispatchTest, AnUnheardErrorEventIsTraced)
{
    ClassClosure* ioError = platformClass(474);
    // Slot 0 is the class. The five arguments after it are type, bubbles, cancelable, text and id,
    // which is why construct is told 5.
    Atom argv[6] = { ioError->toAtom(), str("ioError")->toAtom(), kFalseAtom, kFalseAtom,
        str("Error #2032: Stream Error.")->toAtom(), intToAtom(2032) };
    auto* event = static_cast<EventObject*>(atomPointer<ScriptObject>(ioError->construct(5, argv)));
    console.text.clear();
    // Being unheard does not change the answer of dispatchEvent; the report on the console is the
    // only sign.
    EXPECT_TRUE(dispatchEvent(newDispatcher(), event));
    EXPECT_EQ(console.text, "Error #2044: Unhandled ioError:. text=Error #2032: Stream Error.\n");

    ClassClosure* status = platformClass(kStatusEventClass);
    // The last two arguments are the code and then the level, while the report prints the level
    // first.
    Atom statusArgs[6] = { status->toAtom(), str("status")->toAtom(), kFalseAtom, kFalseAtom,
        str("Sensor.Muted")->toAtom(), str("error")->toAtom() };
    console.text.clear();
    dispatchEvent(newDispatcher(),
        static_cast<EventObject*>(atomPointer<ScriptObject>(status->construct(5, statusArgs))));
    EXPECT_EQ(console.text, "Error #2044: Unhandled StatusEvent:. level=error, code=Sensor.Muted\n");
    // The same arguments with another level: whether an unheard StatusEvent is reported depends on
    // its level being "error" and not on its class.
    statusArgs[5] = str("status")->toAtom();
    console.text.clear();
    dispatchEvent(newDispatcher(),
        static_cast<EventObject*>(atomPointer<ScriptObject>(status->construct(5, statusArgs))));
    EXPECT_EQ(console.text, "") << "a status-level event is no error";
}

TEST_F(EventDispatchTest, HeaderValuesLoseTheirBlanksAndTabs)
{
    ClassClosure* dispatcherClass = platformClass(kEventDispatcherClass);
    struct Case {
        const char* in;
        // Blanks and tabs are stripped at both ends and kept in the middle, and a value of nothing
        // else becomes empty. A line break is not stripped, so "\n3" is returned as it came.
        const char* out;
    } cases[] = { { " 1", "1" }, { "\t2 ", "2" }, { " \t ", "" }, { "a b", "a b" }, { "\n3", "\n3" } };
    for (const Case& each : cases) {
        // A method of the class and not of an instance, so the class's own vtable is used and the
        // class is the receiver.
        const Atom result = callByDispatchId(dispatcherClass->vtable(),
            platformlib::EventDispatcherDispatch::class_trimHeaderValue, dispatcherClass->toAtom(),
            str(each.in)->toAtom());
        EXPECT_EQ(text(result), each.out) << each.in;
    }
}

TEST_F(EventDispatchTest, AResponseStatusCarriesItsHeaders)
{
    EventDispatcherObject* d = newDispatcher();
    std::string seen;
    add(d, "httpResponseStatus", hold(listener([&](EventObject* e) {
        seen += text(toplevel->getPublicProperty(e->toAtom(), str("responseURL"))) + ";";
        // The property is a list of objects with a name and a value each, read here by index in
        // the order of the header lines.
        const Atom headers = toplevel->getPublicProperty(e->toAtom(), str("responseHeaders"));
        auto* list = atomPointer<ScriptObject>(headers);
        for (uint32_t i = 0; i < list->getLengthProperty(); ++i) {
            const Atom header = list->getUintProperty(i);
            seen += text(toplevel->getPublicProperty(header, str("name"))) + "="
                + text(toplevel->getPublicProperty(header, str("value"))) + ";";
        }
    })));
    // The headers arrive as one text with a line for each. "A: 1" gives A=1, and "B:\t2 " gives
    // B=2 with the tab and the trailing blank removed. The last line, "x", has no colon and yields
    // no entry.
    callByDispatchId(toplevel, d, platformlib::EventDispatcherDispatch::dispatchHttpStatusEvent,
        uintToAtom(200), kTrueAtom, str("http://example.org/a")->toAtom(),
        str("A: 1\r\nB:\t2 \r\nx")->toAtom());
    EXPECT_EQ(seen, "http://example.org/a;A=1;B=2;");
}

} // namespace
} // namespace tvmplus::player_vm_test
