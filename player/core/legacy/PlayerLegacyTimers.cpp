// player/core/legacy/PlayerLegacyTimers.cpp: setInterval, setTimeout and
// clearInterval of the older script generation, on the player's interval
// timers (LegacyIntervalTimer).
#include "player/core/legacy/PlayerLegacyTimers.h"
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

void PlayerLegacyTimers::legacyTimerNative(LegacyNativeCall& call, int mode)
{
    ScriptAtom* arguments = call.arguments;
    const int32_t count = call.argumentCount;
    IntervalMgr* timers = m_player.intervals();

    if (mode == kClearInterval) {
        if (count < 1 || arguments[0].isUndefined())
            return;
        arguments[0] = m_player.newNumberAtom(m_player.valueToNumber(arguments[0], false));
        const int32_t id = m_player.valueToInteger(arguments[0]);
        if (timers && !timers->isAccessDenied(m_player.currentSecurityContext(), id))
            timers->finishTimer(id);
        return;
    }

    // Coercions first: (object, method name, interval, ...) or (function,
    // interval, ...).
    LegacyScriptObject* target = count >= 2 ? objectOfArgument(arguments[0]) : nullptr;
    if (target && !target->isFunction()) {
        if (count >= 3)
            arguments[2] = m_player.newNumberAtom(m_player.valueToNumber(arguments[2], false));
        arguments[1] = ScriptAtom::string(m_player.valueToString16(arguments[1]));
    } else if (target) {
        arguments[1] = m_player.newNumberAtom(m_player.valueToNumber(arguments[1], false));
    }

    if (count < 2 || arguments[1].isUndefined() || !target || !timers)
        return;
    ScriptAtom methodName = ScriptAtom::undefined();
    int32_t intervalIndex = 1;
    if (!target->isFunction()) {
        if (count < 3 || arguments[2].isUndefined())
            return;
        methodName = m_player.internStringRep(arguments[1].stringValue());
        intervalIndex = 2;
    }
    const int32_t firstExtra = intervalIndex + 1;
    const int32_t interval = m_player.valueToInteger(arguments[intervalIndex]);
    if (!m_player.canAccessObject(target, false))
        return;

    // The owner is the movie whose code sets the timer: its unloading
    // cancels the timer.
    SObject* codeRoot = m_player.getCodeRootNode(true);
    ScriptThread* thread = codeRoot ? codeRoot->thread() : nullptr;
    const void* owner
        = thread && thread->movie() ? thread->movie() : static_cast<const void*>(m_player.rootMovie());
    SecurityContext* current = m_player.currentSecurityContext();
    SecurityContext* context
        = current && current->qmvVersion() >= kFirstVersionWithTimerContext ? current : nullptr;
    auto* timer = new LegacyIntervalTimer(mode == kSetInterval, &m_player, owner, context, double(interval),
        target, methodName, arguments + firstExtra, count - firstExtra);
    int32_t id = 0;
    if (timers->addTimer(timer, id))
        call.result = m_player.newNumberAtom(double(id));
}
