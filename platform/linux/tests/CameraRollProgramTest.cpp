// The stand-in photo album, end to end: the camera-roll movie (HostCameraRoll,
// tests/rollscript/HostCameraRoll.decl) played by the main program asks for
// the photos permission, which the scripted user grants, saves a drawn
// bitmap into the album, and has the scripted user pick it back; the
// picture's bytes come through the promise's stream and load as an image
// the stage shows. The album holds the JPEG, and each frame equals the same
// run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::camerarollprogram {
namespace {

constexpr int kFrames = 16;

TEST(CameraRollProgramTest, ASavedBitmapIsPickedBackAndShown)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-camera-roll-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/data");
    std::ofstream(dir + "/input.txt") << "2 permission photos granted\n6 picker pick 1\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --data " + dir + "/data" + wholeBeside(dir + "/whole")
            + " --input " + dir + "/input.txt --out " + dir + "/dirty " + VH_CAMERA_ROLL_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t saved = run.output.find("saved complete\n");
    const size_t select = run.output.find("select image\n");
    const size_t progress = run.output.find("progress ");
    const size_t loaded = run.output.find("complete bytes ");
    EXPECT_NE(run.output.find("camera roll true true\npermission granted\n"), std::string::npos)
        << run.output;
    ASSERT_NE(saved, std::string::npos) << run.output;
    ASSERT_NE(select, std::string::npos) << run.output;
    ASSERT_NE(progress, std::string::npos) << run.output;
    ASSERT_NE(loaded, std::string::npos) << run.output;
    EXPECT_LT(saved, select);
    EXPECT_LT(select, progress);
    EXPECT_LT(progress, loaded);
    EXPECT_GT(std::atol(run.output.c_str() + loaded + 15), 100) << run.output;

    // The album holds the saved picture as a JPEG.
    const std::string album = dir + "/data/PhotoAlbum/IMG_0001.JPG";
    ASSERT_TRUE(std::filesystem::exists(album)) << run.output;
    const std::string jpeg = readAll(album);
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
    EXPECT_EQ(uint8_t(jpeg[1]), 0xD8);

    // The picked bytes are the picture's: they load as a 64 x 48 image,
    // which the last frame shows at the stage's corner: the blue field, the
    // orange block and the green bar, each within a JPEG's rounding.
    EXPECT_NE(run.output.find("shown 64 48\n"), std::string::npos) << run.output;
    const std::shared_ptr<const PngImage> last = decodedPng(framePath(dir + "/dirty", kFrames));
    ASSERT_TRUE(last);
    auto near = [](uint32_t rgb, uint32_t want) {
        for (int shift : { 16, 8, 0 })
            if (std::abs(int(rgb >> shift & 0xFF) - int(want >> shift & 0xFF)) > 24)
                return false;
        return true;
    };
    const struct {
        int x, y;
        uint32_t rgb;
    } spots[] = { { 48, 16, 0x2050C0 }, { 20, 16, 0xF08020 }, { 32, 36, 0x30C040 }, { 4, 44, 0x2050C0 } };
    for (const auto& spot : spots) {
        const uint32_t rgb = pixelsIn(*last, spot.x, spot.y, 1, 1).at(0) & 0xFFFFFF;
        EXPECT_TRUE(near(rgb, spot.rgb)) << spot.x << "," << spot.y << " " << std::hex << rgb;
    }
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::camerarollprogram
