// player/input/ViewMouse.cpp
//
// The view's pointer entry points and button tracking. Each entry point
// runs, in order: the view's input listeners, legacy clip events and the
// legacy "Mouse" object's listeners, button tracking and focus on click
// (trackMouse), then the player's mouse dispatch (CorePlayer::mouseEvent).
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/input/InputSpan.h"
#include "player/input/MouseState.h"
#include "player/input/PlayerDrag.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

#include <algorithm>

namespace {

// The legacy clip-event kinds of the pointer.
constexpr uint32_t kClipMouseMove = 0x8;
constexpr uint32_t kClipMouseDown = 0x10;
constexpr uint32_t kClipMouseUp = 0x20;

// Versions that change the paths: from 6 mouse-move clip events follow a
// pressed pointer outside the window; from 9 the interactive tracking
// record and the cancelable focus change; from 10 the clicked node's own
// movie decides focus on click.
constexpr int kMoveOutsideVersion = 6;
constexpr int kOwnMovieFocusVersion = 10;

bool insideRect(const SRECT& rect, SPOINT point)
{
    return !rect.isEmpty() && point.x >= rect.xmin && point.x < rect.xmax && point.y >= rect.ymin
        && point.y < rect.ymax;
}

bool isTX3Content(const SObject* node, const DisplayList& list, int version)
{
    const ScriptThread* thread = node ? node->thread() : nullptr;
    const ScriptPlayer* movie
        = version >= kOwnMovieFocusVersion && thread ? thread->movie() : list.rootMovie();
    return movie && movie->isTX3();
}

bool isTextField(const SObject* node)
{
    return node && node->characterType() == CharacterDefinition::kEditText;
}

// Gives field a pointer event at a view point; true when the field took it.
bool fieldEvent(DisplayList& list, SObject* field, SPOINT viewPoint, int32_t type, int32_t value)
{
    const TextFieldNodeHooks& hooks = textFieldNodeHooks();
    SPOINT local;
    return field && hooks.mouseEvent && stagePointToNode(field, list.viewToRaster(viewPoint), &local)
        && hooks.mouseEvent(field, local, type, value);
}

// The focused text field is extending a selection with the pointer.
bool focusSelecting(const DisplayList& list)
{
    const TextFieldNodeHooks& hooks = textFieldNodeHooks();
    SObject* text = list.textFocus();
    return text && hooks.selecting && hooks.selecting(text);
}

} // namespace

