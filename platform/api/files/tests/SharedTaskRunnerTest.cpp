// platform/api/files/tests/SharedTaskRunnerTest.cpp: the player's shared
// runner of File work — results reach the player's thread through its
// message queue in order, the runner closes itself after an idle wait on
// its clock (a later operation starts a new one) unless work arrived
// meanwhile, and a stop cancels what runs and what waits.
#include "net/access/ASyncManager.h"
#include "platform/api/files/AsyncTaskRunner.h"
#include "player/display/natives/tests/RaisedError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// Every step a task goes through, in the order it happened.
class Steps {
public:
    // Tasks call this from the runner's worker (run) as well as from the test's thread (complete),
    // so the append is made under the lock.
    void add(std::string step)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_steps.push_back(std::move(step));
    }
    // Returns a copy made under the lock, so a test can compare it at leisure while the worker
    // goes on adding steps.
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_steps;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_steps;
};

// A task that does nothing but note which of its callbacks was called. With a gate it stays inside
// run until the test opens the gate, which lets a test act while the task is surely running.
class StepTask final : public BackgroundTask {
public:
    // The default gate is a future without shared state: valid() is false for it, and run returns
    // at once.
    StepTask(Steps* steps, std::string name, std::shared_future<void> gate = {})
        : m_steps(steps)
        , m_name(std::move(name))
        , m_gate(std::move(gate))
    {
    }
    void run() override
    {
        m_steps->add("run " + m_name);
        // Set after the step is noted, so whoever waits on started finds "run <name>" in the list
        // already. A promise takes its value once; a second run of the same object would throw.
        started.set_value();
        if (m_gate.valid())
            m_gate.wait();
    }
    void complete() override
    {
        m_steps->add("complete " + m_name);
        completedOn = std::this_thread::get_id();
    }
    void abandon() override { m_steps->add("abandon " + m_name); }
    void cancel() override { m_steps->add("cancel " + m_name); }

    // Fulfilled by run; a test waits on its future to know that the task has left the queue.
    std::promise<void> started;
    // Stays the id of no thread until complete is called, so a task that was never delivered
    // cannot pass a comparison with the test's thread.
    std::thread::id completedOn;

private:
    // Borrowed from the fixture, which has to outlive every task that still notes steps.
    Steps* m_steps;
    std::string m_name;
    std::shared_future<void> m_gate;
};

