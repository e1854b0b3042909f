// A movie loaded over the root from the scripted input, end to end: the
// main program plays the script movie (HostMain, tests/script/
// HostScript.decl) and an input line has the player load the unload-child
// movie (a red square whose script traces its timer's ticks) in its place,
// as the stage view's own load does. From then on only the loaded movie
// shows, and its script runs; every frame equals the same run
// repainted whole. Loading starts the network timer; unloading stops the
// player's timers again. A root movie replaced by another of the same
// script library still finds its document class there.
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTPlayerTimerGlue.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::loadmovieprogram {
namespace {

constexpr int kFrames = 8;

std::string scratchDirectory(const char* name)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-" + name + "-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(LoadMovieProgramTest, AMovieLoadedOverTheRootTakesItsPlace)
{
    const std::string dir = scratchDirectory("load-movie");
    std::ofstream(dir + "/input.txt")
        << "4 load-movie file://" << VH_UNLOAD_CHILD_MOVIE << "\n7 unload-movie\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --input " + dir + "/input.txt" + wholeBeside(dir + "/whole")
            + " --out " + dir + "/dirty " + VH_SCRIPT_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t root = run.output.find("HostMain constructed\n");
    const size_t loaded = run.output.find("HostUnloadChild tick\n");
    ASSERT_NE(root, std::string::npos) << run.output;
    ASSERT_NE(loaded, std::string::npos) << "the loaded movie's script runs\n" << run.output;
    EXPECT_LT(root, loaded);
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    // The root's orange square (120..160, 90..130), then the loaded movie's
    // red one (80..100, 65..85) alone on its stage.
    const std::string frames = dir + "/dirty";
    constexpr uint32_t kRed = 0xCC3333, kStage = 0x336699;
    EXPECT_NE(rgbAt(frames, 3, 140, 110), kStage);
    EXPECT_EQ(rgbAt(frames, 3, 90, 75), kStage);
    for (int frame : { 4, kFrames }) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(rgbAt(frames, frame, 90, 75), kRed);
        EXPECT_EQ(rgbAt(frames, frame, 140, 110), kStage);
    }
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

// The sandbox child's document class comes from the library the script
// movie loaded first, into the domain of the root it replaces.
TEST(LoadMovieProgramTest, ARootMovieOfTheSameLibraryFindsItsDocumentClass)
{
    const std::string dir = scratchDirectory("load-same-library");
    std::ofstream(dir + "/input.txt") << "3 load-movie file://" << VH_SANDBOX_CHILD_MOVIE << "\n";
    const ProgramRun run = runProgramAt(
        VH_PARLOUR, "--frames 6 --png-every 0 --input " + dir + "/input.txt " + VH_SCRIPT_MOVIE);
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t root = run.output.find("HostMain constructed\n");
    const size_t loaded = run.output.find("HostSandboxChild sandboxType ");
    ASSERT_NE(root, std::string::npos) << run.output;
    ASSERT_NE(loaded, std::string::npos) << run.output;
    EXPECT_LT(root, loaded);
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

TEST(LoadMovieProgramTest, LoadingStartsTheNetworkTimerAndUnloadingStopsBoth)
{
    const std::string dir = scratchDirectory("load-timers");
    std::ofstream(dir + "/input.txt") << "2 load-movie file://" << VH_SHELL_MOVIE << "\n4 unload-movie\n";
    HostSession session;
    ASSERT_TRUE(session.open(VH_SCRIPT_MOVIE, nullptr)) << session.error();
    ASSERT_TRUE(session.loadInput(dir + "/input.txt")) << session.error();
    auto* player = dynamic_cast<CTPlayer*>(session.player());
    ASSERT_NE(player, nullptr);
    const double expected[] = { 0, 0.01, 0.01, 0 }; // after frames 1 to 4
    for (double interval : expected) {
        session.runFrame();
        EXPECT_EQ(player->timerGlue().networkTimerInterval(), interval);
        EXPECT_EQ(player->timerGlue().playTimerInterval(), 0);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::loadmovieprogram
