// On screen (run under a virtual X display by CTest): the window shows,
// as the X server has it, the same pixels as the headless PNG of the
// same frame, and a resize of the window resizes the surface, the layer
// and what the window shows.
#include "platform/linux/HostSession.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/HostWindow.h"
#include "platform/linux/PngWriter.h"
#include "player/display/DisplayList.h"
#include "render/bitmap/core/PixelSurface.h"

#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"

#include "platform/linux/window-tests/WindowPixels.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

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
        const size_t channels = png.pixels.size() / (size_t(width) * size_t(height));
        ASSERT_GE(channels, 3u);
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            const uint8_t* p = &png.pixels[i * channels];
            const uint32_t expected = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            differing += shown[i] != expected;
        }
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
    expectWindowShowsTheScreenshot(w, h);
}

} // namespace
