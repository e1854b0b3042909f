// player/core/platform/PlayerWindow.h
//
// PlayerWindow: a window a player's platform object factory makes from an
// option record (PlatformObjectFactory::newWindow). The player gives it its
// main view (createDisplay), whose display then owns the window.
// WindowInitOptionsData: that record (the native data of
// NativeWindowInitOptions; the device's names of its values are the
// platform's, platform/ios/player/WindowInitOptionsData.h).
#pragma once

#include <cstdint>
#include <memory>

class View;

struct WindowInitOptionsData {
    int32_t type = 0; // 0 normal, 1 lightweight, 2 utility, 3 modal
    int32_t systemChrome = 0; // 0 standard, 1 alternate, 2 utility, 3 none
    int32_t renderMode = 0; // 0 auto, 1 cpu, 2 gpu, 3 direct
    bool transparent = false;
    bool minimizable = true;
    bool maximizable = true;
    bool resizable = true;
};

class PlayerWindow {
public:
    virtual ~PlayerWindow() = default;

    // Gives view the display of window, which takes the window.
    static void createDisplay(std::unique_ptr<PlayerWindow> window, View& view)
    {
        PlayerWindow* made = window.get();
        if (made)
            made->attachDisplay(std::move(window), view);
    }

protected:
    PlayerWindow() = default;

private:
    // self is this window, handed on to the display made for view.
    virtual void attachDisplay(std::unique_ptr<PlayerWindow> self, View& view) = 0;
};
