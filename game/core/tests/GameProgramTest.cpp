// game/core/tests/GameProgramTest.cpp: the main program plays the game's
// movie by default, with the game's options: its log, the frames it writes
// and the refusal of bad values.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The main program with arguments.
ProgramRun runParlour(const std::string& arguments)
{
    return runProgramAt(VH_PARLOUR, arguments);
}

class GameProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-game-program-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string m_dir;
};

TEST_F(GameProgramTest, TheGameLogAndEveryKthFrame)
{
    // What the data folder holds outlives the run.
    std::filesystem::create_directories(m_dir + "/data");
    std::ofstream(m_dir + "/data/kept") << "a save";
    const ProgramRun run = runParlour(
        "--frames 4 --png-every 2 --game-log --seed 7 --data " + m_dir + "/data --out " + m_dir + "/frames");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line : { " -- iOS: Use HIGH\n", "]   Init Game\n", "]   Should letterbox: true\n",
             "frames of 1136x640 written" })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/frames/frame-0001.png"));
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/frames/frame-0002.png"));
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/frames/frame-0004.png"));
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/data/kept"));

    // Without --game-log the lines go nowhere; with --png-every 0 no frame
    // is written.
    const ProgramRun quiet = runParlour("--frames 2 --png-every 0 --out " + m_dir + "/none");
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("Init Game"), std::string::npos) << quiet.output;
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/none/frame-0001.png"));
}

// From the title screen at 1136 x 640 (scale 2, x 88) through a resize to
// 1334 x 750 (scale 2.34375, x 105), which the game hears and broadcasts,
// then to 4:3 (1024 x 768: scale 2.133, the 320 rows of art over 683
// pixels), where the stage's own colour, not black, fills the rows below.
TEST_F(GameProgramTest, TheTitleScreenFollowsAResizeOfTheScreen)
{
    std::ofstream(m_dir + "/title.txt") << "45 resize 1334 750\n47 resize 1024 768\n";
    const ProgramRun run = runParlour("--frames 50 --data " + m_dir + "/data --game-log --input " + m_dir
        + "/title.txt --out " + m_dir + "/frames");
    ASSERT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    for (const char* line : { "Normal Ratio: 1.5, Current Ratio: 1.775\n", "]   Init Game\n",
             "]   Normal Ratio: 1.5, Current Ratio: 1.7786666666666666\n",
             "]   Broadcast an event: screenResized\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << line << run.output;
        at = found;
    }
    constexpr uint32_t kTitle = 0xF4B8C8, kStage = 0xD8C8B0;
    const struct {
        const char* frame;
        int32_t width;
        int32_t insideX, insideY, outsideX, outsideY;
    } cases[] = { { "/frames/frame-0044.png", 1136, 96, 300, 80, 300 },
        { "/frames/frame-0046.png", 1334, 114, 300, 97, 300 },
        { "/frames/frame-0049.png", 1024, 8, 300, 8, 740 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        PngImage image;
        ASSERT_TRUE(readPng(m_dir + c.frame, image));
        ASSERT_EQ(image.width, c.width);
        EXPECT_EQ(rgbAt(image, c.insideX, c.insideY), kTitle);
        EXPECT_EQ(rgbAt(image, c.outsideX, c.outsideY), kStage);
    }
}

TEST_F(GameProgramTest, BadValuesAreRefusedWithTheUsage)
{
    for (const char* arguments : { "--seed", "--seed -1", "--seed 4294967296", "--seed x", "--png-every",
             "--png-every 1.5", "--data" }) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = runParlour(arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(run.output.rfind("parlour: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("--game-log"), std::string::npos) << run.output;
    }
    const ProgramRun help = runParlour("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : { "--seed", "--data", "--png-every", "--game-log" })
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

} // namespace
