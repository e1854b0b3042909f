// The native event builders: nothing is made for nobody, what is made
// arrives through the class's constructor and is freed when no listener
// kept it; the input builders' related objects, movement and gesture
// phases and modifier flags; the reports of unheard error events.
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/DisplayList.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/events/natives/InputEventRecords.h"
#include "player/events/tests/EventsFixture.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/gc/platform/WallClock.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <set>

namespace tvmplus::player_vm_test {
namespace {

// Counts what the collector allocates and frees while it is installed.
class AllocationCounter final : public VHgc::MemoryListener {
public:
    // The destructor sets the collector's listener to null and does not restore an earlier one, so
    // two counters must not overlap on one collector.
    explicit AllocationCounter(VHgc::GC* gc)
        : m_gc(gc)
    {
        m_gc->setMemoryListener(this);
    }
    ~AllocationCounter() override { m_gc->setMemoryListener(nullptr); }
    void reportAllocation(const void*, size_t) override { ++allocations; }
    // Keeps bare addresses, so a test can ask whether an object was freed without touching its
    // memory.
    void reportDeallocation(const void* item, size_t) override { freed.insert(item); }
    void reportObjectType(const void*, uintptr_t) override { }

    int allocations = 0;
    std::set<const void*> freed;

private:
    VHgc::GC* m_gc;
};

class EventBuildersTest : public EventsFixture {
protected:
    // makePlayer is passed on to the fixture, which lets a derived test run on its own kind of
    // player.
    explicit EventBuildersTest(CorePlayer* (*makePlayer)(VHgc::GC*) = nullptr)
        : EventsFixture(makePlayer)
    {
    }
    void add(EventDispatcherObject* d, const char* type, FunctionObject* f)
    {
        // Registers for the target and bubbling phases, at priority 0 and with a strong reference,
        // so the dispatcher itself keeps the function alive.
        d->addEventListener(str(type), f, false, 0, false);
    }
    Atom prop(ScriptObject* object, const char* name)
    {
        return toplevel->getPublicProperty(object->toAtom(), str(name));
    }
    // A listener that keeps the last event it heard (as a script listener
    // storing it would), so the test may read it afterwards.
    TestListener* keeping(EventObject** last)
    {
        // The hold is what makes the pointer usable after the dispatch returns; an event that
        // nobody keeps is freed at the end of its delivery.
        return hold(listener([this, last](EventObject* e) { *last = hold(e); }));
    }
};

TEST_F(EventBuildersTest, NobodyListeningMakesNoEvent)
{
    NodeDispatcher* parent = displayObject(nullptr);
    NodeDispatcher* child = displayObject(parent->displayNode());
    // The parent does listen, but to another type, so the builders must look for the type on the
    // path and not just for some listener.
    add(parent, "mouseUp", logging("up"));
    bool delivered = false;
    {
        // The counter lives only in this block, so the delivery further down, which does allocate,
        // is not counted.
        AllocationCounter counter(core()->gc());
        EXPECT_FALSE(
            child->dispatchMouseEvent(str("mouseDown"), true, false, nullptr, 0, 0, &delivered, 0, 0, false));
        EXPECT_FALSE(child->dispatchEventOfType(str("change"), true, false));
        EXPECT_FALSE(child->dispatchStatusEvent(str("status"), false, false, str("c"), str("status")));
        EXPECT_EQ(counter.allocations, 0) << "the listener test comes before any allocation";
    }
    EXPECT_FALSE(delivered);
    EXPECT_EQ(log, "");

    // A listener on an ancestor is on the path.
    child->dispatchMouseEvent(str("mouseUp"), true, false, nullptr, 0, 0, &delivered, 0, 0, false);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(log, "up;");
}

TEST_F(EventBuildersTest, AnEventNoListenerKeptIsFreedRightAfterDelivery)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    EventObject* heard = nullptr;
    // Stores the pointer without holding it, unlike keeping(). After the dispatch it is only an
    // address to look up in freed and must not be dereferenced.
    add(sprite, "mouseMove", hold(listener([&](EventObject* e) { heard = e; })));
    {
        AllocationCounter counter(core()->gc());
        sprite->dispatchMouseEvent(str("mouseMove"), true, false, nullptr, 0, 0, nullptr, 0, 0, false);
        ASSERT_TRUE(heard);
        EXPECT_TRUE(counter.freed.count(heard)) << "freed at the end of its delivery";
    }
    EventObject* kept = nullptr;
    // The same steps with a held event. Together the two halves show that the builder frees an
    // event only when it is the last to refer to it.
    add(sprite, "mouseOver", hold(listener([&](EventObject* e) { kept = hold(e); })));
    {
        AllocationCounter counter(core()->gc());
        sprite->dispatchMouseEvent(str("mouseOver"), true, false, nullptr, 0, 0, nullptr, 0, 0, false);
        ASSERT_TRUE(kept);
        EXPECT_FALSE(counter.freed.count(kept)) << "a listener kept it";
    }
    // Reading the event is allowed here because the listener's hold still keeps it alive.
    EXPECT_EQ(kept->getType(), str("mouseOver"));
}

TEST_F(EventBuildersTest, MouseEventsCarryTheirValuesThroughTheConstructor)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    EventObject* heard = nullptr;
    add(sprite, "mouseWheel", keeping(&heard));
    // Raised beforehand, so that the false expected at the end can only come from the dispatch.
    player()->setRenderAfterEvent(true);
    // 200 and 60 twips of movement under the movement flag.
    sprite->dispatchMouseEvent(str("mouseWheel"), true, false, nullptr, 3, 2, nullptr, 200, 60, true);
    auto* mouse = dynamic_cast<MouseEventObject*>(heard);
    ASSERT_TRUE(mouse);
    EXPECT_EQ(prop(mouse, "delta"), intToAtom(3));
    EXPECT_EQ(prop(mouse, "clickCount"), intToAtom(2));
    // At 20 twips to the pixel, 200 twips become 10 and 60 become 3 in the local position, while
    // the movement values below keep the twips as they were passed.
    EXPECT_EQ(mouse->getLocalX(), 10) << "view twips in the target's space, in pixels";
    EXPECT_EQ(mouse->getLocalY(), 3);
    EXPECT_EQ(mouse->getMovementX(), 200);
    EXPECT_EQ(mouse->getMovementY(), 60);
    EXPECT_FALSE(player()->renderAfterEvent()) << "the builder ends the update request";
}

