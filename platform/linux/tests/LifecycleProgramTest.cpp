// platform/linux/tests/LifecycleProgramTest.cpp: the application's life
// cycle in the main program, as scripted input tells it: resigning and
// becoming active again, the background and the foreground, a memory
// warning and the end of the application, with what content hears of them
// on the application object and the initial window.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace lifecycleprogramtest {

class LifecycleProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-lifecycle-test-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // options: more of the command line (no PNGs unless it asks for them);
    // after: what follows the movie (the application's arguments).
    ProgramRun run(
        const std::string& input, int frames, std::string options = "", const std::string& after = "")
    {
        if (options.empty())
            options = "--png-every 0 --out " + m_dir + "/frames";
        const std::string path = m_dir + "/input.txt";
        std::ofstream(path) << input;
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + " " + options + " --input " + path + " "
                + VH_LIFECYCLE_MOVIE + (after.empty() ? "" : " " + after));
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
        "Player resumed [lifecycle.qmv]", "invoke standard []", "suspend", "resize" };
    const std::vector<std::string> expected = {
        // Entering the VM activates the player; the launch's events follow
        // the first frame: the initial window's stage resized as the window
        // is activated, then the invoke.
        "activate",
        "resize",
        "invoke standard []",
        "deactivate",
        "Player offscreen [lifecycle.qmv]",
        // A second activation does nothing; each activation is an invoke
        // without arguments for content.
        "Player back onscreen [lifecycle.qmv]",
        "activate",
        "invoke standard []",
        // The background resigns first, then suspends content and pauses.
        "deactivate",
        "Player offscreen [lifecycle.qmv]",
        "suspend",
        "Player paused [lifecycle.qmv]",
        "Player back onscreen [lifecycle.qmv]",
        "Player resumed [lifecycle.qmv]",
        "activate",
        "invoke standard []",
    };
    EXPECT_EQ(linesAmong(program.output, wanted), expected) << program.output;
}

// Content that asks to run on in the background gets a task there instead
// of a pause: back in the foreground before the task's time is up, it was
// never suspended; left there longer, the task's end suspends content and
// pauses the player, and the next activation resumes it with an invoke.
TEST_F(LifecycleProgramTest, ABackgroundTaskRunsOnUntilItExpires)
{
    // 12 frames a second: the task's quarter second is three frames.
    const ProgramRun program = run("3 background\n4 foreground\n5 background\n10 activate\n", 11,
        "--png-every 0 --out " + m_dir + "/frames --background-time 0.25", "-- executeInBackground");
    ASSERT_EQ(program.status, 0) << program.output;
    const std::vector<std::string> wanted = { "activate", "deactivate", "Player paused [lifecycle.qmv]",
        "Player resumed [lifecycle.qmv]", "invoke standard [\"executeInBackground\"]", "invoke standard []",
        "executeInBackground true", "suspend" };
    EXPECT_EQ(linesAmong(program.output, wanted),
        (std::vector<std::string> { "activate", "invoke standard [\"executeInBackground\"]",
            "executeInBackground true", "deactivate", "activate", "invoke standard []", "deactivate",
            "suspend", "Player paused [lifecycle.qmv]", "Player resumed [lifecycle.qmv]", "activate",
            "invoke standard []" }))
        << program.output;
}

// A background mode the bundle declares keeps the application running in
// the background only while it is in use: "location" while location
// updates reach a listener the user allowed (the device movie's), "audio"
// only while a sound plays (none here).
TEST_F(LifecycleProgramTest, ADeclaredBackgroundModeInUseKeepsThePlayerRunning)
{
    const struct {
        const char* modes;
        bool paused;
    } cases[] = {
        { "<string>location</string>", false },
        { "<string>audio</string>", true },
        { "<string>audio</string><string>location</string>", false },
    };
    const std::string path = m_dir + "/input.txt";
    std::ofstream(path) << "2 authorization 4\n3 background\n5 foreground\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        const std::string descriptor = m_dir + "/devices.xml";
        std::ofstream(descriptor) << "<application><id>test.devices</id><initialWindow><content>devices.qmv"
                                     "</content></initialWindow><iPhone><InfoAdditions><![CDATA[<key>"
                                     "UIBackgroundModes</key><array>"
                                  << c.modes << "</array>]]></InfoAdditions></iPhone></application>";
        const ProgramRun program = runProgramAt(VH_PARLOUR,
            "--frames 6 --png-every 0 --out " + m_dir + "/frames --descriptor " + descriptor + " --input "
                + path + " " + VH_DEVICES_MOVIE);
        ASSERT_EQ(program.status, 0) << program.output;
        const std::string paused = "Player paused [devices.qmv]";
        const std::string back = "Player back onscreen [devices.qmv]";
        const std::vector<std::string> expected
            = c.paused ? std::vector<std::string> { paused, back } : std::vector<std::string> { back };
        EXPECT_EQ(linesAmong(program.output, { paused, back }), expected) << program.output;
    }
}

