// A device-font field taller than the stage (movies/tall-device-field.qmvd),
// played by the main program and typed into: the lines that cross the
// stage's top and bottom edges show, and every frame equals the same run
// repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::talldevicefieldprogram {
namespace {

constexpr int kFrames = 6;
constexpr int32_t kFieldX = 10;
constexpr int32_t kFieldWidth = 180;
constexpr int32_t kStageHeight = 150;
// The rows looked at along each edge of the stage.
constexpr int32_t kEdgeBand = 6;

TEST(TallDeviceFieldProgramTest, LinesCrossingTheStagesEdgesShowAndEveryFrameEqualsItsWholeRepaint)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-tall-device-field-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "2 tap 100 75\n"
                                         "3 text xy\n"
                                         "4 key down\n"
                                         "5 key up\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --input " + dir
            + "/input.txt --out " + dir + "/dirty " + VH_TALL_DEVICE_FIELD_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;

    // The field starts 60 pixels above the stage and ends 90 below it: the
    // line crossing the top and the one crossing the bottom leave ink in the
    // stage's first and last rows.
    for (int frame : { 1, kFrames }) {
        SCOPED_TRACE(frame);
        EXPECT_GT(darkPixelsIn(dir + "/dirty", frame, kFieldX, 0, kFieldWidth, kEdgeBand), 0) << "at the top";
        EXPECT_GT(
            darkPixelsIn(dir + "/dirty", frame, kFieldX, kStageHeight - kEdgeBand, kFieldWidth, kEdgeBand), 0)
            << "at the bottom";
    }
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::talldevicefieldprogram
