// player/core/vm/tests/PlayerTimerTest.cpp: the Timer class's native half on
// the player's interval timers: method closures and plain functions as
// callbacks, errors in them, stop and the end of the movie that started it.
#include <string>

#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/IntervalMgr.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/TimerObject.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

constexpr int32_t kTimerClass = 467;

class Console final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class PlayerTimerTest : public PlayerCoreFixture {
protected:
    PlayerTimerTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        // Off the grid a timer of delay 0 is due at every pass.
        player()->setTimersOn60HzGrid(false);
        core()->setMovieToplevel(&movie, toplevel);
        core()->setConsoleStream(&console);
        core()->executeBytecodeBlock(
            playerblocks::kTimerBlock, sizeof playerblocks::kTimerBlock, &movie, true);
        core()->runDeferredInitialisers();
    }
    ~PlayerTimerTest() override { core()->setConsoleStream(nullptr); }

    Atom global(const char* name)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        return toplevel->getDefinitionByName(nullptr, str(name));
    }
    // A Timer made and started by the content's code.
    TimerObject* start(Atom callback)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        ClassClosure* timerClass = toplevel->platformClass(kTimerClass);
        Atom args[2] = { timerClass->toAtom(), intToAtom(0) }; // delay 0
        auto* timer = atomPointer<TimerObject>(timerClass->construct(1, args));
        keep(timer);
        timer->_start(0, atomPointer<FunctionObject>(callback));
        return timer;
    }
    void passes(int count)
    {
        for (int i = 0; i < count; ++i)
            player()->intervals()->serviceTimers();
    }
    int32_t intOf(Atom value) { return core()->atomToInt32(value); }

    Console console;
    PlayerToplevel* toplevel;
    ScriptPlayer movie;
};

TEST_F(PlayerTimerTest, AMethodClosureIsCalledOnItsOwnObject)
{
    Atom none[1] = { kUndefinedAtom };
    const Atom counter = ClassClosure::fromAtom(global("Counter"))->construct(0, none);
    keep(atomPointer<ScriptObject>(counter));
    const Atom tick = toplevel->getPublicProperty(counter, str("tick"));
    TimerObject* timer = start(tick);
    EXPECT_TRUE(timer->getRunning());
    passes(3);
    EXPECT_EQ(intOf(toplevel->getPublicProperty(counter, str("count"))), 3);

    timer->stop();
    EXPECT_FALSE(timer->getRunning());
    passes(2);
    EXPECT_EQ(intOf(toplevel->getPublicProperty(counter, str("count"))), 3);
    EXPECT_EQ(player()->intervals()->timerCount(), 0);
}

TEST_F(PlayerTimerTest, APlainFunctionRunsWithItsGlobal)
{
    start(global("bump"));
    passes(2);
    EXPECT_EQ(intOf(global("bumps")), 2);
    EXPECT_EQ(console.text, "");
}

TEST_F(PlayerTimerTest, AnErrorInTheCallbackIsReportedAndTheTimerGoesOn)
{
    TimerObject* timer = start(global("boom"));
    passes(2);
    EXPECT_TRUE(timer->getRunning());
    const std::string report = "RangeError: timer callback\n";
    size_t reports = 0;
    for (size_t at = console.text.find(report); at != std::string::npos;
         at = console.text.find(report, at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << console.text;
}

// The "timer" event goes out through the timer builder, which makes it only
// for a listener (the event tests show the delivery) and ends the dispatch
// by clearing the update-after-event request.
TEST_F(PlayerTimerTest, TheTimerDispatchEndsTheUpdateRequest)
{
    TimerObject* timer = start(global("bump"));
    player()->setRenderAfterEvent(true);
    timer->_timerDispatch();
    EXPECT_FALSE(player()->renderAfterEvent());
}

// A timer belongs to the movie whose code started it: its unloading ends
// the timer.
TEST_F(PlayerTimerTest, TheCallingMoviesUnloadStopsIt)
{
    TimerObject* timer = start(global("bump"));
    ScriptPlayer other(player());
    player()->forgetUnloadedContent(&other);
    EXPECT_TRUE(timer->getRunning()) << "another movie's unload";
    player()->forgetUnloadedContent(&movie);
    EXPECT_EQ(console.text, "") << "a plain Timer has nothing to clear";
    EXPECT_FALSE(timer->getRunning());
    passes(1);
    EXPECT_EQ(intOf(global("bumps")), 0);
    EXPECT_EQ(player()->intervals()->timerCount(), 0);
}

} // namespace
} // namespace tvmplus::player_vm_test
