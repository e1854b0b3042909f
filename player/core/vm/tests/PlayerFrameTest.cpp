// player/core/vm/tests/PlayerFrameTest.cpp: the frame timer's tick reaching
// script through the player's own VM binding, and the core's life as the
// player's.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/access/UrlResolution.h"
#include "player/core/ApplicationHooks.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntryGuard.h"
#include "player/core/ScriptStringText.h"
#include "player/core/base/VexaString.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerVMBinding.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/tests/SpanNames.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/workers/SafepointManager.h"
#include "runtime/workers/SafepointRecord.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus::player_vm_test {
namespace {

// Writes "type@name;" for each event, "type:state@name;" for throttles.
class Delivery final : public PlayerTvmCore::EventDelivery {
public:
    void dispatchEventOfType(ScriptObject* target, String* type, bool, bool) override
    {
        // Throttle events use the same log, with the state after a colon, so the order between
        // both kinds can be checked in one string.
        log += textOf(type) + "@" + names[target] + ";";
    }
    // Full-screen and all-complete events leave no trace in this log; a test that needs them must
    // record them itself.
    void dispatchFullScreenEvent(ScriptObject*, String*, bool, bool) override { }
    void dispatchThrottleEvent(ScriptObject* target, String* type, String* state, double) override
    {
        log += textOf(type) + ":" + textOf(state) + "@" + names[target] + ";";
    }
    void dispatchAllCompleteEvent(ScriptObject*, String*, ScriptObject*) override { }
    std::map<ScriptObject*, std::string> names;
    std::string log;
};

// Drives a whole player: ticks, activation and throttling go in through CorePlayer, and the events
// that reach script come out in the delivery's log. No code context frame is pushed here, so tests
// that need running code push their own.
class PlayerFrameTest : public PlayerCoreFixture {
protected:
    PlayerFrameTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        core()->setMovieToplevel(&movie, toplevel);
        core()->setEventDelivery(&delivery);
    }
    ~PlayerFrameTest() override
    {
        // The delivery is a member and dies after this body, so the core lets go of it first.
        core()->setEventDelivery(nullptr);
        // Gives back the one count that named() took for each object.
        for (ScriptObject* object : m_counted)
            releaseCounted(object);
    }

    // A plain object; counted, since a tick's entry may reap the objects
    // that only a root holds.
    ScriptObject* named(const char* name)
    {
        Atom none[1] = { kUndefinedAtom };
        auto* object = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, none));
        // Rooted as well as counted. The fixture has 16 slots, two of them used by the toplevel
        // and its context.
        keep(object);
        retainCounted(object);
        m_counted.push_back(object);
        delivery.names[object] = name;
        return object;
    }

    // "away" hears "deactivate" and "back" "activate"; the answer is a
    // child of the display's top that the caller removes.
    SObject* listenForActivationWithAFocusableChild()
    {
        // The flag is the direction listened for, so "away" hears the loss of activation and
        // "back" its return.
        core()->addActivateListener(named("away"), false);
        core()->addActivateListener(named("back"), true);
        // Kind and movie are filled in before the object is made from this definition.
        sprite.kind = CharacterDefinition::kSprite;
        sprite.movie = &movie;
        SObject* child = SObject::create(core()->gc(), &sprite);
        player()->displayTop()->appendChild(child);
        return child;
    }

    PlayerToplevel* toplevel;
    ScriptPlayer movie;
    Delivery delivery;
    CharacterDefinition sprite;

private:
    std::vector<ScriptObject*> m_counted;
};

