// On screen (run under a virtual X display by CTest): the window shows,
// as the X server has it, the same pixels as the headless PNG of the
// same frame, a resize of the window resizes the surface, the layer and
// what the window shows, and a left click reaches the main view and a
// movie's script.
#include "platform/linux/HostKeys.h"
#include "platform/linux/HostPointerEvents.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/HostWindow.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/MouseState.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/input/CTStageView.h"
#include "platform/ios/player/CTPlayer.h"

#include "platform/linux/window-tests/WindowPixels.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

// A PNG's pixels as 0x00RRGGBB words, as the X server gives a window's.
std::vector<uint32_t> rgbOf(const PngImage& png)
{
    std::vector<uint32_t> words;
    const size_t count = size_t(png.width) * size_t(png.height);
    const size_t channels = count ? png.pixels.size() / count : 0;
    if (channels < 3)
        return words;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &png.pixels[i * channels];
        words.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    return words;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (DISPLAY is unset)";
        ASSERT_TRUE(window.open("parlour test", 320, 240)) << window.error();
        ASSERT_TRUE(session.open(VH_DEMO_MOVIE, &window)) << session.error();
        // The stage's colour as the timeline will set it from the movie.
        session.player()->mainDisplayList()->setBackgroundColor(0xF6D8E3, -1);
    }
    // Lets the window system deliver what it has.
    void pump()
    {
        SDL_Event event;
        for (int i = 0; i < 50; ++i) {
            while (SDL_PollEvent(&event))
                if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    session.resizeWindow(event.window.data1, event.window.data2);
            SDL_Delay(5);
        }
    }
    // The window's pixels against the PNG written from the surface.
    void expectWindowShowsTheScreenshot(int32_t width, int32_t height)
    {
        const std::string path = "/tmp/vh-window-" + std::to_string(getpid()) + ".png";
        ASSERT_TRUE(writeSurfacePng(*session.surface(), path));
        PngImage png;
        ASSERT_TRUE(readPng(path, png));
        std::filesystem::remove(path);
        int32_t w = 0;
        int32_t h = 0;
        const std::vector<uint32_t> shown = readWindowPixels(window.x11Display(), window.x11Window(), &w, &h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        ASSERT_EQ(png.width, width);
        ASSERT_EQ(png.height, height);
        const std::vector<uint32_t> expected = rgbOf(png);
        ASSERT_EQ(expected.size(), shown.size());
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] != expected[i];
        EXPECT_EQ(differing, 0u);
    }

    HostWindow window;
    HostSession session;
};

TEST_F(WindowTest, TheWindowShowsTheHeadlessFrame)
{
    session.runFrame();
    session.runFrame();
    EXPECT_GE(session.layer().presents(), 1);
    expectWindowShowsTheScreenshot(320, 240);
}

TEST_F(WindowTest, AResizeResizesTheSurfaceAndWhatTheWindowShows)
{
    session.runFrame();
    ASSERT_NE(session.stageView(), nullptr);
    EXPECT_EQ(session.stageView()->frame(), (CTStageView::Rect { 0, 0, 320, 240 }));
    SDL_SetWindowSize(window.window(), 400, 300);
    pump();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window.window(), &w, &h);
    if (w != 400 || h != 300)
        session.resizeWindow(w, h); // the window manager chose another size
    session.runFrame();
    ASSERT_NE(session.surface(), nullptr);
    EXPECT_EQ(session.surface()->width(), w);
    EXPECT_EQ(session.surface()->height(), h);
    EXPECT_EQ(session.layer().pixelWidth(), w);
    // The stage view is laid out again: it fills the window, and its layer
    // holds the new size.
    const CTStageView::Rect whole { 0, 0, double(w), double(h) };
    EXPECT_EQ(session.stageView()->frame(), whole);
    EXPECT_EQ(session.stageView()->layer().bounds, whole);
    expectWindowShowsTheScreenshot(w, h);
}