// A player whose platform holds the keys of the codes in down.
class KeyStatePlayer final : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    // Answers from the set alone, so a test decides which keys are held without any platform
    // input.
    bool isKeyDown(int32_t keyCode) override { return down.count(keyCode) != 0; }
    std::set<int32_t> down;
};

// A free function, because the fixture takes a plain function pointer to make its player.
CorePlayer* makeKeyStatePlayer(VHgc::GC* gc)
{
    return new KeyStatePlayer(gc);
}

class ModifierFlagsTest : public EventBuildersTest {
protected:
    ModifierFlagsTest()
        : EventBuildersTest(&makeKeyStatePlayer)
    {
    }
    // The cast holds because the constructor above passes makeKeyStatePlayer to the fixture; with
    // another maker it would be undefined behaviour.
    std::set<int32_t>& keysDown() { return static_cast<KeyStatePlayer*>(player())->down; }
};

// The flags come from the platform's key state as each event is made: ctrl
// is control or command, each of the others its own key.
TEST_F(ModifierFlagsTest, TheHeldKeysAreTheFlagsOfMouseAndKeyboardEvents)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    EventObject* heard = nullptr;
    add(sprite, "mouseDown", keeping(&heard));
    add(sprite, "keyDown", keeping(&heard));
    // Each row gives the held codes and the flags they must produce. 17 raises ctrl and control,
    // 15 raises ctrl and command, and 18 with 16 raises alt and shift but leaves ctrl down.
    const struct {
        std::set<int32_t> held;
        bool ctrl, alt, shift, command, control;
    } cases[] = {
        { {}, false, false, false, false, false },
        { { 17 }, true, false, false, false, true },
        { { 15 }, true, false, false, true, false },
        { { 18, 16 }, false, true, true, false, false },
    };
    for (const auto& c : cases) {
        // The set changes between events without any key event being sent, so flags remembered
        // from an earlier row would fail the next one.
        keysDown() = c.held;
        for (const char* type : { "mouseDown", "keyDown" }) {
            SCOPED_TRACE(std::string(type) + " with " + std::to_string(c.held.size()) + " keys held");
            // Reset on each pass, so that a missing delivery fails the assertion below instead of
            // checking the previous event again.
            heard = nullptr;
            // The keyboard event's own codes, 97 and 65, are in none of the held sets, so the
            // flags can only come from the key state.
            if (std::string(type) == "mouseDown")
                sprite->dispatchMouseEvent(str(type), true, false, nullptr, 0, 1, nullptr, 0, 0, false);
            else
                sprite->dispatchKeyboardEvent(str(type), true, false, 97, 65, 0, nullptr);
            ASSERT_TRUE(heard);
            EXPECT_EQ(prop(heard, "ctrlKey"), c.ctrl ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(prop(heard, "altKey"), c.alt ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(prop(heard, "shiftKey"), c.shift ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(prop(heard, "commandKey"), c.command ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(prop(heard, "controlKey"), c.control ? kTrueAtom : kFalseAtom);
        }
    }
}

TEST_F(EventBuildersTest, ARelatedObjectTheTargetCannotReachArrivesAsNull)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    // Display objects made by this code and by another domain's.
    NodeDispatcher* own = displayObject(nullptr);
    // Static, so the address given to the context stays valid however long the context lives.
    static const int otherDomain = 0;
    SecurityContext* otherContext = SecurityContext::create(core()->gc(), &otherDomain, 10);
    keep(otherContext);
    PlayerToplevel* other = core()->newToplevel(otherContext, 100);
    keep(other);
    NodeDispatcher* foreign = nullptr;
    {
        // While the guard stands, the other toplevel's code context is the current one, so the
        // display object made inside belongs to that code. The block ends before the dispatches,
        // which run outside that context.
        CodeContextFrameGuard frame(core(), other->codeContext());
        foreign = displayObject(nullptr);
    }
    // The test rests on this: if both objects had the same code context, the loop could not tell a
    // reachable related object from an unreachable one.
    ASSERT_NE(foreign->getCodeContext(), own->getCodeContext());
    EventObject* heard = nullptr;
    add(sprite, "rollOver", keeping(&heard));
    for (NodeDispatcher* related : { own, foreign }) {
        heard = nullptr;
        sprite->dispatchMouseEvent(str("rollOver"), false, false, related, 0, 0, nullptr, 0, 0, false);
        ASSERT_TRUE(heard);
        const bool reachable = related == own;
        SCOPED_TRACE(reachable ? "own code" : "other code");
        EXPECT_EQ(prop(heard, "relatedObject"), reachable ? related->toAtom() : kNullObjectAtom);
        // The flag lets script tell a hidden related object from an absent one: for foreign,
        // relatedObject is null and the flag is true, while for own the object arrives and the
        // flag is false.
        EXPECT_EQ(prop(heard, "isRelatedObjectInaccessible"), reachable ? kFalseAtom : kTrueAtom);
    }
}

TEST_F(EventBuildersTest, AGestureRecordDeliversOneEventPerPhaseInOrder)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    // Appends instead of keeping the last event, so one string shows how many events came, in
    // which order and with which values.
    add(sprite, "gestureZoom", hold(listener([&](EventObject* e) {
        log += text(prop(e, "phase")) + ":" + std::to_string(core()->atomToNumber(prop(e, "scaleX"))) + ";";
    })));
    GestureEventData record;
    // Three phases are asked for and two events are expected: beside begin and end, kAll adds no
    // event of its own.
    record.phases = GestureEventData::kBegin | GestureEventData::kEnd | GestureEventData::kAll;
    record.isTransform = true;
    record.scaleX = 2;
    bool delivered = false;
    sprite->dispatchGestureEvent(str("gestureZoom"), true, false, record, &delivered);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(log, "begin:2.000000;end:2.000000;") << "all only when alone";
}

TEST_F(EventBuildersTest, ATouchRecordHandsItsSamplesOver)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    EventObject* heard = nullptr;
    add(sprite, "touchBegin", hold(listener([&](EventObject* e) { heard = hold(e); })));
    TouchEventData record;
    record.touchPointID = 4;
    // The two flags reach script separately: kEraser as the touchIntent string and kCanceled as
    // isTouchPointCanceled.
    record.flags = TouchEventData::kEraser | TouchEventData::kCanceled;
    // 0x2 has only bit 1 set, which is why button 1 is the one expected to be down; buttons are
    // numbered from 0.
    record.pressedButtons = 0x2;
    // The record owns this buffer until the dispatch, which moves it into the event. The count is
    // reset along with it, so the record never claims samples it no longer has.
    record.samples = std::make_unique<float[]>(3);
    record.sampleCount = 3;
    sprite->dispatchTouchEvent(str("touchBegin"), true, false, record, nullptr, nullptr);
    auto* touch = dynamic_cast<TouchEventObject*>(heard);
    ASSERT_TRUE(touch);
    EXPECT_EQ(prop(touch, "touchPointID"), intToAtom(4));
    EXPECT_EQ(text(prop(touch, "touchIntent")), "eraser");
    EXPECT_EQ(prop(touch, "isTouchPointCanceled"), kTrueAtom);
    EXPECT_EQ(touch->sampleCount(), 3u);
    EXPECT_TRUE(touch->samplesRaw());
    EXPECT_TRUE(touch->isToolButtonDown(1));
    EXPECT_FALSE(record.samples) << "the record gives its buffer up";
    EXPECT_EQ(record.sampleCount, 0u);
}