void View::addInputListener(EventListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void View::removeInputListener(EventListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    if (m_listeners.empty())
        m_listeners.shrink_to_fit();
}

bool View::enterInput(bool pointer) const
{
    CorePlayer* player = m_player;
    if (player->paused() || player->mouse().inputSuspended || player->isShuttingDown()
        || player->quitIfAborted())
        return false;
    if (pointer && !player->movieReady())
        return false;
    makeRendererCurrent();
    return true;
}

void View::placePointer(SPOINT viewPoint)
{
    SPOINT stage = m_list->viewToRaster(viewPoint);
    MATRIX inverse;
    if (m_list->getStageMatrix().invert(&inverse, m_player))
        inverse.transformPoint(stage, &stage);
    m_player->pointerPosition() = stage;
}

bool View::onMouseMove(int32_t x, int32_t y, bool force, bool relative)
{
    // 1. A listener may take the move; else the player is entered for input.
    for (EventListener* listener : std::vector<EventListener*>(m_listeners))
        if (listener->mouseMove(*this, x, y))
            return false;
    if (!enterInput(false))
        return false;
    const InputSpan span(m_player, ".player.mouse.move");
    MouseState& m = m_player->mouse();
    // 2. A move to where the pointer already is does nothing, unless forced.
    const SPOINT point { x, y };
    if (!force && m.mousePosition.x == x && m.mousePosition.y == y)
        return false;
    // 3. Nothing before the movie is ready; then the pointer is placed.
    if (!m_player->movieReady())
        return false;
    m.mousePosition = point;
    m.mouseDisplayList = m_list;
    // Motion reported as deltas is no place.
    if (!relative)
        placePointer(point);
    const SRECT client = m_client->getClientRect();
    const bool inside = insideRect(client, point);
    bool handled = false;
    // 4. The clips' mouse move events, outside the view only while a button is down in newer content.
    if (m_player->currentQMVVersion() < kMoveOutsideVersion || m.mouseButtonState < 1 ? inside : true)
        handled = m_player->broadcastClipEvent(kClipMouseMove, true) || handled;
    // 5. The Mouse.onMouseMove broadcast.
    handled
        = m_player->broadcastToGlobal("Mouse", "onMouseMove", nullptr, 0, false, false, nullptr) || handled;
    // 6. Text fields follow the pointer.
    m_list->notifyTextFieldsOfPointer(point);
    // 7. A drag inside the view follows the pointer.
    if (inside && m.dragging)
        m_player->drag().updateDrag(point);
    // 8. Whether the move came as a position or as deltas.
    const int kind = relative ? CorePlayer::kMouseMoveRelative : CorePlayer::kMouseMove;
    // 9. A press or selection in progress in the focused field takes the
    // move.
    if (fieldEvent(*m_list, m_list->textFocus(), point, TextFieldNodeHooks::kMove, 0)) {
        m_player->mouseEvent(m_list, kind, x, y, 0, nullptr);
        return true;
    }
    // 10. Panning a zoomed view: the visible rectangle follows the pointer,
    // held within the stage.
    if (m.panning) {
        const MATRIX& stage = m_list->getStageMatrix();
        const int32_t scale = std::max(1, DisplayList::getRasterScale(m_list, m_player));
        SRECT stageRaster;
        stage.transformRect(m_list->movieFrame(), &stageRaster);
        const SRECT shown { stageRaster.xmin / scale, stageRaster.xmax / scale, stageRaster.ymin / scale,
            stageRaster.ymax / scale };
        const auto shift
            = [](int64_t want, int64_t stageMin, int64_t clientMin, int64_t stageMax, int64_t clientMax) {
                  return std::clamp(want, std::min<int64_t>(stageMin - clientMin, 0),
                      std::max<int64_t>(stageMax - clientMax, 0));
              };
        const int64_t dx = shift(int64_t(m.panStart.x) - x, shown.xmin, client.xmin, shown.xmax, client.xmax);
        const int64_t dy = shift(int64_t(m.panStart.y) - y, shown.ymin, client.ymin, shown.ymax, client.ymax);
        const SRECT moved { saturateInt32((client.xmin + dx) * scale),
            saturateInt32((client.xmax + dx) * scale), saturateInt32((client.ymin + dy) * scale),
            saturateInt32((client.ymax + dy) * scale) };
        MATRIX inverse;
        if (stage.invert(&inverse, m_player)) {
            SRECT zoom;
            inverse.transformRect(moved, &zoom);
            m_list->zoomRect = zoom;
            View::resize(*m_list, kScheduleRedraw);
        }
        m.panStart = point;
        return true;
    }
    // Track the pointer's buttons, then the mouse event itself.
    handled = trackMouse(point, m.buttonDown, 0) || handled;
    handled = m_player->mouseEvent(m_list, kind, x, y, 0, nullptr) || handled;
    return handled;
}

bool View::onMouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    bool handled = false;
    enterPlayer(m_player, [&] {
        // 1. A listener may take the press; else the player is entered for input.
        for (EventListener* listener : std::vector<EventListener*>(m_listeners))
            if (listener->mouseDown(*this, x, y))
                return;
        CorePlayer* player = m_player;
        if (!enterInput(false))
            return;
        const InputSpan span(player, ".player.mouse.down");
        MouseState& m = player->mouse();
        // 2. Under mouse lock the press is at the origin.
        const SPOINT point = isMouseLocked() ? SPOINT { 0, 0 } : SPOINT { x, y };
        // 3. A hide asked for during an earlier press whose release left the
        // keyboard alone (a field took it) belongs to that press.
        m.mouseDown = true;
        m.buttonDown = true;
        m.buttonDownFlags[0] = true;
        player->softKeyboardHideDeferred = false;
        if (player->movieReady()) {
            // A locked mouse stays where it was.
            if (!isMouseLocked())
                placePointer(point);
            handled = player->broadcastClipEvent(kClipMouseDown, true) || handled;
            handled = player->broadcastToGlobal("Mouse", "onMouseDown", nullptr, 0, false, false, nullptr)
                || handled;
            m_list->notifyTextFieldsOfPointer(point);
            handled = trackMouse(point, true, clickCount) || handled;
            handled
                = player->mouseEvent(m_list, CorePlayer::kMouseDown, point.x, point.y, clickCount, nullptr)
                || handled;
            // 3.6 A press on the empty part of a zoomed view pans it.
            const int record = player->currentQMVVersion() >= kInteractiveVersion ? 1 : 0;
            if (!m_list->trackedButton(record) && !focusSelecting(*m_list) && !m_list->zoomRect.isEmpty()) {
                m.panStart = point;
                m.panning = true;
                m_client->captureMouse();
            }
        }
        m.platformButtonDown = true;
    });
    return handled;
}

