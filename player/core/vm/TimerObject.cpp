// player/core/vm/TimerObject.cpp
#include "player/core/vm/TimerObject.h"

#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/TimerTimer.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr int32_t kTimerEvent = 114; // constant string "timer"

// The code context of the calling code, when it is the player's.
PlayerCodeContext* callerContext(TvmCore* core)
{
    return static_cast<PlayerCodeContext*>(core->currentCodeContext());
}

} // namespace

TimerObject::TimerObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    if (PlayerCodeContext* context = callerContext(core()))
        gc()->writeBarrier(this, &m_securityContext, context->securityContext());
}

TimerObject::~TimerObject()
{
    if (m_timer)
        m_timer->objectDied();
    m_timer = nullptr;
    m_securityContext = nullptr;
    releaseAtomOfDying(this, &m_closure);
}

bool TimerObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_securityContext);
    gc->traceAtom(m_closure);
    return false;
}

void TimerObject::_start(double delay, FunctionObject* closure)
{
    if (m_timer)
        return;
    TvmCore::atomWriteBarrier(gc(), this, &m_closure, closure ? closure->toAtom() : kNullObjectAtom);
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    IntervalMgr* timers = player->intervals();
    if (!timers)
        return;
    // The owner is the calling movie, whose timers end with it
    // (CorePlayer::forgetUnloadedContent); code of no movie owns its own.
    const void* owner = PlayerToplevel::callingMovie(core());
    if (!owner)
        owner = callerContext(core());
    auto* timer = new TimerTimer(this, player, owner, m_securityContext, delay);
    m_timer = timer;
    int32_t id = 0;
    if (!timers->addTimer(timer, id)) // the timer is deleted
        m_timer = nullptr;
}

void TimerObject::_timerDispatch()
{
    dispatchTimerEvent(PlayerTvmCore::of(core())->constantString(kTimerEvent), false, false);
}

void TimerObject::stop()
{
    if (!m_timer)
        return;
    m_timer->detach();
    m_timer = nullptr;
}

} // namespace tvmplus
