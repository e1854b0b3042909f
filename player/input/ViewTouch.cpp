// player/input/ViewTouch.cpp
//
// The view's touch and gesture entry points: they let a record in only
// while someone on the display list listens for its kind and the player
// takes input, move the touch drags of the point, then hand the record to
// the player's dispatch (CorePlayer::touchEvent, gestureEvent).
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/InputSpan.h"
#include "player/input/MouseState.h"
#include "player/input/PlayerDrag.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"

bool View::onTouch(const TouchEventData& record)
{
    // 1. Only a touch phase with listeners to hear it is dispatched.
    const uint8_t phases = record.stage & TouchEventData::kAnyPhase;
    if (!phases || m_list->touchListeners <= 0)
        return false;
    bool handled = false;
    enterPlayer(m_player, [&] {
        // 2. A paused, suspended or closing player, or an unready movie, takes no touch.
        CorePlayer* player = m_player;
        if (player->paused() || (player->mouse().inputSuspended && record.stage == TouchEventData::kMove)
            || player->isShuttingDown() || !player->movieReady())
            return;
        makeRendererCurrent();
        const InputSpan span(player, ".player.touch", phases);
        const SPOINT point { saturateDoubleToInt32(record.x), saturateDoubleToInt32(record.y) };
        // 3. A touch drag follows the point: to its end, or while it moves in the view.
        if (phases & TouchEventData::kEnd) {
            if (player->mouse().dragNode)
                player->drag().updateTouchDrag(record.id, point);
        } else if (record.stage == TouchEventData::kMove) {
            const SRECT client = m_client->getClientRect();
            if (point.x >= client.xmin && point.x <= client.xmax && point.y >= client.ymin
                && point.y <= client.ymax)
                handled = player->drag().updateTouchDrag(record.id, point);
        }
        // 4. Dispatch the touch event.
        handled = player->touchEvent(m_list, record, nullptr) || handled;
        // 5. A touch that begins or ends frees the mouse capture.
        if (phases & (TouchEventData::kBegin | TouchEventData::kEnd))
            m_client->releaseMouse();
    });
    return handled;
}

bool View::onGesture(const GestureEventData& record)
{
    // 2. Only a gesture with listeners to hear it is dispatched, to a running player.
    if (m_list->gestureListeners <= 0)
        return false;
    bool handled = false;
    enterPlayer(m_player, [&] {
        CorePlayer* player = m_player;
        if (player->isShuttingDown() || player->paused() || !player->movieReady())
            return;
        makeRendererCurrent();
        const InputSpan span(player, ".player.gesture", record.type);
        // 3. Dispatch the gesture and free the mouse capture.
        handled = player->gestureEvent(m_list, record, nullptr);
        m_client->releaseMouse();
    });
    return handled;
}
