// The main program end to end: its options, its refusal of missing and
// broken movies, and a headless run that writes one PNG per frame of the
// demo movie the build makes.
#include "platform/linux/PngWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs the program (the main one unless given) with arguments (trusted
// test text), output and errors together.
ProgramRun runProgram(const std::string& arguments, const char* program = VH_PARLOUR)
{
    ProgramRun run;
    const std::string command = std::string(program) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 512> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return run;
}

class MainProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-parlour-test-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string m_dir;
};

TEST_F(MainProgramTest, HelpNamesEveryOption)
{
    const ProgramRun run = runProgram("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : { "--window", "--frames", "--out", "--default", "--defaults", "--help" })
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
}

TEST_F(MainProgramTest, MissingOrBrokenMoviesGetOneLineAndFail)
{
    std::ofstream(m_dir + "/broken.qmv") << "QMVx this is no movie";
    std::ofstream(m_dir + "/empty.qmv");
    std::ofstream(m_dir + "/bad-input.txt") << "2 tap 10 10\n3 poke 1 1\n";
    struct Case {
        const char* name;
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        { "missing", m_dir + "/nothing-here.qmv --out " + m_dir + "/a", 1 },
        { "broken", m_dir + "/broken.qmv --out " + m_dir + "/b", 1 },
        { "empty", m_dir + "/empty.qmv --out " + m_dir + "/c", 1 },
        { "a folder", m_dir + " --out " + m_dir + "/d", 1 },
        { "unknown option", "--fast", 2 },
        { "bad frame count", "--frames 0", 2 },
        { "frame count without a number", "--frames", 2 },
        { "a user default without a value", "--default VXPIsAccelerometerMuted", 2 },
        { "user defaults from a missing file", "--defaults " + m_dir + "/no-defaults", 2 },
        { "scripted input with a bad line", "--input " + m_dir + "/bad-input.txt --out " + m_dir + "/e", 1 },
        { "scripted input from a missing file", "--input " + m_dir + "/no-input --out " + m_dir + "/f", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        ASSERT_FALSE(run.output.empty());
        if (c.status == 1) {
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
        }
        EXPECT_EQ(run.output.rfind("parlour: ", 0), 0u) << run.output;
    }
}

TEST_F(MainProgramTest, AHeadlessRunWritesOnePngPerFrame)
{
    std::ofstream(m_dir + "/defaults") << "# the device's settings\nVXPIsDeviceRotationMuted=YES\n";
    const ProgramRun run = runProgram("--frames 3 --default VXPIsAccelerometerMuted=YES --defaults " + m_dir
        + "/defaults --out " + m_dir + "/frames " + VH_DEMO_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    for (int i = 1; i <= 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frames/frame-%04d.png", i);
        PngImage image;
        ASSERT_TRUE(readPng(m_dir + name, image)) << name;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 240);
        // The demo's stage colour, its cone and its scoop.
        const auto rgb = [&image](int32_t x, int32_t y) {
            const uint8_t* p = &image.pixels[(size_t(y) * 320 + size_t(x)) * size_t(image.channels)];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        };
        EXPECT_EQ(rgb(5, 5), 0xF6D8E3u) << name;
        EXPECT_EQ(rgb(160, 150), 0xD9A05Bu) << name;
        EXPECT_EQ(rgb(160, 100), 0xF2779Au) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/frames/frame-0004.png"));
}

// The game's road through the main program, which carries the test script
// among its content libraries: a writer movie whose script selects touch points and listens
// for "touchBegin" hears a scripted tap as touch and mouse events, and two
// fingers as two ids, the first primary.
TEST_F(MainProgramTest, AMovieScriptHearsTheScriptedInput)
{
    std::ofstream(m_dir + "/input.txt") << "2 tap 20 30\n"
                                           "3 down 50 50 finger 0\n"
                                           "3 down 150 50 finger 1\n"
                                           "4 up 150 50 finger 1\n"
                                           "4 up 50 50 finger 0\n";
    const ProgramRun run = runProgram(
        "--frames 4 --input " + m_dir + "/input.txt --out " + m_dir + "/frames " + VH_SCRIPT_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    for (const char* line : { "HostMain constructed\n", "inputMode touchPoint\n", "mouseDown 20 30\n",
             "touchBegin 1 true 20 30\n", "touchTap 1 true 20 30\n", "touchBegin 1 true 50 50\n",
             "touchBegin 2 false 150 50\n", "touchEnd 2 false 150 50\n", "touchEnd 1 true 50 50\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << line << run.output;
        at = found;
    }
}

} // namespace
