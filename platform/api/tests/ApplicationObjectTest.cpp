// platform/api/tests/ApplicationObjectTest.cpp: NativeApplication as the
// device answers it (the idle mode, the presence timer, the desktop members'
// fixed answers, the shared-object domain name), the screens, the invoke and
// screen-mouse events and the window a script cannot open.
#include "platform/api/ApplicationObject.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/BrowserInvokeEvent.h"
#include "gen/platform/ContextMenuEvent.h"
#include "gen/platform/InvokeEvent.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/NativeApplication.h"
#include "gen/platform/NativeMenu.h"
#include "gen/platform/NativeWindow.h"
#include "gen/platform/NativeWindowBoundsEvent.h"
#include "gen/platform/NativeWindowDisplayStateEvent.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/Screen.h"
#include "gen/platform/ScreenMouseEvent.h"
#include "gen/platform/Timer.h"
#include "platform/api/ScreenObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

using platformlib::NativeApplicationDispatch;

// Fixture for the application object, also the base of the screen tests. It builds its own
// NativeApplication; tests that follow input or keys ask ApplicationObject::of for the binding's
// object instead.
class ApplicationObjectTest : public RaisingFixture {
protected:
    // The frame is entered in the initializer list, so the code context is already current when
    // the body constructs the application.
    ApplicationObjectTest()
        : frame(core(), toplevel->codeContext())
    {
        // Sandbox type 5 passes the check that the idle mode members make. The idle mode test
        // changes it to 2 to see the refusal.
        toplevel->codeContext()->securityContext()->setSandboxType(5);
        // The argument count leaves out slot 0, which is the receiver's, so a call with no
        // arguments still needs an array of one.
        Atom argv[1] = { kNullObjectAtom };
        application = hold(static_cast<ApplicationObject*>(atomPointer<ScriptObject>(
            platformClass(platformlib::classes::NativeApplication)->construct(0, argv))));
    }

    // Script getters are methods with dispatch ids of their own, so reading one is a call without
    // arguments. A class closure can be passed as the object to read a static getter.
    Atom get(ScriptObject* object, uint32_t id) { return callByDispatchId(toplevel, object, id); }
    // Any value that is not a string reads as "null" here, numbers and undefined included, so
    // numeric members are compared as atoms instead.
    std::string text(Atom value) { return atomIsString(value) ? textOf(atomPointer<String>(value)) : "null"; }
    void setIdleMode(const char* mode)
    {
        // A nullptr mode is passed as the null String atom, which lets a test reach the setter's
        // own null check.
        callByDispatchId(toplevel, application, NativeApplicationDispatch::systemIdleMode_set,
            mode ? str(mode)->toAtom() : kNullStringAtom);
    }
    TimerObject* presenceTimer()
    {
        // Reads the binding's slot directly, since script has no view of this timer. It is nullptr
        // while no timer is kept.
        return platformlib::NativeApplicationSlotsAccess<>(application).presenceChangeTimer();
    }

    CodeContextFrameGuard frame;
    ApplicationObject* application = nullptr;
};

TEST_F(ApplicationObjectTest, TheIdleModeIsTheApplicationSandboxsAndReachesThePlayer)
{
    EXPECT_EQ(text(get(application, NativeApplicationDispatch::systemIdleMode_get)), "normal");
    setIdleMode("keepAwake");
    EXPECT_EQ(text(get(application, NativeApplicationDispatch::systemIdleMode_get)), "keepAwake");
    // The player holds the mode as a number: 1 for keepAwake, and 0 for normal as checked further
    // down.
    EXPECT_EQ(player()->systemIdleMode(), 1u);

    // The match is exact, so "KeepAwake" fails on its capital letter. Null has its own id, 2007,
    // and its message names the parameter differently. The accepted "normal" comes last, because
    // it is the row that changes the player's mode back.
    const struct {
        const char* value;
        int32_t error;
        const char* named;
    } cases[] = { { "KeepAwake", 2008, "systemIdleMode" }, { "awake", 2008, "systemIdleMode" },
        { nullptr, 2007, "idleMode" }, { "normal", 0, nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "null");
        std::string message;
        // raised gives the id of the error that was thrown, or 0 when there was none, so the
        // accepted row goes through the same check.
        EXPECT_EQ(raised([&] { setIdleMode(c.value); }, &message), c.error);
        if (c.named) {
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
        }
    }
    EXPECT_EQ(player()->systemIdleMode(), 0u) << "the refused values left keepAwake; normal cleared it";

    // From here the calling content is outside the application sandbox. The getter and the setter
    // are both refused, and the refused keepAwake must leave the player's mode at 0.
    toplevel->codeContext()->securityContext()->setSandboxType(2);
    std::string message;
    EXPECT_EQ(
        raised([&] { get(application, NativeApplicationDispatch::systemIdleMode_get); }, &message), 3205);
    EXPECT_EQ(message, "Error #3205: Only application-sandbox content can access this feature.");
    EXPECT_EQ(raised([&] { setIdleMode("keepAwake"); }), 3205);
    EXPECT_EQ(player()->systemIdleMode(), 0u);
}

