// The game in a window under the virtual X display, played with real
// pointer events from the X server as a person's mouse makes them: the
// title's Play, New on a slot, the premade chef, the intro's Skip and the
// tutorial's skip to day 1's first customer; then, over a slot saved after
// day 1, the between-days panel's Start to day 2. Each click waits for the
// game's log (--game-log) to show its screen has come.
#include "platform/linux/window-tests/WindowPixels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The main program in a window, its output (the game's log) read as it
// comes.
class WindowRun {
public:
    explicit WindowRun(const std::string& data)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        std::vector<std::string> args
            = { VH_PARLOUR, "--window", "--seed", "1", "--game-log", "--data", data };
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
        fcntl(m_out, F_SETFL, O_NONBLOCK);
        m_display = openX11Display();
    }
    ~WindowRun()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
        closeX11Display(m_display);
    }
    bool started() const { return m_pid > 0 && m_display; }

    // Waits up to seconds for the window; whether it came.
    bool window(double seconds)
    {
        return until(
            seconds, [&] { return (m_window = findWindowNamed(m_display, "Ice-cream parlour")) != 0; });
    }
    bool wholeOnScreen(int32_t* width, int32_t* height)
    {
        return windowWholeOnScreen(m_display, m_window, width, height);
    }
    void click(int32_t x, int32_t y) { clickWindowAt(m_display, m_window, x, y); }

    // Waits up to seconds for the log to hold line, clicking at (x, y)
    // every second meanwhile when asked; whether it came.
    bool logged(const std::string& line, double seconds, std::function<void()> meanwhile = nullptr)
    {
        auto next = std::chrono::steady_clock::now();
        return until(seconds, [&] {
            if (meanwhile && std::chrono::steady_clock::now() >= next) {
                meanwhile();
                next = std::chrono::steady_clock::now() + 1s;
            }
            return log().find(line) != std::string::npos;
        });
    }
    const std::string& log()
    {
        char buffer[4096];
        for (ssize_t n; (n = read(m_out, buffer, sizeof buffer)) > 0;)
            m_log.append(buffer, size_t(n));
        return m_log;
    }
    // Closes the window as its system does; the program's exit status.
    int end()
    {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    template <class Done> static bool until(double seconds, Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    void* m_display = nullptr;
    unsigned long m_window = 0;
    std::string m_log;
};

// Window pixels of the controls at the stage's 1136 x 640, where the
// game's stage point (x, y) is at (88 + 2x, 2y).
struct Point {
    int32_t x, y;
};
constexpr Point kPlay { 568, 440 }, kSlot1 { 192, 312 }, kPremadeMale { 168, 500 }, kIntroSkip { 1068, 596 },
    kTutorialSkip { 908, 100 }, kYes { 498, 344 }, kFirstBubble { 200, 350 }, kPanelStart { 1088, 600 };
constexpr const char* kTitleShown = "Promos attached to the Splash Screen";

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (DISPLAY is unset)";
        m_dir = "/tmp/vh-game-window-" + std::to_string(getpid());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // The title up in a window that lies whole on the display.
    void openTitle(WindowRun& run)
    {
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.window(30)) << run.log();
        ASSERT_TRUE(run.logged(kTitleShown, 60)) << run.log();
        std::this_thread::sleep_for(1500ms);
        // The window has taken the stage's size, whole on the display.
        int32_t width = 0, height = 0;
        EXPECT_TRUE(run.wholeOnScreen(&width, &height));
        EXPECT_EQ(width, 1136);
        EXPECT_EQ(height, 640);
    }
    // From the title, Play, then slot 1's button (New on an empty slot,
    // Select on a saved one, in one place).
    void pressSlot1(WindowRun& run)
    {
        openTitle(run);
        run.click(kPlay.x, kPlay.y);
        std::this_thread::sleep_for(2s);
        run.click(kSlot1.x, kSlot1.y);
    }
    std::string m_dir;
};

TEST_F(GameWindowTest, ClicksLeadFromTheTitleThroughTheTutorialsSkipToDayOnesFirstCustomer)
{
    WindowRun run(m_dir + "/data");
    pressSlot1(run);
    std::this_thread::sleep_for(1500ms);
    run.click(kPremadeMale.x, kPremadeMale.y);
    ASSERT_TRUE(run.logged("Create New Slot: 1", 20)) << run.log();
    // The intro's Skip shows some thirty seconds in.
    ASSERT_TRUE(run.logged("START OF DAY 1", 120, [&] { run.click(kIntroSkip.x, kIntroSkip.y); }))
        << run.log();
    ASSERT_TRUE(run.logged("SKIP TRAINING", 60, [&] {
        run.click(kTutorialSkip.x, kTutorialSkip.y);
        std::this_thread::sleep_for(400ms);
        run.click(kYes.x, kYes.y);
    })) << run.log();
    EXPECT_TRUE(run.logged("Transition to takeOrder", 60, [&] { run.click(kFirstBubble.x, kFirstBubble.y); }))
        << run.log();
    EXPECT_EQ(run.end(), 0);
}

TEST_F(GameWindowTest, ThePanelsStartLeadsASlotSavedAfterDayOneToDayTwo)
{
    // Day 1 played headless from its input file saves slot 1 for day 2.
    const std::string day1 = std::string(VH_PARLOUR) + " --seed 1 --data " + m_dir + "/data --frames 5250"
        + " --png-every 0 --out " + m_dir + "/frames --input " VH_DAY1_INPUT " >" + m_dir + "/day1.log 2>&1";
    ASSERT_EQ(std::system(day1.c_str()), 0);
    WindowRun run(m_dir + "/data");
    pressSlot1(run); // Select: the panel opens
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(run.logged("START OF DAY 2", 60, [&] { run.click(kPanelStart.x, kPanelStart.y); }))
        << run.log();
    EXPECT_EQ(run.end(), 0);
}

} // namespace