TEST_F(LifecycleProgramTest, TerminationEndsTheRunBeforeItsFrameAndAMemoryWarningIsLogged)
{
    const ProgramRun program = run("2 memory-warning\n4 terminate\n5 deactivate\n", 20);
    ASSERT_EQ(program.status, 0) << program.output;
    EXPECT_NE(
        program.output.find("Application received a memory warning from the system."), std::string::npos);
    EXPECT_NE(program.output.find("parlour: 3 frames of 200x150"), std::string::npos) << program.output;
    EXPECT_EQ(program.output.find("deactivate"), std::string::npos) << "nothing runs after the end";
    // The initial window closes at once (closed by its "close"), then
    // content hears the exit.
    EXPECT_EQ(linesAmong(program.output, { "closing", "close", "window closed true", "exiting" }),
        (std::vector<std::string> { "closing", "close", "window closed true", "exiting" }))
        << program.output;
}

// An auto-orienting application without an aspect ratio follows the
// device's turn: content hears it coming and done, and the frames after it
// have the turned size and are what a whole repaint gives, as they are
// after the key window's resize.
TEST_F(LifecycleProgramTest, TheDeviceTurnsAnAutoOrientingApplicationAfterItsLifeCycle)
{
    const std::string descriptor = m_dir + "/application.xml";
    std::ofstream(descriptor) << "<application><id>test.lifecycle</id><initialWindow>"
                                 "<content>lifecycle.qmv</content><autoOrients>true</autoOrients>"
                                 "</initialWindow></application>";
    // Then the key window is resized, which lays the stage out as a window's
    // resize does.
    const std::string input
        = "3 deactivate\n4 activate\n5 background\n6 foreground\n7 rotate 3\n9 resize 240 160\n";
    constexpr int kFrames = 10;
    const std::string options = "--descriptor " + descriptor + " --out " + m_dir;
    const ProgramRun dirty = run(input, kFrames, options + "/dirty" + wholeBeside(m_dir + "/whole"));
    ASSERT_EQ(dirty.status, 0) << dirty.output;
    const std::vector<std::string> wanted = { "activate", "deactivate", "Player paused [lifecycle.qmv]",
        "Player resumed [lifecycle.qmv]", "orientationChanging default rotatedRight",
        "orientationChange default rotatedRight", "resize", "invoke standard []", "suspend" };
    // The turn lays the stage out again at its new size before content
    // hears that it is done.
    EXPECT_EQ(linesAmong(dirty.output, wanted),
        (std::vector<std::string> { "activate", "resize", "invoke standard []", "deactivate", "activate",
            "invoke standard []", "deactivate", "suspend", "Player paused [lifecycle.qmv]",
            "Player resumed [lifecycle.qmv]", "activate", "invoke standard []",
            "orientationChanging default rotatedRight", "resize", "orientationChange default rotatedRight",
            "resize" }))
        << dirty.output;
    for (int frame = 6; frame <= kFrames; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage painted, repainted;
        ASSERT_TRUE(readPng(m_dir + "/dirty" + name, painted)) << name;
        ASSERT_TRUE(readPng(m_dir + "/whole" + name, repainted)) << name;
        EXPECT_EQ(painted.width, frame < 7 ? 200 : frame < 9 ? 150 : 240) << name;
        EXPECT_EQ(painted.height, frame < 7 ? 150 : frame < 9 ? 200 : 160) << name;
        EXPECT_TRUE(painted.pixels == repainted.pixels) << name << " differs from its whole repaint";
    }
}

} // namespace lifecycleprogramtest
