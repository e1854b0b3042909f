// platform/ios/player/ViewPointerSink.h
//
// ViewPointerSink: the touch glue's pointer calls delivered to a player's
// main view. Moves enter the player here (the view's move entry point
// expects its caller to have entered); presses, releases and double clicks
// enter by themselves. Touch points reach the view as touch records only
// while the player's input mode is touchPoint, each with contact size and
// pressure 1; gestures reach it only while the mode is gesture, a begin or
// an all-at-once gesture choosing its target afresh.
#pragma once

#include "platform/ios/TouchMouseGlue.h"

class CorePlayer;

class ViewPointerSink final : public TouchMouseGlue::PointerSink {
public:
    explicit ViewPointerSink(CorePlayer* player)
        : m_player(player)
    {
    }
    void mouseMove(int32_t x, int32_t y, bool force) override;
    void mouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    void doubleClick(int32_t x, int32_t y, int32_t clickCount) override;
    void touchPoint(int32_t id, bool primary, int32_t x, int32_t y, uint8_t stage) override;
    bool mapsTouchToMouse() const override;
    void gesture(const TouchMouseGlue::Gesture& gesture) override;

private:
    CorePlayer* m_player;
};
