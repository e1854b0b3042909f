// platform/api/tests/DesktopTest.cpp: the desktop classes a device without
// windows, processes or updates answers: the window a script makes and its
// options, the window's closing events, starting a process, updating, and
// the product manager's checked arguments.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/ContextMenu.h"
#include "gen/platform/ContextMenuClipboardItems.h"
#include "gen/platform/DockIcon.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/Icon.h"
#include "gen/platform/InteractiveIcon.h"
#include "gen/platform/NativeMenu.h"
#include "gen/platform/NativeMenuItem.h"
#include "gen/platform/NativeProcess.h"
#include "gen/platform/NativeProcessExitEvent.h"
#include "gen/platform/NativeWindow.h"
#include "gen/platform/NativeWindowIcon.h"
#include "gen/platform/NativeWindowInitOptions.h"
#include "gen/platform/Point.h"
#include "gen/platform/ProductManager.h"
#include "gen/platform/SystemTrayIcon.h"
#include "gen/platform/Updater.h"
#include "platform/api/ApplicationObject.h"
#include "platform/api/MenuObject.h"
#include "platform/api/WindowObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/ProductManagerObject.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

class DesktopTest : public RaisingFixture {
protected:
    DesktopTest()
        : frame(core(), toplevel->codeContext())
    {
    }
    // Sets the property by its public name, as a script's assignment does, so an error raised by a
    // setter comes out of this call and can be caught by raised().
    void write(ScriptObject* object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object->toAtom(), str(name), value);
    }
    // An atom that is not a string reads as "null". An expected "" therefore proves that a real,
    // empty string came back, and not null or undefined.
    std::string text(Atom value) { return atomIsString(value) ? textOf(atomPointer<String>(value)) : "null"; }

    // It is built from the base fixture's core and toplevel, which exist by then because the base
    // is constructed first, and it is destroyed before them.
    CodeContextFrameGuard frame;
};

TEST_F(DesktopTest, AScriptsWindowIsUnboundAndItsOptionsReadBack)
{
    using namespace platformlib;
    ScriptObject* options = make(classes::NativeWindowInitOptions);
    // What an options object answers when nothing has been set on it. The rows hold atoms, so one
    // table covers strings, booleans and the null owner.
    const struct {
        const char* name;
        Atom value;
    } fresh[] = { { "type", str("normal")->toAtom() }, { "systemChrome", str("standard")->toAtom() },
        { "renderMode", str("auto")->toAtom() }, { "transparent", kFalseAtom }, { "minimizable", kTrueAtom },
        { "maximizable", kTrueAtom }, { "resizable", kTrueAtom }, { "owner", kNullObjectAtom } };
    for (const auto& f : fresh) {
        // A string that was read is made again through str before it is compared, so that equal
        // text gives the same atom as the expected one. Other values are compared as they are.
        const Atom value = read(options, f.name);
        EXPECT_EQ(atomIsString(value) ? str(text(value).c_str())->toAtom() : value, f.value) << f.name;
    }

    ScriptObject* window = make(classes::NativeWindow, { options->toAtom() });
    for (const char* name : { "x", "width" })
        EXPECT_EQ(core()->atomToNumber(read(window, name)), 0) << name;
    for (const char* name : { "title", "stage" })
        EXPECT_TRUE(atomIsNullOrUndefined(read(window, name)) || read(window, name) == kNullStringAtom)
            << name;
    // The argument count leaves out the receiver, so a construct call with count 0 still needs an
    // array with one slot for it.
    Atom none[1] = { kNullObjectAtom };
    auto* application = hold(static_cast<ApplicationObject*>(
        atomPointer<ScriptObject>(platformClass(classes::NativeApplication)->construct(0, none))));
    EXPECT_EQ(application->getOpenedWindows()->getLength(), 0u) << "never listed";

    // Each name is one of the accepted values; a refused one leaves the
    // option as it was.
    const struct {
        const char* property;
        const char* value;
        int32_t error;
        // The rows run in order on the same options object, so each value read back depends on the
        // rows before it. systemChrome takes "utility" in the third row; the next two raise 2004
        // and must still read "utility". "modal" is accepted but reads back as "lightweight", and
        // "Direct" with a capital is refused although "direct" was taken just before.
        const char* readBack;
    } cases[] = { { "type", "modal", 0, "lightweight" }, { "type", "utility", 0, "utility" },
        { "systemChrome", "utility", 0, "utility" }, { "systemChrome", "transparent", 2004, "utility" },
        { "systemChrome", nullptr, 2004, "utility" }, { "renderMode", "direct", 0, "direct" },
        { "renderMode", "Direct", 2004, "direct" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + (c.value ? c.value : "null"));
        // raised() gives 0 when nothing was thrown, so the rows with error 0 check that the value
        // was accepted.
        EXPECT_EQ(
            raised([&] { write(options, c.property, c.value ? str(c.value)->toAtom() : kNullStringAtom); }),
            c.error);
        EXPECT_EQ(text(read(options, c.property)), c.readBack);
    }
    // The owner is kept as the object itself: the same atom must come back.
    write(options, "owner", window->toAtom());
    EXPECT_EQ(read(options, "owner"), window->toAtom());
}

