// Gestures end to end: the gesture movie (HostGestures, tests/script/
// HostScript.decl) played by the main program with scripted fingers. Two
// fingers spreading apart zoom from the midpoint of where they began (in
// whole points of the device's screen: stage y 75 is 37.5 points, reported
// at 37), beginning once a finger has travelled more than 20 points and
// ending as the first lifts; a lone finger dragged 140 pixels along swipes
// once. The first finger of each is the mouse.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::gestureprogram {
namespace {

TEST(GestureProgramTest, ScriptedFingersZoomAndSwipe)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-gestures-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The application asks for the screen's high resolution: it is shown
    // at the device's scale of 2.
    std::ofstream(dir + "/application.xml")
        << "<application><iPhone><requestedDisplayResolution>high</requestedDisplayResolution></iPhone>"
           "</application>\n";
    {
        std::ofstream input(dir + "/input.txt");
        // 12 stage pixels a frame, 6 points at the device's scale of 2.
        input << "10 down 70 75 finger 0\n10 down 130 75 finger 1\n";
        for (int i = 1; i <= 5; ++i)
            input << 10 + i << " move " << 70 - 12 * i << " 75 finger 0\n"
                  << 10 + i << " move " << 130 + 12 * i << " 75 finger 1\n";
        input << "16 up 10 75 finger 0\n16 up 190 75 finger 1\n"
              << "20 down 20 20\n21 move 90 22\n22 move 160 24\n23 up 160 24\n";
    }
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 25 --png-every 0 --descriptor " + dir + "/application.xml --input " + dir
            + "/input.txt --out " + dir + "/frames " + VH_GESTURES_MOVIE);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string expected = "inputMode gesture\n"
                                 "mouseDown 70 75\n"
                                 // 156 / 60 pixels apart when the second finger passes 20 points
                                 "gestureZoom begin 100 74 scale 2.5999999046325684 offset 0 0\n"
                                 "gestureZoom update 100 74 scale 1.4000000953674316 offset 0 0\n" // 180 / 60
                                 "mouseUp 10 75\n"
                                 "gestureZoom end 100 74 scale 1 offset 0 0\n"
                                 "mouseDown 20 20\n"
                                 "gestureSwipe all 20 20 scale 1 offset 1 0\n"
                                 "mouseUp 160 24\n";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("gestureTwoFingerTap"), std::string::npos) << run.output;
}

} // namespace
} // namespace linuxhost::gestureprogram
