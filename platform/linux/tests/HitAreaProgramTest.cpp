// Hit areas end to end: the hit-area movie (HostHitAreas, tests/script/
// HostScript.decl) played by the main program with scripted taps and a Tab
// key. The Tab key highlights the button with the yellow focus rectangle.
// A tap on the button's shown square outside its hit-test record, or on
// the sprite's own drawing, reaches the stage; a tap inside the button's
// hit record reaches the button, which the script then hides, so it loses
// the keyboard focus; one on the sprite's hitArea reaches the sprite. The
// script also traces a text field's position (its box off its origin) and
// a mirrored clip's rotation and scale after turning it about y.
// Every frame equals the same run repainted whole.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::hitareaprogram {
namespace {

constexpr int kFrames = 8;

TEST(HitAreaProgramTest, TapsFindHitAreasAndTabShowsTheFocusRectangle)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-hit-areas-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "2 key tab\n"
                                         "4 tap 25 25\n" // the button's shown square only
                                         "5 tap 40 40\n" // its hit-test record
                                         "6 tap 110 30\n" // the sprite's own drawing
                                         "7 tap 105 105\n"; // the sprite's hit area
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --input " + dir
            + "/input.txt --out " + dir + "/dirty " + VH_HIT_AREAS_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("down stage 25 25\n"
                              "down button 40 40\n"
                              "focus button\n"
                              "focus none\n"
                              "down stage 110 30\n"
                              "down target 105 105\n"),
        std::string::npos)
        << run.output;
    // The field's box starts 2 by 1 pixels off its origin; the mirrored
    // clip turned about y keeps its scale and rotation.
    EXPECT_NE(run.output.find("field 22 101\nturned 0 -1\n"), std::string::npos) << run.output;

    // The button measured by its hit area (35..45 pixels) and framed there
    // by yellow bars 3 pixels wide, over its orange square.
    const std::string frames = dir + "/dirty";
    constexpr uint32_t kYellow = 0xFFFF00, kOrange = 0xFF8800;
    EXPECT_EQ(rgbAt(frames, 1, 36, 40), kOrange) << "no frame before the Tab key";
    const struct {
        int32_t x, y;
        uint32_t rgb;
    } framed[] = { { 35, 40, kYellow }, { 37, 40, kYellow }, { 38, 40, kOrange }, { 34, 40, kOrange },
        { 40, 44, kYellow }, { 44, 35, kYellow }, { 40, 41, kOrange } };
    for (const auto& p : framed)
        EXPECT_EQ(rgbAt(frames, 3, p.x, p.y), p.rgb) << p.x << "," << p.y;
    // Pressed and hidden on frame 5: neither the button nor its frame shows.
    EXPECT_EQ(rgbAt(frames, 6, 35, 40), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(frames, 6, 40, 40), 0xFFFFFFu);
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::hitareaprogram