// What the platform window asks before it closes and tells after.
TEST_F(DesktopTest, AClosingListenerMayKeepTheWindowOpen)
{
    // This window has no platform window. The closing and close events are dispatched on the
    // window object itself, so none is needed here.
    auto* window = static_cast<WindowObject*>(make(platformlib::classes::NativeWindow,
        { make(platformlib::classes::NativeWindowInitOptions)->toAtom() }));
    // The result is true when a listener prevented the closing and false when the window may
    // close. With no listener nothing can prevent it.
    EXPECT_FALSE(window->dispatchClosing()) << "nobody listens";
    // preventDefault is called by its dispatch id on the event that was received, which is how a
    // script's listener would ask to keep the window.
    TestListener* keep = hold(listener([this](EventObject* e) {
        log += "closing;";
        callByDispatchId(toplevel, e, platformlib::EventDispatch::preventDefault);
    }));
    window->addEventListener(str("closing"), keep, false, 0, false);
    EXPECT_TRUE(window->dispatchClosing());
    // The first listener has to go before the next dispatch, or its preventDefault would still
    // give true and hide what the throwing listener does.
    window->removeEventListener(str("closing"), keep, false);

    // This listener ends with an error and has not called preventDefault. The error must not leave
    // dispatchClosing; it is looked for in the console text at the end.
    TestListener* throwing = hold(listener([this](EventObject*) {
        log += "throwing;";
        toplevel->throwArgumentError(2004);
    }));
    window->addEventListener(str("closing"), throwing, false, 0, false);
    EXPECT_FALSE(window->dispatchClosing()) << "an error does not keep the window";
    window->addEventListener(str("close"), logging("close"), false, 0, false);
    window->dispatchClose();
    // One entry for each listener: the first did not run again after it was removed, and neither
    // closing listener heard the close event.
    EXPECT_EQ(log, "closing;throwing;close;");
    EXPECT_NE(console.text.find("2004"), std::string::npos) << "reported: " << console.text;
}

// The platform window a window is bound to, recording what it is told.
class RecordingWindow final : public Window {
public:
    void activate() override { log += "activate;"; }
    bool isActive() override { return false; }
    // Each UTF-16 unit is narrowed to one char, which keeps the text intact for the ASCII titles
    // these tests use. An empty title is still logged, as "title ;", so it can be told from no
    // call at all.
    void setTitle(const std::u16string& title) override
    {
        log += "title " + std::string(title.begin(), title.end()) + ";";
    }
    bool isClosed() override { return closed; }
    // Both answers are logged, and repeated ones too, so a test can see every call and not just
    // the changes.
    void setMoveEventsWanted(bool wanted) override { log += wanted ? "wanted;" : "unwanted;"; }
    std::string log;
    // Set by a test to play a platform window that was closed; isClosed() hands it on to the
    // window object.
    bool closed = false;
};

// The shell's factory makes the platform window of the initial window,
// which is made before any other: a script's window, even one made before
// the launch made the initial one, stays unbound.
class RecordingFactory final : public WindowFactory {
public:
    // Keeps the window that asked and a copy of the options, then hands out the address of its own
    // member. The factory therefore has to outlive any use of the platform window it gave away.
    Window* makePlatformWindow(WindowObject* window, WindowInitOptionsData& options) override
    {
        made.push_back(window);
        given = options;
        return &platform;
    }
    // A list rather than one pointer, so a second request or one for the wrong window shows up.
    std::vector<WindowObject*> made;
    WindowInitOptionsData given;
    RecordingWindow platform;
};

TEST_F(DesktopTest, TheShellsWindowIsTheInitialOneAndAScriptsStaysUnbound)
{
    RecordingFactory factory;
    // The factory is shared by all windows and points at a local of this test, so it is taken away
    // again at the end.
    WindowObject::setFactory(&factory);
    ScriptObject* options = make(platformlib::classes::NativeWindowInitOptions);
    // This window is asked for before the test asks for the initial one. If the platform window
    // went to whichever window the script asked for first, it would end up here and the check on
    // factory.made would fail.
    auto* scripts
        = static_cast<WindowObject*>(make(platformlib::classes::NativeWindow, { options->toAtom() }));
    ApplicationObject* application = ApplicationObject::of(toplevel);
    ASSERT_NE(application, nullptr);
    WindowObject* initial = application->initialWindow();
    ASSERT_NE(initial, nullptr);
    EXPECT_NE(initial, scripts);
    EXPECT_EQ(factory.made, (std::vector<WindowObject*> { initial })) << "asked once, for the initial window";
    EXPECT_EQ(initial->platformWindow(), &factory.platform);
    EXPECT_EQ(scripts->platformWindow(), nullptr);
    // A window with no platform window counts as closed. The initial window asks its platform
    // window, whose closed field is false.
    EXPECT_TRUE(scripts->isClosed());
    EXPECT_FALSE(initial->isClosed());
    EXPECT_EQ(WindowObject::makeInitialWindow(toplevel), initial) << "made once";
    // The same call raises 2007 in TheInitialWindowNeedsItsOptions, where no initial window exists
    // yet. Here it does, so null options pass.
    EXPECT_EQ(raised([&] { make(platformlib::classes::NativeWindow, { kNullObjectAtom }); }), 0)
        << "a later window does not look at its options";
    WindowObject::setFactory(nullptr);
}

