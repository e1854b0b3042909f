// platform/linux/tests/LifecycleProgramTest.cpp: the application's life
// cycle in the main program, as scripted input tells it: resigning and
// becoming active again, the background and the foreground, a memory
// warning and the end of the application.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LifecycleProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-lifecycle-test-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    ProgramRun run(const std::string& input, int frames)
    {
        const std::string path = m_dir + "/input.txt";
        std::ofstream(path) << input;
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + " --png-every 0 --out " + m_dir + "/frames --input " + path
                + " " + VH_LIFECYCLE_MOVIE);
    }

    // The lines of text that are among wanted, in their order.
    static std::vector<std::string> linesAmong(
        const std::string& text, const std::vector<std::string>& wanted)
    {
        std::vector<std::string> found;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            for (const std::string& w : wanted)
                if (line == w)
                    found.push_back(line);
            start = end + 1;
        }
        return found;
    }

    std::string m_dir;
};

TEST_F(LifecycleProgramTest, ResigningTheBackgroundAndTheForegroundReachThePlayerAndContent)
{
    const ProgramRun program = run("3 deactivate\n4 activate\n4 activate\n5 background\n6 foreground\n", 8);
    ASSERT_EQ(program.status, 0) << program.output;
    const std::vector<std::string> wanted = { "activate", "deactivate", "Player offscreen [lifecycle.qmv]",
        "Player back onscreen [lifecycle.qmv]", "Player paused [lifecycle.qmv]",
        "Player resumed [lifecycle.qmv]" };
    const std::vector<std::string> expected = {
        // Entering the VM activates the player.
        "activate",
        "deactivate",
        "Player offscreen [lifecycle.qmv]",
        // A second activation does nothing.
        "Player back onscreen [lifecycle.qmv]",
        "activate",
        // The background resigns first, then pauses.
        "deactivate",
        "Player offscreen [lifecycle.qmv]",
        "Player paused [lifecycle.qmv]",
        "Player back onscreen [lifecycle.qmv]",
        "Player resumed [lifecycle.qmv]",
        "activate",
    };
    EXPECT_EQ(linesAmong(program.output, wanted), expected) << program.output;
}

TEST_F(LifecycleProgramTest, TerminationEndsTheRunBeforeItsFrameAndAMemoryWarningIsLogged)
{
    const ProgramRun program = run("2 memory-warning\n4 terminate\n5 deactivate\n", 20);
    ASSERT_EQ(program.status, 0) << program.output;
    EXPECT_NE(
        program.output.find("Application received a memory warning from the system."), std::string::npos);
    EXPECT_NE(program.output.find("parlour: 3 frames of 200x150"), std::string::npos) << program.output;
    EXPECT_EQ(program.output.find("deactivate"), std::string::npos) << "nothing runs after the end";
}

} // namespace
