// game/screens/tests/TitleToSlotsProgramTest.cpp: the title screen and the
// slot screen as the main program plays them from taps: `parlour --input`
// opening the settings panel, pressing the hidden buttons' sequence, then
// Play, which brings up the save slots.
#include "game/screens/tests/CheatTaps.h"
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

TEST(TitleToSlotsProgramTest, SettingsTheHiddenSequenceAndPlayFromTaps)
{
    const std::string dir
        = std::filesystem::current_path().string() + "/vh-title-slots-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream input(dir + "/input.txt");
        input << tvmplus::screenstest::cheatModeTaps();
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