bool View::onMouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    bool handled = false;
    enterPlayer(m_player, [&] {
        // 1. A listener may take the release; else the player is entered for input.
        for (EventListener* listener : std::vector<EventListener*>(m_listeners))
            if (listener->mouseUp(*this, x, y))
                return;
        CorePlayer* player = m_player;
        if (!enterInput(false))
            return;
        const InputSpan span(player, ".player.mouse.up");
        MouseState& m = player->mouse();
        // 2. The release is a user action; the button is up.
        m.userAction = true;
        m.buttonDownFlags[0] = false;
        // 4. An up without its down dispatches nothing.
        if (m.mouseDown) {
            m.mouseDown = false;
            m.buttonDown = false;
            const SPOINT point = isMouseLocked() ? SPOINT { 0, 0 } : SPOINT { x, y };
            if (player->movieReady()) {
                if (!isMouseLocked())
                    placePointer(point);
                handled = player->broadcastClipEvent(kClipMouseUp, true) || handled;
                handled = player->broadcastToGlobal("Mouse", "onMouseUp", nullptr, 0, false, false, nullptr)
                    || handled;
                m_list->notifyTextFieldsOfPointer(point);
                if (m.dragging)
                    player->drag().updateDrag(point);
                // 5. The focused field takes the release of its own press.
                const bool fieldTook
                    = fieldEvent(*m_list, m_list->textFocus(), point, TextFieldNodeHooks::kRelease, 0);
                if (fieldTook) {
                    handled = true;
                    scrollFocusIntoView(m_list->textFocus());
                } else if (m.panning) {
                    m.panning = false;
                    m_client->releaseMouse();
                } else {
                    handled = trackMouse(point, false, clickCount) || handled;
                }
                handled
                    = player->mouseEvent(m_list, CorePlayer::kMouseUp, point.x, point.y, clickCount, nullptr)
                    || handled;
                // 8. The field's own release keeps its keyboard as it is.
                if (!fieldTook)
                    softKeyboardAfterTap(point);
            }
        }
        m.userAction = false;
        // 5. The platform's button is up too.
        m.platformButtonDown = false;
    });
    return handled;
}

bool View::onDoubleClick(int32_t x, int32_t y, int32_t clickCount)
{
    bool handled = false;
    enterPlayer(m_player, [&] {
        m_client->releaseMouse();
        CorePlayer* player = m_player;
        if (!enterInput(false))
            return;
        MouseState& m = player->mouse();
        m.userAction = true;
        if (player->movieReady()) {
            const SPOINT point { x, y };
            m_list->notifyTextFieldsOfPointer(point);
            if (m.dragging)
                player->drag().updateDrag(point);
            // The focused field selects the word (or paragraph) when the
            // double click lands on a text field.
            const TextFieldNodeHooks& text = textFieldNodeHooks();
            SObject* focused = m_list->textFocus();
            SPOINT local;
            const bool fieldTook = focused && text.doubleClick && isTextField(m_list->hitTestMouse(point, 0))
                && stagePointToNode(focused, m_list->viewToRaster(point), &local)
                && text.doubleClick(focused, local, clickCount);
            if (clickCount == 2)
                handled
                    = player->mouseEvent(m_list, CorePlayer::kMouseDoubleClick, x, y, clickCount, nullptr);
            handled = handled || fieldTook;
        }
        m.userAction = false;
        m.platformButtonDown = false;
    });
    return handled;
}

