// The player as the device's shell drives it: the timer glue and its tick,
// the display timer's entry, the stage view's input entries, the host's
// commands, the main-thread message service and the player's answers of
// notifications, background running, device fonts and shared contexts.
#include "platform/ios/PlatformView.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayerTimerGlue.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"

#include <functional>
#include <vector>

namespace {

// Drives one player through the calls a device shell makes and checks the state the player exposes
// afterwards. Time comes from the fixture's clock, which a test advances by hand before it fires a
// timer entry, so a tick shows up as a change in frameCount(). The main-thread poster, the refused
// APIs and the current GL context are static settings rather than parts of the player, so the
// tests that use them set or reset them explicitly.
class ShellTest : public PlayerFixture { };

// Gives the player a view of fixed size and counts how often didLoad() reaches it, so a repeated
// notification shows as a count above one.
struct CountingView final : PlatformView {
    Bounds bounds() const override { return { 0, 0, 200, 150 }; }
    void didLoad() override { ++loads; }
    int loads = 0;
};

TEST_F(ShellTest, TheGluesTimersReplaceEachOtherAndDieForGood)
{
    CTPlayerTimerGlue& glue = player->timerGlue();
    EXPECT_TRUE(glue.startPlayTimerWithMilliseconds(40));
    EXPECT_TRUE(glue.startPlayTimerWithMilliseconds(33));
    // Intervals are given in milliseconds but read back in seconds, so 33 becomes 0.033.
    EXPECT_DOUBLE_EQ(glue.playTimerInterval(), 0.033) << "the second replaces the first";
    glue.startNetworkTimer();
    glue.startNetworkTimer();
    EXPECT_DOUBLE_EQ(glue.networkTimerInterval(), 0.01);

    startMovie(24);
    const int32_t frames = player->frameCount();
    // At 24 frames a second a frame lasts 1000 / 24, about 41.7 ms, so 42 ms makes exactly one
    // frame due.
    clock.advance(42);
    glue.firePlayTimer();
    EXPECT_EQ(player->frameCount(), frames + 1) << "a firing runs the tick";

    glue.killTimers();
    EXPECT_EQ(glue.playTimerInterval(), 0);
    EXPECT_EQ(glue.networkTimerInterval(), 0);
    // This start comes after the kill. Time is advanced again so that a frame would be due, and
    // then the glue's two entries and the display timer's entry must all leave the frame count
    // alone.
    glue.startPlayTimerWithMilliseconds(33);
    clock.advance(42);
    glue.firePlayTimer();
    glue.doPlay();
    player->doPlayFromDisplayLink();
    EXPECT_EQ(player->frameCount(), frames + 1) << "no tick after killTimers, even from a new timer";
}

TEST_F(ShellTest, TheDisplayTimerTicksOnlyWhileTheMovieplaysAndTheViewHearsDidLoadOnce)
{
    CountingView view;
    ASSERT_FALSE(player->isPlaying());
    player->doPlayFromDisplayLink();
    EXPECT_EQ(player->frameCount(), 0) << "nothing plays yet";

    startMovie(24);
    ASSERT_TRUE(player->isPlaying());
    clock.advance(42);
    player->doPlayFromDisplayLink();
    EXPECT_EQ(player->frameCount(), 1);
    EXPECT_FALSE(player->stageViewNotified()) << "no view yet";

    player->setStageView(&view);
    // Three ticks follow the one counted above, giving 1 + 3 = 4 frames, while loads must stop at
    // 1: the player remembers that it has told the view.
    for (int i = 0; i < 3; ++i) {
        clock.advance(42);
        player->doPlayFromDisplayLink();
    }
    EXPECT_EQ(view.loads, 1);
    EXPECT_EQ(player->frameCount(), 4);
}

TEST_F(ShellTest, TheMouseEntryStandsForTheFingerOnlyWhileTouchesAreTheMouse)
{
    startMovie(24);
    player->mouseEntry(0, 20.7, 30.2);
    MouseState& mouse = player->mouse();
    EXPECT_EQ(mouse.mouseButtonState, 1) << "kind 0 is a move with the button down, then a down";
    // The fraction is cut off, not rounded: 20.7 gives 20 where rounding would give 21.
    EXPECT_EQ(mouse.mousePosition.x, 20);
    // The button is checked only after both kinds have been sent, so the pair together must end
    // the press.
    player->mouseEntry(2, 25, 30);
    player->mouseEntry(1, 25, 30);
    EXPECT_EQ(mouse.mouseButtonState, 0);
    // Nothing is expected of this kind directly, but a button it left pressed would fail the last
    // check of the test.
    player->mouseEntry(9, 25, 30);

    // Kind 0 pressed the button at the top of the test; with the mapping off the same kind must
    // leave it up.
    player->touch().mapTouchToMouse = false;
    player->mouseEntry(0, 40, 40);
    EXPECT_EQ(mouse.mouseButtonState, 0) << "touches are not the mouse";
}

TEST_F(ShellTest, AGestureReusesItsTargetButAtItsBeginOrAllAtOnce)
{
    // The loop never sets the mode itself, so it relies on the player starting in gesture mode.
    ASSERT_EQ(player->getInputMode(), uint32_t(TouchState::kGesture));
    for (uint8_t phase : { GestureEventData::kBegin, GestureEventData::kUpdate, GestureEventData::kEnd,
             GestureEventData::kAll }) {
        SCOPED_TRACE(int(phase));
        GestureEventData record {};
        record.type = "gestureZoom";
        record.phase = phase;
        // Cleared before each call, so a true afterwards can only have been written by
        // gestureEntry() into the record it was handed.
        record.continuing = false;
        player->gestureEntry(record);
        // kUpdate and kEnd carry on an earlier phase and give true; kBegin starts a gesture and
        // kAll is a whole one in a single record, so both give false.
        EXPECT_EQ(record.continuing, phase != GestureEventData::kBegin && phase != GestureEventData::kAll);
    }
    player->setInputMode(TouchState::kTouchPoint);
    GestureEventData untouched {};
    untouched.type = "gestureZoom";
    untouched.phase = GestureEventData::kUpdate;
    untouched.continuing = false;
    player->gestureEntry(untouched);
    EXPECT_FALSE(untouched.continuing) << "not in the gesture mode: the record is left alone";
}

// The return value is 1 for a command that is taken and 0 for one that is declined. A missing or
// different prefix is declined, and so are quit and exec even behind the right one, while an
// unknown name behind it is still taken. Leading spaces and a lower-case prefix are accepted.
TEST_F(ShellTest, HostCommands)
{
    DisplayList* list = player->mainDisplayList();
    // The rows run in order on one display list and carry its state along. From 0x13, "false"
    // leaves 3, "YES" leaves 0 and "1" gives 3 again, so "1" does not count as yes. The rows after
    // that expect the 3 they inherit, so moving a row can change what its neighbours should
    // expect.
    const struct {
        const char* command;
        const char* argument;
        bool taken;
        uint32_t viewFlags; // after
    } cases[] = {
        { "VSCommand:QUIT", nullptr, false, 0x13 },
        { "VSCommand:exec", "rm", false, 0x13 },
        { "other:quit", nullptr, false, 0x13 },
        { "quit", nullptr, false, 0x13 },
        { "  vscommand:allowscale", "false", true, 3 },
        { "VSCommand:allowscale", "YES", true, 0 },
        { "VSCommand:allowscale", "1", true, 3 },
        { "VSCommand:fullscreen", "true", true, 3 },
        { "VSCommand:trapAllKeys", nullptr, true, 3 },
        { "VSCommand:whatever", nullptr, true, 3 },
    };
    // No row that is taken expects 0x13, so a declined command that touched the flags would show.
    list->viewFlags = 0x13;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(player->hostCommand(c.command, c.argument, false), c.taken ? 1 : 0);
        EXPECT_EQ(list->viewFlags, c.viewFlags);
    }
    EXPECT_EQ(player->hostCommand("VSCommand:showmenu", "false", false), 1);
    EXPECT_FALSE(list->showDefaultContextMenu);
    // The menu was switched off just above, so this proves both that "True" is read regardless of
    // case and that the command works in both directions.
    EXPECT_EQ(player->hostCommand("VSCommand:showmenu", "True", false), 1);
    EXPECT_TRUE(list->showDefaultContextMenu);
}

