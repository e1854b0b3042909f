// platform/ios/player/ViewPointerSink.cpp
#include "platform/ios/player/ViewPointerSink.h"

#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"

#include <cstring>

// Forwards pointer, touch and gesture calls to the view of the player's main display list, which
// is looked up again for each call, so the player pointer is the only state kept. The player must
// therefore outlive the sink. Only a move is wrapped in enterPlayer here; the other calls go to
// the view directly. Touch points and gestures first pass a check of the input mode, read at each
// call, so a mode change counts from the next one.
void ViewPointerSink::mouseMove(int32_t x, int32_t y, bool force)
{
    enterPlayer(m_player, [&] { m_player->mainDisplayList()->view().onMouseMove(x, y, force, false); });
}

void ViewPointerSink::mouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    m_player->mainDisplayList()->view().onMouseDown(x, y, clickCount);
}

void ViewPointerSink::mouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    m_player->mainDisplayList()->view().onMouseUp(x, y, clickCount);
}

void ViewPointerSink::doubleClick(int32_t x, int32_t y, int32_t clickCount)
{
    m_player->mainDisplayList()->view().onDoubleClick(x, y, clickCount);
}

void ViewPointerSink::touchPoint(int32_t id, bool primary, int32_t x, int32_t y, uint8_t stage)
{
    if (m_player->getInputMode() != TouchState::kTouchPoint)
        return;
    TouchEventData record;
    // The inner cast stops sign extension when the clock is a signed integer: -1 would become
    // 4294967295 and not the largest 64-bit value.
    record.timestamp = uint64_t(uint32_t(m_player->clock()));
    record.id = id;
    record.primaryPoint = primary;
    record.x = float(x);
    record.y = float(y);
    record.contactX = record.contactY = record.pressure = 1.0f;
    record.stage = stage;
    m_player->mainDisplayList()->view().onTouch(record);
}

bool ViewPointerSink::mapsTouchToMouse() const
{
    return m_player->touch().mapTouchToMouse;
}

namespace {

// Zooms, pans, rotations and swipes carry a transform; taps do not.
bool isTransformGesture(const char* type)
{
    // The match is exact and case-sensitive, and strcmp needs a type that is not null.
    for (const char* name : { "gestureZoom", "gesturePan", "gestureRotate", "gestureSwipe" })
        if (std::strcmp(type, name) == 0)
            return true;
    return false;
}

} // namespace

void ViewPointerSink::gesture(const TouchMouseGlue::Gesture& gesture)
{
    // In any other input mode the gesture is dropped, not queued.
    if (m_player->getInputMode() != TouchState::kGesture)
        return;
    GestureEventData record;
    record.type = gesture.type;
    record.phase = gesture.phase;
    record.isTransform = isTransformGesture(gesture.type) ? 1 : 0;
    record.point[0] = gesture.x;
    record.point[1] = gesture.y;
    record.scaleX = gesture.scaleX;
    record.scaleY = gesture.scaleY;
    record.rotation = gesture.rotation;
    record.offsetX = gesture.offsetX;
    record.offsetY = gesture.offsetY;
    record.velocity = gesture.velocity;
    // A begin or an all-at-once gesture gives false; each other phase gives true, so the view can
    // tell a gesture under way from a new one.
    record.continuing
        = !(gesture.phase == GestureEventData::kBegin || gesture.phase == GestureEventData::kAll);
    m_player->mainDisplayList()->view().onGesture(record);
}
