// platform/ios/player/tests/WindowTest.cpp: the player's window closing
// once on a later turn (at once while the system ends the application),
// and doing nothing more once it closes.
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/player/CTWindow.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "runtime/gc/GCCallback.h"

#include <gtest/gtest.h>

#include <memory>

namespace windowtest {

// Exercises the closing of a CTWindow against the main run loop. Normally close() only queues the
// work, a test runs the turns by hand, and the close callback counts into closes. The exit query
// answers from this flag, which a test raises to make close() finish without a turn. Run loop and
// query are shared beyond a single test, so the fixture resets both on the way in and out. With a
// script side attached, closing() is asked before closed() and can keep the window open.
bool g_systemExit = false;

class WindowTest : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // Drops work queued earlier, which would otherwise run in this test's turns.
        MainRunLoop::main().reset();
        g_systemExit = false;
        CTWindow::setSystemExitQuery([] { return g_systemExit; });
        window = std::make_unique<CTWindow>(player);
        window->retainHostWindow(&content);
        window->setCloseCallback([this](CTWindow&) { ++closes; });
    }
    void TearDown() override
    {
        // The window was built on the fixture's player and holds content, so it goes while both
        // still exist.
        window.reset();
        CTWindow::setSystemExitQuery(nullptr);
        MainRunLoop::main().reset();
        PlayerFixture::TearDown();
    }

    // Declared ahead of window, because members are destroyed in reverse order and the window must
    // not outlive it.
    CTContentWindow content;
    std::unique_ptr<CTWindow> window;
    int closes = 0;
};

TEST_F(WindowTest, CloseTwiceClosesOnceOnALaterTurnAndActivatingAfterItDoesNothing)
{
    window->close();
    window->close();
    EXPECT_TRUE(window->isClosing());
    EXPECT_EQ(closes, 0) << "not inside the script that asked";
    // The window is already closing, although no turn has run yet, so neither call may make the
    // content window key.
    window->activate();
    window->orderToFront();
    EXPECT_FALSE(content.key);
    MainRunLoop::main().runTurn(1);
    // The second turn gives a close queued twice the chance to run twice; the count must stay at
    // 1.
    MainRunLoop::main().runTurn(2);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(window->isClosed());
}

TEST_F(WindowTest, TheSystemsEndClosesAtOnce)
{
    g_systemExit = true;
    window->close();
    EXPECT_EQ(closes, 1);
    // Nothing was left queued either, so a later turn could not close the window again.
    EXPECT_FALSE(MainRunLoop::main().hasPending());
}

TEST_F(WindowTest, AWindowGoneBeforeItsTurnIsNotClosedAgain)
{
    window->close();
    window.reset();
    // The queued close must not reach the destroyed window. Destroying it does not call the close
    // callback either, so the count stays 0.
    MainRunLoop::main().runTurn(1);
    EXPECT_EQ(closes, 0);
}

TEST_F(WindowTest, ActivationMakesTheContentWindowKeyAndLockedVisibilityStays)
{
    window->activate();
    EXPECT_TRUE(window->isActive());
    window->setVisibilityLocked(true);
    window->hide();
    EXPECT_TRUE(window->visible());
    window->setVisibilityLocked(false);
    window->hide();
    EXPECT_FALSE(window->visible());
    window->setSize(320, 480.7);
    int32_t width = 0, height = 0;
    window->getBounds(width, height);
    EXPECT_EQ(width, 320);
    // The fraction is dropped: 480.7 reads back as 480, not 481.
    EXPECT_EQ(height, 480);
}

// The window's script side as its NativeWindow is: "closing", which a
// listener may prevent, then "close".
struct ScriptSide : CTWindowScriptSide {
    bool prevent = false;
    int closings = 0, closes = 0;
    bool closing(bool cancelable) override
    {
        ++closings;
        // True means prevented, and it is given only when the caller says the closing can be
        // cancelled.
        return prevent && cancelable;
    }
    void closed() override { ++closes; }
};

struct Sweeps : VHgc::GCCallback {
    using GCCallback::GCCallback;
    // Called once after each sweep, so the count tells how many collections have finished.
    void postsweep() override { ++count; }
    int count = 0;
};

TEST_F(WindowTest, APreventedClosingKeepsTheWindowOpenAndAClosedOneIsCollected)
{
    ScriptSide side;
    side.prevent = true;
    window->setScriptSide(&side);
    Sweeps sweeps(player->gc());
    window->close();
    MainRunLoop::main().runTurn(1);
    EXPECT_EQ(side.closings, 1);
    EXPECT_FALSE(window->isClosing()) << "a later request may close it";
    EXPECT_FALSE(window->isClosed());
    EXPECT_EQ(side.closes + closes, 0);
    EXPECT_EQ(sweeps.count, 0);

    side.prevent = false;
    // The prevented attempt left the window neither closing nor closed, so this request starts
    // over and asks the script side a second time.
    window->close();
    MainRunLoop::main().runTurn(2);
    EXPECT_EQ(side.closings, 2);
    EXPECT_EQ(side.closes, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(sweeps.count, 1) << "a full collection as the window goes";
}

} // namespace windowtest
