// player/core/vm/tests/PlayerGuardsTest.cpp: the script timeout and the stack
// guard, on an assembled program whose bodies are all interpreted (only
// interpreted code polls interrupts), with the timeout on a test clock.
#include <atomic>
#include <chrono>
#include <thread>

#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/ScriptTimeoutScope.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "tools/debug/PlayerDebugger.h"

namespace tvmplus::player_vm_test {
namespace {

class PlayerGuardsTest : public PlayerCoreFixture {
protected:
    PlayerGuardsTest()
        : toplevel(newToplevel())
    {
        // The tests make the watchdog's passes themselves, on the test clock.
        core()->stopTimeoutWatchdog();
        core()->setElapsedClock(
            [](void* now) { return static_cast<std::atomic<uint32_t>*>(now)->load(); }, &m_now);
        m_descriptor.block = playerblocks::kPlayerPrograms;
        m_descriptor.blockLength = sizeof playerblocks::kPlayerPrograms; // no compiled methods
        BlockBindings bindings(&m_descriptor);
        PlayerCodeContext* context = toplevel->codeContext();
        CodeContextFrameGuard frame(core(), context);
        m_entry = core()->handleActionBlock(m_descriptor.block, m_descriptor.blockLength, toplevel,
            context->domainEnv(), &bindings, context, kPublicUnversioned);
        m_global = ScriptEnvironment::initGlobal(m_entry);
        keep(m_global);
        ScriptEnvironment::runInitializer(m_entry);
    }

    Multiname publicName(const char* text)
    {
        Namespace* ns = core()->internNamespace(
            core()->newNamespaceForIndex(core()->emptyString(), Namespace::kPublic, kPublicUnversioned));
        return Multiname(ns, core()->internStringLatin1(text));
    }
    // global.name(), from a frame of the program.
    void call(const char* name)
    {
        MethodFrameGuard frame(m_entry);
        const Multiname m = publicName(name);
        Atom args[1] = { m_global->toAtom() };
        callProperty(toplevel, &m, 0, args);
    }
    int32_t global(const char* name)
    {
        MethodFrameGuard frame(m_entry);
        const Multiname m = publicName(name);
        return core()->atomToInt32(toplevel->getProperty(m_global->toAtom(), &m, m_global->vtable()));
    }
    // The error a call ends in: its id and whether handlers could catch it.
    struct Ending {
        int32_t id = 0;
        bool uncatchable = false;
    };
    Ending ending(const char* name)
    {
        try {
            call(name);
        } catch (const ScriptException& e) {
            return { errorIdOf(e), e.isUncatchable() };
        }
        return {};
    }
    // Script code may use about `room` bytes of stack below here.
    void limitStack(uintptr_t room)
    {
        core()->setStackLimitFrom(uintptr_t(__builtin_frame_address(0)) - room);
    }

