// player/core/vm/tests/SystemClassesTest.cpp: the Capabilities getters over
// the legacy capabilities object, System's guarded members, host commands
// and the authoring-only classes.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "gen/platform/PermissionError.h"
#include "gen/platform/PermissionEvent.h"
#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "platform/ios/PlatformClipboard.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/URLRequest.h"
#include "player/core/platform/LegacyCapabilities.h"
#include "player/core/platform/PlayerCapabilities.h"
#include "player/core/vm/CapabilitiesClass.h"
#include "player/core/vm/CustomActionsClass.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/ProductManagerObject.h"
#include "player/core/vm/SystemClass.h"
#include "player/core/vm/VSCommandClass.h"
#include "player/core/vm/XMLUIClass.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Exercises the native classes behind Capabilities, System, VSCommand, the authoring-only classes
// and the permission types, with one toplevel shared by a test's calls. Capabilities values come
// from the legacy object once it exists and from the player before that, so
// installLegacyCapabilities has to run before a test replaces values. Calls expected to raise go
// through raised, which puts the toplevel's code context in place and turns a script exception
// into data; the Capabilities tests set up the same frame directly. Effects are then read from the
// request queue, the player's flags, the clipboard or the collector.
class SystemClassesTest : public PlayerCoreFixture {
protected:
    SystemClassesTest()
        : toplevel(newToplevel())
    {
    }

    // The cast isn't checked, so Cls has to be the native class registered under number.
    template <class Cls> Cls* platform(int32_t number)
    {
        return static_cast<Cls*>(toplevel->platformClass(number));
    }
    CapabilitiesClass* capabilities() { return platform<CapabilitiesClass>(classes::Capabilities); }
    SystemClass* system() { return platform<SystemClass>(classes::System); }
    SecurityContext* callerContext() { return toplevel->codeContext()->securityContext(); }

    // _global.System.capabilities made and queried as the global object's
    // set-up does.
    LegacyScriptObject* installLegacyCapabilities()
    {
        player()->capabilities().buildServerString();
        // True makes the global object if it doesn't exist yet; the test without a legacy object
        // passes false and gets null.
        LegacyScriptObject* global = player()->getGlobalObject(true);
        LegacyScriptObject* legacySystem = player()->newLegacyObject(0);
        global->setMemberByName("System", ScriptAtom::object(legacySystem), 0);
        LegacyScriptObject* legacyCapabilities = player()->newLegacyObject(0);
        legacySystem->setMemberByName("capabilities", ScriptAtom::object(legacyCapabilities), 0);
        // Defaults go in first and the query then runs with the object as its this value, so no
        // default can overwrite what the query sets.
        setCapabilityDefaults(legacyCapabilities);
        LegacyNativeCall query;
        query.player = player();
        query.methodId = kCapabilitiesQuery;
        query.thisValue = ScriptAtom::object(legacyCapabilities);
        capabilitiesNative(query);
        return legacyCapabilities;
    }

    struct Raised {
        std::string className;
        int32_t id = 0;
        std::string message;
    };
    // What work raised, inside a frame of the toplevel's code context.
    Raised raised(const std::function<void()>& work)
    {
        // The frame is there for the whole of work and for reading the error; an id of 0 in the
        // result means nothing was raised.
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        try {
            work();
        } catch (const ScriptException& e) {
            return { textOf(atomPointer<ScriptObject>(e.atom())->traits()->name()), errorIdOf(e),
                messageOf(e) };
        }
        return {};
    }
    // Maps a null String to the text (null), so a missing value fails a comparison instead of
    // being dereferenced.
    static std::string textOrNull(String* s) { return s ? textOf(s) : std::string("(null)"); }

    PlayerToplevel* toplevel;
};