// The members of a desktop with windows, menus and default applications
// answer as a device without them does.
TEST_F(ApplicationObjectTest, TheDesktopMembersAnswerAsTheDeviceDoes)
{
    // Two reads in a row give two different Arrays, so a script that changes one list cannot
    // affect what the next read returns.
    const Atom first = get(application, NativeApplicationDispatch::openedWindows_get);
    const Atom second = get(application, NativeApplicationDispatch::openedWindows_get);
    ASSERT_TRUE(atomIsObject(first));
    EXPECT_NE(first, second) << "a new Array each time";
    EXPECT_EQ(atomPointer<ArrayObject>(first)->getLength(), 0u);
    EXPECT_EQ(get(application, NativeApplicationDispatch::activeWindow_get), kNullObjectAtom);
    for (uint32_t id : { NativeApplicationDispatch::copy, NativeApplicationDispatch::paste,
             NativeApplicationDispatch::selectAll, NativeApplicationDispatch::startAtLogin_get })
        EXPECT_EQ(get(application, id), kFalseAtom) << id;
    EXPECT_EQ(get(application, NativeApplicationDispatch::isCompiledAOT_get), kTrueAtom);
    // -1 stands for an unknown time; the presence timer below has to cope with this answer.
    EXPECT_EQ(get(application, NativeApplicationDispatch::timeSinceLastUserInput_get), intToAtom(-1));
    ClassClosure* type = platformClass(platformlib::classes::NativeApplication);
    EXPECT_EQ(get(type, NativeApplicationDispatch::class_supportsDefaultApplication_get), kFalseAtom);
    // No extension is looked at: not even a reserved one is refused.
    EXPECT_EQ(callByDispatchId(toplevel, application, NativeApplicationDispatch::getDefaultApplication,
                  str("zarn")->toAtom()),
        kNullStringAtom);
    // The root player has no delegate to end the application with.
    callByDispatchId(toplevel, application, NativeApplicationDispatch::exit, intToAtom(3));
    EXPECT_FALSE(player()->abortFlag());
}

TEST_F(ApplicationObjectTest, TheIdleThresholdKeepsFiveSecondsToADay)
{
    // The default is 300 seconds, five minutes. The range includes both of its ends, 5 and 86400
    // (24 * 60 * 60), so the cases take each end and its nearest neighbour outside.
    EXPECT_EQ(get(application, NativeApplicationDispatch::idleThreshold_get), intToAtom(300));
    const std::pair<int32_t, int32_t> cases[] = { { 4, 2004 }, { 86401, 2004 }, { 5, 0 }, { 86400, 0 } };
    for (const auto& [value, error] : cases) {
        std::string message;
        EXPECT_EQ(raised(
                      [&] {
                          callByDispatchId(toplevel, application,
                              NativeApplicationDispatch::idleThreshold_set, intToAtom(value));
                      },
                      &message),
            error)
            << value;
        // A refused value is checked by its message, an accepted one by reading it back. The
        // setter and the getter both work in seconds.
        if (error) {
            EXPECT_NE(message.find("One of the parameters is invalid."), std::string::npos) << message;
        } else {
            EXPECT_EQ(get(application, NativeApplicationDispatch::idleThreshold_get), intToAtom(value));
        }
    }
}

// "userIdle" listeners (only they) keep a timer of the threshold; on a
// device that cannot tell the time since the last input its check never
// reports the user idle and waits one threshold more.
TEST_F(ApplicationObjectTest, UserIdleListenersRunAPresenceTimerThatNeverFires)
{
    // The lowest accepted threshold. It is in seconds while a timer's delay is in milliseconds, so
    // 5 here must show up as 5000 below.
    callByDispatchId(toplevel, application, NativeApplicationDispatch::idleThreshold_set, intToAtom(5));
    TestListener* present = logging("present");
    application->addEventListener(str("userPresent"), present, false, 0, false);
    // A "userPresent" listener alone starts no timer.
    EXPECT_EQ(presenceTimer(), nullptr);

    TestListener* idle = logging("idle");
    TestListener* other = logging("other");
    application->addEventListener(str("userIdle"), idle, false, 0, false);
    TimerObject* timer = presenceTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(get(timer, platformlib::TimerDispatch::delay_get), core()->doubleToAtom(5000));
    EXPECT_EQ(get(timer, platformlib::TimerDispatch::running_get), kTrueAtom);
    application->addEventListener(str("userIdle"), other, false, 0, false);
    EXPECT_EQ(presenceTimer(), timer) << "one timer for every listener";

    // Calls the timer's handler directly instead of waiting five seconds.
    callByDispatchId(
        toplevel, application, NativeApplicationDispatch::onCheckForPresenceChange, kNullObjectAtom);
    EXPECT_EQ(log, "");
    // The new delay is one second longer than the threshold, which matches an idle time of -1
    // taken from it: 5 - (-1) = 6 seconds.
    EXPECT_EQ(get(timer, platformlib::TimerDispatch::delay_get), core()->doubleToAtom(6000));

    // Two "userIdle" listeners share the timer, so taking the first away must leave it running.
    // Taking the second away stops it and empties the slot.
    application->removeEventListener(str("userIdle"), idle, false);
    EXPECT_EQ(presenceTimer(), timer);
    application->removeEventListener(str("userIdle"), other, false);
    EXPECT_EQ(presenceTimer(), nullptr);
    EXPECT_EQ(get(timer, platformlib::TimerDispatch::running_get), kFalseAtom);
    // This listener is already gone. Removing it once more must not lower the count, which would
    // otherwise fall to -1 and spoil the start of the timer for the next listener.
    application->removeEventListener(str("userIdle"), other, false);
    EXPECT_EQ(platformlib::NativeApplicationSlotsAccess<>(application).nPresenceListeners(), 0);
}