bool View::trackMouse(SPOINT point, bool buttonDown, int32_t clickCount)
{
    CorePlayer* player = m_player;
    if (player->paused())
        return false;
    MouseState& m = player->mouse();
    DisplayList& list = *m_list;
    const int version = player->currentQMVVersion();
    const SPOINT raster = list.viewToRaster(point);
    const SRECT& stage = list.rootTarget()->bounds();
    const bool onStage = !stage.isEmpty() && rectHoldsPoint(stage, raster);
    // 1. What the pointer is over, and whether this is the first report of a press.
    SObject* node = isMouseLocked() || !onStage ? nullptr : list.hitTestMouse(point, 0);
    const bool firstPress = buttonDown && !m.platformButtonDown;
    bool transition = false;
    if (isTextField(node)) {
        const TextFieldNodeHooks& text = textFieldNodeHooks();
        // 2.1 Whether the pointer is over an image or a link in the field.
        SPOINT local {};
        const bool mapped = stagePointToNode(node, raster, &local);
        const bool overImage = mapped && text.imageAt && text.imageAt(node, local);
        const bool overLink = mapped && text.linkAt && text.linkAt(node, local);
        // 2.2 Only a press starts a selection: moves with the button held and
        // the frame's re-check pass no click count.
        if (!buttonDown) {
            m_client->releaseMouse();
        } else if (clickCount != 0) {
            if (version >= kInteractiveVersion && list.dispatchFocusChange(node, DisplayList::kPointer, 0))
                return false;
            if (overImage) {
                list.setFocus(node, true);
            } else {
                m_client->captureMouse();
                if (list.textFocus() != node && !m.platformButtonDown)
                    list.setFocus(node, true);
                fieldEvent(list, list.textFocus(), point, TextFieldNodeHooks::kPress, clickCount);
            }
        } else {
            m_client->captureMouse();
        }
        // 2.3 The cursor: a link's hand, an arrow or the text beam.
        const bool arrow = text.textFlags && (text.textFlags(node) & TextFieldNodeHooks::kNoSelect);
        m_textCursorKind = overLink ? 1 : overImage || arrow ? 0 : 2;
        // 2.4 A first press here lets go of the button tracked elsewhere and runs its actions.
        if (version >= kInteractiveVersion && firstPress && list.trackedButton(0)
            && list.trackedButton(0) != node && list.trackButton(nullptr, buttonDown, 2)) {
            View::redrawFocusRect(list);
            player->doActions(0);
            player->doURLRequests(false);
            if (m_client->showsCursor())
                handCursorToPlayer();
            transition = true;
        }
    } else {
        // 3. Anything else: a first press moves the focus; older content drops a text focus.
        bool taken = false;
        if (version >= kInteractiveVersion) {
            if (firstPress)
                taken = list.dispatchFocusChange(node, DisplayList::kPointer, 0);
        } else if (buttonDown && list.textFocus() && !focusSelecting(list)) {
            list.moveTextFocus(nullptr);
        }
        m_textCursorKind = 0;
        // 4. Focus on click, in content of the current script VM.
        if (firstPress && !taken && isTX3Content(node, list, version)) {
            list.focusRect = SRECT();
            if (node && list.parentsLetChildrenFocus(node) && list.isTabEnabled(node, nullptr)) {
                list.setFocus(node, true);
                list.focusRect = list.surfaceBounds(node);
            } else {
                list.setFocus(nullptr, true);
            }
        }
        // 5. Track the button under the pointer and run what it does.
        if (list.trackButton(node, buttonDown, 1)) {
            if (version < kInteractiveVersion || firstPress)
                View::redrawFocusRect(list);
            player->doActions(0);
            player->doURLRequests(false);
            if (!isMouseLocked() && m_client->showsCursor())
                handCursorToPlayer();
            const int record = version >= kInteractiveVersion ? 1 : 0;
            if (!list.trackedButton(record) || !buttonDown)
                m_client->releaseMouse();
            else
                m_client->captureMouse();
            transition = true;
        }
    }
    // 6. Remember the button state and where the pointer is.
    if (version <= 5 && !onStage) {
        m.mouseButtonState = -1;
        return transition;
    }
    m.mouseButtonState = buttonDown ? 1 : 0;
    m.mousePosition = point;
    m.mouseDisplayList = m_list;
    return transition;
}

void View::resetInput()
{
    m_textCursorKind = 0;
    m_mouseLocked = false;
    m_cursor = 1;
    m_client->releaseMouse();
}

void View::updatePointer()
{
    CorePlayer* player = m_player;
    MouseState& m = player->mouse();
    if (m.panning || m_textCursorKind != 0 || m.mouseDisplayList != m_list)
        return;
    trackMouse(m.mousePosition, m.mouseButtonState > 0, 0);
    player->mouseEvent(m_list, CorePlayer::kMouseRecheck, m.mousePosition.x, m.mousePosition.y, 0, nullptr);
}
