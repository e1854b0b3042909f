// A background worker end to end: the ticker movie (HostTicker,
// tests/script/HostScript.decl) played by the main program starts a worker
// on its own bytes. The worker's player has no screen and only its run
// loop plays its frames; what it counts of them reaches the main movie's
// trace over a message channel, and every frame equals the same run
// repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::workerprogram {
namespace {

constexpr int kFrames = 4;

TEST(WorkerProgramTest, TheWorkersRunLoopPlaysItAndItsCountsReachTheMainTrace)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-ticker-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_TICKER_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostTicker started\n"
                              "HostTicker heard worker tick 1\n"
                              "HostTicker heard worker tick 2\n"
                              "HostTicker heard worker tick 3\n"
                              "HostTicker worker terminated\n"),
        std::string::npos)
        << run.output;
    const std::string frames = dir + "/dirty";
    EXPECT_GT(darkPixelsIn(frames, 1, 20, 20, 40, 40), 0) << "the square";
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::workerprogram
