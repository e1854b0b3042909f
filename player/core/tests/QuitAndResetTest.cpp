// player/core/tests/QuitAndResetTest.cpp: the quit check, the reset's
// shared-object flush, run statistics and global object, the stage size of
// a view and its override, and the script timeout across debugger halts.
#include "player/core/DebuggerSettings.h"
#include "player/core/PlayerPacing.h"
#include "player/core/VMBinding.h"
#include "player/core/tests/LegacyPlayerFixture.h"

#include "platform/ios/PlatformView.h"
#include "player/core/IntervalMgr.h"
#include "player/core/IntervalTimer.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

#include <string>
#include <vector>

namespace {

struct FlushFailure { };

// Records what the reset and the views ask of the VM binding.
class RecordingBinding final : public CorePlayer::VMBinding {
public:
    void dispatchThrottleEvent(const char*, double) override { }
    void dispatchEnterFrame() override { }
    void executeQueuedActions() override { }
    void setHeld(bool) override { }
    void pauseTimeout() override { ++pauses; }
    void resumeTimeout() override { ++resumes; }
    void announceStageResize() override { ++resizes; }
    bool reportingUncaughtError() const override { return reporting; }
    void runReportingErrors(const std::function<void()>& work, bool report) override
    {
        try {
            work();
        } catch (const FlushFailure&) {
            reports.push_back(report);
        }
    }
    int pauses = 0;
    int resumes = 0;
    int resizes = 0;
    bool reporting = false;
    std::vector<bool> reports;
};

class CountingSharedObjects final : public CorePlayer::SharedObjectList {
public:
    void flushAll() override
    {
        ++flushes;
        if (fail)
            throw FlushFailure();
    }
    void destroyAll() override { ++destructions; }
    int flushes = 0;
    int destructions = 0;
    bool fail = false;
};

class FixedView final : public PlatformView {
public:
    Bounds bounds() const override { return size; }
    bool isFullScreen() const override { return fullScreen; }
    Bounds size { 0, 0, 320, 480 };
    bool fullScreen = false;
};

// Sets the abort flag when it fires; the reset that follows deletes it, so
// what it saw is kept by the test.
class AbortingTimer final : public IntervalTimer {
public:
    struct Seen {
        int fires = 0;
        bool quitInside = true;
    };
    AbortingTimer(CorePlayer* player, Seen& seen)
        : IntervalTimer(true, player, nullptr, nullptr, 10)
        , m_seen(seen)
    {
    }
    void fire() override
    {
        ++m_seen.fires;
        player()->setAbortFlag(true);
        m_seen.quitInside = player()->quitIfAborted();
    }

private:
    Seen& m_seen;
};

class QuitPlayer final : public NoticePlayer {
public:
    using NoticePlayer::NoticePlayer;
    int hostCommand(const char* command, const char*, bool) override
    {
        commands.push_back(command);
        return 1;
    }
    int32_t clock() override { return now; }
    std::vector<std::string> commands;
    int32_t now = 1000;
};

class QuitAndResetTest : public LegacyPlayerFixture {
protected:
    RecordingBinding& bind()
    {
        auto binding = std::make_unique<RecordingBinding>();
        RecordingBinding* made = binding.get();
        player()->setVMBinding(std::move(binding));
        return *made;
    }
    // A "broadcastMessage" on global.objectName that counts its calls.
    int* countBroadcasts(const char* objectName)
    {
        static int count;
        count = 0;
        LegacyScriptObject* target = newObject();
        target->setMemberByName(
            "broadcastMessage", object(nativeFunction([](LegacyNativeCall&) { ++count; })), 0);
        player()->getGlobalObject(true)->setMemberByName(objectName, object(target), 0);
        return &count;
    }
};

TEST_F(QuitAndResetTest, QuitIsSentOnceAndOnlyAfterTheTimerDispatch)
{
    QuitPlayer quitting(gc());
    AbortingTimer::Seen seen;
    auto* timer = new AbortingTimer(&quitting, seen);
    int32_t id = 0;
    ASSERT_TRUE(quitting.intervals()->addTimer(timer, id));
    quitting.setMovieReady(true);
    quitting.startMovieClock();
    quitting.now += 100;
    quitting.intervals()->serviceTimers();
    ASSERT_EQ(seen.fires, 1);
    EXPECT_FALSE(seen.quitInside);
    EXPECT_EQ(quitting.commands, std::vector<std::string> { "VSCommand:quit" });
    EXPECT_EQ(quitting.intervals()->timerCount(), 0) << "the reset removed every timer";
    EXPECT_TRUE(quitting.quitIfAborted());
    EXPECT_EQ(quitting.commands.size(), 1u);
}

TEST_F(QuitAndResetTest, WhileAnUncaughtErrorIsReportedTheCheckOnlyAnswersTheFlag)
{
    RecordingBinding& binding = bind();
    binding.reporting = true;
    player()->setAbortFlag(true);
    EXPECT_TRUE(player()->quitIfAborted());
    player()->setAbortFlag(false);
    EXPECT_FALSE(player()->quitIfAborted());
}

TEST_F(QuitAndResetTest, AResetFlushesSharedObjectsAndReportsAFlushError)
{
    RecordingBinding& binding = bind();
    CountingSharedObjects objects;
    player()->setSharedObjectList(&objects);
    objects.fail = true;
    player()->resetPlayer(false);
    EXPECT_EQ(objects.flushes, 1);
    EXPECT_EQ(objects.destructions, 1) << "the reset goes on after the error";
    EXPECT_EQ(binding.reports, std::vector<bool> { true });
    // A closing player drops the error unreported.
    player()->setClosing(true);
    player()->resetPlayer(false);
    EXPECT_EQ(binding.reports, (std::vector<bool> { true, false }));
    player()->setSharedObjectList(nullptr);
}

TEST_F(QuitAndResetTest, AResetWithoutAStartedClockZeroesTheStatisticsOnly)
{
    player()->setMovieReady(true);
    player()->pacing().updateRunStatistics();
    ASSERT_NE(player()->pacing().statsStartTime(), 0);
    ASSERT_FALSE(player()->movieClockStarted());
    const int32_t timers = player()->timerCount();
    player()->resetPlayer(false);
    EXPECT_EQ(player()->pacing().statsStartTime(), 0);
    EXPECT_EQ(player()->frameCount(), 0);
    EXPECT_EQ(player()->skipCount(), 0);
    EXPECT_EQ(player()->timerCount(), timers);
    EXPECT_FALSE(player()->pendingResumeWork());
}

TEST_F(QuitAndResetTest, AQuitResetDropsTheGlobalObjectAndKeepsLevelZero)
{
    LegacyScriptObject* global = player()->getGlobalObject(true);
    ASSERT_NE(player()->findLevelMovie(ScriptPlayer::kGlobalLevel), nullptr);
    player()->resetPlayer(false);
    EXPECT_EQ(player()->getGlobalObject(false), global);
    EXPECT_EQ(level0()->parent(), player()->displayTop());
    player()->resetPlayer(true);
    EXPECT_EQ(player()->getGlobalObject(false), nullptr);
    EXPECT_EQ(player()->findLevelMovie(ScriptPlayer::kGlobalLevel), nullptr);
    EXPECT_NE(player()->getGlobalObject(true), nullptr) << "the next use builds a fresh one";
    // A closing player leaves level 0 off the display list.
    player()->setClosing(true);
    player()->resetPlayer(true);
    EXPECT_EQ(level0()->parent(), nullptr);
}

TEST_F(QuitAndResetTest, LevelZeroShowsTheVersionFromTheStartAndAfterEachReset)
{
    LegacyScriptObject* root = clip(level0());
    EXPECT_EQ(text(get(root, "$version")), "IOS 32,0,0,100");
    root->setMemberByName("$version", string("changed"), 0);
    player()->resetPlayer(false);
    EXPECT_EQ(text(get(clip(level0()), "$version")), "IOS 32,0,0,100");
}

TEST_F(QuitAndResetTest, OnlyAChangedStageSizeIsAnnounced)
{
    RecordingBinding& binding = bind();
    int* broadcasts = countBroadcasts("Stage");
    FixedView view;
    DisplayList& list = *player()->mainDisplayList();
    list.setPlatformView(&view);
    list.contentScale = 2;
    View::resize(list, View::kRedrawNow);
    EXPECT_EQ(list.stageWidth, 640);
    EXPECT_EQ(list.stageHeight, 960);
    EXPECT_EQ(*broadcasts, 1);
    EXPECT_EQ(binding.resizes, 1);
    EXPECT_EQ(list.redrawsNow, 1);
    View::resize(list, View::kScheduleRedraw);
    EXPECT_EQ(*broadcasts, 1) << "the same size sends no onResize";
    view.size.width = 300;
    View::updateStageSize(list);
    EXPECT_EQ(list.stageWidth, 600);
    EXPECT_EQ(*broadcasts, 2);
    // Content of API level 9 and later with its own scale mode takes the
    // movie's frame.
    player()->lowerApiLevel(9);
    list.viewFlags = 0;
    player()->rootMovie()->setStageSize(550, 400);
    View::updateStageSize(list);
    EXPECT_EQ(list.stageWidth, 550);
    EXPECT_EQ(*broadcasts, 2);
}

TEST_F(QuitAndResetTest, AnOverrideIsCutTo2880TwipsAndShownFullScreen)
{
    FixedView view;
    view.fullScreen = true;
    DisplayList& list = *player()->mainDisplayList();
    list.setPlatformView(&view);
    player()->setStageSizeOverride(100, 5000, -20, 1000);
    const SRECT& cut = player()->stageSizeOverride();
    EXPECT_EQ(cut.xmin, 100);
    EXPECT_EQ(cut.xmax, 2980);
    EXPECT_EQ(cut.ymin, -20);
    EXPECT_EQ(cut.ymax, 1000);
    EXPECT_EQ(list.viewRect.xmax, 2980);
    EXPECT_EQ(list.viewRectFlags, DisplayList::kNoScale | 0x100);
    EXPECT_EQ(list.redrawsNow, 1);
    player()->setStageSizeOverride(100, 5000, -20, 1000);
    EXPECT_EQ(list.redrawsNow, 1) << "an unchanged override does not resize";
}

TEST_F(QuitAndResetTest, HaltsPauseTheTimeoutOnceAndAReleaseResumesItOnce)
{
    RecordingBinding& binding = bind();
    player()->setDebuggerHalted(true);
    player()->setDebuggerHalted(true);
    EXPECT_EQ(binding.pauses, 1);
    EXPECT_TRUE(player()->debuggerHalted());
    player()->setDebuggerHalted(false);
    player()->notifyDebugger();
    EXPECT_EQ(binding.resumes, 1);
    EXPECT_FALSE(player()->debuggerHalted());
}

TEST_F(QuitAndResetTest, DebuggerSettingsRoundTripThroughTheSettingsStore)
{
    CorePlayer::DebuggerSettings read;
    player()->readDebuggerSettings(read);
    EXPECT_FALSE(read.localhost);
    EXPECT_EQ(read.machine, "");
    EXPECT_EQ(read.port, 0);
    CorePlayer::DebuggerSettings written;
    written.localhost = true;
    written.machine = "host.example";
    written.listenForConnection = true;
    written.port = 7935;
    player()->writeDebuggerSettings(written);
    player()->readDebuggerSettings(read);
    EXPECT_TRUE(read.localhost);
    EXPECT_EQ(read.machine, "host.example");
    EXPECT_FALSE(read.dontShow);
    EXPECT_TRUE(read.listenForConnection);
    EXPECT_EQ(read.port, 7935);
}

} // namespace