// The runtime's choice: the initial window is made with a copy of its
// options and given its title; without one, a new options record's and
// no title.
TEST_F(DesktopTest, TheInitialWindowTakesTheRuntimesOptionsAndTitle)
{
    RecordingFactory factory;
    WindowObject::setFactory(&factory);
    // type and systemChrome get values that can be recognised later, and the three flags are
    // turned off. transparent is left alone to check that an untouched field arrives with its
    // default, false.
    WindowInitOptionsData options;
    options.type = 2;
    options.systemChrome = 3;
    options.minimizable = options.maximizable = options.resizable = false;
    WindowObject::setInitialWindowOptions(options, "Parlour");
    ASSERT_NE(WindowObject::makeInitialWindow(toplevel), nullptr);
    // The options and the title stay set for later windows until they are replaced, so they are
    // cleared here for the tests that follow.
    WindowObject::setInitialWindowOptions(std::nullopt, "");
    WindowObject::setFactory(nullptr);
    // The checks run after the options were cleared, which works because the factory kept its own
    // copy of what it was given.
    EXPECT_EQ(factory.given.type, 2);
    EXPECT_EQ(factory.given.systemChrome, 3);
    EXPECT_FALSE(factory.given.transparent);
    EXPECT_FALSE(factory.given.minimizable);
    EXPECT_FALSE(factory.given.maximizable);
    EXPECT_FALSE(factory.given.resizable);
    // The title is the one thing the platform window was told: making the window does not activate
    // it.
    EXPECT_EQ(factory.platform.log, "title Parlour;");
}

// The player's window activation reaches the initial window's platform
// window, and the display mode it asks about is the one the shell says the
// application declares.
TEST_F(DesktopTest, ThePlayerActivatesTheInitialWindowAndAsksTheShellsDisplayMode)
{
    // A shell that declares the display mode "standard" and does nothing about running in the
    // background.
    class DeclaringShell final : public ApplicationShell {
    public:
        bool executeInBackground() override { return false; }
        void setExecuteInBackground(bool) override { }
        std::optional<std::string> declaredDisplayMode() const override { return "standard"; }
    } shell;
    RecordingFactory factory;
    WindowObject::setFactory(&factory);
    ASSERT_NE(WindowObject::makeInitialWindow(toplevel), nullptr);
    // The factory is consulted while the window is being made, so it can be removed as soon as the
    // window exists. The platform window it returned stays bound.
    WindowObject::setFactory(nullptr);
    // Drops whatever was logged while the window was made, so the next check sees the activation
    // calls alone.
    factory.platform.log.clear();
    player()->setWindowActive(player()->mainDisplayList(), true);
    player()->setWindowActive(player()->mainDisplayList(), false);
    EXPECT_EQ(factory.platform.log, "activate;") << "resigning tells the device's window nothing";

    // With no declared mode "high" matches. Once the shell declares "standard", the same question
    // about "high" must give false, so the answer follows the shell at the time of asking.
    EXPECT_TRUE(player()->displayModeMatches("high")) << "without a shell nothing is declared";
    ApplicationObject::setShell(&shell);
    EXPECT_EQ(player()->declaredDisplayMode(), "standard");
    EXPECT_TRUE(player()->displayModeMatches("standard"));
    EXPECT_FALSE(player()->displayModeMatches("high"));
    // The shell is a local object, so the pointer to it is withdrawn before the test ends.
    ApplicationObject::setShell(nullptr);
    player()->setActive(true);
}

// Once the root content runs, the launch shows the initial window: its
// stage hears "resize", then the platform window is activated.
TEST_F(DesktopTest, TheLaunchResizesTheInitialWindowsStageThenActivatesIt)
{
    RecordingFactory factory;
    WindowObject::setFactory(&factory);
    WindowObject* window = WindowObject::makeInitialWindow(toplevel);
    WindowObject::setFactory(nullptr);
    ASSERT_NE(window, nullptr);
    // The window hands out its stage as a plainer type; the cast gives access to addEventListener.
    auto* stage = static_cast<EventDispatcherObject*>(window->stage());
    ASSERT_NE(stage, nullptr);
    factory.platform.log.clear();
    // The listener writes into the platform window's log, so the event and the activation land in
    // one string and their order can be compared.
    TestListener* resized = hold(listener([&](EventObject*) { factory.platform.log += "resize;"; }));
    stage->addEventListener(str("resize"), resized, false, 0, false);
    ApplicationObject* application = ApplicationObject::of(toplevel);
    ASSERT_NE(application, nullptr);
    EXPECT_TRUE(application->showInitialWindow());
    // The stage must hear resize while the platform window has not been activated yet; the other
    // order would read "activate;resize;".
    EXPECT_EQ(factory.platform.log, "resize;activate;");
}

