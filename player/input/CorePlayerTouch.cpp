// player/input/CorePlayerTouch.cpp
//
// The player's touch and gesture dispatch: which object a touch point's
// phases go to, the per-point over, out, roll-over and roll-out
// bookkeeping (touch points and the single hovering point alike), taps,
// and the target a gesture keeps from its begin to its end. Events are
// built by the script side (InputScriptHooks), only for objects someone
// listens on.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/PlayerDrag.h"
#include "player/input/RollChains.h"
#include "player/input/TouchInput.h"
#include "player/input/TrackAsMenu.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"

#include <vector>

namespace {

// The event names of one bookkeeping mode: touch points or the hover.
struct OverNames {
    const char* over;
    const char* out;
    const char* rollOver;
    const char* rollOut;
};
constexpr OverNames kTouchNames { "touchOver", "touchOut", "touchRollOver", "touchRollOut" };
constexpr OverNames kHoverNames { "proximityOver", "proximityOut", "proximityRollOver", "proximityRollOut" };

// A view point from the record's position, truncated toward zero.
SPOINT recordPoint(float x, float y)
{
    return SPOINT { saturateDoubleToInt32(x), saturateDoubleToInt32(y) };
}

class TouchDispatch {
public:
    TouchDispatch(InputScriptHooks* hooks, const TouchEventData& record, SPOINT raster)
        : m_hooks(hooks)
        , m_record(record)
        , m_raster(raster)
    {
    }
    void send(SObject* node, const char* type, bool bubbles, SObject* related = nullptr)
    {
        if (!m_hooks || !node)
            return;
        bool stopped = false;
        if (m_hooks->dispatchTouchEvent(
                node, type, bubbles, false, related, m_record, m_raster.x, m_raster.y, &stopped)) {
            delivered = true;
            prevented = stopped;
        }
    }
    void sendEach(const std::vector<SObject*>& chain, const char* type, SObject* related)
    {
        for (SObject* node : chain)
            send(node, type, false, related);
    }
    std::vector<SObject*> path(SObject* node) const
    {
        std::vector<SObject*> out;
        if (m_hooks && node)
            m_hooks->propagationPath(node, out);
        return out;
    }
    bool isOnStage(SObject* node) const { return m_hooks && node && m_hooks->isOnStage(node); }

    bool delivered = false;
    bool prevented = false;

private:
    InputScriptHooks* m_hooks;
    const TouchEventData& m_record;
    SPOINT m_raster;
};

// The over, out and roll events of a point that moved: target is what it
// is now over (hit, else the stage), hit the interactive object itself.
void updateTouchOver(TouchDispatch& events, TouchState& touch, const TouchEventData& record, SObject* target,
    SObject* hit, TouchPointState& state, bool hover)
{
    const OverNames& names = hover ? kHoverNames : kTouchNames;
    SObject* old = state.over();
    // 1. The new and old targets' chains, without the root they share.
    std::vector<SObject*> newChain = events.path(target);
    std::vector<SObject*> oldChain
        = old && events.isOnStage(old) ? events.path(old) : std::vector<SObject*>();
    dropCommonRoot(newChain, oldChain);
    if (hit) {
        // 2. Over something: roll over and over the first time, out and over on a change.
        if (!old) {
            state.setOver(hit);
            events.sendEach(newChain, names.rollOver, nullptr);
            events.send(target, names.over, true);
        } else if (old != hit) {
            // The finger replaced the hover over this node: the hover leaves it.
            const bool replaced
                = !hover && record.primaryPoint && touch.hoverPoint && touch.hoverPoint->over() == old;
            if (replaced) {
                events.send(old, "proximityOut", true, hit);
                touch.hoverPoint->setOver(nullptr);
            }
            events.send(old, names.out, true, hit);
            for (SObject* node : oldChain) {
                if (replaced)
                    events.send(node, "proximityRollOut", false, hit);
                events.send(node, names.rollOut, false, hit);
            }
            events.sendEach(newChain, names.rollOver, old);
            events.send(target, names.over, true, old);
            state.setOver(hit);
        }
    } else if (old) {
        // 3. Over nothing now: the old target hears out and its chain roll out.
        events.send(old, names.out, true);
        events.sendEach(oldChain, names.rollOut, nullptr);
        state.setOver(nullptr);
    }
}

// A point that left: out on what it was over, then roll out on its chain.
void endTouchOver(TouchDispatch& events, SObject* hit, TouchPointState& state, bool hover)
{
    const OverNames& names = hover ? kHoverNames : kTouchNames;
    SObject* old = state.over();
    if (!old)
        return;
    events.send(old, names.out, true);
    // The chain rolls out below the stage, as it rolled over.
    std::vector<SObject*> none;
    std::vector<SObject*> chain = events.path(old);
    dropCommonRoot(none, chain);
    events.sendEach(chain, names.rollOut, hit);
}

} // namespace

