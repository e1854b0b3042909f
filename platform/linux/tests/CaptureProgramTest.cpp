// The stand-in camera, end to end: the capture movie (HostCapture,
// tests/capturescript/HostCapture.decl) played by the main program asks
// for the camera permission, which the scripted user grants, then shows
// the default camera in a Video through the Sorenson loopback and hears
// its activity, and sets the stand-in microphone's rate and codec. The
// frames show the moving colour bars; each equals the same run repainted
// whole.
//
// HostCamera's own rules: the preset modes it offers, the centred copy of
// a larger frame into the capture buffer, and only one camera capturing
// at a time.
#include "platform/linux/HostCamera.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::captureprogram {
namespace {

constexpr int kFrames = 24;

TEST(CaptureProgramTest, TheCameraShowsThroughTheLoopbackAndReportsActivity)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-capture-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "3 permission microphone granted\n3 permission camera granted\n";
    // The stand-in microphone's input: a loud 8 kHz tone, one second.
    {
        std::vector<int16_t> tone(8000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(i % 16 < 8 ? 12000 : -12000);
        writeMonoWav(dir + "/input.wav", tone, 8000);
    }
    setenv("VH_MICROPHONE_WAV", (dir + "/input.wav").c_str(), 1);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --input " + dir
            + "/input.txt --out " + dir + "/dirty " + VH_CAPTURE_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("camera found\n"
                              "permission granted\n"
                              "capture 160 120 Host Camera\n"
                              "microphone iOSMicrophone 11 speex 16\n"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("activity true\n"), std::string::npos) << "the bars move: " << run.output;
    // The microphone's samples reach the script as 32-bit floats, whole
    // blocks at a time.
    int sampleEvents = 0;
    for (size_t at = run.output.find("sampleData "); at != std::string::npos;
         at = run.output.find("sampleData ", at + 1)) {
        const long bytes = std::strtol(run.output.c_str() + at + 11, nullptr, 10);
        EXPECT_GT(bytes, 0);
        EXPECT_EQ(bytes % 4, 0);
        ++sampleEvents;
    }
    EXPECT_GT(sampleEvents, 0) << run.output;
    // The bars as the encoder kept them: saturated yellow, cyan and
    // magenta areas in the Video.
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
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

// Two stand-in cameras that deliver only what the test hands in.
class HostCameraTest : public ::testing::Test {
protected:
    HostCameraTest()
    {
        PlatformCameraManager::instance().setBackend(
            std::make_unique<HostCameraBackend>(std::vector<std::string> { "A", "B" }, "iPhone10,3", false));
        a = PlatformCameraManager::instance().find("0");
        b = PlatformCameraManager::instance().find("1");
    }
    ~HostCameraTest() override { PlatformCameraManager::instance().setBackend(nullptr); }
    static HostCamera& host(CoreCamera* core) { return *static_cast<HostCamera*>(core->platform()); }

    CoreCamera* a = nullptr;
    CoreCamera* b = nullptr;
};

TEST_F(HostCameraTest, TheCaptureBufferGetsTheCentredWindowBottomRowFirst)
{
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->modes().size(), 4u);
    EXPECT_EQ(a->modes().front().width, 194) << "smallest first";
    EXPECT_EQ(a->modes().back().width, 1280);
    a->addUse(1);
    ASSERT_TRUE(host(a).started());
    // A 640 x 480 frame whose pixels tell their position.
    std::vector<uint8_t> frame(640 * 480 * 4);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint32_t word = uint32_t(y) << 16 | uint32_t(x);
            std::memcpy(&frame[(size_t(y) * 640 + x) * 4], &word, 4);
        }
    host(a).deliverFrame(frame.data(), 640, 480);
    std::vector<uint8_t> buffer(160 * 120 * 4);
    host(a).copyFrame(buffer.data());
    const auto at = [&](int32_t x, int32_t row) {
        uint32_t word;
        std::memcpy(&word, &buffer[(size_t(row) * 160 + x) * 4], 4);
        return word;
    };
    EXPECT_EQ(at(0, 119), (180u << 16 | 240u)) << "the window starts 240 pixels and 180 rows in";
    EXPECT_EQ(at(159, 0), (299u << 16 | 399u));
    a->addUse(-1);
}

TEST_F(HostCameraTest, StartingOneCameraSuspendsTheOtherUntilItStops)
{
    ASSERT_TRUE(a && b);
    a->addUse(1);
    EXPECT_TRUE(host(a).started());
    b->addUse(1);
    EXPECT_TRUE(host(b).started());
    EXPECT_FALSE(host(a).started());
    EXPECT_TRUE(host(a).isSuspended());
    b->addUse(-1);
    EXPECT_TRUE(host(a).started()) << "stopping B resumes A";
    EXPECT_FALSE(host(a).isSuspended());
    a->addUse(-1);
    EXPECT_FALSE(host(a).started());
}

} // namespace
} // namespace linuxhost::captureprogram