// Full screen with the source rectangle newer content sets (0, 0, 80 x 40
// of a 160 x 120 stage): the window shows the layer, the source at its own
// size, scaled by 2 into the root view's fit (0, 20, 160 x 80), black above
// and below. Content has no route of its own to full screen here, so the
// view enters it as the platform does for the stage's display state.
TEST(FullScreenWindowTest, TheWindowShowsTheSourceRectangleScaledIntoItsFit)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is unset)";
    HostWindow window;
    ASSERT_TRUE(window.open("parlour test", 160, 120)) << window.error();
    HostSession session;
    ASSERT_TRUE(session.open(VH_FULL_SCREEN_PAGE_MOVIE, &window)) << session.error();
    session.runFrame();
    ASSERT_TRUE(session.player()->hasStageSizeOverride());
    enterPlayer(session.player(), [&] { session.view().setFullScreen(true, false); });
    session.runFrame();
    session.runFrame();
    ASSERT_NE(session.surface(), nullptr);
    ASSERT_EQ(session.surface()->width(), 80);
    ASSERT_EQ(session.surface()->height(), 40);
    const std::string path = "/tmp/vh-window-fit-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(writeSurfacePng(*session.surface(), path));
    PngImage png;
    ASSERT_TRUE(readPng(path, png));
    std::filesystem::remove(path);
    const std::vector<uint32_t> layer = rgbOf(png);
    int32_t w = 0;
    int32_t h = 0;
    const std::vector<uint32_t> shown = readWindowPixels(window.x11Display(), window.x11Window(), &w, &h);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    size_t differing = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t want = y >= 20 && y < 100 ? layer[size_t((y - 20) / 2) * 80 + size_t(x / 2)] : 0;
            differing += shown[size_t(y) * size_t(w) + size_t(x)] != want;
        }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(shown[size_t(50) * size_t(w) + 30], 0xFF0000u) << "the red square, scaled";
}

// A left click in the window reaches the main view as a touch: a forced
// move, a press and a release at the window's pixel.
TEST_F(WindowTest, ALeftClickReachesTheMainView)
{
    struct Witness final : View::EventListener {
        bool mouseDown(View&, int32_t x, int32_t y) override { return add("down", x, y); }
        bool mouseMove(View&, int32_t x, int32_t y) override { return add("move", x, y); }
        bool mouseUp(View&, int32_t x, int32_t y) override { return add("up", x, y); }
        bool add(const char* what, int32_t x, int32_t y)
        {
            log += std::string(log.empty() ? "" : " ") + what + "(" + std::to_string(x) + ","
                + std::to_string(y) + ")";
            return false;
        }
        std::string log;
    } witness;
    session.runFrame();
    session.view().addInputListener(&witness);
    const Uint32 id = SDL_GetWindowID(window.window());
    for (Uint32 type : { Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP) }) {
        SDL_Event event {};
        event.type = type;
        event.button.windowID = id;
        event.button.which = 0;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = 160;
        event.button.y = 130;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Only the click: the X server's own pointer motion (the pointer where
    // the display put it) is a hover, which reaches the view as a move too.
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
            feedPointerEvent(session, event);
    session.view().removeInputListener(&witness);
    EXPECT_EQ(witness.log, "move(160,130) down(160,130) up(160,130)");
    EXPECT_FALSE(session.player()->mouse().mouseDown);
}

