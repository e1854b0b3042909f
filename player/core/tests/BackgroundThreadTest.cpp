// player/core/tests/BackgroundThreadTest.cpp: the job threads, their
// reservation and the jobs they run.
#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Threads of this process whose system name begins "BackgroundThre".
int jobThreadsRunning()
{
    // Counts by reading each task's comm file. Only a prefix is compared because Linux cuts thread
    // names to 15 characters. Without /proc the count stays 0.
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            // A thread can end between the directory read and the open; its name then cannot be
            // read and it is not counted.
            if (std::getline(comm, name) && name.rfind("BackgroundThre", 0) == 0)
                ++count;
        }
        closedir(tasks);
    }
    return count;
}

class JobThreads : public ::testing::Test {
protected:
    // The processor count, the hook and the job functions outlive a single test, so they are put
    // back here whatever the test changed.
    void TearDown() override
    {
        setProcessorCountForTesting(0);
        BackgroundThread::s_beforeClaimHookForTesting = nullptr;
        for (int kind = kFirstBackgroundJobKind; kind <= kLastBackgroundJobKind; ++kind)
            registerBackgroundJob(kind, nullptr);
    }
    // Declared before the globals, so the host directories exist before the globals are built and
    // are removed only after they are gone.
    TemporaryHostRoot root;
    CTGlobals globals;
};

TEST_F(JobThreads, OnePerProcessorUpToSixteenNoneOnOne)
{
    // A single processor gets no job threads at all, two get two, and 40 is cut to the limit of
    // 16.
    const struct {
        int processors;
        int threads;
    } cases[] = { { 1, 0 }, { 2, 2 }, { 4, 4 }, { 16, 16 }, { 40, 16 } };
    for (const auto& c : cases) {
        setProcessorCountForTesting(c.processors);
        // The checks use the difference from this count, so job threads that already run do not
        // disturb them.
        int before = jobThreadsRunning();
        {
            BackgroundThreadManager manager(&globals);
            EXPECT_EQ(manager.isDisabled(), c.threads == 0) << c.processors;
            // A disabled manager still reports a thread count of 1, so the count alone does not
            // tell whether threads exist; isDisabled() does.
            EXPECT_EQ(manager.threadCount(), c.threads == 0 ? 1 : c.threads) << c.processors;
            EXPECT_EQ(jobThreadsRunning() - before, c.threads) << c.processors;
            BackgroundThread* out[16] = {};
            EXPECT_EQ(manager.reserveThreads(16, out, true), c.threads) << c.processors;
            for (int i = 0; i < c.threads; ++i) {
                // No function is registered for kind 5, so the job completes at once. Running it
                // also ends the reservation made above.
                out[i]->startJob(5, nullptr);
                out[i]->waitForJob();
            }
        }
        EXPECT_EQ(jobThreadsRunning(), before) << "destruction stops the threads";
    }
}

TEST_F(JobThreads, LastThreadIsKeptBackAndReservedThreadsAreNotHandedOutTwice)
{
    setProcessorCountForTesting(4);
    BackgroundThreadManager manager(&globals);
    BackgroundThread* out[4] = {};
    // With a null output array the call only counts and reserves nothing, which is why the next
    // call still gets three.
    EXPECT_EQ(manager.reserveThreads(4, nullptr, false), 3) << "counting only";
    EXPECT_EQ(manager.reserveThreads(4, out, false), 3);
    // Three of the four are taken and the remaining one is the thread kept back, so false yields
    // none while true in the next call yields it.
    EXPECT_EQ(manager.reserveThreads(4, out + 3, false), 0);
    EXPECT_EQ(manager.reserveThreads(4, out + 3, true), 1);
    EXPECT_EQ(out[3], manager.thread(3));
    for (BackgroundThread* thread : out) {
        thread->startJob(5, nullptr);
        thread->waitForJob();
    }
    // Finishing a job made every thread available again, the last one included.
    EXPECT_EQ(manager.reserveThreads(4, nullptr, true), 4);
    // Single-core mode refuses even a call that may take the last thread, although all four are
    // free.
    manager.setSingleCore(true);
    EXPECT_EQ(manager.reserveThreads(4, nullptr, true), 0);
}