// Polls about once a millisecond, up to ms times, and looks one last time after the final sleep.
// The sleeps may run long, so ms is a lower bound for the wait before it gives up.
bool eventually(const std::function<bool()>& done, int ms = 4000)
{
    for (int i = 0; i < ms; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The time the runner sees. Atomic because tests advance it while the worker may read it. It is
// not set back between tests, so only differences count, not absolute values.
std::atomic<int64_t> g_now { 0 };

class SharedTaskRunnerTest : public RaisingFixture {
protected:
    // The clock goes in before a test can start a runner, so idle time passes only when the test
    // moves g_now.
    SharedTaskRunnerTest()
    {
        AsyncTaskRunner::setIdleClock([] { return g_now.load(); });
    }
    ~SharedTaskRunnerTest() override
    {
        // A test may have stopped or idled out its runner, in which case there is no shared one to
        // close. The test clock is taken away last, after the runner is closed and reaped.
        if (AsyncTaskRunner* runner = AsyncTaskRunner::sharedOf(player()))
            runner->close();
        player()->networkObjects()->reapFinished(player());
        AsyncTaskRunner::setIdleClock(nullptr);
    }
    // Stands for the player's message pass: complete is called in here, on the test's own thread.
    void deliver() { player()->processMessageQueue(1000); }
    // Lets the worker's idle wait see a time-out go by (again, should the
    // worker have started its wait only after the clock moved on), and
    // waits for the message it posts.
    void idleFor(int64_t ms)
    {
        // Each round moves the clock by another ms and gives the worker some 200 polls to post, so
        // the clock may end up to 20 times ms further on.
        for (int tries = 0; tries < 20 && !player()->hasNetworkWork(); ++tries) {
            g_now += ms;
            eventually([&] { return player()->hasNetworkWork(); }, 200);
        }
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(player()->hasNetworkWork());
    }
    std::shared_ptr<StepTask> task(const char* name, std::shared_future<void> gate = {})
    {
        return std::make_shared<StepTask>(&steps, name, std::move(gate));
    }

    Steps steps;
};

TEST_F(SharedTaskRunnerTest, TasksRunInOrderAndCompleteInOrderOnThePlayerThread)
{
    AsyncTaskRunner* runner = AsyncTaskRunner::forPlayer(player());
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(AsyncTaskRunner::forPlayer(player()), runner) << "one shared runner per player";
    std::vector<std::shared_ptr<StepTask>> tasks { task("a"), task("b"), task("c") };
    for (const auto& t : tasks)
        runner->submit(t);
    // Waits for the run half only. The completions are still queued for the player, which the next
    // check relies on.
    runner->waitUntilRun();
    EXPECT_EQ(steps.all(), (std::vector<std::string> { "run a", "run b", "run c" }))
        << "nothing completes before the player's message pass";
    deliver();
    EXPECT_EQ(steps.all(),
        (std::vector<std::string> { "run a", "run b", "run c", "complete a", "complete b", "complete c" }));
    for (const auto& t : tasks)
        EXPECT_EQ(t->completedOn, std::this_thread::get_id());
}

TEST_F(SharedTaskRunnerTest, AnIdleRunnerClosesAndALaterOperationStartsANewOne)
{
    AsyncTaskRunner* runner = AsyncTaskRunner::forPlayer(player());
    // Kept as a number because the runner may no longer be used after reapFinished, while the
    // look-up and the comparison below still need its id.
    const uint32_t first = runner->id();
    runner->submit(task("a"));
    runner->waitUntilRun();
    // A result not yet delivered keeps the runner: the time-out posts nothing.
    g_now += AsyncTaskRunner::kIdleTimeoutMs;
    // Real time for the worker to notice the moved clock; since nothing is expected to happen,
    // there is no event to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    deliver();
    EXPECT_EQ(AsyncTaskRunner::sharedOf(player()), runner);
    idleFor(AsyncTaskRunner::kIdleTimeoutMs);
    deliver();
    EXPECT_EQ(AsyncTaskRunner::sharedOf(player()), nullptr) << "the idle message closed it";
    // Has to be read before reapFinished: a closed runner stays in the player's network objects
    // until then.
    EXPECT_TRUE(runner->isClosed());
    player()->networkObjects()->reapFinished(player());
    EXPECT_EQ(player()->networkObjects()->findClosedById(first), nullptr) << "reaped";
    AsyncTaskRunner* next = AsyncTaskRunner::forPlayer(player());
    EXPECT_NE(next->id(), first);
    next->submit(task("b"));
    next->waitUntilRun();
    deliver();
    EXPECT_EQ(steps.all().back(), "complete b");
}

TEST_F(SharedTaskRunnerTest, ATaskQueuedBetweenTheIdlePostAndItsHandlingKeepsTheRunner)
{
    AsyncTaskRunner* runner = AsyncTaskRunner::forPlayer(player());
    idleFor(AsyncTaskRunner::kIdleTimeoutMs);
    // The idle message is already in the queue here, so deliver handles it with a task accepted
    // after it was posted.
    runner->submit(task("late"));
    deliver();
    EXPECT_EQ(AsyncTaskRunner::sharedOf(player()), runner);
    EXPECT_FALSE(runner->isClosed());
    // The first deliver may have come before the task had run; waiting and delivering once more
    // makes the completion certain.
    runner->waitUntilRun();
    deliver();
    EXPECT_EQ(steps.all(), (std::vector<std::string> { "run late", "complete late" }));
}

TEST_F(SharedTaskRunnerTest, StoppingCancelsTheRunningTaskAndDropsTheQueuedOnes)
{
    AsyncTaskRunner* runner = AsyncTaskRunner::forPlayer(player());
    std::promise<void> gate;
    auto running = task("first", gate.get_future().share());
    runner->submit(running);
    // Without this wait the stop could find "first" still queued, and it would be abandoned
    // instead of completed.
    running->started.get_future().wait();
    runner->submit(task("second"));
    runner->submit(task("third"));
    runner->stop();
    EXPECT_EQ(AsyncTaskRunner::sharedOf(player()), nullptr) << "the player forgets a stopped runner";
    // A refused task gets no callback at all: "fourth" is absent from the list below.
    EXPECT_FALSE(runner->submit(task("fourth")));
    // Opened only after stop, so "cancel first" is noted while run is still blocked. It must come
    // before join, which would otherwise wait for a task that cannot end.
    gate.set_value();
    runner->join();
    deliver();
    EXPECT_EQ(steps.all(),
        (std::vector<std::string> { "run first", "cancel first", "cancel second", "cancel third",
            "abandon second", "abandon third", "complete first" }))
        << "the running task ends and is delivered; the queued ones never run";
    // The fixture's destructor finds runners through sharedOf, which no longer knows this one, so
    // the test closes it itself.
    runner->close();
}

TEST_F(SharedTaskRunnerTest, StoppingAnotherRunnerOfThePlayerLeavesTheSharedOne)
{
    AsyncTaskRunner* shared = AsyncTaskRunner::forPlayer(player());
    // Built directly instead of through forPlayer, so it never becomes the player's shared runner.
    auto own = std::make_unique<AsyncTaskRunner>(player());
    own->start();
    own->stop();
    own->join();
    EXPECT_EQ(AsyncTaskRunner::sharedOf(player()), shared);
    // Being still registered is not enough: the shared runner must also still take, run and
    // deliver work.
    shared->submit(task("a"));
    shared->waitUntilRun();
    deliver();
    EXPECT_EQ(steps.all().back(), "complete a");
}

} // namespace
} // namespace tvmplus::player_vm_test
