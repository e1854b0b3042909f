// tools/debug/tests/DoActionsTest.cpp: where queued actions run, and the
// actions thread's hand-overs and halts.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/ActionList.h"
#include "net/access/SecurityContext.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GCRoot.h"
#include "tools/debug/DoActionsManager.h"
#include "tools/debug/PlayerDebugger.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class DoActionsTest : public LegacyPlayerFixture {
protected:
    void queueOnEveryList()
    {
        static const uint8_t code[] = { 0 };
        for (int queue = CorePlayer::kInitQueue; queue <= CorePlayer::kLateQueue; ++queue)
            player()->actionList(queue)->queueAction(
                player(), code, 0, player()->rootMovie(), -1, m_context, nullptr, 1, nullptr);
    }
    size_t queued()
    {
        size_t n = 0;
        for (int queue = CorePlayer::kInitQueue; queue <= CorePlayer::kLateQueue; ++queue)
            n += player()->actionList(queue)->count();
        return n;
    }
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        m_context = SecurityContext::create(gc(), &m_domain, 8);
        m_root = std::make_unique<VHgc::GCRoot>(gc(), &m_context, sizeof m_context);
    }
    void TearDown() override
    {
        player()->debugger().setSessionActive(false);
        m_root.reset();
        LegacyPlayerFixture::TearDown();
    }

    int m_domain = 0;
    SecurityContext* m_context = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_root;
};

TEST_F(DoActionsTest, WithoutASessionTheListsAreEmptiedHereAndHaltedTheyAreKept)
{
    queueOnEveryList();
    ASSERT_EQ(queued(), 4u);
    player()->doActions(0);
    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(player()->doActionsManager().isRunning()) << "the actions thread is never needed";

    // Connected and halted: the run point returns at once, lists intact.
    player()->debugger().setSessionActive(true);
    player()->setDebuggerHalted(true);
    queueOnEveryList();
    player()->doActions(0);
    EXPECT_EQ(queued(), 4u);
    EXPECT_FALSE(player()->doActionsManager().isRunning());
    player()->setDebuggerHalted(false);

    // Connected and running: the actions thread empties them.
    player()->doActions(0);
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(player()->doActionsManager().isRunning());
    // The player's end stops the idle thread (request 1028).
}

// An actions thread whose request halts, as a debugger halt inside queued
// actions would.
class HaltingManager : public DoActionsManager {
public:
    HaltingManager()
        : DoActionsManager(nullptr)
    {
    }
    std::atomic<int> halts { 0 };
    std::atomic<int> result { -1 };

protected:
    void runRequest(int) override
    {
        ++halts;
        result = waitWhileHalted(kDebuggerHalt) ? 1 : 0;
    }
};

TEST(DoActionsManagerTest, OnlyAResumeOfTheHaltsKindEndsIt)
{
    HaltingManager manager;
    ASSERT_TRUE(manager.start());
    // The halt gives control back: runActions returns while the thread
    // stays halted inside the request.
    manager.runActions(0);
    EXPECT_EQ(manager.halts.load(), 1);
    EXPECT_TRUE(manager.isBusy());
    // A stuck-script answer is not the debugger's resume.
    manager.resume(1, DoActionsManager::kStuckScript);
    EXPECT_TRUE(manager.isBusy());
    EXPECT_EQ(manager.result.load(), -1);
    // The debugger's resume ends the halt and then the request.
    manager.resume(1, DoActionsManager::kDebuggerHalt);
    EXPECT_FALSE(manager.isBusy());
    EXPECT_EQ(manager.result.load(), 1);
}

TEST(DoActionsManagerTest, DestructionStopsAnIdleOrAHaltedThread)
{
    auto start = std::chrono::steady_clock::now();
    {
        DoActionsManager idle(nullptr);
        ASSERT_TRUE(idle.start());
        EXPECT_TRUE(idle.isRunning());
    }
    EXPECT_LT(
        std::chrono::steady_clock::now() - start, std::chrono::milliseconds(DoActionsManager::kStopWaitMs));
    start = std::chrono::steady_clock::now();
    {
        HaltingManager manager;
        ASSERT_TRUE(manager.start());
        manager.runActions(0);
        ASSERT_TRUE(manager.isBusy());
        // Destroyed while halted: the halt loop answers "do not go on".
    }
    EXPECT_LT(
        std::chrono::steady_clock::now() - start, std::chrono::milliseconds(DoActionsManager::kStopWaitMs));
}

} // namespace
