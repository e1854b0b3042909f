// player/core/legacy/CorePlayerTimers.cpp: setInterval, setTimeout and
// clearInterval of the older script generation, on the player's interval
// timers (LegacyIntervalTimer).
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/LegacyIntervalTimer.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"

namespace {

// Content of this version and later keeps its security context on its
// timers (older timers may be cleared from anywhere).
constexpr int kFirstVersionWithTimerContext = 8;

// The object an argument names: an object, or the object of a clip
// reference.
LegacyScriptObject* objectOfArgument(ScriptAtom value)
{
    value = value.resolved();
    if (value.typeCode() == kAtomTypeObject)
        return value.objectValue();
    if (value.typeCode() == kAtomTypeClip && value.word >= 8)
        return value.handleValue()->getObject(false);
    return nullptr;
}

} // namespace

void CorePlayer::legacyTimerNative(LegacyNativeCall& call, int mode)
{
    ScriptAtom* arguments = call.arguments;
    const int32_t count = call.argumentCount;
    IntervalMgr* timers = intervals();

    if (mode == kClearInterval) {
        if (count < 1 || arguments[0].isUndefined())
            return;
        arguments[0] = newNumberAtom(valueToNumber(arguments[0], false));
        const int32_t id = valueToInteger(arguments[0]);
        if (timers && !timers->isAccessDenied(m_currentContext, id))
            timers->finishTimer(id);
        return;
    }

    // Coercions first: (object, method name, interval, ...) or (function,
    // interval, ...).
    LegacyScriptObject* target = count >= 2 ? objectOfArgument(arguments[0]) : nullptr;
    if (target && !target->isFunction()) {
        if (count >= 3)
            arguments[2] = newNumberAtom(valueToNumber(arguments[2], false));
        arguments[1] = ScriptAtom::string(valueToString16(arguments[1]));
    } else if (target) {
        arguments[1] = newNumberAtom(valueToNumber(arguments[1], false));
    }

    if (count < 2 || arguments[1].isUndefined() || !target || !timers)
        return;
    ScriptAtom methodName = ScriptAtom::undefined();
    int32_t intervalIndex = 1;
    if (!target->isFunction()) {
        if (count < 3 || arguments[2].isUndefined())
            return;
        methodName = internStringRep(arguments[1].stringValue());
        intervalIndex = 2;
    }
    const int32_t firstExtra = intervalIndex + 1;
    const int32_t interval = valueToInteger(arguments[intervalIndex]);
    if (!canAccessObject(target, false))
        return;

    // The owner is the movie whose code sets the timer: its unloading
    // cancels the timer.
    SObject* codeRoot = getCodeRootNode(true);
    ScriptThread* thread = codeRoot ? codeRoot->thread() : nullptr;
    const void* owner = thread && thread->movie() ? thread->movie() : static_cast<const void*>(rootMovie());
    SecurityContext* context
        = m_currentContext && m_currentContext->qmvVersion() >= kFirstVersionWithTimerContext
        ? m_currentContext
        : nullptr;
    auto* timer = new LegacyIntervalTimer(mode == kSetInterval, this, owner, context, double(interval),
        target, methodName, arguments + firstExtra, count - firstExtra);
    int32_t id = 0;
    if (timers->addTimer(timer, id))
        call.result = newNumberAtom(double(id));
}
