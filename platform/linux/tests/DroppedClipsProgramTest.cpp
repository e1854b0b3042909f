// Clips made by script and let go, end to end: the dropped-clips movie
// (HostDroppedClips, tests/script/HostScript.decl) played by the main
// program makes 60 display objects a frame that it never places, or places
// and removes, and keys them weakly in a Dictionary, beside a sprite it
// places and one it removes and holds. After each frame's collection only
// those two live; the held sprite, put back on frame 4, kept its name and
// place and shows there. Every frame equals the same run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::droppedclipsprogram {
namespace {

constexpr int kFrames = 6;

TEST(DroppedClipsProgramTest, ClipsLetGoAreCollectedAndHeldOnesStay)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-dropped-clips-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_DROPPED_CLIPS_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("frame 1 live 2\n"
                              "frame 2 live 2\n"
                              "frame 3 live 2\n"
                              "frame 4 live 2\n"
                              "held held 70 40\n"
                              "frame 5 live 2\n"),
        std::string::npos)
        << run.output;
    const std::string frames = dir + "/dirty";
    constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;
    EXPECT_EQ(rgbAt(frames, 1, 40, 20), kRed) << "the placed sprite";
    EXPECT_EQ(rgbAt(frames, 3, 80, 50), kWhite) << "the held sprite, not yet back";
    EXPECT_EQ(rgbAt(frames, 5, 80, 50), kRed) << "the held sprite, back";
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::droppedclipsprogram