// Counts runs apart from the data pointer, so a run of the kind 6 function would show here
// whichever job caused it.
std::atomic<int> g_bandsDone { 0 };

TEST_F(JobThreads, JobsRunTheirKindsFunctionAndOtherKindsCompleteAtOnce)
{
    setProcessorCountForTesting(3);
    g_bandsDone.store(0);
    ASSERT_TRUE(registerBackgroundJob(6, [](void* data) {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
        g_bandsDone.fetch_add(1);
    }));
    // Kind 11 lies outside the kinds that can be registered and is refused.
    EXPECT_FALSE(registerBackgroundJob(11, [](void*) {}));
    BackgroundThreadManager manager(&globals);
    BackgroundThread* out[3] = {};
    ASSERT_EQ(manager.reserveThreads(3, out, true), 3);
    std::atomic<int> bands { 0 };
    for (BackgroundThread* thread : out)
        thread->startJob(6, &bands);
    for (BackgroundThread* thread : out)
        thread->waitForJob();
    EXPECT_EQ(bands.load(), 3);
    // Neither a kind without a function nor one outside the range may leave its thread busy, or
    // waitForJob() would hang and the thread would be lost to later reservations.
    for (int kind : { 0, 3, 11, -1 }) {
        ASSERT_EQ(manager.reserveThreads(1, out, true), 1);
        out[0]->startJob(kind, nullptr);
        out[0]->waitForJob();
        EXPECT_FALSE(out[0]->isBusy()) << kind;
        EXPECT_TRUE(out[0]->isAvailable()) << kind;
    }
    // Still the three runs from above: none of the other kinds fell through to the function of
    // kind 6.
    EXPECT_EQ(g_bandsDone.load(), 3);
}

// A job is claimed once. Taken back before its thread woke, it never runs
// there and the thread comes back available by itself; once the thread has
// started it, taking it back fails and the caller waits as usual.
TEST_F(JobThreads, AJobIsRunByTheThreadOrTakenBackNeverBoth)
{
    // Static so that the lambdas below can reach them without capturing anything. The two that the
    // job uses are reset first, because statics keep their values when the test is repeated in one
    // process.
    static std::atomic<bool> s_holdBeforeClaim { false };
    static std::atomic<int> s_jobRunning { 0 };
    static std::atomic<bool> s_letJobEnd { false };
    s_jobRunning.store(0);
    s_letJobEnd.store(false);
    setProcessorCountForTesting(2);
    ASSERT_TRUE(registerBackgroundJob(6, [](void* data) {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
        s_jobRunning.store(1);
        // The wait is bounded at 5000 sleeps of 1 ms, about five seconds, so a failing test ends
        // instead of hanging.
        for (int i = 0; i < 5000 && !s_letJobEnd.load(); ++i)
            usleep(1000);
    }));
    // Holds the thread just before it claims its job, which opens the gap in which the caller can
    // take the job back.
    BackgroundThread::s_beforeClaimHookForTesting = [](BackgroundThread*) {
        for (int i = 0; i < 5000 && s_holdBeforeClaim.load(); ++i)
            usleep(1000);
    };
    BackgroundThreadManager manager(&globals);
    BackgroundThread* out[1] = {};
    std::atomic<int> runs { 0 };

    // Must be set before the job starts, or the thread could claim it before takeBack() is called.
    s_holdBeforeClaim.store(true);
    ASSERT_EQ(manager.reserveThreads(1, out, true), 1);
    out[0]->startJob(6, &runs);
    EXPECT_TRUE(out[0]->takeBack());
    EXPECT_FALSE(out[0]->takeBack()) << "taken back once";
    EXPECT_FALSE(out[0]->isAvailable()) << "not reserved again before it comes back";
    s_holdBeforeClaim.store(false);
    // No waitForJob() here: the caller gave up its claim on the job, and the thread becomes
    // available by itself once the hook lets it go.
    for (int i = 0; i < 5000 && !out[0]->isAvailable(); ++i)
        usleep(1000);
    EXPECT_TRUE(out[0]->isAvailable());
    EXPECT_FALSE(out[0]->isBusy());
    EXPECT_EQ(runs.load(), 0);

    // The same thread, reserved again, runs its next job.
    BackgroundThread* again[1] = {};
    ASSERT_EQ(manager.reserveThreads(1, again, true), 1);
    EXPECT_EQ(again[0], out[0]);
    again[0]->startJob(6, &runs);
    // Waits until the job is certainly running, since taking it back any earlier could succeed.
    for (int i = 0; i < 5000 && !s_jobRunning.load(); ++i)
        usleep(1000);
    EXPECT_FALSE(again[0]->takeBack()) << "already started";
    // The job spins until this is set, so it has to come before the wait.
    s_letJobEnd.store(true);
    again[0]->waitForJob();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(again[0]->isAvailable());
    BackgroundThread::s_beforeClaimHookForTesting = nullptr;
}