// A touch's wall-clock time reaches script on the toplevel's own clock (the
// one getTimer reads): the time less the toplevel's creation, wrapping at
// 32 bits as that clock does.
TEST_F(EventBuildersTest, ATouchTimestampCountsFromTheToplevelsCreation)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    EventObject* heard = nullptr;
    add(sprite, "touchBegin", keeping(&heard));
    // The toplevel's creation time supplies only the low 32 bits, so the high half is taken from
    // the current wall clock. This gives the true creation time as long as the clock has not
    // crossed a 32-bit boundary since.
    const uint64_t created
        = (uint64_t(currentTimeMillis()) & ~uint64_t(0xffffffff)) | toplevel->creationTime();
    // The difference is taken in 32 bits and read as signed: a time 5 ms before creation gives
    // 0xfffffffb, which is -5, and one that is 2^32 + 7 ms after it gives 7.
    const struct {
        uint64_t time;
        double timestamp;
    } cases[] = { { created + 1234, 1234 }, { created, 0 }, { created - 5, -5 },
        { created + (uint64_t(1) << 32) + 7, 7 } };
    for (const auto& c : cases) {
        TouchEventData record;
        record.time = c.time;
        heard = nullptr;
        sprite->dispatchTouchEvent(str("touchBegin"), true, false, record, nullptr, nullptr);
        ASSERT_TRUE(heard) << c.timestamp;
        EXPECT_EQ(core()->atomToNumber(prop(heard, "timestamp")), c.timestamp);
    }
}

