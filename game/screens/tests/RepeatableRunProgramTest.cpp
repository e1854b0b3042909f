// game/screens/tests/RepeatableRunProgramTest.cpp: a headless run of the
// main program is a function of its movie, seed, input and options: the
// title screen's first 400 frames, written every frame in one run and every
// tenth in another while every core is kept busy, are the same bytes. The
// title's promotions ask the network (a name that does not resolve here),
// its images decode on the task runner and its timers run on the player's
// clock: none of them may land on a frame the machine's pace chooses.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace repeatablerun {
namespace {

constexpr int kFrames = 400;

// A thread a core spinning until the object goes.
class BusyMachine {
public:
    BusyMachine()
    {
        for (unsigned i = 0, n = std::max(1u, std::thread::hardware_concurrency()); i < n; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) { }
            });
    }
    ~BusyMachine()
    {
        m_stop.store(true);
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_threads;
};

TEST(RepeatableRunProgramTest, TwoPngRatesAndABusyMachineWriteTheSameFrames)
{
    const std::string dir = "/tmp/vh-repeatable-run-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    const auto run = [&](const char* name, int every) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + " --png-every " + std::to_string(every)
                + " --seed 7 --data " + dir + "/data-" + name + " --out " + dir + "/" + name);
    };
    const ProgramRun calm = run("every", 1);
    ASSERT_EQ(calm.status, 0) << calm.output;
    ProgramRun busy;
    {
        BusyMachine machine;
        busy = run("tenth", 10);
    }
    ASSERT_EQ(busy.status, 0) << busy.output;
    int compared = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const bool written = std::filesystem::exists(framePath(dir + "/tenth", frame));
        EXPECT_EQ(written, frame % 10 == 0) << frame;
        if (!written)
            continue;
        const std::string a = readAll(framePath(dir + "/every", frame));
        ASSERT_FALSE(a.empty()) << frame;
        EXPECT_TRUE(a == readAll(framePath(dir + "/tenth", frame))) << "frame " << frame;
        ++compared;
    }
    EXPECT_EQ(compared, kFrames / 10);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace repeatablerun
