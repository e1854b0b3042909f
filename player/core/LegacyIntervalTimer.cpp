// player/core/LegacyIntervalTimer.cpp
#include "player/core/LegacyIntervalTimer.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "player/core/PendingCall.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "tools/debug/PlayerDebugger.h"

namespace {

// The completion of a call a timer made while the debugger held the player.
class TimerCompletion final : public CorePlayer::PendingCall {
public:
    explicit TimerCompletion(IntervalTimer* timer)
        : PendingCall(1)
        , m_timer(timer)
    {
        target = timer;
    }
    void run(CorePlayer*, int32_t) override { m_timer->callCompleted(); }

private:
    IntervalTimer* m_timer; // removing the timer cancels this entry first
};

} // namespace

LegacyIntervalTimer::LegacyIntervalTimer(bool repeats, CorePlayer* player, const void* owner,
    SecurityContext* securityContext, double interval, LegacyScriptObject* target, ScriptAtom methodName,
    const ScriptAtom* arguments, int32_t argumentCount)
    : IntervalTimer(repeats, player, owner, securityContext, interval)
{
    m_values.resize(size_t(kArguments + (argumentCount > 0 ? argumentCount : 0)));
    m_values[kHandle] = ScriptAtom::pointer(target->getHandle(), kAtomTagClip);
    m_values[kMethodName] = methodName;
    for (int32_t i = 0; i < argumentCount; ++i) {
        m_values[size_t(kArguments + i)] = arguments[i];
        retainAtomWord(arguments[i].word);
    }
    if (methodName.isUndefined()) {
        m_countedFunction = target;
        retainObject(target);
        m_values[kFunction] = ScriptAtom::object(target);
    }
    m_root
        = std::make_unique<VHgc::GCRoot>(player->gc(), m_values.data(), m_values.size() * sizeof(ScriptAtom));
}

LegacyIntervalTimer::~LegacyIntervalTimer()
{
    // Once the collector is being destroyed, its objects are not touched.
    if (player()->gc()->isDestroying())
        return;
    for (int32_t i = 0; i < argumentCount(); ++i)
        releaseAtomWord(argument(i).word);
    releaseObject(m_countedFunction);
}

LegacyScriptObject* LegacyIntervalTimer::target() const
{
    return m_values[kHandle].handleValue()->getObject(true);
}

void LegacyIntervalTimer::checkTarget()
{
    if (!target())
        finish();
}

void LegacyIntervalTimer::fire()
{
    CorePlayer* p = player();
    // Stopped script work calls nothing; the arguments are not pushed, so
    // the stack stays balanced.
    if (p->depthExceeded() || p->abortFlag())
        return;
    TessicStack& stack = p->stack(CorePlayer::kArgumentStack);
    const int32_t count = argumentCount();
    // The last argument first, so that the first is on top.
    for (int32_t i = count - 1; i >= 0; --i)
        stack.push(argument(i));
    LegacyScriptObject* object = target();
    const ScriptAtom name = m_values[kMethodName];
    const bool queued = name.isUndefined()
        ? p->callFunction(nullptr, p->rootMovie(), ScriptAtom::undefined(), count, false, object, 0, 0)
        : p->callFunction(object, p->rootMovie(), name, count, false, nullptr, 0, 0);
    if (queued)
        p->doActions(1);
    // A full list of recorded calls completes the call at once.
    if (p->debugger().holdsPlayer() && p->recordCall(std::make_unique<TimerCompletion>(this)))
        return;
    stack.pop();
    p->setRenderAfterEvent(false);
}

void LegacyIntervalTimer::callCompleted()
{
    CorePlayer* p = player();
    if (!p->isClosing() && !p->isShuttingDown()) {
        p->stack(CorePlayer::kArgumentStack).pop();
        p->setRenderAfterEvent(false);
    }
    schedule();
}