TEST_F(PlayerFrameTest, ATickAndAThrottleReachScript)
{
    // The core installed its own binding: the frame driver reaches it.
    auto* binding = dynamic_cast<PlayerVMBinding*>(player()->vmBinding());
    // The cast gives null for any other kind of binding, so this checks the type as well as its
    // presence.
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->vmCore(), core());

    // The main display list's stage object is the current target of its
    // enterFrame broadcast.
    DisplayList* list = player()->mainDisplayList();
    ASSERT_NE(list->top(), nullptr);
    // Set before the tick, since the broadcast takes its current target from the top object at
    // dispatch.
    list->top()->setScriptObject(named("stage"));
    list->events().enterFrame.add(named("listener"));
    core()->addThrottleListener(named("throttled"));

    sprite.kind = CharacterDefinition::kSprite;
    sprite.movie = &movie;
    SObject* placed = SObject::create(core()->gc(), &sprite);
    // Rooted, because the tick may collect and the test still reads the object afterwards.
    keep(placed);
    // The object has no script object yet; the check after the tick shows that the queue was
    // worked through.
    core()->queueConstructionAlways(placed);
    // Writes to the same log as the events, which is what makes the order of script and enterFrame
    // visible.
    placed->frameScript = [&] { delivery.log += "script;"; };
    core()->queueFrameScript(placed);

    // Needed before doPlay for the tick to do the movie's work.
    player()->setMovieReady(true);
    player()->doPlay(false);
    EXPECT_NE(placed->scriptObject(), nullptr) << "the queued timeline object is constructed";
    const std::string& log = delivery.log;
    // Positions are searched for instead of comparing the whole log, so other events of the tick
    // do not disturb the test.
    const size_t enterFrame = log.find("enterFrame@listener;");
    const size_t script = log.find("script;");
    ASSERT_NE(enterFrame, std::string::npos) << log;
    ASSERT_NE(script, std::string::npos) << log;
    EXPECT_LT(enterFrame, script) << "the frame's enterFrame comes before its scripts";

    delivery.log.clear();
    player()->throttle();
    player()->unthrottle();
    // The player's own calls use the state texts "throttle" and "resume". The resume is delivered
    // because a throttle came before it.
    EXPECT_EQ(delivery.log, "throttle:throttle@throttled;throttle:resume@throttled;");
    // The listener and the stage object are detached before the fixture gives back their counts.
    list->events().enterFrame.clear();
    list->top()->setScriptObject(nullptr);
}

// A tick runs inside its telemetry spans: the recorder's turn first, then
// the work, the timelines' advance among it, closed last.
TEST_F(PlayerFrameTest, ATickRunsInsideItsTelemetrySpans)
{
    VHgc::SpanNames session;
    player()->setMovieReady(true);
    core()->gc()->setTelemetry(&session);
    player()->doPlay(false);
    // Taken off right after the tick, so that later work adds no spans and the collector does not
    // keep a pointer to this local session.
    core()->gc()->setTelemetry(nullptr);
    // The collector's own spans (its reaps on entry) aside.
    std::vector<std::string> names;
    for (const std::string& name : session.names)
        if (name.rfind(".gc.", 0) != 0)
            names.push_back(name);
    // Guards front and back below, and asks for at least one span between the opening and the
    // closing one.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), ".tlm.doplay");
    EXPECT_EQ(names.back(), ".exit");
    EXPECT_NE(std::find(names.begin(), names.end(), ".qmvtags"), names.end());
}

// What a recording session hears besides spans: "kind name[=value]".
struct TelemetryLog final : VHgc::TelemetrySession {
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char* name, uint64_t, uint64_t) override
    {
        // Collections come at times no test controls; leaving out their spans keeps the line
        // positions steady.
        if (std::string(name).rfind(".gc.", 0) != 0)
            lines.push_back(std::string("span ") + name);
    }
    void emitMarker(const char* name) override { lines.push_back(std::string("marker ") + name); }
    void emitValue(const char* name, double value) override
    {
        // Rounded to the nearest whole number, so a value of 41666.67 is logged as 41667.
        lines.push_back(std::string("value ") + name + "=" + std::to_string(std::lrint(value)));
    }
    void emitText(const char* name, const char* text) override
    {
        lines.push_back(std::string("text ") + name + "=" + text);
    }
    bool has(const std::string& line) const
    {
        // Matches a whole line, so a wrong value fails just as a missing name does.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> lines;
};