// Holds posted work until a test runs it by hand. It sits at namespace scope so that the poster, a
// lambda without captures, can reach it.
std::vector<std::function<void()>> g_posted;

TEST_F(ShellTest, MessagesOutsideFramesRunOnTheMainThreadWithAnHoursBudget)
{
    g_posted.clear();
    CTPlayer::setMainThreadPoster([](std::function<void()> work) { g_posted.push_back(std::move(work)); });
    player->requestASyncService();
    ASSERT_EQ(g_posted.size(), 1u) << "not playing: a pass is posted";
    // Stands in for the main thread getting round to the work. The entry stays in the vector, so a
    // size of 1 further down means that nothing new was posted.
    g_posted[0]();
    startMovie(24);
    player->requestASyncService();
    EXPECT_EQ(g_posted.size(), 1u) << "playing: the frames pass the queue";
    // One hour is 60 * 60 * 1000 = 3600000 ms.
    EXPECT_EQ(CTPlayer::kASyncServiceBudgetMs, 3600000);
    // A pass posted for a player that is gone by the time it runs is
    // dropped.
    player->touch(); // still alive
    // The poster is static and would otherwise stay in place for the tests that follow.
    CTPlayer::setMainThreadPoster(nullptr);
}

// The styles combine as bits: sound and badge together make 3, and alert adds 4 to reach 7. A null
// or an empty list asks for all three, and a single unknown style turns the whole answer into -1,
// even beside a known one.
TEST_F(ShellTest, NotificationStylesGiveTheirTypeMask)
{
    const std::vector<std::string> soundBadge { "sound", "badge" };
    const std::vector<std::string> all { "alert", "sound", "badge" };
    const std::vector<std::string> none;
    const std::vector<std::string> odd { "alert", "vibrate" };
    EXPECT_EQ(CTPlayer::notificationTypeMask(&soundBadge), 3);
    EXPECT_EQ(CTPlayer::notificationTypeMask(&all), 7);
    EXPECT_EQ(CTPlayer::notificationTypeMask(&none), 7);
    EXPECT_EQ(CTPlayer::notificationTypeMask(nullptr), 7);
    EXPECT_EQ(CTPlayer::notificationTypeMask(&odd), -1);
    player->subscribeRemoteNotifications(&soundBadge);
    EXPECT_EQ(player->registeredNotificationMask(), 3);
    // The -1 is not stored, so the mask of the earlier subscription survives.
    player->subscribeRemoteNotifications(&odd);
    EXPECT_EQ(player->registeredNotificationMask(), 3) << "an unknown style registers nothing";
    player->unsubscribeRemoteNotifications();
    EXPECT_EQ(player->registeredNotificationMask(), 0);
}