// Each invoke is kept for listeners added later: one added after them
// gets every earlier invoke once, alone and in order, after the current
// step (a timer's first tick), and later ones as they come. An invoke the
// replay dispatches again is not kept twice.
TEST_F(ApplicationObjectTest, ALateInvokeListenerGetsEachEarlierInvokeOnceAlone)
{
    // Takes the timers off the 60 Hz grid, since this test runs them by hand through serviceTimers
    // and not from a frame loop.
    player()->setTimersOn60HzGrid(false);
    // Shortens an invoke to its reason and its number of arguments, as in "standard/2", and adds a
    // mark when the target is not the application, so a replay with a wrong target shows up in the
    // log.
    const auto describe = [this](EventObject* e) {
        const Atom arguments = toplevel->getPublicProperty(e->toAtom(), str("arguments"));
        const Atom reason = toplevel->getPublicProperty(e->toAtom(), str("reason"));
        const Atom target = toplevel->getPublicProperty(e->toAtom(), str("target"));
        return text(reason) + "/" + std::to_string(atomPointer<ArrayObject>(arguments)->getLength())
            + (target == application->toAtom() ? "" : "/other target");
    };
    // Both invokes come before any listener exists. The absent second argument still counts, so
    // this one has length 2, and an absent reason reads "standard".
    EXPECT_FALSE(application->dispatchInvoke({ std::string("a"), std::nullopt }, std::nullopt));
    EXPECT_FALSE(application->dispatchInvoke({}, std::string("openUrl")));
    std::string directory;
    application->addEventListener(str("invoke"), hold(listener([&](EventObject* e) {
        log += "first " + describe(e) + ";";
        const Atom file = toplevel->getPublicProperty(e->toAtom(), str("currentDirectory"));
        directory = text(toplevel->getPublicProperty(file, str("nativePath")));
    })),
        false, 0, false);
    EXPECT_EQ(log, "") << "not before the current step ends";
    // The replay waits on a timer, so nothing is heard until the timers are serviced; then both
    // kept invokes arrive in the order they were dispatched.
    player()->intervals()->serviceTimers();
    EXPECT_EQ(log, "first standard/2;first openUrl/0;");
    EXPECT_EQ(directory, "/") << "the device's current directory, as a File";

    log.clear();
    // The second listener hears its replay alone, and dispatches one of
    // them again, which is not queued once more.
    bool again = true;
    application->addEventListener(str("invoke"), hold(listener([&](EventObject* e) {
        log += "second " + describe(e) + ";";
        // std::exchange answers true once and leaves false behind. Without that the listener would
        // answer its own event with another dispatch, again and again.
        if (std::exchange(again, false))
            callByDispatchId(
                toplevel, application, platformlib::EventDispatcherDispatch::dispatchEvent, e->toAtom());
    })),
        false, 0, false);
    player()->intervals()->serviceTimers();
    // The first entry is the replay, heard by the second listener alone. Its dispatch of the same
    // event then reaches both listeners, first before second, and after that the replay goes on
    // with openUrl.
    EXPECT_EQ(log, "second standard/2;first standard/2;second standard/2;second openUrl/0;");
    // Still the two original invokes: the one dispatched from inside the replay was not added as a
    // third.
    EXPECT_EQ(platformlib::NativeApplicationSlotsAccess<>(application).queuedEvents()->getLength(), 2u);
    // A further round of timers adds nothing, so the replay timer does not run again.
    player()->intervals()->serviceTimers();
    EXPECT_EQ(log, "second standard/2;first standard/2;second standard/2;second openUrl/0;") << "once";

    // A listener's error is reported, and the replay flag is cleared.
    log.clear();
    application->addEventListener(str("invoke"),
        hold(listener([&](EventObject*) { toplevel->throwArgumentError(2004); })), false, 0, false);
    // The result is 0 because the listener's error does not leave serviceTimers.
    EXPECT_EQ(raised([&] { player()->intervals()->serviceTimers(); }), 0);
    // The flag marks a replay in progress and has to be cleared on the error path as well, or
    // later invokes would be taken for replayed ones.
    EXPECT_FALSE(platformlib::NativeApplicationSlotsAccess<>(application).inDispatchInvokeEvent());
    // With no replay running, this invoke goes straight to the listeners. The throwing one was
    // added last with the same priority, so the two before it have logged by the time it throws,
    // and its error does not come out of this call.
    application->dispatchInvoke({}, std::nullopt);
    EXPECT_EQ(log, "first standard/0;second standard/0;")
        << "a later invoke reaches each listener as it comes";
}

// The shell's other events: "suspend", "exiting" (cancelable only when
// asked), and a network change debounced by one 2 s timer.
TEST_F(ApplicationObjectTest, TheShellsEventsReachTheApplicationsListeners)
{
    // Each listener logs the type it hears and tries to prevent the event, so the two exiting
    // calls below can show when prevention counts.
    for (const char* type : { "suspend", "exiting", "networkChange" })
        application->addEventListener(str(type), hold(listener([&](EventObject* e) {
            log += text(toplevel->getPublicProperty(e->toAtom(), str("type"))) + ";";
            e->preventDefault();
        })),
            false, 0, false);
    application->dispatchSuspend();
    // preventDefault has no effect on an event that is not cancelable, so this call answers false.
    // The cancelable one after it answers true, although the same listener ran for both.
    EXPECT_FALSE(application->dispatchExiting(false));
    EXPECT_TRUE(application->dispatchExiting(true));
    EXPECT_EQ(log, "suspend;exiting;exiting;");

    platformlib::NativeApplicationSlotsAccess<> fields(application);
    // The change is not announced yet; the call starts a timer with a single tick, and a second
    // call while it waits keeps the same timer.
    application->networkChanged();
    TimerObject* timer = fields.networkChangeTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(get(timer, platformlib::TimerDispatch::delay_get), core()->doubleToAtom(2000));
    EXPECT_EQ(get(timer, platformlib::TimerDispatch::repeatCount_get), intToAtom(1));
    application->networkChanged();
    EXPECT_EQ(fields.networkChangeTimer(), timer) << "the same timer, restarted";
    // Runs the timer's handler directly instead of waiting two seconds. It empties the slot, so
    // that a later change can start a new timer, and the two changes end in one event.
    callByDispatchId(toplevel, application, NativeApplicationDispatch::onNetworkChangeTimer, kNullObjectAtom);
    EXPECT_EQ(fields.networkChangeTimer(), nullptr);
    EXPECT_EQ(log, "suspend;exiting;exiting;networkChange;");
}

