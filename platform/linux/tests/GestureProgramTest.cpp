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
                                 // The launch, once the first frame is placed.
                                 "status primary status\n"
                                 "invoke standard []\n"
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

// Two fingers landing in one frame, spreading over ten and lifted in one,
// then a one-finger swipe: the script movie (touch points) hears two
// touch points and one mouse press; the gesture movie hears the zoom begin,
// go on and end at the fingers' starting midpoint, and the swipe.
TEST(GestureProgramTest, TwoFingersSpreadingOverTenFramesZoomAndThenAFingerSwipes)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-touches-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/application.xml") << "<application></application>\n";
    {
        std::ofstream input(dir + "/input.txt");
        input << "10 down 80 60 finger 0\n10 down 120 60 finger 1\n";
        for (int i = 1; i <= 10; ++i)
            input << 10 + i << " move " << 80 - 4 * i << " 60 finger 0\n"
                  << 10 + i << " move " << 120 + 4 * i << " 60 finger 1\n";
        input << "21 up 40 60 finger 0\n21 up 160 60 finger 1\n"
              << "25 down 20 120\n26 move 60 122\n27 move 110 124\n28 up 110 124\n";
    }
    const auto run = [&](const char* movie) {
        return runProgramAt(VH_PARLOUR,
            std::string("--frames 30 --png-every 0 --descriptor ") + dir + "/application.xml --input " + dir
                + "/input.txt --out " + dir + "/frames " + movie);
    };
    const ProgramRun touches = run(VH_SCRIPT_MOVIE);
    const ProgramRun gestures = run(VH_GESTURES_MOVIE);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(touches.status, 0) << touches.output;
    ASSERT_EQ(gestures.status, 0) << gestures.output;
    const auto inOrder = [](const std::string& trace, std::initializer_list<const char*> lines) {
        size_t at = 0;
        for (const char* line : lines) {
            const size_t found = trace.find(line, at);
            EXPECT_NE(found, std::string::npos) << "in order: " << line << trace;
            if (found == std::string::npos)
                return;
            at = found + 1;
        }
    };
    inOrder(touches.output,
        { "inputMode touchPoint\n", "mouseDown 80 60\n", "touchBegin 0 true 80 60\n",
            "touchBegin 1 false 120 60\n", "mouseUp 40 60\n", "touchEnd 0 true 40 60\n",
            "touchEnd 1 false 160 60\n", "mouseDown 20 120\n", "touchBegin 2 true 20 120\n" });
    // Each touch is stamped on the clock of the movie's getTimer.
    EXPECT_EQ(touches.output.find("touch timestamp off the clock"), std::string::npos) << touches.output;
    const std::string twoFingers = touches.output.substr(0, touches.output.find("mouseDown 20 120"));
    EXPECT_EQ(twoFingers.find("mouseDown"), twoFingers.rfind("mouseDown")) << "one press: " << touches.output;
    // The zoom begins once the fingers have travelled past 20 points (at 24,
    // 88 / 40 pixels apart) and ends when they lift.
    inOrder(gestures.output,
        { "inputMode gesture\n", "mouseDown 80 60\n",
            "gestureZoom begin 100 60 scale 2.200000047683716 offset 0 0\n", "gestureZoom update 100 60 ",
            "mouseUp 40 60\n", "gestureZoom end 100 60 scale 1 offset 0 0\n", "mouseDown 20 120\n",
            "gestureSwipe all 20 120 scale 1 offset 1 0\n", "mouseUp 110 124\n" });
    EXPECT_EQ(gestures.output.find("gestureTwoFingerTap"), std::string::npos) << gestures.output;
    EXPECT_EQ(gestures.output.find("gestureZoom update", gestures.output.find("gestureZoom end")),
        std::string::npos)
        << gestures.output;
}

} // namespace
} // namespace linuxhost::gestureprogram