// The movie's start reports what plays; every tick marks its entry (no
// recorded work encloses it) and every frame the root's frame number.
TEST_F(PlayerFrameTest, TelemetryHearsTheStartTheTicksAndTheFrames)
{
    TelemetryLog session;
    // Installed before the movie clock starts, since the start is reported while startMovieClock
    // runs.
    core()->gc()->setTelemetry(&session);
    ScriptPlayer* root = player()->rootMovie();
    // The name reported is the last part of the path, "shop.qmv".
    root->setURL("file:///bundle/shop.qmv");
    root->setStageSize(480, 320);
    // Reported as microseconds per frame: 1000000 / 24 is 41666.67, logged as 41667.
    root->setFrameRate(24);
    player()->setMovieReady(true);
    player()->startMovieClock();
    // Tests presence and not order. The display name is reported even though it is empty.
    for (const char* line : { "marker .qmv.start", "text .qmv.name=shop.qmv", "value .qmv.rate=41667",
             "value .qmv.vm=3", "value .qmv.width=480", "value .qmv.height=320", "text .qmv.displayname=" })
        EXPECT_TRUE(session.has(line)) << line;

    // Drops the lines of the start, so that index 0 below is the first line of the tick.
    session.lines.clear();
    player()->doPlay(false);
    core()->gc()->setTelemetry(nullptr);
    ASSERT_GE(session.lines.size(), 3u);
    EXPECT_EQ(session.lines[0], "span .tlm.doplay");
    EXPECT_EQ(session.lines[1], "marker .enter");
    // The frame number is read after the tick and must equal the one reported during it.
    EXPECT_TRUE(session.has("value .qmv.frame=" + std::to_string(root->currentFrame())));
    EXPECT_EQ(session.lines.back(), "span .exit");
}

TEST_F(PlayerFrameTest, GoingInactiveTellsScriptAndKeepsTheTabFocus)
{
    SObject* focused = listenForActivationWithAFocusableChild();
    DisplayList* list = player()->mainDisplayList();
    // Focus is set while the player is active, so that going inactive has something to put aside.
    list->setTabFocus(focused);

    player()->setActive(false);
    EXPECT_EQ(delivery.log, "deactivate@away;");
    EXPECT_FALSE(player()->isActive());
    // The focus moves to the saved slot and does not vanish; the live focus is empty while the
    // player is inactive.
    EXPECT_EQ(list->savedTabFocus(), focused);
    EXPECT_EQ(list->tabFocus(), nullptr);
    player()->setActive(true);
    // The log was not cleared in between, so the earlier deactivate still stands in front.
    EXPECT_EQ(delivery.log, "deactivate@away;activate@back;");
    EXPECT_TRUE(player()->isActive());
    // Undoes the append made in listenForActivationWithAFocusableChild, as its caller must.
    player()->displayTop()->removeChild(focused);
}

// What the application services are told and declare, in one place.
std::string g_windowLog;
// The hook lambdas capture nothing, so what they write and read has to be global. Changing this
// text is enough to change the declared mode.
std::string g_declaredMode;

TEST_F(PlayerFrameTest, AWindowIsToldOfItsActivationAndOnlyNewerContentLosesItsFocus)
{
    // Static, so the address given to setApplicationHooks stays good until it is taken back below.
    static const ApplicationHooks hooks {
        [](CorePlayer* player, DisplayList* list, bool active) {
            // Comparing with the player's main list checks that the right window is passed on, not
            // merely that a call came.
            g_windowLog += std::string(list == player->mainDisplayList() ? "main" : "other")
                + (active ? " active;" : " inactive;");
        },
        [](CorePlayer*) { return g_declaredMode; },
    };
    setApplicationHooks(&hooks);
    SObject* focused = listenForActivationWithAFocusableChild();
    DisplayList* list = player()->mainDisplayList();
    // Kept so that the loop's versions can be undone afterwards.
    const int version = player()->rootMovieVersion();
    // Version 10 keeps the focus, 11 loses it. The second pair spells out its type because a bare
    // nullptr would deduce a different pair type, and both entries must have the same one.
    for (const auto& [contentVersion, focusAfter] :
        { std::pair { 10, focused }, std::pair<int, SObject*> { 11, nullptr } }) {
        SCOPED_TRACE(contentVersion);
        player()->setRootMovieVersion(contentVersion);
        g_windowLog.clear();
        delivery.log.clear();
        // Set anew each round, so that each version starts with a focus it could lose.
        list->setTabFocus(focused);
        player()->setWindowActive(list, true);
        // Activating a window also makes the player active, and deactivating it clears both again.
        EXPECT_EQ(player()->activeWindow(), list);
        EXPECT_TRUE(player()->isActive());
        player()->setWindowActive(list, false);
        EXPECT_EQ(player()->activeWindow(), nullptr);
        EXPECT_FALSE(player()->isActive());
        EXPECT_EQ(g_windowLog, "main active;main inactive;");
        // Script hears the window's changes as plain activate and deactivate, in addition to the
        // hook.
        EXPECT_EQ(delivery.log, "activate@back;deactivate@away;");
        EXPECT_EQ(list->tabFocus(), focusAfter);
    }
    player()->setRootMovieVersion(version);
    player()->setActive(true);
    player()->displayTop()->removeChild(focused);

    // The declared display mode: none lets every mode through.
    const struct {
        // An empty declaration matches any mode. Otherwise the texts must be equal, case included,
        // so "high" does not match "High".
        const char* declared;
        const char* mode;
        bool matches;
    } modes[] = { { "", "high", true }, { "standard", "standard", true }, { "standard", "high", false },
        { "high", "High", false } };
    for (const auto& row : modes) {
        g_declaredMode = row.declared;
        EXPECT_EQ(player()->declaredDisplayMode(), row.declared);
        EXPECT_EQ(player()->displayModeMatches(row.mode), row.matches) << row.declared << " " << row.mode;
    }
    // Removes the global hooks before other tests run. The declared mode then reads as empty, and
    // so any mode matches again.
    setApplicationHooks(nullptr);
    EXPECT_TRUE(player()->displayModeMatches("high")) << "without the application services";
    EXPECT_EQ(player()->declaredDisplayMode(), "");
}

