// player/core/vm/tests/PlayerDispatchTest.cpp: the player's broadcast
// events and their wrappers: names and spans, resize and render by version,
// the listener copy, throttle memory and the all-complete gate.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "player/core/vm/PlayerActivityNames.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerCompatibilityFlags.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/DisplayListEvents.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// Writes "type@name;" for each event delivered.
class RecordingDelivery final : public PlayerTvmCore::EventDelivery {
public:
    // The two flags are not logged, so no test here can tell their values.
    void dispatchEventOfType(ScriptObject* target, String* type, bool, bool) override
    {
        record(target, type);
    }
    void dispatchFullScreenEvent(ScriptObject* target, String* type, bool, bool) override
    {
        record(target, type);
    }
    void dispatchThrottleEvent(ScriptObject* target, String* type, String* state, double) override
    {
        // Written without record, so onDeliver does not run for throttle events. The state stands
        // in brackets, as in "throttle(pause)@l;".
        log += textOf(type) + "(" + textOf(state) + ")@" + names[target] + ";";
    }
    void dispatchAllCompleteEvent(ScriptObject* target, String* type, ScriptObject*) override
    {
        record(target, type);
    }
    void record(ScriptObject* target, String* type)
    {
        // Logged before the hook runs, so the entry stands whatever the hook does to the listener
        // lists. A target that object() did not make gets an empty name from the map.
        log += textOf(type) + "@" + names[target] + ";";
        if (onDeliver)
            onDeliver(target);
    }
    // Keyed by address and filled by object(); the map is no root, so keep() is what holds the
    // objects.
    std::map<ScriptObject*, std::string> names;
    std::string log;
    std::function<void(ScriptObject*)> onDeliver;
};

class Spans final : public VHgc::TelemetrySession {
public:
    // Tells callers that a recording is under way, so that spans are sent to emitSpan.
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    // The player's spans (a collection may add its own meanwhile).
    void emitSpan(const char* name, uint64_t, uint64_t) override
    {
        // rfind at position 0 is a prefix test: only names that begin with ".player." are
        // collected.
        if (std::string(name).rfind(".player.", 0) == 0)
            emitted += std::string(name) + ";";
    }
    std::string emitted;
};

// Sends the core's broadcasts into a RecordingDelivery, so a test registers listeners, dispatches
// and compares one log string. The display list events belong to the fixture and are handed to the
// dispatch calls, while throttle, activate and complete listeners are registered with the core
// itself.
class PlayerDispatchTest : public PlayerCoreFixture {
protected:
    explicit PlayerDispatchTest(bool debugger = true)
        : PlayerCoreFixture(debugger)
        , toplevel(newToplevel())
        , events(core()->gc())
    {
        core()->setEventDelivery(&delivery);
    }
    ~PlayerDispatchTest() override
    {
        // Runs before the members are destroyed and before the base ends the core, so the core
        // does not hold a pointer to a delivery that is gone. The collector's telemetry session is
        // dropped for the same reason.
        core()->setEventDelivery(nullptr);
        core()->gc()->setTelemetry(nullptr);
    }

    ScriptObject* object(const char* name)
    {
        Atom none[1] = { kUndefinedAtom };
        auto* made = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, none));
        // Takes one of the fixture's 16 slots. The constructor's newToplevel already used two, for
        // the security context and the toplevel, so 14 are left.
        keep(made);
        delivery.names[made] = name;
        return made;
    }

    PlayerToplevel* toplevel;
    RecordingDelivery delivery;
    DisplayListEvents events;
};