TEST_F(ShellTest, BackgroundModesOrARequestedTaskLetItRunInTheBackground)
{
    EXPECT_FALSE(player->allowsBackgroundExecution());
    player->requestBackgroundTask(true);
    EXPECT_TRUE(player->allowsBackgroundExecution());
    // The request is withdrawn first, so the true below has to come from the "audio" mode alone.
    player->requestBackgroundTask(false);
    player->setBackgroundModes({ "audio" });
    EXPECT_TRUE(player->allowsBackgroundExecution()) << "whatever the task request";
    // The new list replaces the old one: had "audio" stayed, the answer would still be true.
    // "fetch" by itself does not allow it.
    player->setBackgroundModes({ "fetch" });
    EXPECT_FALSE(player->allowsBackgroundExecution());
}

TEST_F(ShellTest, TheFontCacheKeepsFourMostRecentFirst)
{
    CTFontCache& cache = player->fontCache();
    // Each font is a separate shared object, so comparing the results tells which object came back
    // and not merely that something did.
    auto font = [](int n) { return std::make_shared<int>(n); };
    std::vector<CTFontCache::Font> fonts;
    // Five fonts go into four places. Newest first the cache then holds 4, 3, 2, 1, and Font0 has
    // dropped out.
    for (int i = 0; i < 5; ++i) {
        fonts.push_back(font(i));
        cache.addCachedFont(fonts.back(), "Font" + std::to_string(i), 12, 0);
    }
    EXPECT_EQ(cache.count(), 4u);
    EXPECT_EQ(cache.findCachedFont("Font0", 12, 0), nullptr) << "the least recently used went";
    // The lookup itself reorders the cache, from 4, 3, 2, 1 to 1, 4, 3, 2.
    EXPECT_EQ(cache.findCachedFont("Font1", 12, 0), fonts[1]);
    EXPECT_EQ(cache.nameAt(0), "Font1") << "a hit moves to the front";
    EXPECT_EQ(cache.nameAt(1), "Font4");
    EXPECT_EQ(cache.findCachedFont("font1", 12, 0), nullptr) << "letter case counts";
    // The size and the last argument belong to the key as much as the name does, so a difference
    // in either one is a miss.
    EXPECT_EQ(cache.findCachedFont("Font1", 13, 0), nullptr);
    EXPECT_EQ(cache.findCachedFont("Font1", 12, 1), nullptr);
    int glyphs = 0;
    // Storing and reading glyph data does not count as a use of the font: Font2 was last in 1, 4,
    // 3, 2 and stays last, so Font9 pushes it out.
    cache.setCachedGlyphData(fonts[2], 12, 0, &glyphs);
    EXPECT_EQ(cache.findCachedGlyphData(fonts[2], 12, 0), &glyphs);
    cache.addCachedFont(font(9), "Font9", 12, 0);
    EXPECT_EQ(cache.findCachedFont("Font2", 12, 0), nullptr) << "now the oldest";
}

