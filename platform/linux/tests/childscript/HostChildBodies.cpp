// platform/linux/tests/childscript/HostChildBodies.cpp: the bodies of the
// unloading test's loaded movie (HostChild.decl), written as its compiled
// code would run: every call to the platform goes through the VM's
// dispatch.
#include "gen/hostchild/HostUnloadChild.h"
#include "gen/hostchild/HostchildEntries.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/Timer.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/TimerObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

Atom text(ScriptObject* self, const char* value)
{
    return self->core()->internStringLatin1(value)->toAtom();
}

// target hears type with self's method of that name.
void listen(ScriptObject* target, ScriptObject* self, const char* type, const char* name)
{
    const Atom listener
        = self->toplevel()->getPublicProperty(self->toAtom(), self->core()->internStringLatin1(name));
    callByDispatchId(target->toplevel(), target, platformlib::EventDispatcherDispatch::addEventListener,
        text(target, type), listener);
}

void trace(ScriptObject* self, const char* line)
{
    const Atom value = text(self, line);
    PackageFunctions::trace(self->toplevel(), &value, 1);
}

} // namespace

// public function HostUnloadChild()
void HostUnloadChild_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    Atom argv[3] = { kNullObjectAtom, intToAtom(1), intToAtom(0) };
    auto* timer = atomPointer<TimerObject>(platformlib::Timer_new<ClassClosure>(toplevel, 2, argv));
    hostchildlib::HostUnloadChildSlotsAccess<>(self).setTimer(timer);
    listen(timer, self, "timer", "onTick");
    callByDispatchId(toplevel, timer, platformlib::TimerDispatch::start);
    listen(self, self, "addedToStage", "onAdded");
}

// public function onTick(e:Event):void
void HostUnloadChild_onTick(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, "HostUnloadChild tick");
}

// public function onAdded(e:Event):void
void HostUnloadChild_onAdded(MovieClipObject* self, EventObject*, MethodEnv*)
{
    auto* stage = atomPointer<ScriptObject>(
        callByDispatchId(self->toplevel(), self, platformlib::DisplayObjectDispatch::stage_get));
    listen(stage, self, "enterFrame", "onStageFrame");
}

// public function onStageFrame(e:Event):void
void HostUnloadChild_onStageFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    trace(self, "HostUnloadChild stage frame");
}

} // namespace tvmplus