TEST_F(PlayerFrameTest, Error3731GoesToTheRunningCode)
{
    // Has to return quietly; anything thrown here would fail the test before the frame is pushed.
    player()->throwScriptError3731(); // no code runs: no one to tell
    // From here on there is running code, and the same call must throw.
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    try {
        player()->throwScriptError3731();
        FAIL() << "nothing was thrown";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 3731);
        // The text can be checked because this fixture's core has the debugger.
        EXPECT_NE(messageOf(e).find("not available within this context"), std::string::npos) << messageOf(e);
    }
}

TEST_F(PlayerFrameTest, FloatArraysComeFromArraysOnly)
{
    // One element for each conversion: a number, a string that reads as a number, and undefined.
    const Atom values[] = { core()->doubleToAtom(1.5), str("2")->toAtom(), kUndefinedAtom };
    ArrayObject* array = arrayClassOf(toplevel)->newArrayFromValues(values, 3);
    keep(array);
    EXPECT_EQ(PlayerToplevel::asArray(array->toAtom()), array);
    // A value that is no array gives null here, while toFloatArray raises an error for one.
    EXPECT_EQ(PlayerToplevel::asArray(str("x")->toAtom()), nullptr);
    // The nines stand for untouched memory: any element the call writes loses its 9.
    float out[5] = { 9, 9, 9, 9, 9 };
    // Asks for 4 elements of an array of 3, so index 3 is filled with 0 and index 4 must keep its
    // 9.
    toplevel->toFloatArray(array->toAtom(), out, 4);
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_TRUE(std::isnan(out[2])) << "undefined is NaN";
    EXPECT_EQ(out[3], 0.0f) << "past the length";
    EXPECT_EQ(out[4], 9.0f) << "only count elements are written";
    try {
        // A plain object is not taken for an array of length 0; it raises 2005.
        toplevel->toFloatArray(named("plain")->toAtom(), out, 1);
        ADD_FAILURE() << "nothing was thrown";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2005);
    }
}

TEST_F(PlayerFrameTest, ScriptStringsBecomePlayerTexts)
{
    // Starts with text, so that each assignment is seen to replace what was there.
    VexaString out("old");
    // The one byte e9 becomes the two bytes c3 a9, so five characters take six bytes.
    assignFromScriptString(out, core()->newStringLatin1("h\xe9llo"));
    EXPECT_STREQ(out.c_str(), "h\xc3\xa9llo") << "the UTF-8 form";
    // The length is passed because reading up to the NUL would make a string of one character
    // instead of three.
    assignFromScriptString(out, core()->newStringLatin1Len("a\0b", 3));
    EXPECT_STREQ(out.c_str(), "a") << "text stops at a NUL";
    assignFromScriptString(out, nullptr);
    // A null string leaves an empty text with a buffer, neither the earlier "a" nor a text without
    // storage.
    EXPECT_TRUE(out.hasBuffer());
    EXPECT_EQ(out.length(), 0);
    char* copy = newCStringFromScriptString(str("x"));
    EXPECT_STREQ(copy, "x");
    // The caller owns the copy and frees it through the collector's system allocator, not with
    // delete or free.
    VHgc::systemFree(copy);
}

