// platform/api/files/tests/AsyncTaskRunnerTest.cpp: tasks run on the runner's
// thread and complete on the caller's; a stop abandons what did not run.
// The image decode job on the runner: one job per core, a cancel that
// waits for the running decode, and the Loader told once.
#include "platform/api/files/AsyncTaskRunner.h"
#include "player/display/ImageDecodeJob.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingTask final : public BackgroundTask {
public:
    explicit RecordingTask(std::vector<std::string>* log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    // Runs on the runner's thread and leaves the log alone. The log has no lock and is written
    // just by complete and abandon.
    void run() override
    {
        // Stored before the atomic flag, so a test that has seen ran as true can read this plain
        // field without a race.
        ranOn = std::this_thread::get_id();
        ran.store(true);
    }
    void complete() override { m_log->push_back("complete " + m_name); }
    void abandon() override { m_log->push_back("abandon " + m_name); }

    std::atomic<bool> ran { false };
    std::thread::id ranOn;

private:
    // Borrowed: the log must outlive the task, so the tests declare it ahead of the runner.
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Gives up without a word after 2000 sleeps of a millisecond, about two seconds or somewhat more.
// It returns no result, so callers have to check the condition themselves afterwards.
void waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A task that takes its time: waitUntilRun returns only once it (and
// every task before it) has run, and completes none of them.
class SlowTask final : public BackgroundTask {
public:
    void run() override
    {
        // Long enough that a waitUntilRun which returned early would find ran still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ran.store(true);
    }
    void complete() override { completed = true; }
    void abandon() override { }
    std::atomic<bool> ran { false };
    bool completed = false;
};

TEST(AsyncTaskRunner, WaitingUntilRunReturnsOnceEverySubmittedTaskHasRun)
{
    AsyncTaskRunner runner;
    runner.waitUntilRun(); // nothing submitted: at once
    auto first = std::make_shared<SlowTask>();
    auto second = std::make_shared<SlowTask>();
    ASSERT_TRUE(runner.submit(first));
    ASSERT_TRUE(runner.submit(second));
    runner.waitUntilRun();
    EXPECT_TRUE(first->ran && second->ran);
    // Waiting must not deliver completions as a side effect; both are still due, which the count
    // of 2 from runCompletions confirms.
    EXPECT_FALSE(first->completed || second->completed);
    EXPECT_EQ(runner.runCompletions(), 2);
    // A stopped runner does not keep its caller waiting.
    runner.stop();
    runner.waitUntilRun();
}

TEST(AsyncTaskRunner, TasksRunInOrderAwayAndCompleteOnlyWhenAsked)
{
    std::vector<std::string> log;
    AsyncTaskRunner runner;
    auto first = std::make_shared<RecordingTask>(&log, "first");
    auto second = std::make_shared<RecordingTask>(&log, "second");
    ASSERT_TRUE(runner.submit(first));
    ASSERT_TRUE(runner.submit(second));
    // Tasks run in the order submitted, so waiting for the second covers the first too.
    waitUntil([&] { return second->ran.load(); });
    ASSERT_TRUE(first->ran && second->ran);
    EXPECT_NE(first->ranOn, std::this_thread::get_id());
    EXPECT_TRUE(log.empty()) << "nothing completes behind the main thread's back";
    EXPECT_EQ(runner.runCompletions(), 2);
    EXPECT_EQ(log, (std::vector<std::string> { "complete first", "complete second" }));
    // A completion is handed out once; asking again finds none left.
    EXPECT_EQ(runner.runCompletions(), 0);
}

// A task that holds the worker until released.
class GateTask final : public BackgroundTask {
public:
    void run() override
    {
        // Tells the test that the worker is now inside this task, then blocks it there. Promises
        // can be set once, so a GateTask serves for a single run.
        started.set_value();
        gate.get_future().wait();
    }
    void complete() override { completed = true; }
    void abandon() override { abandoned = true; }
    std::promise<void> started;
    std::promise<void> gate;
    bool completed = false;
    bool abandoned = false;
};

TEST(AsyncTaskRunner, StoppingAbandonsWhatDidNotRunAndCompletesWhatDid)
{
    std::vector<std::string> log;
    AsyncTaskRunner runner;
    auto gate = std::make_shared<GateTask>();
    auto waiting = std::make_shared<RecordingTask>(&log, "waiting");
    runner.submit(gate);
    runner.submit(waiting);
    // Makes sure the gate task is running and "waiting" is still queued behind it. If stop came
    // sooner, the gate task too could be abandoned unrun.
    gate->started.get_future().wait();
    // The gate must be opened from another thread, because stop blocks this one until the running
    // task ends; opening it after stop would deadlock.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate->gate.set_value();
    });
    runner.stop();
    release.join();
    // No runCompletions was called: stop itself completes the task that had run.
    EXPECT_TRUE(gate->completed);
    EXPECT_FALSE(waiting->ran);
    EXPECT_EQ(log, std::vector<std::string> { "abandon waiting" });
    EXPECT_FALSE(runner.submit(std::make_shared<RecordingTask>(&log, "late")));
}

