// player/core/tests/LegacyTimersTest.cpp: setInterval, setTimeout and
// clearInterval of the older generation: their argument forms, the calls
// their timers make, access between security domains, and the completions
// recorded while the debugger holds the player.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/core/IntervalMgr.h"
#include "player/core/LegacyIntervalTimer.h"
#include "player/core/legacy/PlayerLegacyTimers.h"
#include "runtime/gc/GCRoot.h"
#include "tools/debug/PlayerDebugger.h"

#include <vector>

namespace {

// What one call of the recording function saw.
struct SeenCall {
    // The receiver shows which argument form set the timer: undefined for a plain function, the
    // object itself for a method called by name.
    ScriptAtom thisValue;
    std::vector<ScriptAtom> arguments;
};
// The native is a plain function with no state of its own, so its records go here. SetUp empties
// the list, which lets each test count calls from 0.
std::vector<SeenCall> s_seen;

void recordingFunction(LegacyNativeCall& call)
{
    // The call gives only a pointer and a count, so the arguments are copied into a vector that
    // the tests can read after the call has ended.
    s_seen.push_back(
        { call.thisValue, std::vector<ScriptAtom>(call.arguments, call.arguments + call.argumentCount) });
    // A real result gives the timer something to drop; the tests follow it through the stack
    // depth.
    call.result = ScriptAtom::integer(1);
}

class LegacyTimersTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        s_seen.clear();
        // Off the grid a timer of interval 0 is due at every pass.
        player()->setTimersOn60HzGrid(false);
        function = nativeFunction(recordingFunction);
        holder = newObject();
        holder->setMemberByName("tick", object(function), 0);
        // The root starts at the function member and spans two pointers, so it covers holder only
        // while holder is declared directly after it.
        m_kept = std::make_unique<VHgc::GCRoot>(gc(), &function, 2 * sizeof(void*));
    }
    void TearDown() override
    {
        // The root was made with the base fixture's collector, so it is given up before the base
        // is torn down.
        m_kept.reset();
        LegacyPlayerFixture::TearDown();
    }

    // The native's result for these arguments.
    ScriptAtom timerCall(int mode, std::vector<ScriptAtom> arguments)
    {
        // The native is called directly, with no script running. The arguments vector is a
        // by-value parameter, so the pointer stored below stays good until the native returns.
        LegacyNativeCall call;
        call.player = player();
        call.argumentCount = int32_t(arguments.size());
        call.arguments = arguments.data();
        player()->legacyTimers().legacyTimerNative(call, mode);
        return call.result;
    }
    // A result that is no number, such as the undefined of a refused form, becomes 0, which the
    // tests' checks for an id above 0 then catch.
    int32_t idOf(ScriptAtom result) { return result.isNumeric() ? player()->valueToInteger(result) : 0; }
    void passes(int count)
    {
        // Each round services the timers once. With interval 0 and the grid off, passes(3) gives a
        // running interval three calls.
        for (int i = 0; i < count; ++i)
            player()->intervals()->serviceTimers();
    }
    IntervalMgr* timers() { return player()->intervals(); }
    TessicStack& stack() { return player()->stack(CorePlayer::kArgumentStack); }

    // Kept together under one root.
    LegacyScriptObject* function = nullptr;
    LegacyScriptObject* holder = nullptr;

private:
    std::unique_ptr<VHgc::GCRoot> m_kept;
};

TEST_F(LegacyTimersTest, AnIntervalCallsItsFunctionWithTheExtraArgumentsUntilCleared)
{
    // The interval comes as the string "0" and still counts as a number; what follows it, "a" and
    // 2, goes to the function.
    const int32_t id = idOf(timerCall(PlayerLegacyTimers::kSetInterval,
        { object(function), string("0"), string("a"), ScriptAtom::integer(2) }));
    ASSERT_EQ(id, 1);
    passes(3);
    ASSERT_EQ(s_seen.size(), 3u);
    EXPECT_TRUE(s_seen[0].thisValue.isUndefined());
    ASSERT_EQ(s_seen[0].arguments.size(), 2u);
    EXPECT_EQ(text(s_seen[0].arguments[0]), "a");
    EXPECT_EQ(s_seen[0].arguments[1], ScriptAtom::integer(2));
    EXPECT_EQ(stack().depth(), 0u) << "each call's result is dropped";

    timerCall(PlayerLegacyTimers::kClearInterval, { ScriptAtom::integer(id) });
    passes(2);
    EXPECT_EQ(s_seen.size(), 3u);
    EXPECT_EQ(timers()->timerCount(), 0);
}

TEST_F(LegacyTimersTest, ATimeoutCallsAMethodByNameOnce)
{
    // In the method form the name takes the second place and the interval the third, so only "x"
    // is left as an argument.
    const int32_t id = idOf(timerCall(
        PlayerLegacyTimers::kSetTimeout, { object(holder), string("tick"), number(0), string("x") }));
    ASSERT_GT(id, 0);
    passes(3);
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].thisValue, object(holder));
    ASSERT_EQ(s_seen[0].arguments.size(), 1u);
    EXPECT_EQ(text(s_seen[0].arguments[0]), "x");
    EXPECT_EQ(timers()->timerCount(), 0);
}