// The runtime's answers: one URL maps, relative URLs resolve by the base's
// directory, and a request is refused when a refusal is set.
class Services final : public RuntimeServices {
public:
    explicit Services(PlayerTvmCore* core)
        : m_core(core)
    {
    }
    ScriptObject* checkRequest(Atom, ClassClosure* securityDomain) override
    {
        // Counts calls, so a test can tell "not asked" from "asked and allowed".
        ++asked;
        domain = securityDomain;
        // Null lets the request pass; an object is what the core then throws.
        return refusal;
    }
    String* mapUrl(String* url) override
    {
        // Null means that there is no mapping, which the core's mapUrl reports as false.
        return textOf(url) == "app:/a" ? m_core->newStringLatin1("/data/a") : nullptr;
    }
    String* resolveUrl(String* url, String* base) override
    {
        // Plain joining: a base that ends in "d/" and "x.txt" give a text ending in "d/x.txt". The
        // word "none" stands for a URL that does not resolve.
        return textOf(url) == "none" ? nullptr : m_core->concatStrings(base, url);
    }
    int asked = 0;
    // The class the core passed with the last question, kept for comparison.
    ClassClosure* domain = nullptr;
    ScriptObject* refusal = nullptr;

private:
    PlayerTvmCore* m_core;
};

TEST_F(PlayerFrameTest, TheRuntimeServicesAnswerThroughTheCore)
{
    Services services(core());
    VexaString path;
    UrlResolution resolved;
    // Without services the answer is false, not an error.
    EXPECT_FALSE(core()->mapUrl("app:/a", path)) << "no services yet";
    core()->setRuntimeServices(&services);
    EXPECT_TRUE(core()->mapUrl("app:/a", path));
    EXPECT_STREQ(path.c_str(), "/data/a");
    EXPECT_FALSE(core()->mapUrl("app:/b", path));
    EXPECT_TRUE(core()->resolveUrl("x.txt", "http://h.example/d/", resolved));
    EXPECT_EQ(resolved.text(), "http://h.example/d/x.txt");
    // A null from the services comes back as false.
    EXPECT_FALSE(core()->resolveUrl("none", "http://h.example/d/", resolved));

    ScriptObject* request = named("request");
    core()->enforceRequestPolicy(request->toAtom());
    // With no running code the services are not consulted and the request passes.
    EXPECT_EQ(services.asked, 0) << "no calling code to ask for";
    // Pushing the frame is the sole change before the same call is made again.
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    core()->enforceRequestPolicy(request->toAtom());
    EXPECT_EQ(services.asked, 1);
    // The class comes from the toplevel whose code is running.
    EXPECT_EQ(services.domain, toplevel->platformClass(69));
    // Any object will do as a refusal, as it is thrown just as it is.
    services.refusal = named("refusal");
    try {
        core()->enforceRequestPolicy(request->toAtom());
        ADD_FAILURE() << "the refusal was not thrown";
    } catch (const ScriptException& e) {
        // Compares identity: the core throws the services' own object and does not wrap it in an
        // error.
        EXPECT_EQ(e.atom(), services.refusal->toAtom());
    }
    // The services are a local of this test, so the core must let go of them before the test
    // returns.
    core()->setRuntimeServices(nullptr);
}

// A player made by the host: the core is the player's, made through
// PlayerTvmCore::create.
class OwnedCoreTest : public ::testing::Test {
protected:
    OwnedCoreTest()
    {
        // Libraries and execution policy are in place before the core is made.
        installPlatformLibraries();
        ExecutionManager::install(nullptr);
        player = new CorePlayer(collector.gc());
        core = PlayerTvmCore::create(player, false);
    }
    ~OwnedCoreTest() override
    {
        // Ends the core too, so the core is not deleted here. After the abort test the pointer is
        // null and this does nothing.
        delete player;
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
    }