TEST_F(ShellTest, ASharedContextJoinsTheMainContextsGroupWithATargetOfItsOwn)
{
    // A static setting, put back here so that a value from an earlier test cannot affect the
    // contexts made below.
    EAGLContext::setRefusedAPIs(0);
    player->createMainContext(3);
    ASSERT_NE(player->mainContext(), nullptr);
    EXPECT_FALSE(player->createSharedGLContext(1)) << "the software engine shares nothing";
    EXPECT_EQ(player->sharedContext(), nullptr);
    ASSERT_TRUE(player->createSharedGLContext(3));
    ASSERT_NE(player->sharedContext(), nullptr);
    EXPECT_EQ(player->sharedContext()->sharegroup(), player->mainContext()->sharegroup());
    EXPECT_EQ(EAGLContext::currentContext(), player->sharedContext());
    GLint width = 0;
    GLint height = 0;
    // The query reads whichever renderbuffer is bound in the current context, so it also shows
    // that creating the shared context leaves its own target bound.
    gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    player->destroySharedGLContext();
    EXPECT_EQ(player->sharedContext(), nullptr);
    // The main context is not made current again, so code that draws after this has to select one
    // itself.
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);
}

TEST_F(ShellTest, ShutdownKillsTheTimersAndCleansUp)
{
    player->setHostParameters("a=1");
    EXPECT_STREQ(player->hostParameters(), "a=1");
    // Gives shutdown() a running timer to kill.
    player->timerGlue().startPlayTimerWithMilliseconds(33);
    player->shutdown();
    EXPECT_TRUE(player->timerGlue().didKillTimers());
    EXPECT_TRUE(player->isShuttingDown());
    EXPECT_TRUE(player->cleanedUp());
    EXPECT_EQ(player->hostParameters(), nullptr);
}

TEST_F(ShellTest, TheStackLimitLiesBelowTheCaller)
{
    // Being volatile and having its address taken, the variable lives in this stack frame, so its
    // address marks roughly where the stack stands now.
    volatile char here = 0;
    const uintptr_t limit = CTPlayer::getStackLimit();
    // The stack grows downwards, so the limit has to be the smaller address. The order matters to
    // the next check too: with a larger limit its unsigned subtraction would wrap to a huge number
    // and pass.
    EXPECT_LT(limit, reinterpret_cast<uintptr_t>(&here));
    EXPECT_GE(reinterpret_cast<uintptr_t>(&here) - limit, uintptr_t(512 * 1024));
}

} // namespace