TEST_F(EventBuildersTest, UnheardErrorEventsAreReported)
{
    EventDispatcherObject* loader = newDispatcher();
    // The code passed in appears inside the text as Error #2032, while the report itself is
    // numbered 2044. The URL goes in as an argument only to check that it stays out of the
    // console.
    loader->dispatchIOErrorEvent(str("ioError"), false, false, 2032, str("http://example.test/a.qmv"));
    EXPECT_NE(console.text.find("Error #2044: Unhandled IOErrorEvent:. text=Error #2032"), std::string::npos)
        << console.text;
    EXPECT_EQ(console.text.find("example.test"), std::string::npos) << "never the URL";

    // The console collects text, so it is emptied before each new check; otherwise an earlier
    // report could satisfy a later search or spoil an expected empty one.
    console.text.clear();
    loader->dispatchStatusEvent(str("status"), false, false, str("Mic.Muted"), str("status"));
    EXPECT_EQ(console.text, "") << "a status-level event is no report";
    // Only the code and the level differ from the call above; the level is what turns an unheard
    // status into a report.
    loader->dispatchStatusEvent(str("status"), false, false, str("Mic.Failed"), str("error"));
    EXPECT_NE(console.text.find("Unhandled StatusEvent:. level=error, code=Mic.Failed"), std::string::npos)
        << console.text;

    // Heard but without a text: nothing is delivered.
    add(loader, "error", logging("error"));
    loader->dispatchErrorEvent(str("error"), false, false, nullptr, 5);
    EXPECT_EQ(log, "");
    // The same call with a text does arrive, which shows that the missing text, not the listener,
    // held back the one before.
    loader->dispatchErrorEvent(str("error"), false, false, str("t"), 5);
    EXPECT_EQ(log, "error;");
}

