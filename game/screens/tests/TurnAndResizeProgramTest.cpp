// game/screens/tests/TurnAndResizeProgramTest.cpp: the title screen when
// the device turns and the screen changes size. The game asks the stage for
// landscape, so a quarter turn leaves it as it was; a new screen size is
// fitted again and told to the screens ("screenResized").
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace turnandresize {
namespace {

class TurnAndResizeProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-turn-resize-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // 130 frames of the title with the input lines, every tenth written.
    ProgramRun play(const std::string& name, const std::string& input)
    {
        std::ofstream(m_dir + "/" + name + ".txt") << input;
        return runProgramAt(VH_PARLOUR,
            "--frames 130 --png-every 10 --seed 7 --game-log --data " + m_dir + "/data-" + name + " --input "
                + m_dir + "/" + name + ".txt --out " + m_dir + "/" + name);
    }
    std::string m_dir;
};

TEST_F(TurnAndResizeProgramTest, AQuarterTurnKeepsTheLandscapeGameAndANewSizeIsFittedAgain)
{
    const ProgramRun still = play("still", "");
    ASSERT_EQ(still.status, 0) << still.output;
    const ProgramRun turned = play("turned", "100 rotate\n");
    ASSERT_EQ(turned.status, 0) << turned.output;
    for (int frame = 110; frame <= 130; frame += 10) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(m_dir + "/still", frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(m_dir + "/turned", frame), b)) << frame;
        EXPECT_EQ(b.width, 1136) << frame;
        EXPECT_EQ(b.height, 640) << frame;
        EXPECT_TRUE(a.pixels == b.pixels) << "frame " << frame;
    }

    const ProgramRun resized = play("resized", "100 resize 1334 750\n");
    ASSERT_EQ(resized.status, 0) << resized.output;
    PngImage after;
    ASSERT_TRUE(readPng(framePath(m_dir + "/resized", 130), after));
    EXPECT_EQ(after.width, 1334);
    EXPECT_EQ(after.height, 750);
    const size_t fitted = resized.output.find("]   Normal Ratio: 1.5, Current Ratio: 1.7786666666666666\n");
    ASSERT_NE(fitted, std::string::npos) << resized.output;
    EXPECT_NE(resized.output.find("]   Broadcast an event: screenResized\n", fitted), std::string::npos)
        << resized.output;
}

} // namespace
} // namespace turnandresize