TEST_F(LegacyTimersTest, FormsThatSetNoTimer)
{
    // In the last case "tick" is the method's name and not an interval, so the form is one
    // argument short.
    const struct {
        const char* what;
        std::vector<ScriptAtom> arguments;
    } cases[] = {
        { "no interval", { object(function) } },
        { "a number as target", { ScriptAtom::integer(3), ScriptAtom::integer(10) } },
        { "undefined as target", { ScriptAtom::undefined(), ScriptAtom::integer(10) } },
        { "a method without interval", { object(holder), string("tick") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(timerCall(PlayerLegacyTimers::kSetInterval, c.arguments).isUndefined());
    }
    EXPECT_EQ(timers()->timerCount(), 0);
}

TEST_F(LegacyTimersTest, ClearingATimerOfAnotherDomainIsRefused)
{
    // The addresses of these two locals tell the domains apart. Contexts a and older share one and
    // differ only in the version, 8 against 7.
    int domainA = 0;
    int domainB = 0;
    SecurityContext* a = SecurityContext::create(gc(), &domainA, 8);
    SecurityContext* b = SecurityContext::create(gc(), &domainB, 8);
    SecurityContext* older = SecurityContext::create(gc(), &domainA, 7);
    VHgc::GCRoot contexts(gc(), &a, sizeof a);
    VHgc::GCRoot contextsB(gc(), &b, sizeof b);
    VHgc::GCRoot contextsOld(gc(), &older, sizeof older);

    player()->setCurrentSecurityContext(a);
    // A timer takes the context current when it is set, so the context is switched before each of
    // the two calls.
    const int32_t guarded
        = idOf(timerCall(PlayerLegacyTimers::kSetInterval, { object(function), number(0) }));
    player()->setCurrentSecurityContext(older);
    const int32_t open = idOf(timerCall(PlayerLegacyTimers::kSetInterval, { object(function), number(0) }));
    ASSERT_GT(guarded, 0);
    ASSERT_GT(open, 0);
    EXPECT_EQ(timers()->timer(guarded)->securityContext(), a);
    EXPECT_EQ(timers()->timer(open)->securityContext(), nullptr) << "content below version 8 keeps none";

    player()->setCurrentSecurityContext(b);
    timerCall(PlayerLegacyTimers::kClearInterval, { number(guarded) });
    timerCall(PlayerLegacyTimers::kClearInterval, { number(open) });
    // No pass runs after the clearing, so the cleared timer is still in the table and can be asked
    // whether it has finished.
    EXPECT_FALSE(timers()->timer(guarded)->finished());
    EXPECT_TRUE(timers()->timer(open)->finished());
    player()->setCurrentSecurityContext(nullptr);
}

TEST_F(LegacyTimersTest, AFunctionTargetOutlivesACollection)
{
    // This function is not one of the fixture's rooted members, so once the local is cleared the
    // timer's own reference has to keep it.
    LegacyScriptObject* only = nativeFunction(recordingFunction);
    const int32_t id = idOf(timerCall(PlayerLegacyTimers::kSetInterval, { object(only), number(0) }));
    only = nullptr;
    gc()->collect();
    passes(1);
    EXPECT_EQ(s_seen.size(), 1u);
    EXPECT_FALSE(timers()->timer(id)->finished());
}

TEST_F(LegacyTimersTest, CompletionsRecordedWhileTheDebuggerHoldsThePlayer)
{
    const int32_t id = idOf(timerCall(PlayerLegacyTimers::kSetInterval, { object(function), number(0) }));
    player()->debugger().setHoldsPlayer(true);
    passes(1);
    // The call and its completion are recorded; the call's result waits.
    EXPECT_EQ(player()->pendingCallCount(), 2);
    // Nothing has run yet, but the recorded call already has its place on the stack, which the
    // replay's completion takes off again.
    EXPECT_EQ(stack().depth(), 1u);
    EXPECT_TRUE(s_seen.empty());
    // The replay makes the call, then completes it: the result goes.
    player()->debugger().setHoldsPlayer(false);
    player()->debugger().setSessionActive(true);
    player()->runPendingCalls();
    EXPECT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(stack().depth(), 0u);
    EXPECT_EQ(player()->pendingCallCount(), 0);

    // Clearing the timer cancels a recorded completion: the replay never
    // reaches the deleted timer.
    player()->debugger().setHoldsPlayer(true);
    // This pass records a second call with its completion. Clearing the timer next cancels the
    // completion but leaves the call.
    passes(1);
    timerCall(PlayerLegacyTimers::kClearInterval, { number(id) });
    player()->debugger().setHoldsPlayer(false);
    // With the hold lifted, this pass deletes the finished timer without calling it, before the
    // replay starts.
    passes(1);
    EXPECT_EQ(timers()->timerCount(), 0);
    player()->runPendingCalls();
    // One call came from the first replay and one from this one. The second call's result stays on
    // the stack, hence the depth of 1 below.
    EXPECT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(stack().depth(), 1u) << "the cancelled completion drops nothing";
    player()->debugger().setSessionActive(false);
}

} // namespace
