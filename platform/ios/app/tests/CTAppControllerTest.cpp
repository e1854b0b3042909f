// platform/ios/app/tests/CTAppControllerTest.cpp: the delegate's start-up
// (the arguments content receives, the content folder, the entry into the
// VM on the next turn, the URLs it is opened with), its redraw timer and its
// message pump.
#include "platform/ios/app/CTAppController.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/app/ApplicationMain.h"
#include "platform/ios/app/CTAppRuntime.h"
#include "platform/ios/app/CTApplication.h"
#include "platform/ios/app/PlayerLifecycleListener.h"
#include "platform/ios/input/CTStageView.h"
#include "platform/ios/player/CTViewClient.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "runtime/vm/core/CompatibilityFlags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace appcontrollertest {

using Args = std::vector<std::string>;

// Keeps each activation change in order, so a test can check both how many reached the VM binding
// and their values.
class ActivationBinding : public RecordingBinding {
public:
    void dispatchActivate(bool active) override { activations.push_back(active); }
    std::vector<bool> activations;
};

// The runtime of these tests: the fixture's player, and a loop of a few
// turns of the main run loop.
class TestRuntime final : public CTAppRuntime {
public:
    explicit TestRuntime(CTPlayer* player)
        : m_player(player)
    {
    }
    // Runs inside the delegate's launch. It notes whether the VM has been entered by then, and its
    // status decides whether start-up goes on.
    int launch(const std::string& home, const std::string& content, bool) override
    {
        launchedHome = home;
        launchedContent = content;
        entered.push_back(CTAppController::shared()->haveEnteredTvm());
        return launchStatus;
    }
    CTPlayer* player() override { return m_player; }
    CTLaunchOptions launchOptions() override { return options; }
    void terminate() override { ++terminations; }
    // Three turns at loop times 10, 20 and 30. The VM state is noted before the first turn, so
    // together with the note from launch it brackets the time in which entry would be too early.
    int run() override
    {
        for (int turn = 1; turn <= 3; ++turn) {
            if (turn == 1)
                entered.push_back(CTAppController::shared()->haveEnteredTvm());
            MainRunLoop::main().runTurn(turn * 10);
            if (turn == 1 && afterFirstTurn)
                afterFirstTurn();
        }
        // The exit code goes through the delegate while run returns its own status, so a test can
        // tell which of the two applicationMain hands back.
        CTAppController::shared()->setExitCode(exitCode);
        return runStatus;
    }

    std::string launchedHome;
    std::string launchedContent;
    std::vector<bool> entered;
    // Called between the first and second turns, when the block that enters the VM has already
    // run.
    std::function<void()> afterFirstTurn;
    int launchStatus = 0;
    int runStatus = 0;
    int exitCode = 0;
    int terminations = 0;
    CTLaunchOptions options;

private:
    CTPlayer* m_player;
};

