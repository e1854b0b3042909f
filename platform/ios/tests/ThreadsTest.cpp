// platform/ios/tests/ThreadsTest.cpp: the auto-reset event and the
// stoppable thread.
#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <string>

namespace {

TEST(ThreadEvent, EachSignalReleasesOneWait)
{
    ThreadEvent event;
    EXPECT_EQ(event.wait(0), 1);
    event.signal();
    event.signal();
    EXPECT_EQ(event.wait(0), 0);
    EXPECT_EQ(event.wait(10), 1) << "the first wait reset it";
    event.signal();
    event.reset();
    EXPECT_EQ(event.wait(0), 1);
}

struct Worker {
    TSafeThread* thread = nullptr;
    ThreadEvent started;
    std::string systemName;
    std::atomic<int> rounds { 0 };
};

TEST(TSafeThread, RunsUntilAskedToStopUnderItsCutName)
{
    TSafeThread thread(98);
    Worker worker;
    worker.thread = &thread;
    ASSERT_TRUE(thread.start(
        [](void* raw) {
            auto* w = static_cast<Worker*>(raw);
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            w->systemName = name;
            w->started.signal();
            while (!w->thread->isStopRequested())
                ++w->rounds;
        },
        &worker, "BackgroundThread"));
    EXPECT_FALSE(thread.start([](void*) {}, nullptr, "again"));
    ASSERT_EQ(worker.started.wait(5000), 0);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_FALSE(thread.waitForStop(10));
    thread.requestStop();
    EXPECT_TRUE(thread.waitForStop(5000));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(worker.systemName, "BackgroundThrea"); // 15 bytes
    EXPECT_EQ(thread.name(), "BackgroundThread");
    EXPECT_EQ(thread.kind(), 98);
}

} // namespace