    PlayerToplevel* toplevel;
    std::atomic<uint32_t> m_now { 1000 };

private:
    CompiledBlockDescriptor m_descriptor {};
    MethodEnv* m_entry = nullptr;
    ScriptObject* m_global = nullptr;
};

// The watchdog's passes, each a second later on the test clock, until the
// script has ended.
class Watchdog {
public:
    Watchdog(PlayerTvmCore* core, std::atomic<uint32_t>& now)
        : m_thread([this, core, &now] {
            while (!m_stop.load()) {
                now += 1000;
                core->checkTimeout();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    ~Watchdog()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

TEST_F(PlayerGuardsTest, ARunawayScriptIsWarnedOnceThenEnded)
{
    Ending end;
    {
        ScriptTimeoutScope scope(core());
        EXPECT_TRUE(core()->timeoutState().armed);
        Watchdog watchdog(core(), m_now);
        end = ending("spin");
    }
    EXPECT_EQ(end.id, 1503);
    EXPECT_TRUE(end.uncatchable);
    // The script caught the first, catchable error and ran on.
    EXPECT_EQ(global("caught"), 1);
    EXPECT_EQ(global("lastId"), 1502);
    EXPECT_FALSE(core()->timeoutState().armed);
    EXPECT_TRUE(core()->timeoutState().fired);
}

TEST_F(PlayerGuardsTest, OnlyTheOutermostScopeArmsAndDisarms)
{
    core()->player()->setScriptTimeLimit(15000);
    {
        ScriptTimeoutScope outer(core());
        EXPECT_EQ(core()->timeoutState().deadline, 16000u);
        m_now = 5000;
        {
            ScriptTimeoutScope inner(core());
            EXPECT_EQ(core()->timeoutState().deadline, 16000u);
        }
        EXPECT_TRUE(core()->timeoutState().armed);
    }
    EXPECT_FALSE(core()->timeoutState().armed);
    ScriptTimeoutScope none(nullptr);
}

// A timeout the watchdog raises just as the run that armed it ends is not
// delivered to the next run.
TEST_F(PlayerGuardsTest, ATimeoutRaisedAsItsRunEndsIsNotServedToTheNext)
{
    core()->player()->setScriptTimeLimit(15000);
    {
        ScriptTimeoutScope scope(core());
        m_now = 20000;
        core()->checkTimeout();
        EXPECT_EQ(core()->interruptReason(), kScriptTimeout);
    }
    // diveOnce catches whatever ends its recursion: the stack guard's error,
    // not a timeout.
    EXPECT_EQ(ending("diveOnce").id, 0);
    EXPECT_NE(global("lastId"), 1502);
    EXPECT_FALSE(core()->timeoutState().fired);
    EXPECT_FALSE(core()->timeoutState().armed);
}

TEST_F(PlayerGuardsTest, HoldingThePlayerMovesAnArmedDeadline)
{
    // Not armed: the pause is recorded, the deadline stays. The player's
    // holds reach the timeout through the core's binding.
    CorePlayer* player = core()->player();
    player->hold();
    m_now = 3000;
    core()->pauseTimeout(); // a second pause changes nothing
    EXPECT_EQ(core()->timeoutState().pauseStart, 1000u);
    player->release();
    EXPECT_EQ(core()->timeoutState().deadline, 0u);
    EXPECT_FALSE(core()->timeoutState().paused);

    ScriptTimeoutScope scope(core());
    EXPECT_EQ(core()->timeoutState().deadline, 18000u);
    player->hold();
    player->hold(); // only the first hold pauses
    m_now = 10000;
    core()->checkTimeout(); // paused: no interrupt, whatever the time
    m_now = 20000;
    core()->checkTimeout();
    EXPECT_EQ(core()->interruptReason(), kNoInterrupt);
    player->release();
    EXPECT_TRUE(core()->timeoutState().paused); // a hold remains
    player->release();
    EXPECT_EQ(core()->timeoutState().deadline, 35000u);
    core()->resumeTimeout(); // not paused: nothing
    EXPECT_EQ(core()->timeoutState().deadline, 35000u);
    core()->checkTimeout();
    EXPECT_EQ(core()->interruptReason(), kNoInterrupt);
    m_now = 35001;
    // The debugger's "disable_script_stuck" byte holds the watchdog back.
    player->debugger().setScriptStuckDisabled(true);
    core()->checkTimeout();
    EXPECT_EQ(core()->interruptReason(), kNoInterrupt);
    player->debugger().setScriptStuckDisabled(false);
    core()->checkTimeout();
    EXPECT_EQ(core()->interruptReason(), kScriptTimeout);
    core()->clearInterrupt();
}

TEST_F(PlayerGuardsTest, TerminationThrowsTheUncatchableErrorAtOnce)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    try {
        core()->interrupt(nullptr, kWorkerTermination);
        FAIL() << "nothing was thrown";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 1503);
        EXPECT_TRUE(e.isUncatchable());
        EXPECT_EQ(messageOf(e), "Error #1503: A script failed to exit after 30 seconds and was terminated.");
    }
    EXPECT_TRUE(core()->isTerminated());
    EXPECT_FALSE(core()->timeoutState().fired);
}

TEST_F(PlayerGuardsTest, ARecursionThatCatchesItsOverflowGivesUpAtTheFourth)
{
    limitStack(512 * 1024);
    const Ending end = ending("dive");
    EXPECT_EQ(end.id, 1023);
    EXPECT_TRUE(end.uncatchable);
    EXPECT_EQ(global("caught"), 3);
    EXPECT_EQ(global("lastId"), 1023);
}

TEST_F(PlayerGuardsTest, TheCountRestartsOnceTheStackUnwindsAboveTheBase)
{
    limitStack(512 * 1024);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ending("diveOnce").id, 0);
        EXPECT_EQ(global("caught"), i);
        EXPECT_EQ(core()->overflowCount(), 0);
        EXPECT_EQ(core()->stackLimit(), core()->stackLimitBase());
    }
    EXPECT_EQ(global("lastId"), 1023);
}

using PlayerGuardsDeathTest = PlayerGuardsTest;

TEST_F(PlayerGuardsDeathTest, AnOverflowWhileTheErrorIsBuiltEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // Even the room given to build the error lies above this frame.
            core()->setStackLimitFrom(uintptr_t(__builtin_frame_address(0)));
            call("deep");
        },
        "the script stack cannot be recovered");
}

} // namespace
} // namespace tvmplus::player_vm_test