// Neither the shell's window nor a script's moves, resizes, reorders or
// changes its state: the platform window hears none of it, and what was
// set reads back as never set.
TEST_F(DesktopTest, AWindowsDesktopMembersChangeNothing)
{
    using platformlib::NativeWindowDispatch;
    RecordingFactory factory;
    WindowObject::setFactory(&factory);
    WindowObject* initial = WindowObject::makeInitialWindow(toplevel);
    WindowObject::setFactory(nullptr);
    ASSERT_NE(initial, nullptr);
    // Made after the initial window and not bound to a platform window, so the loop below covers a
    // bound and an unbound window with the same expectations.
    auto* scripts = static_cast<WindowObject*>(make(platformlib::classes::NativeWindow,
        { make(platformlib::classes::NativeWindowInitOptions)->toAtom() }));
    factory.platform.log.clear();
    // A point with coordinates other than zero and a real menu: a setter that kept its value would
    // read back as something other than null.
    ScriptObject* point = make(platformlib::classes::Point, { intToAtom(10), intToAtom(20) });
    ScriptObject* menu = make(platformlib::classes::NativeMenu);
    for (WindowObject* window : { initial, scripts }) {
        SCOPED_TRACE(window == initial ? "initial" : "script's");
        write(window, "minSize", point->toAtom());
        write(window, "maxSize", point->toAtom());
        write(window, "menu", menu->toAtom());
        write(window, "alwaysInFront", kTrueAtom);
        for (const char* name : { "minSize", "maxSize", "menu" })
            EXPECT_EQ(read(window, name), kNullObjectAtom) << name;
        EXPECT_EQ(callByDispatchId(toplevel, window, NativeWindowDispatch::globalToScreen, point->toAtom()),
            kNullObjectAtom);
        // "closed" reads false for both windows, although isClosed() is true for the script's
        // unbound one. What a script reads and what the C++ side asks are separate answers.
        for (const char* name :
            { "transparent", "minimizable", "maximizable", "resizable", "alwaysInFront", "closed", "active" })
            EXPECT_EQ(read(window, name), kFalseAtom) << name;
        // An argument of 0 marks a call made with no argument. startResize is listed twice, once
        // with its argument left out and once with "TL", so both ways of calling it are covered.
        const struct {
            uint32_t id;
            Atom argument;
        } calls[] = { { NativeWindowDispatch::startMove, 0 }, { NativeWindowDispatch::startResize, 0 },
            { NativeWindowDispatch::startResize, str("TL")->toAtom() },
            { NativeWindowDispatch::orderToFront, 0 }, { NativeWindowDispatch::orderToBack, 0 },
            { NativeWindowDispatch::orderInFrontOf, scripts->toAtom() },
            { NativeWindowDispatch::orderInBackOf, initial->toAtom() } };
        // The choice has to be made at the call, because passing the 0 on would count as an
        // argument.
        for (const auto& call : calls)
            EXPECT_EQ(call.argument ? callByDispatchId(toplevel, window, call.id, call.argument)
                                    : callByDispatchId(toplevel, window, call.id),
                kFalseAtom)
                << call.id;
        // The results of these calls are not looked at. Their lack of effect shows in the sizes
        // read just below and in the platform log checked after the loop.
        for (uint32_t id : { NativeWindowDispatch::minimize, NativeWindowDispatch::maximize,
                 NativeWindowDispatch::restore, NativeWindowDispatch::ensureZOrder_ })
            callByDispatchId(toplevel, window, id);
        callByDispatchId(toplevel, window, NativeWindowDispatch::notifyUser, str("critical")->toAtom());
        // Read after maximize and restore, so a change of place or size by any call above would
        // show here.
        for (const char* name : { "x", "y", "width", "height" })
            EXPECT_EQ(core()->atomToNumber(read(window, name)), 0) << name;
        EXPECT_TRUE(atomIsNullOrUndefined(read(window, "displayState"))
            || read(window, "displayState") == kNullStringAtom);
    }
    // Checked once after both windows have been through the loop, so one stray call from either of
    // them fails it.
    EXPECT_EQ(factory.platform.log, "") << "the platform window was told nothing";
    EXPECT_FALSE(initial->isClosed());
}

TEST_F(DesktopTest, TheInitialWindowNeedsItsOptions)
{
    // No initial window exists yet in this test, so this first construction has to read the
    // options, and null ones raise 2007 with the parameter's name in the message.
    std::string message;
    EXPECT_EQ(raised([&] { make(platformlib::classes::NativeWindow, { kNullObjectAtom }); }, &message), 2007);
    EXPECT_NE(message.find("initOptions"), std::string::npos) << message;
}

// Menus show nothing here: an item prints the same whatever it was made
// with, a context menu's built-in items are a new record of falses each
// time, and only the main player makes a menu (its items anywhere).
TEST_F(DesktopTest, MenusAnswerAsNoneIsShown)
{
    using namespace platformlib;
    // One label is empty and one is not, and both must print the same line, in which even the
    // label is null.
    for (const char* label : { "", "Cut" }) {
        ScriptObject* item = make(classes::NativeMenuItem, { str(label)->toAtom(), kTrueAtom });
        EXPECT_EQ(
            textOf(atomPointer<String>(callByDispatchId(toplevel, item, NativeMenuItemDispatch::toString))),
            "[NativeMenuItem label=null keyEquivalent=null keyEquivalentChar=0 keyEquivalentModifiers=null]")
            << label;
    }
    ScriptObject* menu = make(classes::ContextMenu);
    // Read twice without a change in between: two different objects show that a record is made for
    // each read and not kept by the menu.
    const Atom first = read(menu, "builtInItems");
    const Atom second = read(menu, "builtInItems");
    ASSERT_TRUE(atomIsObject(first));
    EXPECT_NE(first, second);
    for (const char* name :
        { "save", "zoom", "quality", "play", "loop", "rewind", "forwardAndBack", "print" }) {
        // The flag is read from the same record it was written to, so the false is the record
        // dropping the value and not the menu handing out a new one.
        write(atomPointer<ScriptObject>(first), name, kTrueAtom);
        EXPECT_EQ(read(atomPointer<ScriptObject>(first), name), kFalseAtom) << name;
    }

    // Naming another player as the primordial one makes the fixture's player a secondary player.
    // Making a NativeMenu is then refused with 3731, while a NativeMenuItem still succeeds.
    CorePlayer mainPlayer(core()->gc());
    player()->setPrimordialPlayer(&mainPlayer);
    std::string message;
    EXPECT_EQ(raised([&] { make(classes::NativeMenu); }, &message), 3731);
    EXPECT_NE(message.find("This feature is not available within this context."), std::string::npos)
        << message;
    EXPECT_EQ(raised([&] { make(classes::NativeMenuItem); }), 0);
    // mainPlayer lives on this test's stack, so the pointer is cleared before it is destroyed.
    player()->setPrimordialPlayer(nullptr);
}