TEST_F(SystemClassesTest, CapabilitiesReadTheLegacyObjectWhenAsked)
{
    // Fetched before the legacy object is made and used unchanged to the end, so the values
    // replaced further down have to be looked up at the call, not stored earlier.
    CapabilitiesClass* c = capabilities();
    LegacyScriptObject* legacy = installLegacyCapabilities();
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    EXPECT_TRUE(c->getHasAudio());
    EXPECT_TRUE(c->getHasTLS());
    EXPECT_FALSE(c->getHasAccessibility());
    EXPECT_FALSE(c->getHasPrinting());
    EXPECT_EQ(textOrNull(c->getPlayerType()), "Desktop");
    EXPECT_EQ(textOrNull(c->getOs()), "iPhone OS 9.3 iPad4,1");
    EXPECT_EQ(textOrNull(c->getServerString()), player()->capabilities().serverString()->c_str());
    EXPECT_EQ(textOrNull(c->getTouchscreenType()), "finger");
    EXPECT_EQ(c->getScreenDPI(), 264);
    EXPECT_EQ(c->getCpuAddressSize(), 64);
    ArrayObject* languages = c->getLanguages();
    ASSERT_NE(languages, nullptr);
    ASSERT_EQ(languages->getLength(), 1u);
    EXPECT_EQ(text(languages->getUintProperty(0)), "en");

    // Script code of either generation may replace the values.
    legacy->setNumberByName("language", 12);
    // No conversion takes place: a number where a string is due reads as null, and the string 96
    // reads as 0, not 96.
    legacy->setStringByName("screenDPI", "96");
    legacy->setStringByName("hasTLS", "true");
    // 2^32 + 5 wraps to 5 in the unsigned 32-bit result.
    legacy->setNumberByName("_internal", 4294967296.0 + 5);
    EXPECT_EQ(c->getLanguage(), nullptr);
    EXPECT_EQ(c->getScreenDPI(), 0);
    EXPECT_FALSE(c->getHasTLS()) << "only the boolean true counts";
    EXPECT_EQ(c->get_internal(), 5u);
    legacy->setNumberByName("languages", 1);
    EXPECT_EQ(c->getLanguages(), nullptr);
}

// Content that never touched the legacy global object still reads the
// player's values, without the legacy object (and its level) being made.
TEST_F(SystemClassesTest, CapabilitiesWithoutTheLegacyObjectReadThePlayersValues)
{
    CapabilitiesClass* c = capabilities();
    // Checked before and after the getters: one that made the global object would fail the second
    // check.
    EXPECT_EQ(player()->getGlobalObject(false), nullptr);
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    EXPECT_EQ(textOrNull(c->getLanguage()), "en");
    EXPECT_TRUE(c->getHasAudio());
    EXPECT_EQ(player()->getGlobalObject(false), nullptr);
}

TEST_F(SystemClassesTest, ExitWithoutTheEnvironmentSwitchIsASecurityError)
{
    // The variable may be set in the environment the tests run in, and the refusal depends on it
    // being absent.
    unsetenv("VEXA_ENABLE_EXIT");
    const Raised exit = raised([&] { system()->exit(3); });
    EXPECT_EQ(exit.className, "SecurityError");
    EXPECT_EQ(exit.id, 2018);
    EXPECT_EQ(exit.message, "Error #2018: System.exit is only available in the standalone Vexa Player.");
}

TEST_F(SystemClassesTest, TheClipboardNeedsUserInteraction)
{
    // A known starting text, so the check below shows that neither refused call changed the
    // clipboard.
    PlatformClipboard::setText("before");
    const Raised refused = raised([&] { system()->setClipboard(str("copied")); });
    EXPECT_EQ(refused.className, "IllegalOperationError");
    EXPECT_EQ(refused.id, 2176);
    // Null raises 2007 while user interaction is still missing, so the argument is tested before
    // the interaction.
    EXPECT_EQ(raised([&] { system()->setClipboard(nullptr); }).id, 2007);
    EXPECT_EQ(PlatformClipboard::text(), "before");

    player()->setUserEventActive(true);
    EXPECT_EQ(raised([&] { system()->setClipboard(core()->newStringUTF8OrEmpty("copi\xC3\xA9")); }).id, 0);
    EXPECT_EQ(PlatformClipboard::text(), "copi\xC3\xA9");
}