TEST_F(JobThreads, MulticoreSwitchFromTheConfiguration)
{
    setProcessorCountForTesting(2);
    globals.init();
    ASSERT_NE(globals.backgroundThreads(), nullptr);
    EXPECT_EQ(globals.backgroundThreads()->reserveThreads(2, nullptr, true), 2);
    // Changing the configuration alone is not enough; applyMulticoreSwitch() carries it over to
    // the existing threads, which then refuse reservations.
    globals.config().disableMulticoreRenderer = true;
    globals.applyMulticoreSwitch();
    EXPECT_EQ(globals.backgroundThreads()->reserveThreads(2, nullptr, true), 0);
    globals.release();
    EXPECT_EQ(globals.backgroundThreads(), nullptr);
}

// Two users of one kind at once: each job record names its own work, so
// jobs started side by side each run their own function, whichever user
// registered the kind last.
TEST_F(JobThreads, SelfDescribedJobsOfASharedKindRunTheirOwnWork)
{
    setProcessorCountForTesting(3);
    // The job record must stay the first member: the work functions receive a pointer to it and
    // cast that back to the whole CountingJob.
    struct CountingJob {
        SelfDescribedJob job;
        std::atomic<int>* count;
    };
    std::atomic<int> frames { 0 }, planes { 0 };
    // The frames' work counts once, the planes' ten times.
    const BackgroundJobFunction frameWork = [](void* data) {
        reinterpret_cast<CountingJob*>(static_cast<SelfDescribedJob*>(data))->count->fetch_add(1);
    };
    const BackgroundJobFunction planeWork = [](void* data) {
        reinterpret_cast<CountingJob*>(static_cast<SelfDescribedJob*>(data))->count->fetch_add(10);
    };
    // The kind is registered once with a function that calls the one named in the record, so
    // sharing the kind does not mix up the work.
    ASSERT_TRUE(registerBackgroundJob(6, runSelfDescribedJob));
    BackgroundThreadManager manager(&globals);
    BackgroundThread* out[2] = {};
    ASSERT_EQ(manager.reserveThreads(2, out, true), 2);
    CountingJob frameJob { { frameWork }, &frames };
    CountingJob planeJob { { planeWork }, &planes };
    out[0]->startJob(6, &frameJob.job);
    out[1]->startJob(6, &planeJob.job);
    for (BackgroundThread* thread : out)
        thread->waitForJob();
    // Totals of 1 and 10 show that each job ran its own function once on its own counter; a mix-up
    // would change at least one of them.
    EXPECT_EQ(frames.load(), 1);
    EXPECT_EQ(planes.load(), 10);
    // A record without a function and a null record are both accepted and do nothing.
    SelfDescribedJob idle;
    runSelfDescribedJob(&idle);
    runSelfDescribedJob(nullptr);
    registerBackgroundJob(6, nullptr);
    globals.release();
}

} // namespace
