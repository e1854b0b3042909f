// player/input/ViewCursor.cpp
//
// The cursor the pointer shows and mouse lock. The cursor follows the
// tracked button (a hand over buttons unless they refuse it), the text
// under the pointer and the cursor script asked for; under mouse lock or a
// hidden mouse none shows.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/MouseState.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/CharacterDefinition.h"

namespace {

enum Cursor : int32_t { kHidden = 0, kArrow = 1, kButton = 2, kHand = 3, kIBeam = 4 };

// A tracked node shows the button cursor when it is a button character, a
// clip that acts as one, or lies in a sprite whose buttonMode is on.
bool looksLikeButton(DisplayList& list, InputScriptHooks* hooks, SObject* node)
{
    if (node->characterType() == CharacterDefinition::kButton || list.actsAsButton(node))
        return true;
    if (!hooks)
        return false;
    for (SObject* at = node; at && at != list.top(); at = at->parent())
        if (at->isScriptContent() && hooks->interactiveOf(at).buttonMode)
            return true;
    return false;
}

bool allowsHandCursor(CorePlayer* player, SObject* node)
{
    if (node->isScriptContent()) {
        InputScriptHooks* hooks = player->inputScriptHooks();
        return !hooks || hooks->interactiveOf(node).useHandCursor;
    }
    // Older content: the clip's own "useHandCursor", default on.
    LegacyScriptObject* object = node->thread() ? player->clipScriptObject(node->thread()) : nullptr;
    ScriptAtom value = ScriptAtom::undefined();
    if (!object || !player->getPropertyByName(object, "useHandCursor", &value))
        return true;
    const uint32_t type = value.resolved().typeCode();
    if (type == kAtomTypeUndefined || type == kAtomTypeNull)
        return true;
    return player->valueToBoolean(value);
}

} // namespace

bool View::showsCursor() const
{
    return m_client->showsCursor();
}

int32_t View::computeCursor()
{
    CorePlayer* player = m_player;
    MouseState& m = player->mouse();
    const bool hidden = m.mouseHidden || isMouseLocked();
    int32_t cursor = kArrow;
    // 1. A cursor set by script wins, unless the pointer is hidden.
    if (m.scriptCursor != 0) {
        cursor = hidden ? kHidden : m.scriptCursor;
    } else if (hidden) {
        // 2. Hidden, or else the arrow, or the hand over a button or a zoomed view.
        cursor = kHidden;
    } else {
        const int record = player->currentQMVVersion() >= kInteractiveVersion ? 1 : 0;
        SObject* tracked = m_list->trackedButton(record);
        if (!tracked) {
            cursor = m_list->zoomRect.isEmpty() ? kArrow : kHand;
        } else if (looksLikeButton(*m_list, player->inputScriptHooks(), tracked)) {
            // Asked once per node.
            if (m.handCursorNode != tracked) {
                m.handCursorNode = tracked;
                m.handCursorAllowed = allowsHandCursor(player, tracked);
            }
            cursor = m.handCursorAllowed ? kButton : kArrow;
        }
        // 3. A text field under the pointer asks for the button cursor or the I-beam.
        if (m_textCursorKind == 1)
            cursor = kButton;
        else if (m_textCursorKind == 2)
            cursor = isFullScreen() && !m_client->isFullScreenInteractive() ? kArrow : kIBeam;
    }
    // 4. Remember the cursor chosen.
    m_cursor = cursor;
    return cursor;
}

void View::handCursorToPlayer()
{
    m_player->setCursorKind(computeCursor());
}

bool View::isMouseLocked()
{
    if (m_mouseLocked && m_client->isFullScreen() && m_player->mouseLockAllowed()
        && m_player->suspendCount() < 1)
        return true;
    setMouseLock(false);
    return false;
}

void View::setMouseLock(bool on)
{
    // Only full screen locks the mouse, where the player allows it, and
    // never while suspended.
    if (on && (!m_client->isFullScreen() || !m_player->mouseLockAllowed() || m_player->suspendCount() >= 1))
        on = false;
    if (on == m_mouseLocked)
        return;
    m_mouseLocked = on;
    m_player->mouseLockChanged(on);
    handCursorToPlayer();
}