class CTAppControllerTest : public PlayerFixture {
protected:
    // The base comes first because it provides the player. The main run loop, bundle path and
    // active descriptor are shared by the whole process, so each test sets them up afresh; a block
    // left by an earlier test would otherwise run in this one.
    void SetUp() override
    {
        PlayerFixture::SetUp();
        MainRunLoop::main().reset();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        bundle = std::filesystem::temp_directory_path() / ("app-bundle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(bundle);
        CTFileManager::setBundlePath(bundle.c_str());
        CTAppDescriptor::setActive(&descriptor);
    }
    void TearDown() override
    {
        // The active descriptor is a pointer to this fixture's member, so it is cleared before the
        // member is destroyed.
        CTAppDescriptor::setActive(nullptr);
        CTFileManager::setBundlePath(nullptr);
        std::filesystem::remove_all(bundle);
        MainRunLoop::main().reset();
        PlayerFixture::TearDown();
    }
    // Takes the arguments by value because argv needs pointers to writable characters. They point
    // into this copy, which lives until applicationMain returns.
    int runMain(TestRuntime& runtime, Args args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        return applicationMain(int(argv.size()), argv.data(), runtime);
    }

    std::filesystem::path bundle;
    CTAppDescriptor descriptor;
};

TEST(CTAppControllerLaunch, ArgumentsContentReceives)
{
    // The system's flag is dropped only directly after the executable's name: in the third row it
    // comes second and stays. A queue that isn't empty replaces everything after the name, so "a"
    // and "b" give way to "f1" and "f2".
    const struct {
        Args process;
        Args queue;
        Args expected;
    } cases[] = {
        { { "exe", "-RegisterForSystemEvents", "x" }, {}, { "exe", "x" } },
        { { "exe", "-RegisterForSystemEvents" }, {}, { "exe" } },
        { { "exe", "x", "-RegisterForSystemEvents" }, {}, { "exe", "x", "-RegisterForSystemEvents" } },
        { { "exe", "a", "b" }, { "f1", "f2" }, { "exe", "f1", "f2" } },
        { { "exe" }, {}, { "exe" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTAppController::launchArguments(c.process, c.queue), c.expected) << c.process.size();
}

TEST(CTAppControllerLaunch, ContentFolderOfTheInitialContent)
{
    // Relative content gives its own folder under the home, and a bare file name gives the home
    // itself. For a web address the result is one fixed folder, with nothing of the address's
    // "/a/b" in it.
    EXPECT_EQ(CTAppController::contentDirectory("/h", "app/main.qmv"), "/h/app");
    EXPECT_EQ(CTAppController::contentDirectory("/h", "main.qmv"), "/h");
    EXPECT_EQ(
        CTAppController::contentDirectory("/h", "http://example.test/a/b/c.qmv"), "/h/ZARN.app/TestApps/URL");
}

TEST(CTAppControllerPump, BudgetIsAboutThreeFrameIntervals)
{
    // Three intervals at 30 frames a second are 100 ms and the budget is 101; at 60 they are 50 ms
    // and so is the budget. A zero interval gives a zero budget.
    EXPECT_EQ(CTAppController::asyncBudgetMs(1000.0 / 30), 101);
    EXPECT_EQ(CTAppController::asyncBudgetMs(1000.0 / 60), 50);
    EXPECT_EQ(CTAppController::asyncBudgetMs(0), 0);
}

TEST_F(CTAppControllerTest, TheVMIsEnteredOnTheNextTurnWithTheBundlesDescriptorThenThePlayerActivates)
{
    std::filesystem::create_directories(bundle / "META-INF" / "ZARN");
    std::ofstream(bundle / "META-INF" / "ZARN" / "application.xml") << "<application/>";
    // Content at a web address makes the launch use the fixed URL folder, which is checked below
    // against the content path given to the runtime.
    descriptor.setValue(
        "CTInitialWindowContent", CTAppDescriptor::Value::ofText("http://example.test/main.qmv"));
    // The player owns the binding. The raw pointer is kept to read the record afterwards and is
    // good only while the player holds this binding.
    ActivationBinding* binding = new ActivationBinding;
    player->setVMBinding(std::unique_ptr<CorePlayer::VMBinding>(binding));
    // Starts from an inactive player, so that start-up has a change to make. Whatever this call
    // itself recorded is cleared, which leaves only the activations made by the launch.
    player->setActive(false);
    binding->activations.clear();
    TestRuntime runtime(player);
    runtime.exitCode = 7;
    // The descriptor is the one the VM's entry read, whatever the bundle
    // holds later.
    std::optional<std::string> stored;
    // Deletes the file right after the turn that enters the VM, then asks the delegate for the
    // text. An answer read from disk at this point would be empty.
    runtime.afterFirstTurn = [&] {
        std::filesystem::remove(bundle / "META-INF" / "ZARN" / "application.xml");
        stored = CTAppController::shared()->applicationDescriptorXml();
    };
    // Opened from a notification: its payload waits in the descriptor for
    // the launch's invoke.
    runtime.options.remoteNotification = std::map<std::string, std::string> { { "aps", "sundae" } };
    // The runtime's run returns 0, so the 7 can only come from the exit code set on the delegate.
    EXPECT_EQ(runMain(runtime, { "exe", "-RegisterForSystemEvents", "x" }), 7);
    EXPECT_EQ(descriptor.notificationPayload(), runtime.options.remoteNotification);
    // The first false was noted inside launch, the second after it but before the first turn ran.
    EXPECT_EQ(runtime.entered, (std::vector<bool> { false, false })) << "not inside the launch";
    EXPECT_EQ(runtime.launchedContent, runtime.launchedHome + "/ZARN.app/TestApps/URL");
    EXPECT_EQ(descriptor.args(), (Args { "exe", "x" }));
    EXPECT_EQ(stored, std::optional<std::string>("<application/>"));
    // Exactly one activation: a second one, or a deactivation in between, would lengthen the list.
    EXPECT_EQ(binding->activations, (std::vector<bool> { true }));
    EXPECT_TRUE(player->isActive());
}

// The bundle folder exists but holds no application.xml. The entry must still set the player and
// the arguments, so code that uses the descriptor text has to allow for its absence.
TEST_F(CTAppControllerTest, AMissingDescriptorFileLeavesItUnsetAndTheRestRuns)
{
    TestRuntime runtime(player);
    CTApplication application(0, nullptr);
    CTAppController delegate(runtime);
    ASSERT_EQ(delegate.didFinishLaunching(), 0);
    // didFinishLaunching only posts the entry; this turn carries it out.
    MainRunLoop::main().runTurn(1);
    EXPECT_TRUE(delegate.haveEnteredTvm());
    EXPECT_FALSE(delegate.applicationDescriptorXml().has_value());
    EXPECT_EQ(application.platformPlayer(), player);
    EXPECT_TRUE(descriptor.args().has_value());
}

// What the delegate is opened with before it enters the VM goes into the
// launch's invoke; after, each open is an invoke of its own on the sink.
TEST_F(CTAppControllerTest, OpensWaitForTheVMThenAreTheirOwnInvokes)
{
    struct Sink : LaunchEventSink {
        void status(const std::string&, const std::string&) override { }
        // An open without arguments is recorded as an empty string and a null argument as "null",
        // so neither can pass for a real address.
        bool invoke(const InvokeRequest& request) override
        {
            urls.push_back(request.arguments.empty() ? "" : request.arguments.front().value_or("null"));
            return false;
        }
        std::vector<std::string> urls;
    } sink;
    TestRuntime runtime(player);
    CTApplication application(0, nullptr);
    CTAppController delegate(runtime);
    delegate.setLaunchEventSink(&sink, 25);
    ASSERT_EQ(delegate.didFinishLaunching(), 0);
    // Still before the first turn, so the address is stored in the descriptor and the sink hears
    // nothing. The activity that follows is also accepted but leaves the stored address as it was.
    EXPECT_TRUE(delegate.handleOpenURL("parlour://launch"));
    EXPECT_TRUE(delegate.continueUserActivity("parlour.handoff", "https://parlour.test/x"));
    EXPECT_EQ(descriptor.urlToOpen(), "parlour://launch");
    EXPECT_TRUE(sink.urls.empty());
    MainRunLoop::main().runTurn(1);
    ASSERT_TRUE(delegate.haveEnteredTvm());
    // The address that waited becomes the first argument of the launch's invoke.
    EXPECT_EQ(launchInvoke(descriptor, 25).arguments.front(), "parlour://launch");
    // From here both ways of opening reach the sink at once, in call order, and the descriptor
    // keeps the launch's address instead of taking the later ones.
    EXPECT_TRUE(delegate.openURL("parlour://later", std::string("com.x"), std::nullopt));
    EXPECT_TRUE(delegate.continueUserActivity("NSUserActivityTypeBrowsingWeb", "https://parlour.test/b"));
    EXPECT_EQ(sink.urls, (Args { "parlour://later", "https://parlour.test/b" }));
    EXPECT_EQ(descriptor.urlToOpen(), "parlour://launch");
    // Without a sink an open is still reported as handled; the count of 2 shows that the detached
    // sink wasn't called.
    delegate.setLaunchEventSink(nullptr, 0);
    EXPECT_TRUE(delegate.handleOpenURL("parlour://unheard"));
    EXPECT_EQ(sink.urls.size(), 2u);
}

// Files offered before the VM is entered join the launch's arguments only
// for a process the system started (its "-psn_" argument); once the VM runs
// they are one invoke of their paths, whose cancellation the delegate keeps.
TEST_F(CTAppControllerTest, FilesWaitForTheVMOnlyWhenTheSystemStartedItThenAreOneInvoke)
{
    struct Sink : LaunchEventSink {
        void status(const std::string&, const std::string&) override { }
        // Returning true marks the invoke as cancelled, which is what lastInvokeEventCancelled
        // reports further down.
        bool invoke(const InvokeRequest& request) override
        {
            for (const auto& argument : request.arguments)
                paths.push_back(argument.value_or("null"));
            return true; // a listener cancelled it
        }
        std::vector<std::string> paths;
    } sink;
    // In the first row the "-psn_" argument itself is gone and the two files take its place. In
    // the second the files don't show up in the arguments at all, though openFiles still returns
    // true.
    const struct {
        Args process;
        Args launched;
    } cases[] = {
        { { "parlour", "-psn_0_42" }, { "parlour", "/a.txt", "/b c.txt" } },
        { { "parlour", "x" }, { "parlour", "x" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process[1]);
        // Each case starts a new launch at turn 1, so the loop must hold nothing from the case
        // before.
        MainRunLoop::main().reset();
        Args process = c.process;
        std::vector<char*> argv;
        for (std::string& arg : process)
            argv.push_back(arg.data());
        TestRuntime runtime(player);
        // The process's arguments reach the delegate by way of the application object, which is
        // therefore made first.
        CTApplication application(int(argv.size()), argv.data());
        CTAppController delegate(runtime);
        delegate.setLaunchEventSink(&sink, 25);
        ASSERT_EQ(delegate.didFinishLaunching(), 0);
        EXPECT_TRUE(delegate.openFiles({ "/a.txt", "/b c.txt" }));
        MainRunLoop::main().runTurn(1);
        ASSERT_TRUE(delegate.haveEnteredTvm());
        EXPECT_EQ(descriptor.args().value_or(Args {}), c.launched);
        // No invoke in either case: files offered before entry are not sent later as an event of
        // their own.
        EXPECT_TRUE(sink.paths.empty());
        EXPECT_TRUE(delegate.openFiles({ "/later.txt" }));
        EXPECT_EQ(sink.paths, Args { "/later.txt" });
        EXPECT_TRUE(delegate.lastInvokeEventCancelled());
        // The sink is shared by both cases, so its record is emptied for the next one.
        sink.paths.clear();
        delegate.setLaunchEventSink(nullptr, 0);
    }
}

// A status other than 0 from the runtime's launch becomes the result of applicationMain. The empty
// loop shows that the block which would enter the VM was not left behind.
TEST_F(CTAppControllerTest, AFailedLaunchEndsWithItsStatusAndNeverEntersTheVM)
{
    TestRuntime runtime(player);
    runtime.launchStatus = 3;
    EXPECT_EQ(runMain(runtime, { "exe" }), 3);
    EXPECT_FALSE(MainRunLoop::main().hasPending());
}

TEST_F(CTAppControllerTest, TheRedrawTimerFiresOnceAndStopsHarmlessly)
{
    TestRuntime runtime(player);
    CTAppController delegate(runtime);
    // The delay counts from the loop's time, which is 0 after the reset: at 249 the timer is still
    // waiting and at 250 it is due.
    delegate.startRedrawTimer(250);
    MainRunLoop::main().runTurn(249);
    EXPECT_TRUE(delegate.redrawTimerRunning());
    MainRunLoop::main().runTurn(250);
    EXPECT_FALSE(delegate.redrawTimerRunning());
    // Stopping must take the timer out of the loop, not just mark it as stopped, because
    // hasPending would still find it. The second stop has nothing to do.
    delegate.startRedrawTimer(250);
    delegate.stopRedrawTimer();
    delegate.stopRedrawTimer();
    EXPECT_FALSE(MainRunLoop::main().hasPending());
}

TEST_F(CTAppControllerTest, NoticesWhileAPassIsPendingScheduleNone)
{
    TestRuntime runtime(player);
    CTAppController delegate(runtime);
    // The first notice schedules a pass and raises the pending flag; while the flag is up, further
    // notices add no pass.
    delegate.notifyASyncMessages();
    EXPECT_TRUE(delegate.asyncNotificationPending());
    // Posted after the pass: it runs once the pass cleared the flag, and
    // notifies again, which schedules the next turn's pass. A pass the
    // other thread's notices had scheduled would run after it and clear
    // the flag once more.
    MainRunLoop::main().post([&] {
        EXPECT_FALSE(delegate.asyncNotificationPending());
        delegate.notifyASyncMessages();
    });
    // Notices may come from other threads. All hundred arrive while the first pass is pending, and
    // joining before the turn makes sure that none of them lands during or after that pass.
    std::thread other([&] {
        for (int i = 0; i < 100; ++i)
            delegate.notifyASyncMessages();
    });
    other.join();
    MainRunLoop::main().runTurn(1);
    // Order within the turn: the pass clears the flag, then the posted block raises it again for
    // turn 2. A surplus pass queued behind the block would have left it cleared here.
    EXPECT_TRUE(delegate.asyncNotificationPending()) << "one pass ran in the turn";
    MainRunLoop::main().runTurn(2);
    EXPECT_FALSE(delegate.asyncNotificationPending());
}

TEST_F(CTAppControllerTest, ThePlayingPlayersRequestReachesThePump)
{
    TestRuntime runtime(player);
    CTAppController delegate(runtime);
    startMovie(30);
    ASSERT_TRUE(player->isPlaying());
    // Nothing calls the delegate directly here: the player's own request for service must find its
    // way to the delegate's pump and raise the same flag.
    player->requestASyncService();
    EXPECT_TRUE(delegate.asyncNotificationPending());
}

} // namespace appcontrollertest

namespace appcontrollertest {

// The delegate's answers to the system's life-cycle calls, on a playing
// player.
class CTAppLifecycleTest : public CTAppControllerTest {
protected:
    // The movie plays before the delegate exists, and the delegate is made last because it is
    // given a reference to the runtime.
    void SetUp() override
    {
        CTAppControllerTest::SetUp();
        startMovie(30);
        player->addEventListener(&PlayerLifecycleListener::shared());
        runtime = std::make_unique<TestRuntime>(player);
        delegate = std::make_unique<CTAppController>(*runtime);
    }
    void TearDown() override
    {
        // Reverse order of creation: the delegate goes before the runtime it refers to. The device
        // description is shared by the process and is put back, since one test changes the model.
        delegate.reset();
        runtime.reset();
        player->removeEventListener(&PlayerLifecycleListener::shared());
        PlatformCapabilities::setDevice(DeviceDescription());
        CTAppControllerTest::TearDown();
    }

    std::unique_ptr<TestRuntime> runtime;
    std::unique_ptr<CTAppController> delegate;
};

TEST_F(CTAppLifecycleTest, TheBackgroundPausesUnlessASoundPlaysWithTheAudioModeOrATaskBegins)
{
    // Sound and audio mode count only together: either one alone pauses. A task that begins keeps
    // the player running without any sound, as in the last row.
    const struct {
        bool audioMode;
        bool soundPlays;
        bool task;
        bool paused;
    } cases[] = {
        { true, false, false, true },
        { true, true, false, false },
        { false, true, false, true },
        { true, false, true, false },
    };
    for (const auto& c : cases) {
        player->setBackgroundModes(
            c.audioMode ? std::vector<std::string> { "audio" } : std::vector<std::string> {});
        if (c.soundPlays)
            player->setSoundActive(true);
        // This only records the request; the task itself begins when the application enters the
        // background.
        player->requestBackgroundTask(c.task);
        delegate->applicationDidEnterBackground();
        EXPECT_TRUE(delegate->inResignation());
        EXPECT_EQ(player->paused(), c.paused) << c.audioMode << c.soundPlays << c.task;
        EXPECT_EQ(delegate->isBackgroundTaskRunning(), c.task);
        // Returning to the foreground resumes the player and ends the task, so the next row starts
        // from a running player with no task.
        delegate->applicationWillEnterForeground();
        EXPECT_FALSE(player->paused());
        EXPECT_FALSE(delegate->isBackgroundTaskRunning());
        if (c.soundPlays)
            player->setSoundActive(false);
    }
}

// The field being edited when the application leaves for the background is
// kept in view above the keyboard; without the keyboard nothing scrolls.
TEST_F(CTAppLifecycleTest, TheBackgroundKeepsTheEditedFieldInView)
{
    struct KeyboardClient final : CTViewClient {
        // The counter lives outside the client because the view takes ownership of the client; the
        // test can read it whatever happens to the client.
        KeyboardClient(CTPlayer* player, int& scrolls)
            : CTViewClient(100, 100, player)
            , scrolls(scrolls)
        {
        }
        bool isKeyboardActive() const override { return keyboard; }
        void scrollEditTextIntoView() override { ++scrolls; }
        DisplayContext* makeContext(ContextKind, View&, bool, const int32_t[2]) override { return nullptr; }
        bool keyboard = true;
        int& scrolls;
    };
    int scrolls = 0;
    auto owned = std::make_unique<KeyboardClient>(player, scrolls);
    // Moving the unique_ptr leaves the object where it is, so this reference stays good until the
    // view's client is replaced.
    KeyboardClient& client = *owned;
    player->mainDisplayList()->view().setClient(std::move(owned));
    delegate->applicationDidEnterBackground();
    EXPECT_EQ(scrolls, 1);
    delegate->applicationWillEnterForeground();
    // The second trip to the background differs only in the keyboard, and the count stays at 1.
    client.keyboard = false;
    delegate->applicationDidEnterBackground();
    EXPECT_EQ(scrolls, 1);
    delegate->applicationWillEnterForeground();
    // Releases the client while the counter it refers to still exists.
    player->mainDisplayList()->view().setClient(nullptr);
}

TEST_F(CTAppLifecycleTest, AnExpiredTaskPausesAndTheNextActivationResumes)
{
    player->requestBackgroundTask(true);
    // The task's time runs on the loop's clock: it is alive at 999 and expired at 1000, when the
    // player pauses without another call from the system.
    delegate->setBackgroundTaskTime(1000);
    delegate->applicationDidEnterBackground();
    MainRunLoop::main().runTurn(999);
    EXPECT_FALSE(player->paused());
    MainRunLoop::main().runTurn(1000);
    EXPECT_TRUE(player->paused());
    EXPECT_FALSE(delegate->isBackgroundTaskRunning());
    // The foreground call is left out on purpose of the case: activation by itself must undo the
    // pause made by the expiry.
    delegate->applicationDidBecomeActive();
    EXPECT_FALSE(player->paused());
    EXPECT_TRUE(player->isActive());
}

TEST_F(CTAppLifecycleTest, ExitingOnSuspendOnlyResigns)
{
    CTAppDescriptor::Value exits;
    exits.kind = CTAppDescriptor::Value::Kind::Bool;
    exits.number = 1;
    exits.text = "true";
    // With this entry set, going to the background makes the player inactive but doesn't pause it,
    // even though it is silent and has no task.
    descriptor.setValue("UIApplicationExitsOnSuspend", exits);
    delegate->applicationDidEnterBackground();
    EXPECT_TRUE(delegate->inResignation());
    EXPECT_FALSE(player->isActive());
    EXPECT_FALSE(player->paused());
}

TEST_F(CTAppLifecycleTest, OnlyThatTabletRedrawsAQuarterSecondAfterEachActivation)
{
    // The same sequence runs on two models, and the redraw timer is expected on the first alone.
    for (const char* model : { "iPad3,1", "iPad4,1" }) {
        DeviceDescription device;
        device.model = model;
        PlatformCapabilities::setDevice(device);
        delegate->applicationWillResignActive();
        delegate->applicationDidBecomeActive();
        EXPECT_EQ(delegate->redrawTimerRunning(), std::string(model) == "iPad3,1") << model;
        // Resigning stops it.
        delegate->applicationWillResignActive();
        EXPECT_FALSE(delegate->redrawTimerRunning());
        // Leaves the delegate active, so the next model begins with a real resignation.
        delegate->applicationDidBecomeActive();
    }
}

TEST_F(CTAppLifecycleTest, ResigningThrottlesASilentPlayerAndActivationRestoresIt)
{
    delegate->applicationWillResignActive();
    EXPECT_TRUE(player->throttled());
    EXPECT_FALSE(player->appInForeground());
    // Resigning twice and activating once must restore the player fully, so resignations are not
    // counted against activations.
    delegate->applicationWillResignActive();
    delegate->applicationDidBecomeActive();
    EXPECT_FALSE(player->throttled());
    EXPECT_TRUE(player->appInForeground());
}

TEST_F(CTAppLifecycleTest, ASecondTerminationDoesNothing)
{
    delegate->applicationWillTerminate();
    delegate->applicationWillTerminate();
    // The runtime may be ended just once, however often the system announces the termination.
    EXPECT_EQ(runtime->terminations, 1);
    EXPECT_TRUE(delegate->inSystemInitiatedExitSequence());
    // The runtime's exit code is the process's, and the exit no longer the
    // system's.
    delegate->exitWithCode(3);
    EXPECT_EQ(delegate->exitCode(), 3);
    EXPECT_FALSE(delegate->inSystemInitiatedExitSequence());
}

// Content's executeInBackground is the player's request; giving it up while
// the task runs ends the task, and the player pauses.
TEST_F(CTAppLifecycleTest, GivingUpTheBackgroundEndsTheRunningTask)
{
    // Goes through the shell interface, the side that content's property uses, while the
    // life-cycle calls go to the delegate itself.
    tvmplus::ApplicationShell& shell = *delegate;
    shell.setExecuteInBackground(true);
    EXPECT_TRUE(player->isBackgroundTaskRequested());
    EXPECT_TRUE(shell.executeInBackground());
    delegate->applicationDidEnterBackground();
    EXPECT_TRUE(delegate->isBackgroundTaskRunning());
    EXPECT_FALSE(player->paused());
    // Withdrawing the request takes effect at once: the task ends and the player pauses with no
    // life-cycle call in between.
    shell.setExecuteInBackground(false);
    EXPECT_FALSE(delegate->isBackgroundTaskRunning());
    EXPECT_TRUE(player->paused());
    EXPECT_FALSE(shell.executeInBackground());
}

// Only content whose switch asks for it has the stage view's display timer
// slowed on resigning and a display link again on activation; other
// content keeps the display link throughout.
TEST_F(CTAppLifecycleTest, TheContentsSwitchRestartsTheDisplayTimerAroundActivation)
{
    CTStageView view;
    player->setStageView(&view);
    BareCore core(player->gc());
    // The player owns the binding, but the binding only points to the core, which is local to this
    // test.
    auto binding = std::make_unique<CoreBinding>();
    binding->core = &core;
    player->setVMBinding(std::move(binding));
    for (const bool on : { false, true }) {
        // One pass with just the restart switch, one with the default bits of version 40, under
        // which the display link is expected to stay.
        core.setDefaultCompatibilityBits(on ? tvmplus::kCompatRestartDisplayOnActivation
                                            : tvmplus::TvmCore::compatibilityBitsForVersion(40));
        delegate->applicationWillResignActive();
        // With the switch on, resigning replaces the display link with a timer of interval 250;
        // with it off the link stays and the interval reads 0.
        EXPECT_EQ(view.hasDisplayLink(), !on) << on;
        EXPECT_DOUBLE_EQ(view.animationTimerInterval(), on ? 250 : 0) << on;
        delegate->applicationDidBecomeActive();
        EXPECT_TRUE(view.hasDisplayLink()) << on;
    }
    // The core and the view are locals, so the player must let go of both before they are
    // destroyed.
    player->setVMBinding(nullptr);
    player->setStageView(nullptr);
}

} // namespace appcontrollertest