// A menu and its items keep nothing they are given: each member answers
// its fixed value, before and after it was set or an item was added, and a
// copy is a new one of the same class. A menu's submenus are walked for
// its first "select" listener only.
TEST_F(DesktopTest, ANativeMenuKeepsNothingAndWalksOnlyForItsFirstSelectListener)
{
    using namespace platformlib;
    // Held as a MenuObject because the end of the test uses its C++ members, selectPropagationDone
    // and platformMenu.
    auto* menu = static_cast<MenuObject*>(make(classes::NativeMenu));
    ScriptObject* item = make(classes::NativeMenuItem, { str("Cut")->toAtom() });
    const Atom it = item->toAtom();
    // Takes any number of arguments, so every member in the table can be called on the same menu
    // in one line.
    auto call = [&](uint32_t id, auto... args) { return callByDispatchId(toplevel, menu, id, args...); };
    const Atom zero = intToAtom(0);
    // The calls run while the table is built, and a braced list is evaluated from left to right.
    // The item has thus been passed to addItem and addItemAt before numItems, getItemIndex and
    // containsItem are asked; they still answer 0, -1 and false.
    const struct {
        const char* member;
        Atom answer;
        Atom expected;
    } answers[] = {
        { "addItem", call(NativeMenuDispatch::addItem, it), kNullObjectAtom },
        { "addItemAt", call(NativeMenuDispatch::addItemAt, it, zero), kNullObjectAtom },
        { "addSubmenu", call(NativeMenuDispatch::addSubmenu, menu->toAtom(), str("S")->toAtom()),
            kNullObjectAtom },
        { "numItems", call(NativeMenuDispatch::numItems_get), zero },
        { "getItemAt", call(NativeMenuDispatch::getItemAt, zero), kNullObjectAtom },
        { "getItemByName", call(NativeMenuDispatch::getItemByName, str("Cut")->toAtom()), kNullObjectAtom },
        { "getItemIndex", call(NativeMenuDispatch::getItemIndex, it), intToAtom(-1) },
        { "containsItem", call(NativeMenuDispatch::containsItem, it), kFalseAtom },
        { "removeItem", call(NativeMenuDispatch::removeItem, it), kNullObjectAtom },
        { "items", call(NativeMenuDispatch::items_get), kNullObjectAtom },
        { "parent", call(NativeMenuDispatch::parent_get), kNullObjectAtom },
        { "performKeyEquivalent", call(NativeMenuDispatch::performKeyEquivalent, kNullObjectAtom, zero),
            kFalseAtom },
    };
    for (const auto& a : answers)
        EXPECT_EQ(a.answer, a.expected) << a.member;
    // An item's own members, after each was set.
    const struct {
        const char* member;
        Atom set;
        // The kind of null matters: name and keyEquivalent give the null string, while submenu and
        // data give the null object.
        Atom expected;
    } itemAnswers[] = { { "menu", kNullObjectAtom, kNullObjectAtom },
        { "submenu", menu->toAtom(), kNullObjectAtom }, { "name", str("n")->toAtom(), kNullStringAtom },
        { "keyEquivalent", str("c")->toAtom(), kNullStringAtom },
        { "keyEquivalentModifiers", kNullObjectAtom, kNullObjectAtom },
        { "data", str("d")->toAtom(), kNullObjectAtom }, { "checked", kTrueAtom, kFalseAtom },
        { "mnemonicIndex", intToAtom(3), zero } };
    for (const auto& a : itemAnswers) {
        // "menu" is read without being written first, so the set value in its row goes unused.
        if (std::string(a.member) != "menu")
            write(item, a.member, a.set);
        EXPECT_EQ(read(item, a.member), a.expected) << a.member;
    }
    // The copy must be another object. Its label is an empty string although the item was made
    // with "Cut", and text() would have given "null" if it were no string at all.
    const Atom itemCopy = callByDispatchId(toplevel, item, NativeMenuItemDispatch::clone);
    ASSERT_TRUE(atomIsObject(itemCopy));
    EXPECT_NE(itemCopy, it);
    EXPECT_EQ(text(read(atomPointer<ScriptObject>(itemCopy), "label")), "");
    // Every optional argument is true here, and the flags are written as true once more below, yet
    // both read false. Neither the constructor nor the setters keep them.
    ScriptObject* contextItem
        = make(classes::ContextMenuItem, { str("Cut")->toAtom(), kTrueAtom, kTrueAtom, kTrueAtom });
    for (const char* flag : { "separatorBefore", "visible" }) {
        write(contextItem, flag, kTrueAtom);
        EXPECT_EQ(read(contextItem, flag), kFalseAtom) << flag;
    }
    write(contextItem, "caption", str("Copy")->toAtom());
    // The caption answers a null string while the label answers an empty one, so the two cannot
    // share one check.
    EXPECT_EQ(read(contextItem, "caption"), kNullStringAtom);
    EXPECT_EQ(text(read(contextItem, "label")), "") << "the caption is not the label";
    EXPECT_TRUE(platformClass(classes::ContextMenuItem)
                    ->isInstance(callByDispatchId(toplevel, contextItem, NativeMenuItemDispatch::clone)))
        << "a context menu item's copy is a context menu item";
    const Atom copy = call(NativeMenuDispatch::clone);
    ASSERT_TRUE(atomIsObject(copy));
    EXPECT_NE(copy, menu->toAtom());
    // The class is checked as well as the identity. For the two context menu classes this matters
    // most, because their clone is called through the base class's dispatch id and must still give
    // the derived class.
    EXPECT_TRUE(platformClass(classes::NativeMenu)->isInstance(copy));
    ScriptObject* contextMenu = make(classes::ContextMenu);
    EXPECT_TRUE(platformClass(classes::ContextMenu)
                    ->isInstance(callByDispatchId(toplevel, contextMenu, NativeMenuDispatch::clone)))
        << "a context menu's copy is a context menu";
    ClassClosure* arrayClass = toplevel->builtinClass(builtinlib::classes::Array);
    Atom receiver[1] = { arrayClass->toAtom() };
    // The array is empty but not null, so reading null back shows that it was dropped.
    write(contextMenu, "customItems", arrayClass->construct(0, receiver));
    EXPECT_EQ(read(contextMenu, "customItems"), kNullObjectAtom);
    EXPECT_EQ(callByDispatchId(toplevel, contextMenu, ContextMenuDispatch::configureCustomItems,
                  kNullObjectAtom, kFalseAtom, kFalseAtom, kNullObjectAtom),
        kNullObjectAtom);
    ScriptObject* clipboardItems = make(classes::ContextMenuClipboardItems);
    EXPECT_EQ(callByDispatchId(toplevel, clipboardItems, ContextMenuClipboardItemsDispatch::clone),
        kNullObjectAtom);

    // toString is borrowed because a listener has to be a function object. No event is dispatched
    // to it in this test, so what it does is of no importance.
    FunctionObject* listener
        = atomPointer<FunctionObject>(toplevel->getPublicProperty(item->toAtom(), str("toString")));
    // A listener for another event must leave the walk undone; otherwise the check after the
    // select listeners would prove nothing.
    callByDispatchId(toplevel, menu, EventDispatcherDispatch::addEventListener, str("preparing")->toAtom(),
        listener->toAtom());
    EXPECT_FALSE(menu->selectPropagationDone()) << "only select listeners walk the submenus";
    // The listener is added twice, so the flag must also hold when a select listener arrives after
    // the walk has been done.
    for (int i = 0; i < 2; ++i)
        callByDispatchId(toplevel, menu, EventDispatcherDispatch::addEventListener, str("select")->toAtom(),
            listener->toAtom());
    EXPECT_TRUE(menu->selectPropagationDone());
    // The platform menu points back to the menu object it was made for.
    EXPECT_EQ(menu->platformMenu()->owner(), menu);
}

