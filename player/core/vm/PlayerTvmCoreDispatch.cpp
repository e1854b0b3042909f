// player/core/vm/PlayerTvmCoreDispatch.cpp: the player's broadcast events
// and the wrappers that name and time them.
#include "player/core/vm/NativeOverlays.h"
#include "player/core/vm/PlayerTvmCore.h"

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/ActivityScope.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/core/vm/PlayerActivityNames.h"
#include "player/core/vm/PlayerCompatibilityFlags.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

namespace {

// Constant strings (PlayerConstantTexts.cpp).
constexpr int32_t kActivate = 1;
constexpr int32_t kDeactivate = 20;
constexpr int32_t kEnterFrame = 22;
constexpr int32_t kExitFrame = 23;
constexpr int32_t kFrameConstructed = 27;
constexpr int32_t kFrameLabel = 28;
constexpr int32_t kRender = 95;
constexpr int32_t kResize = 100;
constexpr int32_t kFullScreen = 145;
constexpr int32_t kAllComplete = 348;
constexpr int32_t kThrottle = 502;
constexpr int32_t kResume = 504;

// The all-complete event without a debugger.
constexpr int32_t kAllCompleteBit = 14;
constexpr int kFirstVersionWithRenderOnResize = 12;

// A display object whose tree does not reach the top of a display list
// hears no "render"; other listeners are not placed and are not tested.
bool isOffStage(ScriptObject* listener)
{
    EventDispatcherObject* dispatcher = EventDispatcherObject::of(listener);
    SObject* node = dispatcher ? dispatcher->displayNode() : nullptr;
    if (!node)
        return false;
    while (node->parent())
        node = node->parent();
    DisplayList* list = node->displayList();
    return !list || list->top() != node;
}

// The activity entry (with a sampler) and the span of a wrapper, closed in
// reverse order, also when the dispatch unwinds.
class DispatchScope {
public:
    DispatchScope(PlayerTvmCore* core, PlayerDispatch dispatch)
        : m_activity(core, dispatchNames(dispatch).activity)
        , m_span(dispatchNames(dispatch).metric ? core->gc()->telemetry() : nullptr,
              dispatchNames(dispatch).metric)
    {
    }

private:
    ActivityScope m_activity;
    VHgc::TelemetrySpan m_span;
};

} // namespace

// --- Current target -----------------------------------------------------------------

void PlayerTvmCore::setCurrentTarget(ScriptObject* target)
{
    if (target)
        retainCounted(target);
    if (m_currentTarget)
        releaseCounted(m_currentTarget);
    m_currentTarget = target;
}

PlayerTvmCore::CurrentTargetScope::CurrentTargetScope(PlayerTvmCore* core, ScriptObject* target)
    : m_core(core)
    , m_saved(core->currentTarget())
{
    if (m_saved)
        retainCounted(m_saved);
    core->setCurrentTarget(target);
}

PlayerTvmCore::CurrentTargetScope::~CurrentTargetScope()
{
    m_core->setCurrentTarget(m_saved);
    if (m_saved)
        releaseCounted(m_saved);
}

// --- Broadcasts -----------------------------------------------------------------------

void PlayerTvmCore::broadcast(DisplayListEvents::BroadcastList& listeners, String* type)
{
    if (!m_eventDelivery)
        return;
    // The snapshot is what receives the event: listeners added or removed
    // meanwhile do not change it. It lives in the collector, reached from
    // this frame.
    AtomList copy(gc(), listeners.length());
    DisplayListEvents::snapshotBroadcastListeners(listeners, copy);
    for (uint32_t i = 0; i < copy.length(); ++i)
        if (atomIsObject(copy.get(i)))
            m_eventDelivery->dispatchEventOfType(atomPointer<ScriptObject>(copy.get(i)), type, false, false);
}

void PlayerTvmCore::dispatchStageEvent(ScriptObject* target, String* type)
{
    DispatchScope scope(this, PlayerDispatch::Stage);
    if (!target || !m_eventDelivery)
        return;
    CurrentTargetScope current(this, target);
    m_eventDelivery->dispatchEventOfType(target, type, false, false);
}

void PlayerTvmCore::dispatchResize(ScriptObject* stage, DisplayListEvents* events)
{
    refreshNativeOverlays(stage);
    dispatchStageEvent(stage, constantString(kResize));
    if (stage && events && m_player->rootMovieVersion() >= kFirstVersionWithRenderOnResize)
        dispatchRenderEvent(events);
}

