// platform/ios/player/HeadlessWindow.h
//
// HeadlessWindow: the window of a player without a screen (a worker's). It
// keeps only a size: its bounds are always {0, width, 0, height}, so a
// move changes nothing and a new width or height is kept. Its display
// (createDisplay) is the view client of its player's main view, which then
// owns the window (also when the player's factory made it and the player
// gives it its main view, PlayerWindow::createDisplay).
//
// The bounds setters work as on every window: each reads the bounds,
// changes them and writes them back, so the headless window's setBounds
// alone decides what a move does.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ios/player/WindowInitOptionsData.h"
#include "player/core/platform/PlayerWindow.h"
#include "player/display/DisplayGeometry.h"

class View;

class HeadlessWindow : public PlayerWindow {
public:
    HeadlessWindow(const WindowInitOptionsData& options, int64_t value);
    ~HeadlessWindow() override = default;
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    const WindowInitOptionsData& options() const { return m_options; }
    int64_t windowValue() const { return m_value; }

    void setSize(int32_t width, int32_t height);
    // {left, right, top, bottom} in SRECT's order.
    virtual SRECT getBounds() const;
    // Keeps only the width and height of bounds.
    virtual void setBounds(const SRECT& bounds);

    void setX(int32_t x);
    void setY(int32_t y);
    void setWidth(int32_t width);
    void setHeight(int32_t height);

    // Gives view a display of this window's size, which takes the window.
    static void createDisplay(std::unique_ptr<HeadlessWindow> window, View& view);

private:
    void attachDisplay(std::unique_ptr<PlayerWindow> self, View& view) override;

    WindowInitOptionsData m_options;
    int64_t m_value;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
