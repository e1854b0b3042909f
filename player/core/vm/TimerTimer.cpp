// player/core/vm/TimerTimer.cpp
#include "player/core/vm/TimerTimer.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/TimerObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/FunctionObjects.h"
#include "runtime/vm/exec/TimingJitterCalls.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// Work for the Timer object: an escaping error is reported as uncaught
// with the object as origin (so the frame is no handler a debugger's
// search would count).
template <class Work> void reportingFor(TimerObject* object, Work&& work)
{
    auto* core = PlayerTvmCore::of(object->core());
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kEndOfSearch);
    try {
        work();
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        core->reportUncaughtError(e.exception(), object);
    }
}

} // namespace

TimerTimer::TimerTimer(TimerObject* object, CorePlayer* player, const void* owner,
    SecurityContext* securityContext, double interval)
    : IntervalTimer(true, player, owner, securityContext, interval)
    , m_object(object)
    , m_objectRoot(std::make_unique<VHgc::GCRoot>(player->gc(), &m_object, sizeof m_object))
{
    retainCounted(object);
}

TimerTimer::~TimerTimer()
{
    if (m_object) {
        m_object->forgetTimer();
        detach();
    }
}

void TimerTimer::detach()
{
    TimerObject* object = m_object;
    m_object = nullptr;
    finish();
    releaseCounted(object);
}

void TimerTimer::objectDied()
{
    m_object = nullptr;
    finish();
}

void TimerTimer::fire()
{
    TimerObject* object = m_object;
    if (!object)
        return;
    reportingFor(object, [&] {
        Atom argv[1] = { kNullObjectAtom };
        callWithTimingJitter(object->toplevel(), object->closure(), 0, argv);
    });
}

void TimerTimer::ownerCancelled()
{
    TimerObject* object = m_object;
    if (!object)
        return;
    object->forgetTimer();
    m_object = nullptr;
    // The stack keeps the object while its cancel runs; the count goes after.
    struct Release {
        TimerObject* object;
        ~Release() { releaseCounted(object); }
    } release { object };
    TvmCore* core = object->core();
    reportingFor(object, [&] {
        Namespace* utils = core->internNamespace(
            core->newNamespaceOfKind(core->internStringLatin1("vexa.utils"), Namespace::kPublic));
        const Multiname name(utils, core->internStringLatin1("clearArrayEntry"));
        Toplevel* toplevel = object->toplevel();
        // A plain Timer has none: its absence is no error.
        if (!toplevel->hasProperty(object->toAtom(), &name, object->vtable()))
            return;
        const Atom method = toplevel->getProperty(object->toAtom(), &name, object->vtable());
        if (!atomIsObject(method) || !isFunctionObject(atomPointer<ScriptObject>(method)))
            return;
        Atom argv[1] = { object->toAtom() };
        callWithTimingJitter(toplevel, method, 0, argv);
    });
}

} // namespace tvmplus