TEST_F(SystemClassesTest, HostCommandsQueueOrNeedScriptAccess)
{
    callerContext()->setUrl("http://content.example/m.qmv");
    player()->setScriptAccessMode(2); // never
    auto* commands = platform<VSCommandClass>(classes::VSCommand);
    // With access set to never, launchApp is refused and leaves nothing queued, while quit and
    // exec further down are queued under the same setting.
    const Raised refused = raised([&] { commands->_vscommand(str("launchApp"), str("x")); });
    EXPECT_EQ(refused.className, "SecurityError");
    EXPECT_EQ(refused.id, 2149);
    EXPECT_EQ(refused.message,
        "Error #2149: Security sandbox violation: http://content.example/m.qmv cannot make vscommand calls "
        "to "
        "<unknown> (allowScriptAccess is never).");
    EXPECT_EQ(player()->firstQueuedURLRequest(), nullptr);
    EXPECT_EQ(raised([&] { commands->_vscommand(nullptr, nullptr); }).id, 2007);

    EXPECT_EQ(raised([&] { commands->_vscommand(str("quit"), str("now")); }).id, 0);
    EXPECT_EQ(raised([&] { commands->_vscommand(str("exec"), nullptr); }).id, 0);
    // The queue keeps call order. The command becomes the URL after VSCommand:, the argument
    // becomes the target, and a null argument gives a null target.
    const URLRequest* quit = player()->firstQueuedURLRequest();
    ASSERT_NE(quit, nullptr);
    EXPECT_STREQ(quit->url(), "VSCommand:quit");
    EXPECT_STREQ(quit->target(), "now");
    EXPECT_EQ(quit->securityContext(), callerContext());
    EXPECT_FALSE(quit->privileged);
    ASSERT_NE(quit->next, nullptr);
    EXPECT_STREQ(quit->next->url(), "VSCommand:exec");
    EXPECT_EQ(quit->next->target(), nullptr);
    // Processing drops them.
    player()->doURLRequests(false);
    EXPECT_EQ(player()->firstQueuedURLRequest(), nullptr);
}

