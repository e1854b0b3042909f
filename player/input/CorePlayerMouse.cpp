// player/input/CorePlayerMouse.cpp
//
// The player's mouse dispatch: which object a pointer event goes to, the
// press and click bookkeeping that turns downs and ups into "click",
// "doubleClick" and "releaseOutside", and the roll bookkeeping that turns
// the object under a moving pointer into "mouseOver", "mouseOut",
// "rollOver" and "rollOut". Events are built by the script side
// (InputScriptHooks), only for objects someone listens on.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/MouseState.h"
#include "player/input/RollChains.h"
#include "player/input/TrackAsMenu.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"

#include <vector>

namespace {

// Two ups on one object at most this far apart (player clock, ms) make a
// double click; a click this old or older is forgotten by the next move.
constexpr int32_t kDoubleClickMs = 499;
constexpr int32_t kClickExpiryMs = MouseState::kClickExpiryMs;
// From these versions the release outside the press is reported, and
// rollOver runs from the target outwards.
constexpr int kReleaseOutsideVersion = 16;
constexpr int kRollOverOutwardVersion = 10;

class Dispatch {
public:
    Dispatch(InputScriptHooks* hooks, SPOINT raster)
        : m_hooks(hooks)
        , m_raster(raster)
    {
    }
    // A mouse event on node's script object; whether its default was
    // prevented.
    bool send(SObject* node, const char* type, bool bubbles, SObject* related, int32_t clickCount,
        bool movement = false)
    {
        if (!m_hooks || !node)
            return false;
        bool prevented = false;
        if (m_hooks->dispatchMouseEvent(node, type, bubbles, false, related, clickCount, m_raster.x,
                m_raster.y, movement, &prevented))
            delivered = true;
        return prevented;
    }
    void sendEach(const std::vector<SObject*>& chain, const char* type, SObject* related, bool outward)
    {
        if (outward)
            for (SObject* node : chain)
                send(node, type, false, related, 0);
        else
            for (auto at = chain.rbegin(); at != chain.rend(); ++at)
                send(*at, type, false, related, 0);
    }
    std::vector<SObject*> path(SObject* node) const
    {
        std::vector<SObject*> out;
        if (m_hooks && node)
            m_hooks->propagationPath(node, out);
        return out;
    }
    bool doubleClickEnabled(SObject* node) const
    {
        return m_hooks && node && m_hooks->interactiveOf(node).doubleClickEnabled;
    }
    bool isOnStage(SObject* node) const { return m_hooks && m_hooks->isOnStage(node); }

    bool delivered = false;

private:
    InputScriptHooks* m_hooks;
    SPOINT m_raster;
};

} // namespace

bool CorePlayer::mouseEvent(
    DisplayList* list, int kind, int32_t x, int32_t y, int32_t clickCount, bool* prevented)
{
    if (prevented)
        *prevented = false;
    if (m_paused || !list || !list->top())
        return false;
    MouseState& m = *m_mouse;
    // 1. The object under the pointer, else the stage; under mouse lock
    // the pointer is over nothing.
    const SPOINT point { x, y };
    SObject* hit = list->view().isMouseLocked() ? nullptr : list->hitTestMouse(point, 0);
    if (isMouseTransparentField(hit))
        return false;
    SObject* w = hit ? hit : list->top();
    Dispatch events(m_inputHooks, list->viewToRaster(point));
    const int32_t now = clock();
    const int version = currentQMVVersion();
    switch (kind) {
    case kMouseDown: {
        // 2. A press: the target is pressed and hears mouseDown.
        m.setPressedTarget(w);
        const bool stopped = events.send(w, "mouseDown", true, nullptr, clickCount);
        if (prevented)
            *prevented = stopped;
        break;
    }
    case kMouseUp: {
        // 3. A release: mouseUp, then a click when it ends over the pressed target.
        SObject* pressed = m.pressedTarget();
        const bool overPress = w == pressed;
        const bool menu = tracksAsMenu(hit);
        int32_t count = clickCount;
        if (clickCount == -1) {
            // The player times clicks itself.
            count = 0;
            if (overPress || menu) {
                if (w != m.lastClicked()) {
                    m.lastClickTime = now;
                    m.setLastClicked(w);
                } else if (m.lastClickTime != 0 && int64_t(now) - m.lastClickTime <= kDoubleClickMs
                    && events.doubleClickEnabled(m.lastClicked())) {
                    count = 2;
                } else {
                    m.lastClickTime = now;
                }
            } else {
                m.lastClickTime = 0;
                m.setLastClicked(nullptr);
            }
        } else if (count == 1) {
            count = overPress ? 1 : 0;
        } else if (count >= 2) {
            count = overPress && w == m.lastClicked() ? count : (overPress ? 1 : 0);
        } else {
            count = 0;
        }
        events.send(w, "mouseUp", true, nullptr, count);
        if (version >= kReleaseOutsideVersion && pressed && pressed != w)
            events.send(pressed, "releaseOutside", true, nullptr, 0);
        if (overPress || menu) {
            if (count == 2 && events.doubleClickEnabled(w))
                events.send(w, "doubleClick", true, nullptr, count);
            else
                events.send(w, "click", true, nullptr, count);
            m.setLastClicked(w);
        }
        m.setPressedTarget(nullptr);
        break;
    }
    case kMouseDoubleClick:
        // 4. A double click is sent, and the click timing starts over.
        events.send(w, "doubleClick", true, nullptr, 2);
        m.lastClickTime = 0;
        m.setLastClicked(nullptr);
        break;
    case kMouseMove:
    case kMouseRecheck:
    case kMouseMoveRelative: {
        // 5. A move: an old click expires, mouseMove is sent, then the roll events.
        if (m.lastClickTime != 0 && int64_t(now) - m.lastClickTime >= kClickExpiryMs) {
            m.lastClickTime = 0;
            m.setLastClicked(nullptr);
        }
        if (kind != kMouseRecheck) {
            events.send(w, "mouseMove", true, nullptr, 0, kind == kMouseMoveRelative);
            m.lastClickTime = 0;
        }
        // 5.1 The chains of parents under the pointer now and before.
        SObject* old = m.rollTarget();
        std::vector<SObject*> newChain = events.path(w);
        std::vector<SObject*> oldChain = old && events.isOnStage(old) ? events.path(old) : m.savedRollChain();
        m.setSavedRollChain({});
        // 5.2 Drop the parents both chains share.
        dropCommonRoot(newChain, oldChain);
        const bool outward = version >= kRollOverOutwardVersion;
        if (hit) {
            // 5.3 Over something new: roll out of the old target and over the new one.
            if (!old) {
                m.setRollTarget(hit);
                events.sendEach(newChain, "rollOver", nullptr, true);
                events.send(w, "mouseOver", true, nullptr, 0);
            } else if (old != hit) {
                m.setRollTarget(hit);
                events.send(old, "mouseOut", true, hit, 0);
                events.sendEach(oldChain, "rollOut", hit, true);
                events.sendEach(newChain, "rollOver", old, outward);
                events.send(w, "mouseOver", true, old, 0);
            }
        } else if (old) {
            // 5.4 Over nothing now: the old target rolls out.
            m.setRollTarget(nullptr);
            events.send(old, "mouseOut", true, nullptr, 0);
            events.sendEach(oldChain, "rollOut", nullptr, outward);
        }
        break;
    }
    default:
        break;
    }
    // 6. Report whether any event reached a listener.
    return events.delivered;
}
