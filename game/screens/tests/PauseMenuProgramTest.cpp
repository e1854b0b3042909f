// game/screens/tests/PauseMenuProgramTest.cpp: the pause menu in the main
// program. `parlour --data D --game-log --wav out.wav --input pause.txt`
// reaches day 1's display as a player does (Play, New on slot 2, the
// premade male, the intro's Skip and the tutorial's skip), presses the
// pause button, visits every tab and both arrows, drags and flings the help
// pages (their words shown), mutes the music in the settings (the music stops, the effects go
// on), resumes the day with Back, then pauses again and quits to the title
// with Close and Yes. The frames written equal the same frames painted
// whole beside the run.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace pausemenuprogram {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y); the visible width is 568.
constexpr const char* kInput = "100 tap 568 440\n" // Play
                               "115 tap 504 312\n" // New on slot 2
                               "125 tap 168 500\n" // the premade male
                               "1029 tap 1068 596\n" // the intro's Skip
                               "1210 tap 908 100\n" // the tutorial's skip button
                               "1220 tap 498 344\n" // its yes_btn
                               "1240 tap 278 36\n" // pause (stage 95, 18)
                               "1260 tap 332 36\n" // the tabs: stickers
                               "1266 tap 434 36\n" // cookbook
                               "1272 tap 708 36\n" // customers
                               "1278 tap 814 36\n" // help
                               "1284 tap 918 36\n" // settings
                               "1290 tap 1096 320\n" // next: statistics
                               "1296 tap 40 320\n" // previous: settings
                               "1302 tap 814 36\n" // help
                               "1320 down 748 400\n" // the page column, dragged up
                               "1321 move 748 390\n"
                               "1322 move 748 330\n"
                               "1322 up 748 330\n" // and flung
                               "1335 down 168 300\n" // the tab column dragged 50 px: a scroll
                               "1336 move 168 250\n"
                               "1337 move 168 200\n"
                               "1338 up 168 200\n"
                               "1350 tap 168 300\n" // a tap on a tab
                               "1360 tap 918 36\n" // settings
                               "1375 tap 312 152\n" // the music switch
                               "1388 tap 1088 600\n" // Back
                               "1405 tap 278 36\n" // pause again
                               "1425 tap 1024 36\n" // Close
                               "1431 tap 478 352\n"; // Yes