TEST_F(DesktopTest, MoveListenersTellThePlatformWindowWhetherAnyIsLeft)
{
    auto* window = static_cast<WindowObject*>(make(platformlib::classes::NativeWindow,
        { make(platformlib::classes::NativeWindowInitOptions)->toAtom() }));
    EXPECT_TRUE(window->isClosed()) << "without the shell's factory there is no platform window";
    RecordingWindow platform;
    // Bound by hand in place of the factory. The window stops counting as closed as soon as a
    // platform window that is open is attached.
    window->setPlatformWindow(&platform);
    EXPECT_FALSE(window->isClosed());
    TestListener* onResize = logging("resize");
    TestListener* onMove = logging("move");
    TestListener* onMoving = logging("moving");
    // Each step starts from the listeners left by the one before. Removing moving while move is
    // still there tells "wanted;" again, and removing move, the last of the two, tells
    // "unwanted;". The platform window thus hears the current state at each change of a move or
    // moving listener, not just when it flips, and resize listeners tell it nothing.
    const struct {
        bool add;
        const char* type;
        TestListener* listener;
        const char* told;
    } steps[] = { { true, "resize", onResize, "" }, { true, "moving", onMoving, "wanted;" },
        { true, "move", onMove, "wanted;" }, { false, "moving", onMoving, "wanted;" },
        { false, "resize", onResize, "" }, { false, "move", onMove, "unwanted;" } };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.add ? "add " : "remove ") + step.type);
        // Cleared before each step, so the log holds what this one add or remove caused.
        platform.log.clear();
        if (step.add)
            window->addEventListener(str(step.type), step.listener, false, 0, false);
        else
            window->removeEventListener(str(step.type), step.listener, false);
        EXPECT_EQ(platform.log, step.told);
    }
    platform.log.clear();
    // A null title is passed on as an empty one and not skipped, which gives the "title ;" at the
    // start of the expected log.
    window->setPlatformTitle(nullptr);
    window->setPlatformTitle(str("Parlour"));
    window->activatePlatformWindow();
    EXPECT_EQ(platform.log, "title ;title Parlour;activate;");
    // From here the platform window reports itself closed, and the window follows it without being
    // told.
    platform.closed = true;
    EXPECT_TRUE(window->isClosed());
    // The platform window is a local of this test and the window object may outlive it, so the
    // binding is undone first.
    window->setPlatformWindow(nullptr);
}

