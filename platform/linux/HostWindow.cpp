// platform/linux/HostWindow.cpp
#include "platform/linux/HostWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

HostWindow::~HostWindow()
{
    if (m_window)
        SDL_DestroyWindow(m_window);
    // The video subsystem stays up until the process ends: closing and
    // reopening the display connection between windows fails on some
    // servers.
}

bool HostWindow::open(const char* title, int32_t width, int32_t height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        m_error = SDL_GetError();
        return false;
    }
    m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!m_window) {
        m_error = SDL_GetError();
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11) {
        m_error = "the window is not on an X11 display";
        return false;
    }
    m_x11Display = info.info.x11.display;
    m_x11Window = info.info.x11.window;
    return true;
}