constexpr int kFrames = 1460;
// Every second frame from just before the pause button is pressed on is
// written and compared with its whole repaint; none before is read.
constexpr int kPngEvery = 2;
constexpr int kFirstCompared = 1238;
// The lines of the log from the first holding from on.
std::vector<std::string> linesFrom(const std::string& output, const std::string& from)
{
    std::vector<std::string> lines;
    std::istringstream in(output.substr(std::min(output.size(), output.find(from))));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

double yOf(const std::string& percentLine)
{
    const size_t at = percentLine.find("( Y at ");
    return at == std::string::npos ? NAN : std::atof(percentLine.c_str() + at + 7);
}

TEST(PauseMenuProgramTest, ADayIsPausedBrowsedResumedAndQuitToTheTitle)
{
    const std::string dir = fs::temp_directory_path().string() + "/vh-pause-menu-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/pause.txt") << kInput;
    const auto play = [&](const char* name, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + pngFrames({ { kFirstCompared, kFrames, kPngEvery } })
                + " --data " + dir + "/" + name + " --game-log --input " + dir + "/pause.txt --out " + dir
                + "/" + name + "-frames" + extra);
    };
    const ProgramRun run = play("run",
        (" --wav " + dir + "/out.wav" + wholeBeside(dir + "/whole-frames", 0, kFirstCompared)).c_str());
    ASSERT_EQ(run.status, 0) << run.output;

    // The sections in the order pressed, the slide-in done once per opening.
    const std::vector<std::string> lines = linesFrom(run.output, "SKIP TRAINING");
    std::vector<std::string> visited;
    int slidIn = 0;
    for (const std::string& line : lines) {
        const size_t at = line.find("Switched to section: ");
        if (at != std::string::npos)
            visited.push_back(line.substr(at + 21));
        slidIn += line.find("DONE ANIMATING IN") != std::string::npos;
    }
    const std::vector<std::string> expected = { "stats", "stickers", "cookbook", "customers", "help",
        "settings", "stats", "settings", "help", "settings", "stats" };
    EXPECT_EQ(visited, expected) << run.output;
    EXPECT_EQ(slidIn, 2);

    // The fling after the page column's release: the column goes on up,
    // each frame's step 0.9 of the one before, to a stop.
    std::vector<double> ys;
    for (const std::string& line : lines)
        if (line.find("Main Percent: ") != std::string::npos)
            ys.push_back(yOf(line));
    ASSERT_GT(ys.size(), size_t(12)) << run.output;
    for (size_t i = 5; i + 1 < ys.size(); ++i) {
        const double before = ys[i] - ys[i - 1];
        const double step = ys[i + 1] - ys[i];
        EXPECT_LT(step, 0) << i;
        EXPECT_NEAR(step / before, 0.9, 0.02) << i;
    }

    // Back resumes the day (its stations' sounds come back); Yes quits.
    const auto after = [&](const std::string& first, const std::string& second) {
        const size_t a = run.output.find(first);
        return a != std::string::npos && run.output.find(second, a) != std::string::npos;
    };
    EXPECT_TRUE(after("Switched to section: help", "RESUME PHONE SOUND???")) << run.output;
    EXPECT_TRUE(after("RESUME PHONE SOUND???", "QUIT TO TITLE")) << run.output;
    EXPECT_TRUE(after("QUIT TO TITLE", "Promos attached to the Splash Screen")) << run.output;

    // What the player sees: the statistics tab chosen while the menu is up
    // (stage 60, 20), gone once Back has resumed the day and after the quit.
    const std::string frames = dir + "/run-frames";
    EXPECT_EQ(rgbAt(frames, 1256, 208, 40), 0x40A0F0u);
    EXPECT_NE(rgbAt(frames, 1400, 208, 40), 0x40A0F0u);
    EXPECT_EQ(rgbAt(frames, 1422, 208, 40), 0x40A0F0u);
    EXPECT_NE(rgbAt(frames, 1458, 208, 40), 0x40A0F0u);

    // The help section as opened: the chosen tab's title over its shade,
    // and the page's title and body in type dark on the page.
    EXPECT_GT(darkPixelsIn(frames, 1312, 86, 176, 214, 30), 300); // "Taking Orders" on its tab
    EXPECT_GT(darkPixelsIn(frames, 1312, 500, 146, 230, 36), 300); // the page's title
    EXPECT_GT(darkPixelsIn(frames, 1312, 500, 198, 430, 80), 600); // its body

    // The sound: the file starts as the mixer first opens, so frame f is at
    // (f - first) / 30 s with first the frame the file's length leaves.
    const std::vector<int16_t> left = wavLeftChannel(dir + "/out.wav");
    ASSERT_GT(left.size(), size_t(10 * kWavRate));
    const double first = kFrames - double(left.size()) / kWavRate * 30;
    const auto peak = [&](double fromFrame, double toFrame) {
        const size_t from = size_t((fromFrame - first) / 30 * kWavRate);
        const size_t to = std::min(left.size(), size_t((toFrame - first) / 30 * kWavRate));
        int most = 0;
        for (size_t i = from; i < to; ++i)
            most = std::max(most, std::abs(int(left[i])));
        return most;
    };
    EXPECT_GT(peak(1365, 1373), 8000); // the day's music under the menu
    EXPECT_LT(peak(1379, 1386), 50); // muted
    EXPECT_GT(peak(1388, 1391), 8000); // Back's click still sounds
    EXPECT_LT(peak(1393, 1404), 50); // the day resumed, its music still muted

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

} // namespace pausemenuprogram