TEST_F(DesktopTest, ProcessesAndUpdatesAreRefused)
{
    using namespace platformlib;
    // isSupported is read from the class and not from an instance, so a script can ask before it
    // makes anything.
    for (int32_t number :
        { classes::NativeWindow, classes::NativeMenu, classes::NativeProcess, classes::Updater })
        EXPECT_EQ(read(platformClass(number), "isSupported"), kFalseAtom) << number;

    ScriptObject* process = make(classes::NativeProcess);
    std::string refusal;
    // start is given null on purpose. Getting 3219 shows that the refusal comes before any look at
    // the argument.
    EXPECT_EQ(
        raised([&] { callByDispatchId(toplevel, process, NativeProcessDispatch::start, kNullObjectAtom); },
            &refusal),
        3219)
        << "not a null-argument error";
    EXPECT_NE(refusal.find("The NativeProcess could not be started. 'Not supported in current profile.'"),
        std::string::npos)
        << refusal;
    EXPECT_EQ(read(process, "running"), kFalseAtom);

    ScriptObject* updater = make(classes::Updater);
    std::string message;
    // The 0 alone proves little, since raised() also gives 0 when nothing was thrown. The error
    // here has no number, and the message checked below is what shows that it was raised.
    EXPECT_EQ(raised(
                  [&] {
                      callByDispatchId(
                          toplevel, updater, UpdaterDispatch::update, kNullObjectAtom, str("2.0")->toAtom());
                  },
                  &message),
        0);
    EXPECT_NE(message.find("This method is not supported in this profile."), std::string::npos) << message;

    ScriptObject* exit = make(classes::NativeProcessExitEvent, { str("exit")->toAtom() });
    // An event made with its type alone has NaN as its exit code, so it cannot be mistaken for a
    // process that ended with code 0.
    EXPECT_TRUE(std::isnan(core()->atomToNumber(read(exit, "exitCode"))));
    // The code is written after construction, so the copy must take the event's present value, 3,
    // and not the NaN it started with.
    write(exit, "exitCode", intToAtom(3));
    const Atom copy = callByDispatchId(toplevel, exit, NativeProcessExitEventDispatch::clone);
    EXPECT_EQ(core()->atomToNumber(toplevel->getPublicProperty(copy, str("exitCode"))), 3);
}

// What work threw: nothing (kUndefinedAtom) or the thrown value.
template <class Work> Atom thrownBy(Work&& work)
{
    try {
        work();
    } catch (const ScriptException& e) {
        // The value itself is returned so that a test can look at its class and its fields.
        // raised() gives a number, and for an error of id 0 that number is the same as for no
        // error.
        return e.atom();
    }
    return kUndefinedAtom;
}

// The paths the product manager asks its doDownload native for: while a
// test runs, the native's entry is this one, which answers false as the
// native does.
std::vector<std::string> g_downloadPaths;
// It has the signature of a native's atom entry, because its address is put in place of one.
Atom recordDownload(MethodEnv*, int32_t, Atom* argv)
{
    // argv[0] is the receiver, so index 2 is the native's second argument, the path.
    const Atom path = argv[2];
    // A null path is recorded as the word "null", so a call made without a path still leaves an
    // entry that can be counted.
    g_downloadPaths.push_back(
        atomIsNullOrUndefined(path) || path == kNullStringAtom ? "null" : textOf(atomPointer<String>(path)));
    return kFalseAtom;
}