void PlayerTvmCore::dispatchRenderEvent(DisplayListEvents* events)
{
    if (m_dispatchingRender || !events)
        return;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~Guard() { flag = false; }
    } guard(m_dispatchingRender);
    DispatchScope scope(this, PlayerDispatch::Render);
    if (events->renderRequests.isEmpty())
        return;
    AtomList listeners(gc(), events->render.length());
    GCList<SecurityContext*> contexts(gc(), events->render.length());
    for (uint32_t i = 0; i < events->render.length(); ++i) {
        listeners.add(events->render.get(i));
        contexts.add(events->renderContexts.get(i));
    }
    GCList<SecurityContext*> requests(gc(), events->renderRequests.length());
    for (uint32_t i = 0; i < events->renderRequests.length(); ++i)
        requests.add(events->renderRequests.get(i));
    events->renderRequests.clear();
    String* type = constantString(kRender);
    for (uint32_t i = 0; i < listeners.length(); ++i) {
        SecurityContext* listener = contexts.get(i);
        bool reached = false;
        for (uint32_t r = 0; r < requests.length() && !reached; ++r) {
            SecurityContext* request = requests.get(r);
            reached = request && listener && request->canAccess(listener) && listener->canAccess(request);
        }
        if (reached && m_eventDelivery && atomIsObject(listeners.get(i))
            && !isOffStage(atomPointer<ScriptObject>(listeners.get(i))))
            m_eventDelivery->dispatchEventOfType(
                atomPointer<ScriptObject>(listeners.get(i)), type, false, false);
    }
}

void PlayerTvmCore::dispatchFullScreenEvent(ScriptObject* target, bool fullScreen, bool interactive)
{
    DispatchScope scope(this, PlayerDispatch::FullScreen);
    if (!target || !m_eventDelivery)
        return;
    CurrentTargetScope current(this, target);
    m_eventDelivery->dispatchFullScreenEvent(target, constantString(kFullScreen), fullScreen, interactive);
}

void PlayerTvmCore::dispatchEnterFrame(ScriptObject* clip, DisplayListEvents* events)
{
    DispatchScope scope(this, PlayerDispatch::EnterFrame);
    CurrentTargetScope current(this, clip);
    if (events)
        broadcast(events->enterFrame, constantString(kEnterFrame));
}

void PlayerTvmCore::dispatchFrameConstructed(ScriptObject* clip, DisplayListEvents* events)
{
    DispatchScope scope(this, PlayerDispatch::FrameConstructed);
    CurrentTargetScope current(this, clip);
    if (events)
        broadcast(events->frameConstructed, constantString(kFrameConstructed));
}

void PlayerTvmCore::dispatchFrameLabelEvents(ScriptObject* clip, DisplayListEvents* events)
{
    DispatchScope scope(this, PlayerDispatch::FrameLabel);
    CurrentTargetScope current(this, clip);
    if (!events || !m_eventDelivery)
        return;
    AtomList copy(gc(), events->frameLabel.length());
    DisplayListEvents::snapshotBroadcastListeners(events->frameLabel, copy);
    String* type = constantString(kFrameLabel);
    for (uint32_t i = 0; i < copy.length(); ++i) {
        if (!atomIsObject(copy.get(i)))
            continue;
        auto* label = dynamic_cast<FrameLabelObject*>(atomPointer<ScriptObject>(copy.get(i)));
        if (label && label->isReached())
            m_eventDelivery->dispatchEventOfType(label, type, false, false);
    }
}

void PlayerTvmCore::dispatchExitFrame(ScriptObject* clip, DisplayListEvents* events)
{
    DispatchScope scope(this, PlayerDispatch::ExitFrame);
    CurrentTargetScope current(this, clip);
    if (events)
        broadcast(events->exitFrame, constantString(kExitFrame));
}

// --- Activation, throttling, all complete -----------------------------------------

void PlayerTvmCore::addActivateListener(ScriptObject* listener, bool active)
{
    if (listener)
        (active ? m_activateListeners : m_deactivateListeners).add(listener->toAtom());
}

void PlayerTvmCore::dispatchActivateEvent(bool active)
{
    DispatchScope scope(this, PlayerDispatch::Activate);
    const AtomList& listeners = active ? m_activateListeners : m_deactivateListeners;
    if (!m_eventDelivery)
        return;
    AtomList copy(gc(), listeners.length());
    for (uint32_t i = 0; i < listeners.length(); ++i)
        copy.add(listeners.get(i));
    String* type = constantString(active ? kActivate : kDeactivate);
    for (uint32_t i = 0; i < copy.length(); ++i)
        if (atomIsObject(copy.get(i)))
            m_eventDelivery->dispatchEventOfType(atomPointer<ScriptObject>(copy.get(i)), type, false, false);
}