// The codecs' decode, played by a work that waits on a gate in its run and
// marks the core as the real one does.
struct DecodeLog {
    std::promise<void> running;
    std::promise<void> gate;
    // Atomic because the worker sets it while the test's thread reads it, both in cancel and in
    // the checks.
    std::atomic<bool> runEnded { false };
    // Not locked, so run never adds to it and reports through runEnded instead.
    std::vector<std::string> steps;
};
// The factory's signature has no room for a log, so works find it here. It must stay set for as
// long as a work can still run.
DecodeLog* g_log = nullptr;

class GatedWork final : public ImageDecodeWork {
public:
    explicit GatedWork(SBitmapCore* core)
        : m_core(core)
    {
    }
    void run() override
    {
        // The run announces itself before it looks at the flag, while cancel sets the flag before
        // it asks whether a run is on. Whichever comes second notices the other: either the run
        // skips the gate or cancel waits for it.
        m_core->beginDecodeRun();
        if (!m_cancelled) {
            g_log->running.set_value();
            g_log->gate.get_future().wait();
        }
        // Must precede endDecodeRun, which releases a waiting cancel. In the other order cancel
        // could read false and log "cancel before the run".
        g_log->runEnded.store(true);
        m_core->endDecodeRun();
    }
    void complete() override { g_log->steps.push_back("finish"); }
    void cancel() override
    {
        m_cancelled = true;
        if (m_core->decodeRunning())
            m_core->waitForQueuedDecode();
        g_log->steps.push_back(g_log->runEnded ? "cancel after the run" : "cancel before the run");
    }
    void abandon() override
    {
        // Gives back the claim that queueDecode made on the core, since the run that would have
        // ended it is not coming.
        m_core->endDecodeRun();
        g_log->steps.push_back("abandon");
    }

private:
    SBitmapCore* m_core;
    std::atomic<bool> m_cancelled { false };
};

std::unique_ptr<ImageDecodeWork> gatedWork(SBitmapCore* core, CorePlayer*, ScriptPlayer*)
{
    // Claims the core for one background decode. A second request fails here and yields no work,
    // and the claim lasts until endDecodeRun, called from run or abandon.
    if (!core->queueDecode())
        return nullptr;
    return std::make_unique<GatedWork>(core);
}

class Loader final : public ImageDecodeJob::Listener {
public:
    void imageDecoded(ImageDecodeJob*) override { ++told; }
    int told = 0;
};

class ImageDecodeJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        setImageDecodeWorkFactory(gatedWork);
        AsyncTaskRunner::install(&runner);
    }
    void TearDown() override
    {
        // Stopping comes first, as a work still running uses g_log and the core. The core and
        // loader are declared after the runner and so destroyed before it, which makes leaving the
        // stop to the runner's destructor too late.
        runner.stop();
        AsyncTaskRunner::install(nullptr);
        setImageDecodeWorkFactory(nullptr);
        g_log = nullptr;
    }
    DecodeLog log;
    AsyncTaskRunner runner;
    SBitmapCore core;
    Loader loader;
};

