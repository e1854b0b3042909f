// The stand-in camera on a video texture end to end: the main program in
// GPU mode on the system's GL driver plays a movie whose document class,
// once the scripted user allowed the camera, attaches it to a VideoTexture
// that a quad over the whole back buffer samples texel for texel; the
// back buffer covers the stage. The texture reports "renderState" and its
// video size; the frames show the camera's moving colour bars and each
// equals its whole repaint.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::stage3dcameraprogram {
namespace {

constexpr int kFrames = 24;

TEST(Stage3DCameraProgramTest, TheCamerasPicturesShowThroughAVideoTexture)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stage3d-camera-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "3 permission camera granted\n";
    std::ofstream(dir + "/gpu.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                       "  <initialWindow>\n    <renderMode>gpu</renderMode>\n"
                                       "    <depthAndStencil>true</depthAndStencil>\n"
                                       "  </initialWindow>\n</application>\n";
    // Painted only where something changed, and again with a whole repaint
    // beside the run (which paints everything of each frame it writes).
    const auto play = [&](const std::string& out, const std::string& whole) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + " --descriptor " + dir + "/gpu.xml" + whole + " --input "
                + dir + "/input.txt --out " + dir + out + " " + VH_STAGE3D_CAMERA_MOVIE);
    };
    const ProgramRun run = play("/dirty", "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostStage3DCamera permission granted\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HostStage3DCamera renderState software\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HostStage3DCamera textureReady 160 120\n"), std::string::npos) << run.output;
    // The bars: saturated yellow, cyan and magenta areas over the stage.
    const std::string frames = dir + "/dirty";
    const std::shared_ptr<const PngImage> last = decodedPng(framePath(frames, kFrames));
    ASSERT_TRUE(last);
    int yellow = 0, cyan = 0, magenta = 0;
    for (uint32_t rgb : pixelsIn(*last, 0, 0, 160, 120)) {
        const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
        yellow += r > 200 && g > 200 && b < 60;
        cyan += r < 60 && g > 200 && b > 200;
        magenta += r > 200 && g < 60 && b > 200;
    }
    EXPECT_GT(yellow, 600) << "a quarter of a bar at least";
    EXPECT_GT(cyan, 600);
    EXPECT_GT(magenta, 600);
    const ProgramRun beside = play("/beside", wholeBeside(dir + "/whole"));
    ASSERT_EQ(beside.status, 0) << beside.output;
    EXPECT_EQ(framesDifferingFromWhole(dir + "/beside", dir + "/whole", kFrames), "");
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::stage3dcameraprogram
