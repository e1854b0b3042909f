// player/display/buttons/ButtonTracking.cpp
//
// The pointer's state machine over buttons, one per tracking record: which
// transition the node under the pointer and the button's press cause, and
// what each transition leaves in the record. Showing the new state and
// running the button's actions is ButtonStates.cpp's.
//
// Transition events (the button condition codes): 0 up to over, 1 over to
// up, 2 over to down, 3 down to over, 4 down to out-down, 5 out-down to
// down, 6 out-down to up, 7 up to down and 8 down to up (track-as-menu).
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/InputScriptHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

namespace {

enum State : int32_t { kUp = 1, kOver = 2, kDown = 3, kOutDown = 4 };

// The record's state after each event.
constexpr int32_t kStateAfter[9] = { kOver, kUp, kDown, kOver, kOutDown, kDown, kUp, kDown, kUp };

// The content version from which the second record and the shared-node
// rules apply.
constexpr int kTwoRecordsVersion = 9;

bool isTX3(const SObject* node)
{
    return node->isScriptContent();
}

} // namespace

bool DisplayList::trackButton(SObject* node, bool pressed, int selector)
{
    // 1. Newer content's node takes part only while it is in this tree.
    if (node && isTX3(node) && (node == m_top || !m_top || !m_top->contains(node)))
        return false;
    const bool second = selector == 1 && currentVersion() >= kTwoRecordsVersion;
    ButtonTrack& record = m_buttonTracks[second ? 1 : 0];
    if (record.node && !weakTarget(record.node))
        record = ButtonTrack();
    // Leaving one button and entering another is one call: the first pass
    // lets go of the old button, the second takes the new one.
    bool ran = false;
    for (int pass = 0; pass < 2; ++pass) {
        SObject* tracked = weakTarget(record.node);
        const bool before = ran;
        // 2. Step the tracked button by the pointer's press and position.
        switch (record.state) {
        case kUp:
            if (node
                && (!pressed
                    || legacyBoolean(
                        node, "trackAsMenu", node->character() && node->character()->trackAsMenu))) {
                setTrackedButtonState(node, pressed ? 7 : 0, second);
                ran = true;
            }
            break;
        case kOver:
            if (node != tracked) {
                setTrackedButtonState(tracked, 1, second);
                ran = true;
            } else if (pressed) {
                setTrackedButtonState(tracked, 2, second);
                ran = true;
            }
            break;
        case kDown:
            if (node == tracked) {
                if (!pressed) {
                    setTrackedButtonState(tracked, 3, second);
                    ran = true;
                }
            } else {
                const bool menu = legacyBoolean(
                    tracked, "trackAsMenu", tracked->character() && tracked->character()->trackAsMenu);
                setTrackedButtonState(tracked, menu ? 8 : 4, second);
                ran = true;
            }
            break;
        case kOutDown:
            if (node != tracked && pressed)
                break;
            setTrackedButtonState(tracked, node == tracked ? 5 : 6, second);
            ran = true;
            break;
        }
        // 3. After a let-go, a second pass may take the button now under the pointer.
        const bool letGo = ran != before && !weakTarget(record.node);
        // A release that comes back over the button in one step (a lifted
        // finger) is the return and then the release: the button would
        // otherwise stay down until the pointer moves again.
        const bool releasedOnReturn = ran != before && !pressed && node && node == tracked
            && record.state == kDown && weakTarget(record.node) == node;
        if (releasedOnReturn)
            continue;
        if (!letGo || !node || node->isReleased() || !buttonEnabled(node))
            break;
    }
    return ran;
}

void DisplayList::setTrackedButtonState(SObject* node, int event, bool second)
{
    if (!node || event < 0 || event > 8)
        return;
    ButtonTrack& record = m_buttonTracks[second ? 1 : 0];
    const ButtonTrack& other = m_buttonTracks[second ? 0 : 1];
    // 1. The state the event leads to.
    int32_t state = kStateAfter[event];
    // 2. When both records hold the node (the mouse and a touch), the other
    // record's press decides: one pointer letting go of a button another
    // still holds changes nothing.
    if (buttonEnabled(node)) {
        const bool shared = weakTarget(other.node) == node && node->getContentVersion() >= kTwoRecordsVersion;
        if (!shared) {
            m_player->setButtonState(node, state, false);
            runButtonAction(node, event);
        } else if (other.state != kDown) {
            switch (event) {
            case 2:
            case 3:
            case 4:
            case 5:
            case 7:
                m_player->setButtonState(node, state, false);
                runButtonAction(node, event);
                break;
            case 8:
                m_player->setButtonState(node, kOver, false);
                runButtonAction(node, 3);
                break;
            default:
                break;
            }
        }
    } else {
        // 3. A disabled button goes back up.
        state = kUp;
        m_player->setButtonState(node, kUp, false);
    }
    // 4. Remember the state; an up button clears the record, else it follows the node.
    record.state = state;
    if (state == kUp) {
        record = ButtonTrack();
        return;
    }
    setWeak(record.node, node);
    setWeak(record.parent, node->parent());
    record.character = node->character();
    record.depth = node->depth;
    record.ratio = node->ratio();
}

void DisplayList::forgetButtonNode(SObject* node)
{
    for (ButtonTrack& record : m_buttonTracks)
        if (SObject* tracked = weakTarget(record.node); tracked && node && node->contains(tracked))
            record = ButtonTrack();
    if (SObject* cached = weakTarget(m_hitCache.node); cached && node && node->contains(cached))
        m_hitCache = HitCache();
}

int32_t DisplayList::adoptTrackedButton(SObject* node)
{
    int32_t state = kUp;
    if (!node || !node->parent())
        return state;
    for (ButtonTrack& record : m_buttonTracks) {
        // A record in state up tracks nothing; its identity is stale.
        if (record.state == kUp || !record.parent || weakTarget(record.parent) != node->parent()
            || record.character != node->character() || record.depth != node->depth
            || record.ratio != node->ratio())
            continue;
        setWeak(record.node, node);
        if (state == kUp)
            state = record.state;
    }
    return state;
}

void DisplayList::moveButtonTracking(SObject* from, SObject* to)
{
    if (!from || !to)
        return;
    for (ButtonTrack& record : m_buttonTracks)
        if (weakTarget(record.node) == from)
            setWeak(record.node, to);
}

void DisplayList::resetMouseTracking()
{
    for (ButtonTrack& record : m_buttonTracks)
        record = ButtonTrack();
    m_hitCache = HitCache();
}

bool DisplayList::buttonEnabled(SObject* node) const
{
    if (!node)
        return false;
    if (node->isScriptContent()) {
        InputScriptHooks* hooks = m_player->inputScriptHooks();
        return !hooks || hooks->interactiveOf(node).enabled;
    }
    return legacyBoolean(node, "enabled", true);
}
