// Unloading end to end: the unloader movie (HostUnloader, tests/script/
// HostScript.decl) played by the main program shows the movie it loads (a
// red square whose document class traces its Timer's ticks and the frames
// it hears on the stage) and unloads it with unloadAndStop on its sixth
// frame. From then on the square is gone and nothing of the unloaded movie
// runs: neither its timer nor its stage listener. Every frame equals the
// same run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::unloadprogram {
namespace {

constexpr int kFrames = 12;

TEST(UnloadProgramTest, AnUnloadedMoviesTimerAndStageListenerStopWithIt)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-unload-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_UNLOADER_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t unloaded = run.output.find("HostUnloader unloaded\n");
    const size_t done = run.output.find("HostUnloader done\n");
    ASSERT_NE(unloaded, std::string::npos) << run.output;
    ASSERT_NE(done, std::string::npos) << run.output;
    const std::string before = run.output.substr(0, unloaded);
    const std::string after = run.output.substr(unloaded);
    EXPECT_NE(before.find("HostUnloader complete\n"), std::string::npos) << run.output;
    EXPECT_NE(before.find("HostUnloadChild tick\n"), std::string::npos) << run.output;
    EXPECT_NE(before.find("HostUnloadChild stage frame\n"), std::string::npos) << run.output;
    EXPECT_EQ(after.find("HostUnloadChild"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;

    // The loaded square (10..30 pixels) over the stage's colour, then gone.
    const std::string frames = dir + "/dirty";
    constexpr uint32_t kRed = 0xCC3333, kStage = 0x336699;
    EXPECT_EQ(rgbAt(frames, 4, 20, 20), kRed);
    EXPECT_EQ(rgbAt(frames, 4, 40, 20), kStage);
    EXPECT_EQ(rgbAt(frames, kFrames, 20, 20), kStage);
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::unloadprogram
