// platform/linux/HostWindow.h
//
// HostWindow: the host's window, an SDL2 window on an X11 display. It
// only stands there: the stage layer shows in it through an EGL window
// surface (the layer's native window), and the host's GL contexts are
// made on its display.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

class HostWindow {
public:
    HostWindow() = default;
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Opens a resizable window of width x height; false with error() set
    // when there is no X11 display.
    bool open(const char* title, int32_t width, int32_t height);
    const std::string& error() const { return m_error; }
    SDL_Window* window() const { return m_window; }
    // The X11 display and window id the GL layer needs.
    void* x11Display() const { return m_x11Display; }
    unsigned long x11Window() const { return m_x11Window; }

private:
    SDL_Window* m_window = nullptr;
    void* m_x11Display = nullptr;
    unsigned long m_x11Window = 0;
    std::string m_error;
};