// The input dispatch writes the time of the last user input into the
// binding's application object; the script's idle answer stays unknown.
TEST_F(ApplicationObjectTest, TheInputDispatchKeepsTheLastUserInputTime)
{
    // The input dispatch writes to the object that belongs to the toplevel, which of() returns, so
    // the test reads that one and not the fixture's own application.
    ApplicationObject* binding = ApplicationObject::of(toplevel);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->lastUserInputTime(), 0);
    ScriptObject* sprite = newDispatcher(platformlib::classes::Sprite);
    // std::time counts whole seconds; the second taken off leaves room for rounding between the
    // two clock readings.
    const double before = double(std::time(nullptr)) - 1;
    // A key event on any dispatcher is enough; the sprite is not on a stage and has no listeners.
    static_cast<EventDispatcherObject*>(sprite)->dispatchKeyboardEvent(
        str("keyDown"), true, false, 65, 65, 0, nullptr);
    EXPECT_GE(binding->lastUserInputTime(), before);
    // The internal counter knows that the input was just now, while the getter that script sees
    // goes on answering -1.
    EXPECT_LE(binding->_timeSinceLastMouseOrKeyboardEvent(), 1);
    EXPECT_EQ(binding->getTimeSinceLastUserInput(), -1);
}

// A key press meets the application's own handlers first and last; they
// ask for a key equivalent (none here) and prevent nothing, while a
// listener's own prevention stands. The end of the root content's stream
// reports nothing on a device without a window-side delegate.
TEST_F(ApplicationObjectTest, TheKeyHandlersPreventNothingAndTheLoadEndIsInert)
{
    ApplicationObject* binding = ApplicationObject::of(toplevel);
    ASSERT_NE(binding, nullptr);
    std::vector<bool> preventedLast;
    // The lowest possible priority puts this listener after the application's own key handlers, so
    // it records whether they prevented the event.
    binding->addEventListener(str("keyDown"),
        hold(listener([&](EventObject* e) { preventedLast.push_back(e->isDefaultPrevented()); })), false,
        std::numeric_limits<int32_t>::min(), false);
    auto* target = static_cast<EventDispatcherObject*>(newDispatcher(platformlib::classes::Sprite));
    // The listener holds this by reference, so one registration serves both rounds of the loop.
    bool prevent = false;
    target->addEventListener(str("keyDown"), hold(listener([&](EventObject* e) {
        log += "key;";
        if (prevent)
            e->preventDefault();
    })),
        false, 0, false);
    for (bool p : { false, true }) {
        prevent = p;
        bool delivered = false;
        // The answer says whether the event was prevented, so it must equal p: false when the
        // listener lets the key pass, true when it prevents it.
        EXPECT_EQ(target->dispatchKeyboardEvent(str("keyDown"), true, true, 65, 65, 0, &delivered), p);
        EXPECT_TRUE(delivered);
    }
    EXPECT_EQ(log, "key;key;");
    EXPECT_EQ(preventedLast, (std::vector<bool> { false, true })) << "after the application's own handlers";
    EXPECT_FALSE(binding->performKeyEquivalent(nullptr));

    // Listeners for both outcomes are in place first. The two rootContentLoadEnd calls then use
    // each value of the flag, and neither may add to the log.
    for (const char* type : { "error", "complete" })
        binding->addEventListener(str(type), logging(type), false, 0, false);
    binding->rootContentLoadEnd(str("app:/application.qmv"), false);
    binding->rootContentLoadEnd(str("app:/application.qmv"), true);
    EXPECT_EQ(log, "key;key;");
}

// The first request decides between the bare prefix and the prefix with
// the application id, by the calling content's level.
TEST_F(ApplicationObjectTest, TheFirstRequestDecidesTheSharedObjectDomainName)
{
    core()->setApplicationId(str("com.example.parlour"));
    // Each case starts from a different level: 10 gives the bare prefix, 29 the prefix followed by
    // the application id set above.
    const struct {
        int32_t firstLevel;
        const char* name;
    } cases[] = { { 10, "#appid/" }, { 29, "#appid/com.example.parlour" } };
    for (const auto& c : cases) {
        // A new application object for each case, because the first request fixes the name for the
        // life of the object; a shared one would answer the second case with the first case's
        // name.
        Atom argv[1] = { kNullObjectAtom };
        auto* fresh = hold(static_cast<ApplicationObject*>(atomPointer<ScriptObject>(
            platformClass(platformlib::classes::NativeApplication)->construct(0, argv))));
        PlayerToplevel* first = newToplevel(c.firstLevel);
        {
            // The name depends on the code context that is current when it is asked for. The inner
            // block ends this frame before the later content's frame is entered.
            CodeContextFrameGuard running(core(), first->codeContext());
            EXPECT_EQ(textOf(fresh->sharedObjectDomainName()), c.name);
        }
        // The opposite level, which would give the other name if the name were worked out again.
        PlayerToplevel* later = newToplevel(c.firstLevel == 10 ? 29 : 10);
        CodeContextFrameGuard running(core(), later->codeContext());
        EXPECT_EQ(textOf(fresh->sharedObjectDomainName()), c.name) << "kept";
    }
}

// --- Screens ------------------------------------------------------------------------

std::array<int32_t, 4> box(const ScreenRecord::Box& b)
{
    return { b.xmin, b.xmax, b.ymin, b.ymax };
}