TEST_F(ImageDecodeJobTest, ASecondRequestForACoreMakesNoJobAndTheLoaderHearsOnce)
{
    auto job = ImageDecodeJob::start(&core, nullptr, nullptr, &loader, {});
    ASSERT_NE(job, nullptr);
    // Waits until the decode sits at its gate, so the second request surely meets a core that is
    // taken.
    log.running.get_future().wait();
    EXPECT_EQ(ImageDecodeJob::start(&core, nullptr, nullptr, &loader, {}), nullptr);
    log.gate.set_value();
    waitUntil([&] { return !core.decodeQueued(); });
    EXPECT_EQ(loader.told, 0) << "told on the main thread only";
    runner.runCompletions();
    EXPECT_EQ(loader.told, 1);
    EXPECT_EQ(log.steps, std::vector<std::string> { "finish" });
    job->cancel();
    EXPECT_EQ(log.steps.size(), 1u) << "a completed job cancels nothing";
    // The core is free for another background decode.
    EXPECT_TRUE(core.queueDecode());
    // Releases the claim the check above has just made; no job stands behind it to do so.
    core.endDecodeRun();
}

TEST_F(ImageDecodeJobTest, CancelBlocksUntilTheRunningDecodeEnds)
{
    auto job = ImageDecodeJob::start(&core, nullptr, nullptr, &loader, {});
    ASSERT_NE(job, nullptr);
    log.running.get_future().wait();
    // Cancel is about to block this thread, so the gate has to be opened from another one.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        log.gate.set_value();
    });
    job->cancel();
    EXPECT_TRUE(log.runEnded) << "cancel returned while the decode ran";
    release.join();
    EXPECT_TRUE(job->cancelled());
    runner.runCompletions();
    EXPECT_EQ(loader.told, 0) << "a cancelled job tells no one";
    // One step and no "finish": delivering completions after a cancel does not complete the work.
    EXPECT_EQ(log.steps, std::vector<std::string> { "cancel after the run" });
    EXPECT_FALSE(core.decodeQueued());
}

// The worker is busy with another task: the job is cancelled before it
// runs, and its run later leaves the core alone.
TEST_F(ImageDecodeJobTest, AJobCancelledBeforeItsRunNeverTouchesTheCore)
{
    // Occupies the runner's one thread, so the job started below stays queued.
    auto busy = std::make_shared<GateTask>();
    runner.submit(busy);
    busy->started.get_future().wait();
    auto job = ImageDecodeJob::start(&core, nullptr, nullptr, &loader, {});
    ASSERT_NE(job, nullptr);
    job->cancel();
    // A job that has not begun is dropped through the work's abandon, not its cancel, which would
    // have logged "cancel before the run".
    EXPECT_EQ(log.steps, std::vector<std::string> { "abandon" });
    EXPECT_FALSE(core.decodeQueued()) << "no waiter is left for a run that will not come";
    busy->gate.set_value();
    waitUntil([&] { return runner.runCompletions() > 0; });
    runner.stop();
    // GatedWork's run sets this flag even when cancelled, so false proves the work's run was never
    // entered.
    EXPECT_FALSE(log.runEnded) << "the run returned at once";
    EXPECT_EQ(loader.told, 0);
}

TEST_F(ImageDecodeJobTest, WithoutARunnerOrFactoryNothingStarts)
{
    AsyncTaskRunner::install(nullptr);
    EXPECT_EQ(ImageDecodeJob::start(&core, nullptr, nullptr, &loader, {}), nullptr);
    AsyncTaskRunner::install(&runner);
    setImageDecodeWorkFactory(nullptr);
    EXPECT_EQ(ImageDecodeJob::start(&core, nullptr, nullptr, &loader, {}), nullptr);
    // The factory claims the core as soon as it is called, so a start refused for want of a runner
    // must not leave such a claim behind.
    EXPECT_FALSE(core.decodeQueued());
}

} // namespace