    // A member, so it is destroyed after the destructor's body and outlasts the player made on it.
    CollectorForTests collector;
    CorePlayer* player = nullptr;
    // Not owned: it dangles once the player has been cleaned up.
    PlayerTvmCore* core = nullptr;
};

TEST_F(OwnedCoreTest, ThePlayersCleanupEndsItsCore)
{
    // Asserted, since the next line reads through the binding.
    ASSERT_NE(player->vmBinding(), nullptr);
    EXPECT_EQ(player->vmBinding()->vmCore(), core);
    EXPECT_NE(core->timeoutWatchdog(), nullptr) << "a main player's core runs the watchdog";
    // The core goes in cleanup, with the binding that owns it; the leak
    // check of the sanitizer build fails this test when it does not.
    player->cleanup();
    // The binding is cleared as well as ended. The fixture still deletes the player afterwards, so
    // the destructor must cope with a player already cleaned up.
    EXPECT_EQ(player->vmBinding(), nullptr);
}

TEST_F(OwnedCoreTest, AnExitRequestEndsThePlayersOwnIsolate)
{
    WorkerIsolate* isolate = WorkerIsolate::of(core);
    // The core has an isolate of its own even though no worker was started.
    ASSERT_NE(isolate, nullptr);
    EXPECT_EQ(isolate->state(), WorkerIsolate::kRunning);
    EXPECT_TRUE(player->requestExit());
    // The request moves the isolate to finishing; it does not end it on the spot.
    EXPECT_EQ(isolate->state(), WorkerIsolate::kFinishing);
    EXPECT_FALSE(player->requestExit()) << "once only";
    // Clears an interrupt left by the exit request, so the player's teardown does not meet it.
    core->clearInterrupt();
}

TEST_F(OwnedCoreTest, TheEntryGuardPutsBackTheCoresRunningCode)
{
    // Only its address matters here; the frame's contents stay zero.
    MethodFrame entered {};
    core->setCurrentMethodFrame(&entered);
    {
        PlayerEntryGuard guard(player);
        EXPECT_EQ(guard.core(), core);
        // The guard takes note of the current frame when it is made, so the frame must be set
        // before the guard.
        EXPECT_EQ(guard.enteredMethodFrame(), &entered);
        // Work the abort cut short left its own frame current.
        MethodFrame inner {};
        core->setCurrentMethodFrame(&inner);
        guard.unwind();
        // Checked while the guard is still alive, so it is unwind that restores the frame and not
        // the destructor.
        EXPECT_EQ(core->currentMethodFrame(), &entered);
    }
    // The frame is a local of this test, and the core must not point to it during teardown.
    core->setCurrentMethodFrame(nullptr);

    // Without a player, or a player without a core, nothing is restored.
    PlayerEntryGuard none(nullptr);
    EXPECT_EQ(none.core(), nullptr);
    // With no core there is nothing to put back; the call must simply return.
    none.unwind();
}

TEST_F(OwnedCoreTest, TheAbortPathEndsPlayerAndCoreAndForgetsTheSafepointRecord)
{
    SafepointManager manager;
    SafepointRecord record;
    // Makes the record current, so that the abort has something to forget.
    SafepointRecord::enter(&manager, &record);
    ASSERT_EQ(SafepointRecord::current(), &record);
    // Marks the player for the abort; the abort itself is carried out by the separate call below.
    player->requestOutOfMemoryAbort();
    ASSERT_TRUE(CorePlayer::mustAbortForOutOfMemory(player));
    CorePlayer* const gone = player;
    // Cleared before the abort, which ends the player; otherwise the fixture's destructor would
    // delete it a second time.
    player = nullptr;
    CorePlayer::abortAfterOutOfMemory(gone);
    // By now gone is no more than an address to ask about, and nothing may be read through it.
    EXPECT_FALSE(CorePlayer::isLivePlayer(gone));
    EXPECT_EQ(SafepointRecord::current(), nullptr);
    // The abort cleared the current record, but the manager must still be left, since both are
    // locals that die with this test.
    SafepointRecord::leave(&manager, &record);
}

} // namespace
} // namespace tvmplus::player_vm_test