TEST_F(SystemClassesTest, ANaNImminenceActsAsThreeQuarters)
{
    VHgc::GC* gc = core()->gc();
    // Collecting first gives a low starting point, and the count is taken after it so that only
    // later sweeps show.
    gc->collect();
    const auto sweeps = gc->sweepCount();
    // The returned blocks are dropped; they matter only because they raise the used fraction that
    // the policy reports.
    auto allocateUntil = [&](double used) {
        while (gc->policy().usedFraction() < used)
            gc->alloc(1968, 0);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The two levels bracket 0.75: no sweep at 0.5, one at 0.8. Compared as it is, NaN would give
    // false at either level.
    allocateUntil(0.5);
    system()->pauseForGCIfCollectionImminent(nan);
    EXPECT_EQ(gc->sweepCount(), sweeps) << "half the allowance is not three quarters";
    allocateUntil(0.8);
    system()->pauseForGCIfCollectionImminent(nan);
    EXPECT_EQ(gc->sweepCount(), sweeps + 1);
}

TEST_F(SystemClassesTest, SmallMembers)
{
    SystemClass* s = system();
    EXPECT_EQ(textOf(s->getVmVersion()), "2.1 sec cyclone");
    s->setUseCodePage(true);
    EXPECT_TRUE(player()->useCodePage());
    EXPECT_TRUE(s->getUseCodePage());
    // A remainder of 0 means a whole number of 4096-byte units; zero bytes would pass too.
    EXPECT_EQ(std::fmod(s->getPrivateMemory(), 4096), 0);
    EXPECT_GT(s->getTotalMemoryNumber(), 0);
    EXPECT_EQ(std::fmod(s->getFreeMemory(), 4096), 0);
    s->pause();
    EXPECT_TRUE(player()->paused());
    s->resume();
    EXPECT_FALSE(player()->paused());
}

TEST_F(SystemClassesTest, AuthoringOnlyMembersCheckTheirArgumentsFirst)
{
    auto* actions = platform<CustomActionsClass>(classes::CustomActions);
    auto* ui = platform<XMLUIClass>(classes::XMLUI);
    // A null name or null data raises 2007 and complete arguments raise 2013, so the order of the
    // tests shows. getProperty on XMLUI answers 2013 even for null.
    const struct {
        const char* name;
        std::function<void()> call;
        int32_t id;
    } cases[] = {
        { "install without a name", [&] { actions->installActions(nullptr, str("d")); }, 2007 },
        { "install without data", [&] { actions->installActions(str("n"), nullptr); }, 2007 },
        { "install", [&] { actions->installActions(str("n"), str("d")); }, 2013 },
        { "uninstall without a name", [&] { actions->uninstallActions(nullptr); }, 2007 },
        { "get", [&] { actions->getActions(str("n")); }, 2013 },
        { "list", [&] { actions->getActionsList(); }, 2013 },
        { "property", [&] { ui->getProperty(nullptr); }, 2013 },
        { "accept", [&] { ui->accept(); }, 2013 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(raised(c.call).id, c.id) << c.name;
}

TEST_F(SystemClassesTest, PermissionErrorsTakeAnIntegerIdAndQuoteTheirMessage)
{
    // Slot 0 is the receiver and isn't counted. 3.7 becomes id 3, cut off rather than rounded to
    // 4.
    Atom argv[3] = { kUndefinedAtom, str("denied")->toAtom(), core()->doubleToAtom(3.7) };
    Atom made = kUndefinedAtom;
    EXPECT_EQ(
        raised([&] { made = toplevel->platformClass(classes::PermissionError)->construct(2, argv); }).id, 0);
    // The checked cast gives null for an object of another type, which the assertion catches
    // before errorID is read.
    auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(made));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorID(), 3);
    EXPECT_EQ(textOf(PermissionError_toString(error, nullptr)), "PermissionError: 'denied'");
}

TEST_F(SystemClassesTest, TheProductManagerIsADispatcherThatDoesNothing)
{
    ClassClosure* type = toplevel->platformClass(classes::ProductManager);
    // True as the second argument comes back from isShared. The launch, download and upgrade calls
    // report false, and the installed version is null.
    Atom argv[3] = { type->toAtom(), str("companion")->toAtom(), kTrueAtom };
    auto* manager = static_cast<ProductManagerObject*>(atomPointer<ScriptObject>(type->construct(2, argv)));
    EXPECT_TRUE(manager->isShared());
    EXPECT_TRUE(static_cast<ProductManagerClass*>(type)->getIsAllowed());
    EXPECT_FALSE(manager->getRunning());
    EXPECT_FALSE(manager->getInstalled());
    EXPECT_EQ(manager->getInstalledVersion(), nullptr);
    EXPECT_FALSE(manager->launch(str("x")));
    EXPECT_FALSE(manager->doDownload(str("c"), str("p")));
    EXPECT_FALSE(manager->doSelfUpgrade(str("p")));
}

TEST_F(SystemClassesTest, APermissionEventsCloneKeepsItsStatus)
{
    ClassClosure* type = toplevel->platformClass(classes::PermissionEvent);
    Atom argv[5] = { type->toAtom(), str("permissionStatus")->toAtom(), kFalseAtom, kFalseAtom,
        str("granted")->toAtom() };
    auto* event = static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(4, argv)));
    // The id belongs to the base event class, yet the copy has to carry status, a PermissionEvent
    // value, so the call must reach behaviour specific to that class.
    const Atom copy = callByDispatchId(toplevel, event, platformlib::EventDispatch::clone);
    EXPECT_NE(copy, event->toAtom());
    EXPECT_EQ(text(toplevel->getPublicProperty(copy, str("status"))), "granted");
    EXPECT_EQ(text(callByDispatchId(toplevel, event, platformlib::EventDispatch::toString)),
        "[PermissionEvent type=\"permissionStatus\" bubbles=false cancelable=false status=\"granted\"]");
}

} // namespace
} // namespace tvmplus::player_vm_test
