// game/screens/tests/TitleToSlotsProgramTest.cpp: the title screen and the
// slot screen as the main program plays them from taps: `parlour --input`
// opening the settings panel, pressing the hidden buttons' sequence, then
// Play, which brings up the save slots.
#include "gen/title/TitleSettings.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// At 1136 x 640 the design area is scaled 2 from x 88: stage (x, y) is at
// (88 + 2x, 2y). The panel's hidden buttons sit in its corners, cheat1 at
// the top left, cheat2 top right, cheat3 bottom left, cheat4 bottom right.
constexpr int kCheatX[] = { 0, 352, 784, 352, 784 };
constexpr int kCheatY[] = { 0, 40, 40, 312, 312 };

TEST(TitleToSlotsProgramTest, SettingsTheHiddenSequenceAndPlayFromTaps)
{
    const std::string dir
        = std::filesystem::current_path().string() + "/vh-title-slots-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream input(dir + "/input.txt");
        // Settings sits at x -24 for the visible width of 568.
        input << "60 tap 60 580\n";
        int frame = 70;
        for (const char* at = tvmplus::game::title::cheatSequence; *at; ++at) {
            if (*at < '1' || *at > '4')
                continue;
            const int k = *at - '0';
            input << frame << " tap " << kCheatX[k] << " " << kCheatY[k] << "\n";
            frame += 4;
        }
        input << "100 tap 568 440\n";
    }
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 120 --png-every 5 --data " + dir + "/data --game-log --input " + dir + "/input.txt --out "
            + dir + "/frames");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    const struct {
        const char* frame;
        int32_t x, y;
        uint32_t colour;
        bool equal;
    } cases[] = {
        { "/frames/frame-0055.png", 680, 220, 0xF4B8C8, true }, // the title
        { "/frames/frame-0065.png", 680, 220, 0xF8E8F0, true }, // its settings panel
        { "/frames/frame-0065.png", 392, 56, 0xF8E8F0, false }, // the panel's back button
        // The fifth right press closed the panel: its back button is hidden.
        { "/frames/frame-0090.png", 392, 56, 0xF8E8F0, true },
        { "/frames/frame-0115.png", 488, 40, 0xF8F0E0, true }, // the slot screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        PngImage image;
        ASSERT_TRUE(readPng(dir + c.frame, image));
        EXPECT_EQ(rgbAt(image, c.x, c.y) == c.colour, c.equal) << std::hex << rgbAt(image, c.x, c.y);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