TEST_F(DesktopTest, TheProductManagerChecksItsNamesBeforeItAnswers)
{
    using platformlib::ProductManagerDispatch;
    ScriptObject* manager = make(platformlib::classes::ProductManager);
    const Atom argumentError = toplevel->builtinClass(28)->toAtom();
    // An ArgumentError of id 0 and no message.
    auto isBareArgumentError = [&](Atom thrown) {
        // The three parts are checked in order and stop at the first failure, so the fields are
        // read from a value already known to be an ArgumentError. The message must be a real empty
        // string: text() turns null into "null", which is not empty.
        return atomIsObject(thrown) && toplevel->instanceOf(thrown, argumentError) == kTrueAtom
            && text(toplevel->getPublicProperty(thrown, str("message"))).empty()
            && core()->atomToNumber(toplevel->getPublicProperty(thrown, str("errorID"))) == 0;
    };
    // Letters, digits, the hyphen and the underscore pass, and so does the empty name. A dot or a
    // space is enough to refuse the whole name.
    const struct {
        const char* text;
        bool valid;
    } names[] = { { "Ab-9_z", true }, { "", true }, { "a.b", false }, { "a b", false } };
    for (const auto& n : names) {
        SCOPED_TRACE(n.text);
        // Starts as undefined, so the comparison with the name passes just when validate really
        // returned it.
        Atom result = kUndefinedAtom;
        const Atom thrown = thrownBy([&] {
            result = callByDispatchId(
                toplevel, manager, ProductManagerDispatch::validate, str(n.text)->toAtom());
        });
        if (n.valid) {
            EXPECT_EQ(thrown, kUndefinedAtom);
            EXPECT_EQ(text(result), n.text);
        } else {
            EXPECT_TRUE(isBareArgumentError(thrown));
        }
    }
    // A null name is a different error from a malformed one: it has the number 1009, so raised()
    // can tell it apart.
    EXPECT_EQ(raised([&] {
        callByDispatchId(toplevel, manager, ProductManagerDispatch::validate, kNullStringAtom);
    }),
        1009);

    // The method is found through the manager's vtable, and its entry is swapped for
    // recordDownload. A call to download then reaches the recorder wherever it would have reached
    // the native.
    MethodInfo* doDownload = manager->vtable()->methodEnv(ProductManagerDispatch::doDownload)->method();
    // Kept so that the real entry can be put back once the downloads are done.
    void* const nativeEntry = doDownload->atomEntry();
    doDownload->setAtomEntry(reinterpret_cast<void*>(&recordDownload));
    // The list is global and would otherwise still hold the paths of an earlier run in the same
    // process.
    g_downloadPaths.clear();
    ArrayClass* arrays = arrayClassOf(toplevel);
    const Atom good[2] = { str("D1")->toAtom(), str("D2")->toAtom() };
    const Atom bad[1] = { str("a b")->toAtom() };
    // The elements become the folders and the file name comes last: D1 and D2 with F give
    // "D1/D2/F". The second row fails on an element and the third on the file name, where the dot
    // is refused even with no elements.
    const struct {
        Atom fileName;
        Atom elements;
        bool refused;
    } downloads[] = { { str("F")->toAtom(), arrays->newArrayFromValues(good, 2)->toAtom(), false },
        { str("F")->toAtom(), arrays->newArrayFromValues(bad, 1)->toAtom(), true },
        { str("F.txt")->toAtom(), kNullObjectAtom, true },
        // Without a file name nothing is validated, not even an element.
        { kNullStringAtom, arrays->newArrayFromValues(bad, 1)->toAtom(), false } };
    for (const auto& d : downloads) {
        Atom answer = kUndefinedAtom;
        const Atom thrown = thrownBy([&] {
            answer = callByDispatchId(toplevel, manager, ProductManagerDispatch::download, str("c")->toAtom(),
                d.fileName, d.elements);
        });
        if (d.refused) {
            EXPECT_TRUE(isBareArgumentError(thrown));
        } else {
            // The answer must be false and not undefined, which shows that download returned what
            // the replaced native gave.
            EXPECT_EQ(thrown, kUndefinedAtom);
            EXPECT_EQ(answer, kFalseAtom);
        }
    }
    // The entry belongs to the method and not to this manager, so it is restored before the
    // results are compared.
    doDownload->setAtomEntry(nativeEntry);
    // Four downloads leave two entries. The two refused ones did not reach the native, and the one
    // without a file name reached it with a null path.
    EXPECT_EQ(g_downloadPaths, (std::vector<std::string> { "D1/D2/F", "null" }))
        << "asked only once every name passed";
}

TEST_F(DesktopTest, OnlyAWindowIconIsScriptsAndItKeepsItsBitmaps)
{
    using namespace platformlib;
    // All three fail with the same number, 2012, so the class name in the message is what tells
    // them apart.
    const struct {
        int32_t number;
        const char* message;
    } refused[] = { { classes::DockIcon, "DockIcon class cannot be instantiated." },
        { classes::SystemTrayIcon, "SystemTrayIcon class cannot be instantiated." },
        { classes::InteractiveIcon, "InteractiveIcon class cannot be instantiated." } };
    for (const auto& r : refused) {
        std::string message;
        EXPECT_EQ(raised([&] { make(r.number); }, &message), 2012) << r.message;
        EXPECT_NE(message.find(r.message), std::string::npos) << message;
    }

    ScriptObject* icon = make(classes::Icon);
    EXPECT_EQ(read(icon, "bitmaps"), kNullObjectAtom);
    const Atom numbers[2] = { intToAtom(1), intToAtom(2) };
    // Plain numbers stand in the list instead of bitmaps, so a setter that converted or checked
    // its elements would be noticed.
    const Atom list = arrayClassOf(toplevel)->newArrayFromValues(numbers, 2)->toAtom();
    write(icon, "bitmaps", list);
    // The same array object must come back, not a copy with equal contents.
    EXPECT_EQ(read(icon, "bitmaps"), list);

    // No platform icon: the numbers are not converted, only kept.
    ScriptObject* windowIcon = make(classes::NativeWindowIcon);
    write(windowIcon, "bitmaps", list);
    EXPECT_EQ(read(windowIcon, "bitmaps"), list);
    // A list of two entries was just set, and the size still reads 0 by 0.
    EXPECT_EQ(read(windowIcon, "width"), intToAtom(0));
    EXPECT_EQ(read(windowIcon, "height"), intToAtom(0));

    // InteractiveIcon's own members, on a class that does not replace them.
    VTable* interactive = platformClass(classes::InteractiveIcon)->ivtable();
    // InteractiveIcon cannot be made, as checked above, and the window icon answers these members
    // itself. The getters are therefore called through InteractiveIcon's own vtable with the
    // window icon as receiver, and each must raise 2071 where the window icon's versions gave the
    // list and zeros.
    for (uint32_t id : { InteractiveIconDispatch::bitmaps_get, InteractiveIconDispatch::width_get,
             InteractiveIconDispatch::height_get }) {
        std::string message;
        EXPECT_EQ(raised([&] { callByDispatchId(interactive, id, windowIcon->toAtom()); }, &message), 2071)
            << id;
        EXPECT_NE(message.find("does not implement this property or method."), std::string::npos) << message;
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