TEST(DeviceScreenSourceTest, TheRecordIsInPixelsFlippedAgainstTheKeyWindow)
{
    // The screen is 320 by 480 points at scale 2, so 640 by 960 pixels. A status bar of 20 points
    // takes 40 pixels, and 960 - 40 = 920. With the y axis flipped the bar comes off ymax and ymin
    // stays 0.
    const struct {
        float statusBar;
        std::array<int32_t, 4> visible;
    } cases[] = { { 0, { 0, 640, 0, 960 } }, { 20, { 0, 640, 0, 920 } } };
    for (const auto& c : cases) {
        const ScreenRecord record
            = DeviceScreenSource::recordOf(ScreenGeometry::of(320, 480, 2, c.statusBar));
        EXPECT_EQ(box(record.bounds), (std::array<int32_t, 4> { 0, 640, 0, 960 }));
        EXPECT_EQ(box(record.visibleBounds), c.visible) << c.statusBar;
        EXPECT_EQ(record.colorDepth, 32);
    }
}

// A free function, since the screen source takes a pointer to the function that gives it the
// geometry.
ScreenGeometry phone()
{
    return ScreenGeometry::of(320, 480, 2, 20);
}

// The factory the screen tests install. Each call makes a new source and hands its ownership to
// the caller.
std::unique_ptr<ScreenSource> phoneSource()
{
    return std::make_unique<DeviceScreenSource>(&phone);
}