// The main program in a window, as a user starts it: the window shows the
// frames a headless run writes, the user's resize of the window lays the
// stage out again as a headless run's scripted resize does, and SIGTERM
// ends the application with status 0.
TEST(ProgramWindowTest, TheWindowShowsTheHeadlessFramesBeforeAndAfterAResize)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is unset)";
    const std::string dir = "/tmp/vh-program-window-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "3 resize 300 200\n";
    const std::string headless = "XDG_DATA_HOME=" + dir + " " VH_PARLOUR " --frames 4 --out " + dir
        + "/frames --input " + dir + "/input.txt " VH_SCRIPT_MOVIE " >/dev/null 2>&1";
    ASSERT_EQ(std::system(headless.c_str()), 0);
    PngImage before, after;
    ASSERT_TRUE(readPng(dir + "/frames/frame-0002.png", before));
    ASSERT_TRUE(readPng(dir + "/frames/frame-0004.png", after));
    ASSERT_EQ(after.width, 300);

    // Everything the child needs is made before it is forked: it only
    // redirects its output and runs the program.
    std::vector<std::string> environment { "XDG_DATA_HOME=" + dir };
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0)
            environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char program[] = VH_PARLOUR;
    char window[] = "--window";
    char movie[] = VH_SCRIPT_MOVIE;
    char* argv[] = { program, window, movie, nullptr };
    const int quiet = open("/dev/null", O_WRONLY);
    ASSERT_GE(quiet, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(quiet, 1);
        dup2(quiet, 2);
        execve(program, argv, envp.data());
        _exit(127);
    }
    close(quiet);
    void* display = openX11Display();
    unsigned long shown = 0;
    // Whether the window shows png within ten seconds.
    const auto showsWithin = [&](const PngImage& png) {
        const std::vector<uint32_t> expected = rgbOf(png);
        for (int tries = 0; tries < 200; ++tries, SDL_Delay(50)) {
            if (!shown)
                shown = findWindowNamed(display, "Ice-cream parlour");
            int32_t w = 0, h = 0;
            if (shown && readWindowPixels(display, shown, &w, &h) == expected)
                return true;
        }
        return false;
    };
    EXPECT_NE(display, nullptr);
    if (display) {
        EXPECT_TRUE(showsWithin(before)) << "the headless frame at the stage's size";
        if (shown) {
            resizeWindowTo(display, shown, 300, 200);
            EXPECT_TRUE(showsWithin(after)) << "the headless frame after the scripted resize";
        }
        closeX11Display(display);
    }
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::filesystem::remove_all(dir);
}

// A left click on the sprite a writer movie's script put in button mode
// runs the script's listener: SDL2's button events through the host's touch
// glue, the view and the player's mouse events.
TEST(ScriptWindowTest, ALeftClickRunsTheButtonsListener)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is unset)";
    tvmplus::installCompiledBlockTable(programBlocks());
    testing::internal::CaptureStderr();
    {
        HostWindow window;
        HostSession session;
        ASSERT_TRUE(window.open("parlour script test", 200, 150)) << window.error();
        ASSERT_TRUE(session.open(VH_SCRIPT_MOVIE, &window)) << session.error();
        session.runFrame();
        // The button's middle, at (140, 110) on the stage, as a window pixel.
        int32_t x = 140;
        int32_t y = 110;
        session.stageToView(x, y);
        const Uint32 id = SDL_GetWindowID(window.window());
        for (Uint32 type : { Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP) }) {
            SDL_Event event {};
            event.type = type;
            event.button.windowID = id;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event))
            feedPointerEvent(session, event);
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    tvmplus::installCompiledBlockTable(nullptr);
    EXPECT_NE(trace.find("button click button\n"), std::string::npos) << trace;
}