TEST_F(EventBuildersTest, AnUnheardErrorLevelNetStatusIsReported)
{
    EventDispatcherObject* connection = newDispatcher();
    // Builds the plain object a net status carries. It is held because later allocations could
    // otherwise let the collector take it before the dispatch.
    auto info = [&](const char* code, const char* level) {
        ScriptObject* o = hold(ObjectCreators::current()->newObject(toplevel));
        toplevel->setPublicProperty(o->toAtom(), str("code"), str(code)->toAtom());
        toplevel->setPublicProperty(o->toAtom(), str("level"), str(level)->toAtom());
        return o;
    };
    EXPECT_FALSE(connection->dispatchNetStatusEvent(str("netStatus"), false, false, info("A.Ok", "status")));
    // A null info object must be accepted: it has no level to read, so it counts as no error.
    EXPECT_FALSE(connection->dispatchNetStatusEvent(str("netStatus"), false, false, nullptr));
    EXPECT_EQ(console.text, "") << "only an error-level status is a report";
    connection->dispatchNetStatusEvent(
        str("netStatus"), false, false, info("SharedObject.Flush.Failed", "error"));
    EXPECT_NE(console.text.find(
                  "Error #2044: Unhandled NetStatusEvent:. level=error, code=SharedObject.Flush.Failed"),
        std::string::npos)
        << console.text;

    // A script dispatch of an unheard error-level status reports alike.
    console.text.clear();
    ClassClosure* type = platformClass(kNetStatusEventClass);
    // As with any construct call here, the class fills the first slot as receiver and is not
    // counted in the 4 arguments.
    Atom argv[5] = { type->toAtom(), str("netStatus")->toAtom(), kFalseAtom, kFalseAtom,
        info("NetConnection.Call.Failed", "error")->toAtom() };
    auto* event = hold(static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(4, argv))));
    // Sends a finished event down the route a script's own dispatch takes, not through the
    // builder, so the report must not depend on who made the event.
    connection->dispatchEventFunction(event);
    EXPECT_NE(console.text.find("Unhandled NetStatusEvent:. level=error, code=NetConnection.Call.Failed"),
        std::string::npos)
        << console.text;

    // Heard: delivered, with the info object, and not reported.
    console.text.clear();
    EventObject* heard = nullptr;
    add(connection, "netStatus", keeping(&heard));
    ScriptObject* failed = info("X.Failed", "error");
    // Cancelable is true here, unlike in the builder calls above, so the check on the heard event
    // shows that the argument is carried over and not fixed.
    connection->dispatchNetStatusEvent(str("netStatus"), false, true, failed);
    ASSERT_TRUE(heard);
    // Compares identity, not contents: the listener must get the very object that was passed in.
    EXPECT_EQ(prop(heard, "info"), failed->toAtom());
    EXPECT_TRUE(heard->getCancelable());
    EXPECT_EQ(console.text, "");
}

TEST_F(EventBuildersTest, AnAsyncErrorThatIsNoObjectStopsTheScripts)
{
    EventDispatcherObject* connection = newDispatcher();
    // Checked first, so that the raised flag below is known to be the work of this dispatch.
    EXPECT_FALSE(player()->abortFlag());
    // The error is the integer 3, a value that is no object, and no listener is registered for it.
    connection->dispatchAsyncErrorEvent(str("asyncError"), false, false, 2095, str("onStatus"), intToAtom(3));
    EXPECT_TRUE(player()->abortFlag());
    // Lowered again so that the raised flag does not reach whatever still runs on this player,
    // such as the teardown.
    player()->setAbortFlag(false);
}