void PlayerTvmCore::removeActivateListener(ScriptObject* listener, bool active)
{
    AtomList& list = active ? m_activateListeners : m_deactivateListeners;
    for (uint32_t i = 0; listener && i < list.length(); ++i)
        if (list.get(i) == listener->toAtom()) {
            list.removeAt(i);
            return;
        }
}

void PlayerTvmCore::removeThrottleListener(ScriptObject* listener)
{
    for (uint32_t i = 0; listener && i < m_throttleListeners.length(); ++i)
        if (m_throttleListeners.get(i) == listener->toAtom()) {
            m_throttleListeners.removeAt(i);
            return;
        }
}

void PlayerTvmCore::removePlayerListeners(const std::function<bool(ScriptObject*)>& belongs)
{
    for (AtomList* list : { &m_activateListeners, &m_deactivateListeners, &m_throttleListeners })
        for (uint32_t i = list->length(); i-- > 0;)
            if (atomIsObject(list->get(i)) && belongs(atomPointer<ScriptObject>(list->get(i))))
                list->removeAt(i);
}

void PlayerTvmCore::dispatchActivateTo(ScriptObject* target, bool active)
{
    if (!target || !m_eventDelivery)
        return;
    CurrentTargetScope current(this, target);
    m_eventDelivery->dispatchEventOfType(
        target, constantString(active ? kActivate : kDeactivate), false, false);
}

void PlayerTvmCore::addThrottleListener(ScriptObject* listener)
{
    if (listener)
        m_throttleListeners.add(listener->toAtom());
}

void PlayerTvmCore::dispatchThrottleEvent(String* state, double frameRate)
{
    DispatchScope scope(this, PlayerDispatch::Throttle);
    const bool resume = state == constantString(kResume);
    if (resume) {
        if (!m_throttleSent)
            return;
        m_throttleSent = false;
    } else {
        m_throttleSent = true;
    }
    if (!m_eventDelivery)
        return;
    AtomList copy(gc(), m_throttleListeners.length());
    for (uint32_t i = 0; i < m_throttleListeners.length(); ++i)
        copy.add(m_throttleListeners.get(i));
    String* type = constantString(kThrottle);
    for (uint32_t i = 0; i < copy.length(); ++i)
        if (atomIsObject(copy.get(i)))
            m_eventDelivery->dispatchThrottleEvent(
                atomPointer<ScriptObject>(copy.get(i)), type, state, frameRate);
}

bool PlayerTvmCore::hasPlayerBit(int32_t bit)
{
    CodeContext* context = currentCodeContext();
    CompatibilityFlags* flags = context ? context->compatibilityFlags() : defaultCompatibilityFlags();
    // Every compatibility record of the core is the player's.
    return flags && static_cast<PlayerCompatibilityFlags*>(flags)->hasPlayerBit(bit);
}

void PlayerTvmCore::addCompleteListener(ScriptObject* listener)
{
    if (!listener || !(m_debugger || hasPlayerBit(kAllCompleteBit)))
        return;
    m_completeListeners.add(listener);
}

void PlayerTvmCore::addPendingLoad(ScriptObject* loader)
{
    if (!loader)
        return;
    for (uint32_t i = 0; i < m_pendingLoads.length(); ++i)
        if (m_pendingLoads.get(i) == loader->toAtom())
            return;
    m_pendingLoads.add(loader->toAtom());
}

void PlayerTvmCore::removePendingLoad(ScriptObject* loader)
{
    for (uint32_t i = m_pendingLoads.length(); loader && i-- > 0;)
        if (m_pendingLoads.get(i) == loader->toAtom())
            m_pendingLoads.removeAt(i);
}

void PlayerTvmCore::dispatchAllComplete(ScriptObject* related)
{
    if (!(m_debugger || hasPlayerBit(kAllCompleteBit)))
        return;
    DispatchScope scope(this, PlayerDispatch::AllComplete);
    m_completeListeners.removeCollected();
    if (!m_eventDelivery)
        return;
    AtomList copy(gc(), m_completeListeners.length());
    for (uint32_t i = 0; i < m_completeListeners.length(); ++i)
        if (ScriptObject* listener = m_completeListeners.get(i))
            copy.add(listener->toAtom());
    String* type = constantString(kAllComplete);
    for (uint32_t i = 0; i < copy.length(); ++i)
        m_eventDelivery->dispatchAllCompleteEvent(atomPointer<ScriptObject>(copy.get(i)), type, related);
}

} // namespace tvmplus