// The window's mouse is a finger as a scripted one is: a drag along the
// stage, a tap and a double click give the gesture movie the same presses
// and the same swipe as the scripted fingers of a headless run.
TEST(ScriptWindowTest, TheWindowsMouseGivesTheScriptedFingersTrace)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is unset)";
    tvmplus::installCompiledBlockTable(programBlocks());
    struct Step {
        int frame;
        Uint32 type;
        int32_t x;
        int32_t y;
        uint8_t clicks;
    };
    const Step steps[] = {
        { 2, SDL_MOUSEBUTTONDOWN, 20, 120, 1 },
        { 3, SDL_MOUSEMOTION, 60, 122, 0 },
        { 4, SDL_MOUSEMOTION, 110, 124, 0 },
        { 5, SDL_MOUSEBUTTONUP, 110, 124, 1 },
        { 7, SDL_MOUSEBUTTONDOWN, 150, 40, 1 },
        { 7, SDL_MOUSEBUTTONUP, 150, 40, 1 },
        { 8, SDL_MOUSEBUTTONDOWN, 150, 40, 2 },
        { 8, SDL_MOUSEBUTTONUP, 150, 40, 2 },
    };
    const std::string inputPath = ::testing::TempDir() + "window-mouse-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream input(inputPath);
        input << "2 down 20 120\n3 move 60 122\n4 move 110 124\n5 up 110 124\n7 tap 150 40\n8 doubletap 150 "
                 "40\n";
    }
    testing::internal::CaptureStderr();
    {
        HostSession session;
        ASSERT_TRUE(session.open(VH_GESTURES_MOVIE, nullptr)) << session.error();
        ASSERT_TRUE(session.loadInput(inputPath)) << session.error();
        for (int frame = 1; frame <= 9; ++frame)
            session.runFrame();
    }
    const std::string scripted = testing::internal::GetCapturedStderr();
    std::remove(inputPath.c_str());
    testing::internal::CaptureStderr();
    {
        HostWindow window;
        HostSession session;
        ASSERT_TRUE(window.open("parlour mouse test", 200, 150)) << window.error();
        ASSERT_TRUE(session.open(VH_GESTURES_MOVIE, &window)) << session.error();
        const Uint32 id = SDL_GetWindowID(window.window());
        for (int frame = 1; frame <= 9; ++frame) {
            for (const Step& step : steps) {
                if (step.frame != frame)
                    continue;
                int32_t x = step.x;
                int32_t y = step.y;
                session.stageToView(x, y);
                SDL_Event event {};
                event.type = step.type;
                if (step.type == SDL_MOUSEMOTION) {
                    event.motion.windowID = id;
                    event.motion.state = SDL_BUTTON_LMASK;
                    event.motion.x = x;
                    event.motion.y = y;
                } else {
                    event.button.windowID = id;
                    event.button.button = SDL_BUTTON_LEFT;
                    event.button.state = step.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                    event.button.clicks = step.clicks;
                    event.button.x = x;
                    event.button.y = y;
                }
                ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
            }
            // Only the pushed presses and drags: the X server's own pointer
            // motion holds no button.
            SDL_Event event;
            while (SDL_PollEvent(&event))
                if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP
                    || (event.type == SDL_MOUSEMOTION && (event.motion.state & SDL_BUTTON_LMASK)))
                    feedPointerEvent(session, event);
            session.runFrame();
        }
    }
    const std::string windowed = testing::internal::GetCapturedStderr();
    tvmplus::installCompiledBlockTable(nullptr);
    EXPECT_NE(scripted.find("mouseDown 20 120\ngestureSwipe all 20 120 scale 1 offset 1 0\nmouseUp 110 124\n"
                            "mouseDown 150 40\nmouseUp 150 40\nmouseDown 150 40\nmouseUp 150 40\n"),
        std::string::npos)
        << scripted;
    EXPECT_EQ(windowed, scripted);
}

// Plays movie in a window, frames first frames, then types "Vidur Vediru"
// and Return into the window as SDL2's text input and key events, through
// the host's key feed, and plays one frame more; the trace.
std::string typeNameIntoWindow(const char* movie, int frames)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    testing::internal::CaptureStderr();
    {
        HostWindow window;
        HostSession session;
        EXPECT_TRUE(window.open("parlour name entry test", 200, 150)) << window.error();
        EXPECT_TRUE(session.open(movie, &window)) << session.error();
        for (int i = 0; i < frames; ++i)
            session.runFrame();
        const Uint32 id = SDL_GetWindowID(window.window());
        for (const char* typed : { "Vidur", " ", "Vediru" }) {
            SDL_Event event {};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = id;
            std::snprintf(event.text.text, sizeof event.text.text, "%s", typed);
            EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        for (Uint32 type : { Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP) }) {
            SDL_Event event {};
            event.type = type;
            event.key.windowID = id;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = SDLK_RETURN;
            EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event))
            feedKeyEvent(session, event);
        session.runFrame();
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    tvmplus::installCompiledBlockTable(nullptr);
    return trace;
}

// Typing into the window fills a StageText: the native text view that has
// the keyboard takes the text and the Return key.
TEST(ScriptWindowTest, TypingIntoTheWindowFillsAStageText)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is unset)";
    const std::string trace = typeNameIntoWindow(VH_NAME_ENTRY_MOVIE, 1);
    EXPECT_NE(trace.find("keyDown 13\nkeyUp 13\nsoftKeyboardDeactivate userTriggered Vidur Vediru\n"),
        std::string::npos)
        << trace;
}

// Typing into the window fills a classic input field given the soft
// keyboard (on its first frame): its native editor takes the text and the
// Return key, and the field has the text once editing ends.
TEST(ScriptWindowTest, TypingIntoTheWindowFillsAFieldThroughTheKeyboard)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is unset)";
    const std::string trace = typeNameIntoWindow(VH_FIELD_ENTRY_MOVIE, 2);
    EXPECT_NE(trace.find("requestSoftKeyboard true\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("keyDown 13\nkeyUp 13\nsoftKeyboardDeactivate userTriggered Vidur Vediru\n"),
        std::string::npos)
        << trace;
}