TEST_F(PlayerDispatchTest, NamesAndSpansAsTabled)
{
    // A null metric means that the dispatch opens no span. The texts are compared letter by
    // letter, "[thottleEvent]" included, so changing a spelling in the table fails here.
    const struct {
        PlayerDispatch dispatch;
        const char* activity;
        const char* metric;
    } rows[] = {
        { PlayerDispatch::Stage, "[stageEvent]", ".player.stage" },
        { PlayerDispatch::Render, "[renderEvent]", ".player.render" },
        { PlayerDispatch::FullScreen, "[fullScreenEvent]", ".player.fullscreen" },
        { PlayerDispatch::FrameLabel, "[frameLabelEvent]", ".player.framelabel" },
        { PlayerDispatch::EnterFrame, "[enterFrameEvent]", ".player.enterframe" },
        { PlayerDispatch::FrameConstructed, "[frameConstructedEvent]", nullptr },
        { PlayerDispatch::ExitFrame, "[exitFrameEvent]", ".player.exitframe" },
        { PlayerDispatch::Activate, "[activateEvent]", nullptr },
        { PlayerDispatch::Throttle, "[thottleEvent]", nullptr },
        { PlayerDispatch::AllComplete, "[all-complete]", nullptr },
    };
    for (const auto& row : rows) {
        const PlayerDispatchNames& names = dispatchNames(row.dispatch);
        EXPECT_STREQ(names.activity, row.activity);
        EXPECT_EQ(names.metric == nullptr, row.metric == nullptr) << row.activity;
        if (row.metric) {
            EXPECT_STREQ(names.metric, row.metric);
        }
    }
    // Samples the registered list at its first, twentieth and last place; an entry inserted or
    // moved before these shifts them.
    EXPECT_STREQ(kRegisteredActivityNames[0], "[qmv]");
    EXPECT_STREQ(kRegisteredActivityNames[19], "[enterFrameEvent]");
    EXPECT_STREQ(kRegisteredActivityNames[kRegisteredActivityCount - 1], "[io]");

    // The frame broadcasts open their spans (frame constructed has none).
    Spans spans;
    core()->gc()->setTelemetry(&spans);
    ScriptObject* clip = object("clip");
    core()->dispatchEnterFrame(clip, &events);
    core()->dispatchFrameConstructed(clip, &events);
    core()->dispatchExitFrame(clip, &events);
    // Frame constructed was dispatched between the other two and leaves no trace.
    EXPECT_EQ(spans.emitted, ".player.enterframe;.player.exitframe;");
}

TEST_F(PlayerDispatchTest, ResizeAloneBeforeVersion12ThenRender)
{
    ScriptObject* stage = object("stage");
    ScriptObject* listener = object("listener");
    SecurityContext* context = toplevel->codeContext()->securityContext();
    for (int version : { 11, 12 }) {
        SCOPED_TRACE(version);
        player()->setRootMovieVersion(version);
        // Both lists are emptied each round, or the listener would be registered twice in the
        // version 12 round and render would be logged twice.
        events.render.clear();
        events.renderContexts.clear();
        events.render.add(listener->toAtom());
        // The contexts run beside the listeners: entry n here belongs to listener n in
        // events.render, so the two are added to and cleared together.
        events.renderContexts.add(context);
        events.renderRequests.add(context);
        delivery.log.clear();
        core()->dispatchResize(stage, &events);
        EXPECT_EQ(delivery.log, version == 11 ? "resize@stage;" : "resize@stage;render@listener;");
        // Leaves no request open, neither for the next round nor for the dispatch after the loop.
        events.renderRequests.clear();
    }
    // Without a request, or from a context the listener cannot reach,
    // nothing renders.
    delivery.log.clear();
    core()->dispatchRenderEvent(&events);
    // Its address serves as the new context's domain, in the place where the fixture passes this,
    // so the two contexts differ in domain.
    int otherDomain = 0;
    events.renderRequests.add(SecurityContext::create(core()->gc(), &otherDomain, 10));
    core()->dispatchRenderEvent(&events);
    EXPECT_EQ(delivery.log, "");
    // The requests are used up by the dispatch even though no listener was reached.
    EXPECT_TRUE(events.renderRequests.isEmpty());
}

TEST_F(PlayerDispatchTest, ABroadcastGoesToTheListenersItStartedWith)
{
    ScriptObject* clip = object("clip");
    ScriptObject* a = object("a");
    ScriptObject* b = object("b");
    events.enterFrame.add(a);
    events.enterFrame.add(b);
    std::string targets;
    delivery.onDeliver = [&](ScriptObject* target) {
        // The current target during delivery is the clip the event was dispatched on, not the
        // listener being called.
        targets += delivery.names[core()->currentTarget()] + ",";
        // The length check keeps the hook from removing again in the second broadcast, when a is
        // the sole listener left.
        if (target == a && events.enterFrame.length() > 1)
            events.enterFrame.removeAt(1); // b leaves during the first broadcast
    };
    core()->dispatchEnterFrame(clip, &events);
    // b has already left the list when its turn comes, yet it still hears this broadcast.
    EXPECT_EQ(delivery.log, "enterFrame@a;enterFrame@b;");
    EXPECT_EQ(targets, "clip,clip,");
    // The current target is put back once the broadcast ends.
    EXPECT_EQ(core()->currentTarget(), nullptr);
    delivery.log.clear();
    core()->dispatchEnterFrame(clip, &events);
    // The removal shows from the next broadcast on.
    EXPECT_EQ(delivery.log, "enterFrame@a;");
}