bool CorePlayer::touchEvent(DisplayList* list, const TouchEventData& record, bool* prevented)
{
    if (prevented)
        *prevented = false;
    if (m_paused || !list || !list->top())
        return false;
    // 1. The object under the point, else the stage.
    const SPOINT point = recordPoint(record.x, record.y);
    SObject* hit = list->hitTestMouse(point, 0);
    if (isMouseTransparentField(hit))
        return false;
    SObject* target = hit ? hit : list->top();
    TouchDispatch events(m_inputHooks, record, list->viewToRaster(point));
    TouchState& touch = *m_touch;
    // 2. Each phase bit in turn; a point without a state ends the loop.
    uint8_t phases = record.stage & TouchEventData::kAnyPhase;
    const auto take = [&phases](uint8_t bit) {
        const bool set = (phases & bit) != 0;
        phases &= uint8_t(~bit);
        return set;
    };
    while (phases) {
        if (take(TouchEventData::kBegin)) {
            TouchPointState& state = touch.put(record.id);
            state.copy(record);
            state.setBeginTarget(target);
            events.send(target, "touchBegin", true);
        } else if (take(TouchEventData::kHoverBegin)) {
            touch.hoverPoint = std::make_unique<TouchPointState>(gc());
            touch.hoverPoint->copy(record);
            events.send(target, "proximityBegin", true);
        } else if (take(TouchEventData::kHoverMove)) {
            if (!touch.hoverPoint)
                break;
            events.send(target, "proximityMove", true);
            touch.hoverPoint->copy(record);
            updateTouchOver(events, touch, record, target, hit, *touch.hoverPoint, true);
        } else if (take(TouchEventData::kHoverEnd)) {
            if (!touch.hoverPoint)
                break;
            events.send(target, "proximityEnd", true);
            endTouchOver(events, hit, *touch.hoverPoint, true);
            touch.hoverPoint.reset();
        } else if (take(TouchEventData::kMove)) {
            TouchPointState* state = touch.find(record.id);
            if (!state)
                break;
            state->copy(record);
            if (record.stage == TouchEventData::kMove)
                events.send(target, "touchMove", true);
            updateTouchOver(events, touch, record, target, hit, *state, false);
        } else if (take(TouchEventData::kEnd)) {
            TouchPointState* state = touch.find(record.id);
            if (!state)
                break;
            events.send(target, "touchEnd", true);
            if (state->beginTarget() == target || tracksAsMenu(hit))
                events.send(target, "touchTap", true);
            endTouchOver(events, hit, *state, false);
            if (state->dragNode)
                m_drag->stopTouchDrag(record.id);
            touch.remove(record.id);
        }
    }
    if (prevented)
        *prevented = events.prevented;
    return events.delivered;
}

bool CorePlayer::gestureEvent(DisplayList* list, const GestureEventData& record, bool* prevented)
{
    if (prevented)
        *prevented = false;
    if (m_paused || !list || !list->top() || !record.type)
        return false;
    TouchState& touch = *m_touch;
    SObject* target = record.continuing ? touch.gestureTarget() : nullptr;
    if (!target) {
        touch.setGestureTarget(nullptr);
        SObject* hit = list->hitTestMouse(SPOINT { record.point[0], record.point[1] }, 0);
        target = hit ? hit : list->top();
        touch.setGestureTarget(target);
    }
    if (!m_inputHooks)
        return false;
    const SPOINT raster = list->viewToRaster(SPOINT { record.point[0], record.point[1] });
    const SPOINT tap = list->viewToRaster(recordPoint(record.offsetX, record.offsetY));
    return m_inputHooks->dispatchGestureEvent(target, record, raster.x, raster.y, tap.x, tap.y, prevented);
}
