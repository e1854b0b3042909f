// game/core/tests/TutorialProgramTest.cpp: the tutorial as the main program
// reaches it today: `parlour --data D --game-log --input tutorial.txt` taps
// Play, New on slot 2, the premade male and the intro's Skip; day 1's
// display comes up after the day-start street with the tutorial overlay and
// its skip button, whose press asks and whose yes_btn ends the tutorial. The
// frames written equal those of the same run painted whole each frame.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y). The intro's Skip shows at
// its frame 900; the day's display is up once the day-start street has gone,
// some 150 frames after the skip.
constexpr const char* kTaps = "100 tap 568 440\n" // Play
                              "115 tap 504 312\n" // New on slot 2
                              "125 tap 168 500\n" // the premade male
                              "1029 tap 1068 596\n" // the intro's Skip
                              "1209 tap 908 100\n" // the skip button (stage 410, 50)
                              "1219 tap 498 344\n"; // its yes_btn (stage 205, 172)
constexpr int kFrames = 1225;
constexpr int kPngEvery = 3;
constexpr int kFirstCompared = 1191;

TEST(TutorialProgramTest, TheSkipButtonAsksThenYesEndsTheTutorial)
{
    const std::string dir = fs::current_path().string() + "/vh-tutorial-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/tutorial.txt") << kTaps;
    const auto play = [&](const char* name, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + " --png-every " + std::to_string(kPngEvery) + " --data "
                + dir + "/" + name + " --game-log --input " + dir + "/tutorial.txt --out " + dir + "/" + name
                + "-frames" + extra);
    };
    const ProgramRun run = play("run", "");
    ASSERT_EQ(run.status, 0) << run.output;
    const ProgramRun whole = play("whole", " --repaint-whole");
    ASSERT_EQ(whole.status, 0) << whole.output;

    // Once: the skip, and the hint removal that takes the overlay off.
    const std::string skip = "]   SKIP TRAINING\n";
    const size_t skipped = run.output.find(skip);
    ASSERT_NE(skipped, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIP TRAINING", skipped + skip.size()), std::string::npos);
    EXPECT_NE(run.output.find("]   Remove Context Training: null\n", skipped), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Training Complete!"), std::string::npos);

    // The overlay's first step (its pale panel at stage 140, 44) before the
    // press, the confirmation (stage 170, 120) after it, neither after yes.
    const std::string frames = dir + "/run-frames";
    EXPECT_EQ(rgbAt(frames, 1203, 700, 95), 0xFFFFE0u);
    EXPECT_NE(rgbAt(frames, 1203, 668, 300), 0xFFF0F0u);
    EXPECT_EQ(rgbAt(frames, 1215, 668, 300), 0xFFF0F0u);
    EXPECT_NE(rgbAt(frames, 1224, 700, 95), 0xFFFFE0u);
    EXPECT_NE(rgbAt(frames, 1224, 668, 300), 0xFFF0F0u);

    // Painting only what changed shows what painting the whole stage shows.
    int compared = 0;
    for (int frame = kFirstCompared; frame <= kFrames; frame += kPngEvery) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage a, b;
        ASSERT_TRUE(readPng(frames + name, a)) << name;
        ASSERT_TRUE(readPng(dir + "/whole-frames" + name, b)) << name;
        ++compared;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.pixels, b.pixels) << "frame " << frame;
    }
    EXPECT_EQ(compared, (kFrames - kFirstCompared) / kPngEvery + 1);
    fs::remove_all(dir);
}

} // namespace