TEST_F(PlayerDispatchTest, WithASamplerAWrapperShowsItsActivity)
{
    std::string seen;
    delivery.onDeliver = [&](ScriptObject*) {
        CallStackEntry* top = core()->callStackTop();
        // Without a wrapper there may be no entry at all, so both the entry and its name are
        // tested; "-" stands for neither.
        seen += (top && top->name() ? textOf(top->name()) : std::string("-")) + ";";
    };
    events.enterFrame.add(object("a"));
    core()->dispatchEnterFrame(nullptr, &events);
    // The same broadcast is made before and after this call, so the sampler is the sole difference
    // between "-" and the activity name.
    ASSERT_NE(core()->createSampler(), nullptr);
    core()->dispatchEnterFrame(nullptr, &events);
    EXPECT_EQ(seen, "-;[enterFrameEvent];");
    EXPECT_EQ(core()->callStackTop(), nullptr) << "the entry goes with the dispatch";
}

TEST_F(PlayerDispatchTest, ResumeOnlyAfterAThrottleState)
{
    core()->addThrottleListener(object("l"));
    String* pause = core()->constantString(503);
    String* resume = core()->constantString(504);
    // A resume with no throttle state before it is dropped.
    core()->dispatchThrottleEvent(resume, 0);
    EXPECT_EQ(delivery.log, "");
    core()->dispatchThrottleEvent(pause, 0);
    core()->dispatchThrottleEvent(resume, 24);
    // The first resume ended the state, so this second one is dropped as well: four dispatches,
    // two deliveries.
    core()->dispatchThrottleEvent(resume, 24);
    EXPECT_EQ(delivery.log, "throttle(pause)@l;throttle(resume)@l;");
}

TEST_F(PlayerDispatchTest, ActivateGoesToTheListenersOfItsType)
{
    // The flag picks the event heard: true for activate, false for deactivate.
    core()->addActivateListener(object("on"), true);
    core()->addActivateListener(object("off"), false);
    core()->dispatchActivateEvent(true);
    core()->dispatchActivateEvent(false);
    // Reaches an object that was never registered, and the registered "on" does not hear it again.
    core()->dispatchActivateTo(object("one"), true);
    EXPECT_EQ(delivery.log, "activate@on;deactivate@off;activate@one;");
}

class AllCompleteWithoutDebuggerTest : public PlayerDispatchTest {
protected:
    AllCompleteWithoutDebuggerTest()
        : PlayerDispatchTest(false)
    {
    }
};

TEST_F(AllCompleteWithoutDebuggerTest, OnlyWithCompatibilityBit14)
{
    // The lowest content level whose player word has bit 14.
    int32_t withBit = 0;
    // Bit 14 is the fifteenth bit, so the word needs more than 14 bits. The loop stops at the
    // first level with that many.
    while (PlayerCompatibilityFlags::playerBitCount(withBit) <= 14)
        ++withBit;
    // Makes withBit - 1 a level of at least 0 and puts the two rounds on either side of the
    // change.
    ASSERT_GT(withBit, 0);
    for (const int32_t level : { withBit - 1, withBit }) {
        SCOPED_TRACE(level);
        PlayerToplevel* content = newToplevel(level);
        // Makes this round's content the running code while the listener is added and the event
        // dispatched.
        CodeContextFrameGuard frame(core(), content->codeContext());
        ScriptObject* listener = object("listener");
        delivery.log.clear();
        core()->addCompleteListener(listener);
        core()->dispatchAllComplete(nullptr);
        // A single delivery is expected at the second level, so the listener added in the first
        // round must not be heard late.
        EXPECT_EQ(delivery.log, level == withBit ? "allComplete@listener;" : "");
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