// The rectangle is compared in the key window's points, not in pixels.
TEST(DeviceScreenSourceTest, ARectangleMeetsTheScreenInPoints)
{
    DeviceScreenSource source(&phone);
    EXPECT_EQ(source.getScreens().size(), 1u);
    // On a screen of 320 by 480 points, the rectangle at 310,470 reaches to 330,490 and overlaps
    // the far corner. The one starting at 700 lies beyond the right edge, the one from -20 to -10
    // lies left of it, and the empty one meets nothing even though its corner is on the screen.
    const struct {
        int32_t x, y, width, height;
        size_t screens;
    } cases[] = { { 700, 0, 10, 10, 0 }, { 310, 470, 20, 20, 1 }, { 0, 0, 0, 0, 0 }, { -20, 0, 10, 10, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(source.getScreensForRectangle(c.x, c.x + c.width, c.y, c.y + c.height).size(), c.screens)
            << c.x << "," << c.y;
}

// Adds a fixed phone screen to the application fixture, so the expected numbers do not depend on
// the machine that runs the tests.
class ScreenClassTest : public ApplicationObjectTest {
protected:
    ScreenClassTest() { ScreenClass::setSourceFactory(&phoneSource); }
    // The factory is static state of ScreenClass and outlasts the fixture, so it is put back to
    // nullptr for the tests that follow.
    ~ScreenClassTest() override { ScreenClass::setSourceFactory(nullptr); }
    ClassClosure* screenClass() { return platformClass(platformlib::classes::Screen); }
    // Reads the rectangle's fields from its native slots, without going through script properties.
    std::array<double, 4> rect(Atom value)
    {
        platformlib::RectangleSlotsAccess<> r(atomPointer<ScriptObject>(value));
        return { r.x(), r.y(), r.width(), r.height() };
    }
};

TEST_F(ScreenClassTest, TheMainScreenIsTheDevicesInPixels)
{
    using platformlib::ScreenDispatch;
    auto* screen = atomPointer<ScriptObject>(get(screenClass(), ScreenDispatch::class_mainScreen_get));
    EXPECT_EQ(rect(get(screen, ScreenDispatch::bounds_get)), (std::array<double, 4> { 0, 0, 640, 960 }));
    // The status bar's 40 pixels are missing from the height, while the top left corner stays at
    // 0,0.
    EXPECT_EQ(
        rect(get(screen, ScreenDispatch::visibleBounds_get)), (std::array<double, 4> { 0, 0, 640, 920 }));
    EXPECT_EQ(get(screen, ScreenDispatch::colorDepth_get), intToAtom(32));
    EXPECT_EQ(get(screen, ScreenDispatch::modes_get), kNullObjectAtom);
    // Setting the mode is accepted quietly, and the mode still reads null afterwards.
    callByDispatchId(toplevel, screen, ScreenDispatch::mode_set, kNullObjectAtom);
    EXPECT_EQ(get(screen, ScreenDispatch::mode_get), kNullObjectAtom);

    const Atom screens = get(screenClass(), ScreenDispatch::class_screens_get);
    EXPECT_EQ(atomPointer<ArrayObject>(screens)->getLength(), 1u);
    // Script passes fractions. The last rectangle, from 319.5 to 319.9, lies on the screen yet
    // meets nothing, which fits edges cut to whole points: 319 to 319 has no width. The one from
    // 0.5 to 2 still covers whole points and is found.
    const struct {
        double x, y, width, height;
        uint32_t screens;
    } cases[] = { { 700, 0, 10, 10, 0 }, { 0.5, 0, 1.5, 1, 1 }, { 319.5, 0, 0.4, 10, 0 } };
    for (const auto& c : cases) {
        // Slot 0 is the receiver's, so the count passed to Rectangle_new is 4 while the array
        // holds five atoms.
        Atom argv[5] = { kNullObjectAtom, core()->doubleToAtom(c.x), core()->doubleToAtom(c.y),
            core()->doubleToAtom(c.width), core()->doubleToAtom(c.height) };
        const Atom found = callByDispatchId(toplevel, screenClass(),
            ScreenDispatch::class_getScreensForRectangle, platformlib::Rectangle_new(toplevel, 4, argv));
        ASSERT_TRUE(atomIsObject(found)) << "an empty Array, not null";
        EXPECT_EQ(atomPointer<ArrayObject>(found)->getLength(), c.screens) << c.x;
    }
    // A null rectangle is an error, unlike one that meets no screen, which gives an empty Array.
    EXPECT_EQ(raised([&] {
        callByDispatchId(
            toplevel, screenClass(), ScreenDispatch::class_getScreensForRectangle, kNullObjectAtom);
    }),
        2007);
}

// The request policy refuses remote content the screens.
class RefusingServices final : public RuntimeServices {
public:
    // Notes what was asked for and answers with the refusal object. The test checks that the
    // getter throws that very object and does not wrap it in an error of its own.
    ScriptObject* checkRequest(Atom request, ClassClosure*) override
    {
        asked = textOf(atomPointer<String>(request));
        return refusal;
    }
    String* mapUrl(String*) override { return nullptr; }
    String* resolveUrl(String*, String*) override { return nullptr; }
    std::string asked;
    ScriptObject* refusal = nullptr;
};

TEST_F(ScreenClassTest, TheRequestPolicyMayRefuseTheScreens)
{
    RefusingServices services;
    services.refusal = newDispatcher();
    // The core keeps a pointer to a local, so it has to be cleared at the end of the test.
    core()->setRuntimeServices(&services);
    for (uint32_t id : { platformlib::ScreenDispatch::class_mainScreen_get,
             platformlib::ScreenDispatch::class_screens_get }) {
        // Emptied before each getter, so the check below shows that this getter asked for itself
        // and not that an earlier one did.
        services.asked.clear();
        try {
            get(screenClass(), id);
            // Reached when the getter returns normally. ADD_FAILURE records the failure without
            // leaving the test, so the services are still taken back out of the core.
            ADD_FAILURE() << "not refused";
        } catch (const ScriptException& e) {
            EXPECT_EQ(e.atom(), services.refusal->toAtom());
        }
        EXPECT_EQ(services.asked, "screen");
    }
    core()->setRuntimeServices(nullptr);
}

// --- Events and windows ---------------------------------------------------------------

TEST_F(ApplicationObjectTest, TheInvokeAndScreenMouseEventsDefaults)
{
    ClassClosure* invoke = platformClass(platformlib::classes::InvokeEvent);
    // When a class is constructed, slot 0 holds the class itself; the count of 1 covers the type
    // alone and leaves the rest to the defaults.
    Atom argv[2] = { invoke->toAtom(), str("invoke")->toAtom() };
    auto* event = atomPointer<ScriptObject>(invoke->construct(1, argv));
    EXPECT_EQ(text(toplevel->getPublicProperty(event->toAtom(), str("reason"))), "standard");
    EXPECT_EQ(toplevel->getPublicProperty(event->toAtom(), str("currentDirectory")), kNullObjectAtom);
    EXPECT_EQ(toplevel->getPublicProperty(event->toAtom(), str("arguments")), kNullObjectAtom);

    const Atom list = arrayClassOf(toplevel)->newArray()->toAtom();
    // After the type come bubbles, cancelable, currentDirectory, arguments and reason, six
    // arguments in seven slots.
    Atom full[7] = { invoke->toAtom(), str("invoke")->toAtom(), kFalseAtom, kFalseAtom, kNullObjectAtom, list,
        str("openUrl")->toAtom() };
    auto* withArguments = atomPointer<ScriptObject>(invoke->construct(6, full));
    const Atom copy = callByDispatchId(toplevel, withArguments, platformlib::InvokeEventDispatch::clone);
    EXPECT_NE(copy, withArguments->toAtom());
    EXPECT_EQ(toplevel->getPublicProperty(copy, str("arguments")), list) << "the same Array";
    EXPECT_EQ(text(toplevel->getPublicProperty(copy, str("reason"))), "openUrl");

    ClassClosure* screenMouse = platformClass(platformlib::classes::ScreenMouseEvent);
    Atom mouseArgv[2] = { screenMouse->toAtom(), str("click")->toAtom() };
    const Atom mouse = screenMouse->construct(1, mouseArgv);
    // The screen position is unknown by default and reads NaN, which needs isnan as it equals
    // nothing, not even itself. The local position starts at 0.
    for (const char* name : { "screenX", "screenY" })
        EXPECT_TRUE(std::isnan(core()->atomToNumber(toplevel->getPublicProperty(mouse, str(name))))) << name;
    for (const char* name : { "localX", "localY" })
        EXPECT_EQ(core()->atomToNumber(toplevel->getPublicProperty(mouse, str(name))), 0) << name;
}

TEST_F(ApplicationObjectTest, AContextMenuEventsCloneLeavesTheTargetsReachOut)
{
    ClassClosure* type = platformClass(platformlib::classes::ContextMenuEvent);
    ScriptObject* owner = newDispatcher(platformlib::classes::Sprite);
    Atom argv[6] = { type->toAtom(), str("menuSelect")->toAtom(), kFalseAtom, kFalseAtom, owner->toAtom(),
        owner->toAtom() };
    const Atom event = type->construct(5, argv);
    // Set on the original before cloning. The copy reads false, so clone leaves this flag at its
    // default while it carries both object references over.
    toplevel->setPublicProperty(event, str("isMouseTargetInaccessible"), kTrueAtom);
    const Atom copy = callByDispatchId(
        toplevel, atomPointer<ScriptObject>(event), platformlib::ContextMenuEventDispatch::clone);
    EXPECT_EQ(toplevel->getPublicProperty(copy, str("isMouseTargetInaccessible")), kFalseAtom);
    EXPECT_EQ(toplevel->getPublicProperty(copy, str("mouseTarget")), owner->toAtom());
    EXPECT_EQ(toplevel->getPublicProperty(copy, str("contextMenuOwner")), owner->toAtom());
}

// The window events nothing here raises still carry what they were made
// with through clone and print it.
TEST_F(ApplicationObjectTest, TheWindowEventsKeepTheirFieldsThroughClone)
{
    ClassClosure* rectangle = platformClass(platformlib::classes::Rectangle);
    // Builds a script Rectangle with y fixed at 0 and height at 5. The two made below differ in x
    // and width, so swapped before and after bounds would be noticed.
    auto rect = [&](int32_t x, int32_t w) {
        Atom argv[5] = { rectangle->toAtom(), intToAtom(x), intToAtom(0), intToAtom(w), intToAtom(5) };
        return rectangle->construct(4, argv);
    };
    const Atom before = rect(1, 10);
    const Atom after = rect(2, 20);
    ClassClosure* bounds = platformClass(platformlib::classes::NativeWindowBoundsEvent);
    for (const char* type : { "moving", "move", "resizing", "resize" }) {
        SCOPED_TRACE(type);
        // Bubbles is false and cancelable is true, so a clone that copied one into the other would
        // fail the checks below.
        Atom argv[6] = { bounds->toAtom(), str(type)->toAtom(), kFalseAtom, kTrueAtom, before, after };
        auto* event = atomPointer<ScriptObject>(bounds->construct(5, argv));
        const Atom copy
            = callByDispatchId(toplevel, event, platformlib::NativeWindowBoundsEventDispatch::clone);
        EXPECT_NE(copy, event->toAtom());
        EXPECT_EQ(text(toplevel->getPublicProperty(copy, str("type"))), type);
        EXPECT_EQ(toplevel->getPublicProperty(copy, str("cancelable")), kTrueAtom);
        // Compares atoms, so the clone must refer to the same Rectangle objects as the original
        // and not to equal copies.
        EXPECT_EQ(toplevel->getPublicProperty(copy, str("beforeBounds")), before);
        EXPECT_EQ(toplevel->getPublicProperty(copy, str("afterBounds")), after);
        // toString is called on the copy, which checks in one go that the clone kept every printed
        // field and that each rectangle prints with its own numbers.
        EXPECT_EQ(text(callByDispatchId(toplevel, atomPointer<ScriptObject>(copy),
                      platformlib::NativeWindowBoundsEventDispatch::toString)),
            std::string("[NativeWindowBoundsEvent type=\"") + type
                + "\" bubbles=false cancelable=true beforeBounds=(x=1, y=0, w=10, h=5) afterBounds=(x=2, "
                  "y=0, "
                  "w=20, h=5)]");
    }
    // With the type alone both rectangles are null; no empty Rectangle is made up for them.
    Atom onlyType[2] = { bounds->toAtom(), str("move")->toAtom() };
    const Atom bare = bounds->construct(1, onlyType);
    for (const char* name : { "beforeBounds", "afterBounds" })
        EXPECT_EQ(toplevel->getPublicProperty(bare, str(name)), kNullObjectAtom) << name;

    ClassClosure* state = platformClass(platformlib::classes::NativeWindowDisplayStateEvent);
    Atom stateType[2] = { state->toAtom(), str("displayStateChange")->toAtom() };
    auto* change = atomPointer<ScriptObject>(state->construct(1, stateType));
    EXPECT_EQ(toplevel->getPublicProperty(change->toAtom(), str("bubbles")), kTrueAtom)
        << "bubbles by default";
    for (const char* name : { "beforeDisplayState", "afterDisplayState" })
        EXPECT_EQ(text(toplevel->getPublicProperty(change->toAtom(), str(name))), "") << name;
    // The five arguments are type, bubbles, cancelable and the two states. Bubbles is given as
    // false, against its default of true, so the printed copy shows that clone passes it on.
    Atom full[6] = { state->toAtom(), str("displayStateChanging")->toAtom(), kFalseAtom, kTrueAtom,
        str("normal")->toAtom(), str("minimized")->toAtom() };
    auto* changing = atomPointer<ScriptObject>(state->construct(5, full));
    const Atom stateCopy
        = callByDispatchId(toplevel, changing, platformlib::NativeWindowDisplayStateEventDispatch::clone);
    EXPECT_EQ(text(callByDispatchId(toplevel, atomPointer<ScriptObject>(stateCopy),
                  platformlib::NativeWindowDisplayStateEventDispatch::toString)),
        "[NativeWindowDisplayStateEvent type=\"displayStateChanging\" bubbles=false cancelable=true "
        "beforeDisplayState=\"normal\" afterDisplayState=\"minimized\"]");
}

TEST_F(ApplicationObjectTest, ABrowserInvokeEventNeedsAllItsArgumentsAndClonesThem)
{
    ClassClosure* type = platformClass(platformlib::classes::BrowserInvokeEvent);
    const Atom list = arrayClassOf(toplevel)->newArray()->toAtom();
    // Eight arguments behind the class in slot 0. The same array serves the short calls below,
    // where the count decides how many of them are seen.
    Atom argv[9] = { type->toAtom(), str("browserInvoke")->toAtom(), kFalseAtom, kFalseAtom, list,
        str("remote")->toAtom(), str("http://example.test")->toAtom(), kTrueAtom, kFalseAtom };
    // One argument and seven, just one short of the full eight, both fail with the argument count
    // error, so none of the eight has a default.
    for (int32_t argc : { 1, 7 })
        EXPECT_EQ(raised([&] { type->construct(argc, argv); }), 1063) << argc << " arguments";
    auto* event = atomPointer<ScriptObject>(type->construct(8, argv));
    const Atom copy = callByDispatchId(toplevel, event, platformlib::BrowserInvokeEventDispatch::clone);
    EXPECT_NE(copy, event->toAtom());
    EXPECT_EQ(text(toplevel->getPublicProperty(copy, str("type"))), "browserInvoke");
    EXPECT_EQ(toplevel->getPublicProperty(copy, str("arguments")), list) << "the same Array";
    EXPECT_EQ(text(toplevel->getPublicProperty(copy, str("sandboxType"))), "remote");
    EXPECT_EQ(text(toplevel->getPublicProperty(copy, str("securityDomain"))), "http://example.test");
    EXPECT_EQ(toplevel->getPublicProperty(copy, str("isHTTPS")), kTrueAtom);
    EXPECT_EQ(toplevel->getPublicProperty(copy, str("isUserEvent")), kFalseAtom);
}

// The default-application helpers look up the descriptor's file types: only
// entries in its own namespace count, the extension is lowered first, and
// the runtime's package extension is never the application's.
TEST_F(ApplicationObjectTest, TheDescriptorsFileTypesAreLookedUpByExtension)
{
    // The icons are written with 128 first, to show that the answer's order does not come from the
    // document. The package type and the type in the other namespace are listed too, so their
    // refusal below cannot be put down to a missing entry.
    const char* descriptor = "<application xmlns='urn:app'><fileTypes>"
                             "<fileType><name>Scoop</name><extension>scoop</extension>"
                             "<contentType>application/x-scoop</contentType><icon>"
                             "<image128x128>i/128.png</image128x128><image16x16>i/16.png</image16x16>"
                             "<image32x32>i/32.png</image32x32></icon></fileType>"
                             "<fileType><name>Package</name><extension>zarn</extension></fileType>"
                             "<fileType xmlns='urn:other'><name>Foreign</name><extension>foreign</extension>"
                             "</fileType></fileTypes></application>";
    // The parse's result holds the document's element, as new XML gives it.
    XMLObject* parsed
        = XMLObject::parse(static_cast<XMLClass*>(toplevel->builtinClass(builtinlib::classes::XML)),
            str(descriptor), core()->publicNamespace());
    // The parse result is a wrapper node; its first child is the application element, which is
    // wrapped as an XML object of its own before it is stored.
    application->setDescriptorXml(parsed->wrap(parsed->node()->getChildAt(0)));
    auto call = [&](uint32_t id, const char* extension) {
        return callByDispatchId(toplevel, application, id, str(extension)->toAtom());
    };
    // "zarn" is listed yet refused, and "ZARN" shows that letters are lowered before that check.
    // "txt" is not listed, and "foreign" stands in another namespace. All four helpers answer each
    // of them with 2004.
    for (const char* extension : { "zarn", "ZARN", "txt", "foreign", "" }) {
        SCOPED_TRACE(extension);
        for (uint32_t id : { NativeApplicationDispatch::verifyKnownExtension,
                 NativeApplicationDispatch::getKnownExtensionName,
                 NativeApplicationDispatch::getKnownExtensionContentType,
                 NativeApplicationDispatch::getKnownExtensionIcons })
            EXPECT_EQ(raised([&] { call(id, extension); }), 2004) << id;
    }
    // "Scoop" and "SCOOP" are both lowered to "scoop" and find the entry, while the name comes
    // back as the descriptor writes it.
    EXPECT_EQ(raised([&] { call(NativeApplicationDispatch::verifyKnownExtension, "Scoop"); }), 0);
    EXPECT_EQ(text(call(NativeApplicationDispatch::getKnownExtensionName, "SCOOP")), "Scoop");
    EXPECT_EQ(
        text(call(NativeApplicationDispatch::getKnownExtensionContentType, "scoop")), "application/x-scoop");
    // The Array keeps a place for each size. The descriptor has three icons, so four entries come
    // back and the third, which has no file, stays in place instead of letting the last one move
    // up.
    const Atom icons = call(NativeApplicationDispatch::getKnownExtensionIcons, "scoop");
    ASSERT_TRUE(atomIsObject(icons));
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < atomPointer<ArrayObject>(icons)->getLength(); ++i)
        texts.push_back(text(atomPointer<ArrayObject>(icons)->getUintProperty(i)));
    EXPECT_EQ(texts, (std::vector<std::string> { "i/16.png", "i/32.png", "", "i/128.png" }))
        << "in size order, a missing one empty";
    // Without default applications nothing is looked up.
    EXPECT_EQ(call(NativeApplicationDispatch::isSetAsDefaultApplication, "txt"), kFalseAtom);
}

// The device has no application menu, dock or tray: the class asks once,
// and a menu given to the application is not kept.
TEST_F(ApplicationObjectTest, TheApplicationHasNoMenuDockOrTray)
{
    ClassClosure* type = platformClass(platformlib::classes::NativeApplication);
    for (uint32_t id : { NativeApplicationDispatch::class_supportsMenu_get,
             NativeApplicationDispatch::class_supportsDockIcon_get,
             NativeApplicationDispatch::class_supportsSystemTrayIcon_get })
        EXPECT_EQ(get(type, id), kFalseAtom) << id;
    ClassClosure* menuClass = platformClass(platformlib::classes::NativeMenu);
    Atom none[1] = { menuClass->toAtom() };
    const Atom menu = menuClass->construct(0, none);
    // The setter takes a real menu without an error, but the getter goes on answering null, so
    // script cannot count on reading back what it set.
    callByDispatchId(toplevel, application, NativeApplicationDispatch::menu_set, menu);
    EXPECT_EQ(get(application, NativeApplicationDispatch::menu_get), kNullObjectAtom);
}

TEST_F(ApplicationObjectTest, AWorkersPlayerMakesNoWindow)
{
    ClassClosure* window = platformClass(platformlib::classes::NativeWindow);
    // Windows are reported as unsupported already here, before the player is made to look like a
    // worker's.
    EXPECT_EQ(get(window, platformlib::NativeWindowDispatch::class_isSupported_get), kFalseAtom);
    CorePlayer mainPlayer(core()->gc());
    // With a primordial player set, constructing a window fails with 3731.
    player()->setPrimordialPlayer(&mainPlayer);
    std::string message;
    Atom argv[2] = { window->toAtom(), kNullObjectAtom };
    EXPECT_EQ(raised([&] { window->construct(1, argv); }, &message), 3731);
    EXPECT_NE(message.find("This feature is not available within this context."), std::string::npos)
        << message;
    // mainPlayer is a local of this test, so the fixture's player must let go of it before it is
    // destroyed.
    player()->setPrimordialPlayer(nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
