// game/core/tests/TutorialProgramTest.cpp: the tutorial as the main program
// plays it: `parlour --data D --game-log --input tutorial.txt` taps Play,
// New on slot 2, the premade male and the intro's Skip; day 1's display
// comes up after the day-start street with the tutorial overlay and its
// skip button. The station arrows take the first six steps (right to the
// dough, bake and build stations, left back to the counter), each moving the
// overlay on a frame, until the first customer comes for step 7; then the
// skip button's press asks and its yes_btn ends the tutorial. The frames
// written equal those of the same run painted whole each frame.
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
#include <vector>

namespace {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y). The intro's Skip shows at
// its frame 900; the day's display is up once the day-start street has gone,
// some 150 frames after the skip. The arrows sit at the visible screen's
// edges, the station markers along the bottom.
constexpr const char* kTaps = "100 tap 568 440\n" // Play
                              "115 tap 504 312\n" // New on slot 2
                              "125 tap 168 500\n" // the premade male
                              "1029 tap 1068 596\n" // the intro's Skip
                              "1209 tap 1090 320\n" // right: steps 1 to 3
                              "1239 tap 1090 320\n"
                              "1269 tap 1090 320\n"
                              "1299 tap 50 320\n" // left: steps 4 to 6
                              "1329 tap 50 320\n"
                              "1359 tap 50 320\n"
                              "1389 tap 908 100\n" // the skip button (stage 410, 50)
                              "1399 tap 498 344\n"; // its yes_btn (stage 205, 172)
constexpr int kFirstStep = 1206, kStepFrames = 30, kSteps = 7;
constexpr int kFrames = 1405;
// Frames are written every third from the first compared; no check reads
// one before it.
constexpr int kPngEvery = 3;
constexpr int kFirstCompared = 1191;
constexpr uint32_t kLit = 0x30A030, kUnlit = 0xC8C8C8;
constexpr int kMarkerX[] = { 312, 485, 660, 832 }, kMarkerY = 605; // order, dough, bake, build
// The overlay's panel, which shows the current step's instruction.
constexpr int kOverlayX = 368, kOverlayY = 88, kOverlayW = 400, kOverlayH = 48;

TEST(TutorialProgramTest, TheSkipButtonAsksThenYesEndsTheTutorial)
{
    const std::string dir = fs::current_path().string() + "/vh-tutorial-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/tutorial.txt") << kTaps;
    const auto play = [&](const char* name, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + pngFrames({ { kFirstCompared, kFrames, kPngEvery } })
                + " --data " + dir + "/" + name + " --game-log --input " + dir + "/tutorial.txt --out " + dir
                + "/" + name + "-frames" + extra);
    };
    const ProgramRun run = play("run", wholeBeside(dir + "/whole-frames", 0, kFirstCompared).c_str());
    ASSERT_EQ(run.status, 0) << run.output;

    // Once: the skip, and the hint removal that takes the overlay off.
    const std::string skip = "]   SKIP TRAINING\n";
    const size_t skipped = run.output.find(skip);
    ASSERT_NE(skipped, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIP TRAINING", skipped + skip.size()), std::string::npos);
    EXPECT_NE(run.output.find("]   Remove Context Training: null\n", skipped), std::string::npos)
        << run.output;

    // Each arrow press switched the station (its marker lit) and moved the
    // overlay on to the next step's instruction, up to step 7.
    const std::string frames = dir + "/run-frames";
    constexpr int kStationOfStep[kSteps] = { 0, 1, 2, 3, 2, 1, 0 };
    std::vector<std::vector<uint32_t>> instructions;
    for (int step = 0; step < kSteps; ++step) {
        const int frame = kFirstStep + step * kStepFrames;
        for (int station = 0; station < 4; ++station)
            EXPECT_EQ(rgbAt(frames, frame, kMarkerX[station], kMarkerY),
                station == kStationOfStep[step] ? kLit : kUnlit)
                << "step " << step + 1 << ", station " << station;
        PngImage image;
        ASSERT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        const std::vector<uint32_t> panel = pixelsIn(image, kOverlayX, kOverlayY, kOverlayW, kOverlayH);
        for (const std::vector<uint32_t>& earlier : instructions)
            EXPECT_NE(panel, earlier) << "step " << step + 1 << " shows an earlier step's instruction";
        instructions.push_back(panel);
    }
    EXPECT_EQ(run.output.find("Training Complete!"), std::string::npos);

    // The overlay (its pale panel at stage 140, 44) before the skip press,
    // the confirmation (stage 170, 120) after it, neither after yes.
    EXPECT_EQ(rgbAt(frames, 1383, 700, 95), 0xFFFFE0u);
    EXPECT_NE(rgbAt(frames, 1383, 668, 300), 0xFFF0F0u);
    EXPECT_EQ(rgbAt(frames, 1395, 668, 300), 0xFFF0F0u);
    EXPECT_NE(rgbAt(frames, 1404, 700, 95), 0xFFFFE0u);
    EXPECT_NE(rgbAt(frames, 1404, 668, 300), 0xFFF0F0u);

    // Painting only what changed shows what painting the whole stage shows,
    // byte for byte.
    int compared = 0;
    for (int frame = kFirstCompared; frame <= kFrames; frame += kPngEvery) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage a, b;
        ASSERT_TRUE(readPng(frames + name, a)) << name;
        ASSERT_TRUE(readPng(dir + "/whole-frames" + name, b)) << name;
        ++compared;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(frameDifference(a, b).worst, 0) << "frame " << frame;
    }
    EXPECT_EQ(compared, (kFrames - kFirstCompared) / kPngEvery + 1);
    fs::remove_all(dir);
}

} // namespace
