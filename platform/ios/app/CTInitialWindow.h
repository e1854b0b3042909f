// platform/ios/app/CTInitialWindow.h
//
// CTInitialWindow: the application's one window seen from both sides. To
// the NativeWindow that the launch makes (platform/api/WindowObject.h) it
// is the platform window over the shell's CTWindow, which the device shows
// without a title and never moves; to the CTWindow it is the script side,
// so that closing the window dispatches "closing" and "close" there. It is
// also the player's window factory while it lives: the initial window is
// bound to it.
#pragma once

#include "platform/api/WindowObject.h"
#include "platform/ios/player/CTWindow.h"

#include <string>

class CTInitialWindow final : public tvmplus::Window,
                              public tvmplus::WindowFactory,
                              public CTWindowScriptSide {
public:
    explicit CTInitialWindow(CTWindow& window);
    ~CTInitialWindow() override;
    CTInitialWindow(const CTInitialWindow&) = delete;
    CTInitialWindow& operator=(const CTInitialWindow&) = delete;

    // The NativeWindow bound to it (null until the launch made it).
    tvmplus::WindowObject* nativeWindow() const { return m_nativeWindow; }

    // --- As the platform window --------------------------------------------------
    void activate() override { m_window.activate(); }
    bool isActive() override { return m_window.isActive(); }
    // The device shows no title; the window keeps it.
    void setTitle(const std::u16string& title) override { m_title = title; }
    const std::u16string& title() const { return m_title; }
    bool isClosed() override { return m_window.isClosed(); }
    void setMoveEventsWanted(bool) override { }

    // --- As the factory --------------------------------------------------------------
    tvmplus::Window* makePlatformWindow(
        tvmplus::WindowObject* window, WindowInitOptionsData& options) override;

    // --- As the script side ------------------------------------------------------------
    bool closing(bool cancelable) override;
    void closed() override;

private:
    CTWindow& m_window;
    // Kept by the application object for the binding's life.
    tvmplus::WindowObject* m_nativeWindow = nullptr;
    std::u16string m_title;
};
