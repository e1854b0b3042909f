// A Video made by script, end to end: the Video movie (HostVideo,
// tests/videoscript/HostVideo.decl) played by the main program makes a
// Video without a size, adds it, and traces its 320 x 240 size, the
// deblocking it keeps for 9 and for -2, and its smoothing once set. Every
// frame equals the same run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::videoobjectprogram {
namespace {

constexpr int kFrames = 3;

TEST(VideoObjectProgramTest, AScriptVideoKeepsItsSizeAndDecodingChoices)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-video-object-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_VIDEO_OBJECT_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("video 320 240\n"
                              "deblocking 9 7\n"
                              "deblocking -2 0\n"
                              "smoothing true\n"),
        std::string::npos)
        << run.output;
    const std::string frames = dir + "/dirty";
    EXPECT_GT(darkPixelsIn(frames, 1, 20, 20, 40, 30), 0) << "the rectangle";
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::videoobjectprogram