// The display list's focus changes reach script listeners through the hook
// event dispatch installs.
TEST_F(EventBuildersTest, FocusChangesOfTheDisplayListBecomeFocusEvents)
{
    DisplayList* list = player()->mainDisplayList();
    ASSERT_TRUE(list);
    NodeDispatcher* field = displayObject(nullptr);
    EventObject* heard = nullptr;
    add(field, "focusOut", keeping(&heard));
    // The node losing the focus comes first and the one gaining it second, so this is field losing
    // the focus to nobody. Nothing is dispatched by hand: the event arrives only if the hook is
    // installed.
    list->onFocusChange(field->displayNode(), nullptr, 0);
    ASSERT_TRUE(heard);
    EXPECT_TRUE(isInstanceOfPlatformClass(heard, kFocusEventClass));
    EXPECT_TRUE(heard->getBubbles());
    EXPECT_FALSE(heard->getCancelable());
    EXPECT_EQ(text(prop(heard, "direction")), "none");
}

TEST_F(EventBuildersTest, AnOrientationChangeCarriesBothOrientations)
{
    // An ordinary display object does for the stage here, since only the strings the event carries
    // are examined.
    NodeDispatcher* stage = displayObject(nullptr);
    EventObject* heard = nullptr;
    add(stage, "orientationChange", keeping(&heard));
    // The two orientations differ, so an event that swapped them would fail.
    stage->dispatchStageOrientationEvent(
        str("orientationChange"), false, false, str("default"), str("rotatedLeft"));
    ASSERT_TRUE(heard);
    EXPECT_EQ(text(prop(heard, "beforeOrientation")), "default");
    EXPECT_EQ(text(prop(heard, "afterOrientation")), "rotatedLeft");
}

TEST_F(EventBuildersTest, AThrottleBroadcastIsAThrottleEvent)
{
    EventDispatcherObject* d = newDispatcher();
    EventObject* heard = nullptr;
    add(d, "throttle", keeping(&heard));
    // Goes through the fixture's event dispatch and not through a builder method of the
    // dispatcher, unlike most tests here.
    dispatch.dispatchThrottleEvent(d, str("throttle"), str("pause"), 2);
    ASSERT_TRUE(heard);
    EXPECT_EQ(text(prop(heard, "state")), "pause");
    // Compared as a number, so it does not matter whether the rate is stored as an integer or a
    // double.
    EXPECT_EQ(core()->atomToNumber(prop(heard, "targetFrameRate")), 2);
}

// Reason and driver reach the event only for root movies that know them;
// an event script code makes has neither.
TEST_F(EventBuildersTest, StageVideoAvailabilityTellsReasonAndDriverByRootMovieVersion)
{
    const struct {
        int version;
        bool reason;
        bool driver;
    } cases[] = { { 19, false, false }, { 20, true, false }, { 25, true, false }, { 26, true, true } };
    EventDispatcherObject* d = newDispatcher();
    EventObject* heard = nullptr;
    add(d, "stageVideoAvailability", keeping(&heard));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Set before each dispatch, because the builder must read the version for the event it is
        // making and not remember an earlier one.
        player()->setRootMovieVersion(c.version);
        heard = nullptr;
        d->dispatchStageVideoAvailabilityEvent(str("stageVideoAvailability"), false, false,
            str("unavailable"), str("userDisabled"), str("unknown"));
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->getBubbles(), false);
        EXPECT_EQ(text(prop(heard, "availability")), "unavailable");
        // A value held back must be the null string, not an empty one, so script can tell that it
        // was not given.
        EXPECT_EQ(prop(heard, "reason"), c.reason ? str("userDisabled")->toAtom() : kNullStringAtom);
        EXPECT_EQ(prop(heard, "driver"), c.driver ? str("unknown")->toAtom() : kNullStringAtom);
    }
    // The player is still at version 26 here, where the builder fills in everything, so these
    // nulls come from the way the event was made and not from the version.
    EventObject* made = newEvent("stageVideoAvailability", false, false, kStageVideoAvailabilityEventClass);
    EXPECT_EQ(prop(made, "availability"), kNullStringAtom);
    EXPECT_EQ(prop(made, "reason"), kNullStringAtom);
    EXPECT_EQ(prop(made, "driver"), kNullStringAtom);
}

} // namespace
} // namespace tvmplus::player_vm_test