// The connect movie in a window, driven by pushed SDL events as a user
// drives it: a hover, a drag, a right press held over a move, the wheel,
// a click on the button that throws, a click on the field and typed text.
// The trace is the one the main program's scripted run gives.
TEST(ScriptWindowTest, TheConnectMovieHearsTheWindowsPointerAndKeys)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is unset)";
    tvmplus::installCompiledBlockTable(programBlocks());
    testing::internal::CaptureStderr();
    {
        HostWindow window;
        HostSession session;
        ASSERT_TRUE(window.open("parlour connect test", 200, 150)) << window.error();
        ASSERT_TRUE(session.open(VH_CONNECT_MOVIE, &window)) << session.error();
        const Uint32 id = SDL_GetWindowID(window.window());
        // Stage pixels as window pixels.
        const auto at = [&session](int32_t x, int32_t y) {
            session.stageToView(x, y);
            return std::pair<int32_t, int32_t>(x, y);
        };
        const auto motion = [&](int32_t x, int32_t y, Uint32 state) {
            SDL_Event event {};
            event.type = SDL_MOUSEMOTION;
            event.motion.windowID = id;
            event.motion.state = state;
            std::tie(event.motion.x, event.motion.y) = at(x, y);
            SDL_PushEvent(&event);
        };
        const auto button = [&](Uint32 type, Uint8 which, int32_t x, int32_t y) {
            SDL_Event event {};
            event.type = type;
            event.button.windowID = id;
            event.button.button = which;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            std::tie(event.button.x, event.button.y) = at(x, y);
            SDL_PushEvent(&event);
        };
        // Each frame's events, then the frame.
        const auto frame = [&](const std::function<void()>& push) {
            if (push)
                push();
            SDL_Event event;
            while (SDL_PollEvent(&event))
                if (!feedPointerEvent(session, event))
                    feedKeyEvent(session, event);
            session.runFrame();
        };
        frame(nullptr);
        frame([&] { motion(60, 60, 0); });
        frame([&] { motion(130, 100, 0); });
        frame([&] {
            button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 130);
            motion(50, 130, SDL_BUTTON_LMASK);
            button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 50, 130);
        });
        frame([&] {
            button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 70, 60);
            motion(70, 62, SDL_BUTTON_RMASK);
            button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 70, 62);
            SDL_Event wheel {};
            wheel.type = SDL_MOUSEWHEEL;
            wheel.wheel.windowID = id;
            wheel.wheel.y = 1;
            SDL_PushEvent(&wheel);
            motion(60, 60, 0);
        });
        frame([&] {
            button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 140, 110);
            button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 140, 110);
        });
        frame([&] {
            button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 60, 30);
            button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 60, 30);
        });
        frame([&] {
            SDL_Event event {};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = id;
            std::snprintf(event.text.text, sizeof event.text.text, "%s", "hello");
            SDL_PushEvent(&event);
        });
        for (int i = 0; i < 3; ++i)
            frame(nullptr);
        EXPECT_FALSE(session.player()->mouse().anyButtonDown());
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    tvmplus::installCompiledBlockTable(nullptr);
    size_t from = 0;
    for (const char* line : { "mouseMove buttonDown false 60 60\n", "mouseOver buttonDown false 130 100\n",
             "mouseMove buttonDown true 50 130\n", "mouseMove buttonDown true 70 62\n",
             "mouseMove buttonDown false 60 60\n", "button throws\nuncaught Error: button failed\n",
             "textInput o after hell\n" }) {
        const size_t found = trace.find(line, from);
        ASSERT_NE(found, std::string::npos) << "in order: " << line << trace;
        from = found;
    }
    size_t asked = 0;
    size_t rendered = 0;
    for (size_t i = trace.find("invalidate "); i != std::string::npos; i = trace.find("invalidate ", i + 1))
        ++asked;
    for (size_t i = trace.find("render "); i != std::string::npos; i = trace.find("render ", i + 1))
        ++rendered;
    EXPECT_GT(asked, 2u);
    EXPECT_EQ(rendered, asked) << trace;
}

} // namespace
