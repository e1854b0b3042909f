// The marks of waiting steps: with VH_WAITS_LOG set before the first mark,
// each step's name is appended to the log once, in the order first reached,
// from every thread.
#include "runtime/gc/platform/WaitingSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(WaitingSteps, EachStepReachedIsLoggedOnceInTheOrderReached)
{
    const std::string log = "/tmp/vh-waits-" + std::to_string(getpid()) + ".txt";
    std::remove(log.c_str());
    ASSERT_EQ(setenv("VH_WAITS_LOG", log.c_str(), 1), 0);
    tvmplus::reachedWaitingStep("First::step");
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 100; ++k)
                tvmplus::reachedWaitingStep("Second::step");
        });
    for (std::thread& t : threads)
        t.join();
    tvmplus::reachedWaitingStep("First::step");
    tvmplus::reachedWaitingStep(nullptr);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "First::step\nSecond::step\n");
    std::remove(log.c_str());
    unsetenv("VH_WAITS_LOG");
}

} // namespace
