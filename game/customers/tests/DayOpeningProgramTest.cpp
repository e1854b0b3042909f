// game/customers/tests/DayOpeningProgramTest.cpp: the day's opening as the
// main program shows it (`parlour --frames 600 --data D --input day1.txt`):
// a new game on slot 1, the intro skipped, the day-start street with its
// ribbon "1" and its customers dressed, then the order station under the
// heads-up display, its order marker lit (frame 2). The application is sent
// away and back: while it is away the frames stand, and back it goes on
// from where it stood, so every later frame is the uninterrupted run's
// frame that many frames later (the game's cycle, its timer and its
// customers stood too). The uninterrupted run paints the whole stage each
// frame, which the other run's frames equal.
#include "game/core/tests/PlayedDay.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <unistd.h>

namespace tvmplus::gametest {
namespace dayopening {

namespace fs = std::filesystem;
using namespace playedday;

constexpr int kPngEvery = 10;
constexpr int kFrames = 600;
constexpr int kAway = 480, kBack = 540; // the application resigns and becomes active
constexpr int kStreet = 300, kOrderStation = 400;
// The title's promotions come in as their pictures finish loading, which the
// frame clock does not pace: the runs are compared from the title's Play.
constexpr int kFirstCompared = 100;

TEST(DayOpeningProgramTest, TheStreetThenTheOrderStationAndTheDayStandsWhileTheApplicationIsAway)
{
    const std::string dir = fs::current_path().string() + "/vh-day-opening-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string newGame = "100 tap 568 440\n" // Play
                                "115 tap "
        + std::to_string(kSlotX[0]) + " " + std::to_string(kSlotY)
        + "\n" // New on slot 1
          "125 tap 168 500\n" // the premade male
          "200 tap 1068 596\n"; // the intro's Skip
    std::ofstream(dir + "/day1.txt") << newGame << kAway << " deactivate\n" << kBack << " activate\n";
    std::ofstream(dir + "/whole.txt") << newGame;
    const auto play = [&](const char* name, const char* input, int frames, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + " --png-every " + std::to_string(kPngEvery) + " --seed 1"
                + " --data " + dir + "/" + name + " --game-log --input " + dir + "/" + input + " --out " + dir
                + "/" + name + "-frames" + extra);
    };
    auto painted = std::async(std::launch::async,
        [&] { return play("whole", "whole.txt", kFrames - (kBack - kAway), " --repaint-whole"); });
    const ProgramRun run = play("run", "day1.txt", kFrames, "");
    const ProgramRun whole = painted.get();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(whole.status, 0) << whole.output;
    ASSERT_TRUE(linesInOrder(run.output,
        { "]   Create New Slot: 1\n",
            "]   Start Day Backdrop Width: ", "]   Trigger Transition: none --> order\n", "START OF DAY 1\n",
            "Player offscreen [parlour.qmv]", "Player back onscreen [parlour.qmv]" }));
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;

    // The street: the day's ribbon (blue) with its number in it.
    const std::string frames = dir + "/run-frames";
    EXPECT_EQ(rgbAt(frames, kStreet, 900, 620), 0x3060D0u);
    EXPECT_GT(darkPixelsIn(frames, kStreet, 855, 586, 20, 16), 0) << "the ribbon's number";
    EXPECT_EQ(darkPixelsIn(frames, kStreet, 920, 582, 20, 16), 0) << "the ribbon beside it";
    // The street's customers, each dressed from its own part art, in its
    // colour: the lineup's first, Ivy (yelloworange), and the entry's Wendy
    // (purple).
    EXPECT_EQ(rgbAt(frames, kStreet, 490, 390), 0xD6BB66u) << "Ivy's hair";
    EXPECT_EQ(rgbAt(frames, kStreet, 470, 440), 0xD6BB66u) << "Ivy's arm";
    EXPECT_EQ(rgbAt(frames, kStreet, 680, 385), 0x9874C8u) << "Wendy's hair";
    // The order station: its marker lit green, the others plain.
    EXPECT_EQ(rgbAt(frames, kOrderStation, 312, 605), 0x30A030u);
    for (const int x : { 485, 660, 832 })
        EXPECT_EQ(rgbAt(frames, kOrderStation, x, 605), 0xC8C8C8u) << x;

    PngImage away;
    ASSERT_TRUE(readPng(framePath(frames, kAway), away));
    const auto compare = [&](int frame, int wholeFrame) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", wholeFrame), b)) << wholeFrame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(differingPixels(a, b), 0u) << "frame " << frame << " and " << wholeFrame;
    };
    for (int frame = kFirstCompared; frame <= kFrames; frame += kPngEvery) {
        if (frame < kAway) {
            compare(frame, frame);
        } else if (frame <= kBack) {
            PngImage still;
            ASSERT_TRUE(readPng(framePath(frames, frame), still)) << frame;
            EXPECT_TRUE(still.pixels == away.pixels) << "the day moved on " << frame << " while away";
        } else {
            compare(frame, frame - (kBack - kAway));
        }
    }
    fs::remove_all(dir);
}

} // namespace dayopening
} // namespace tvmplus::gametest
