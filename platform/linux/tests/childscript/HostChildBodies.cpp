// platform/linux/tests/childscript/HostChildBodies.cpp: the bodies of the
// unloading and policy-file tests' loaded movies (HostChild.decl), written as its compiled
// code would run: every call to the platform goes through the VM's
// dispatch.
#include "gen/hostchild/HostPolicyChild.h"
#include "gen/hostchild/HostUnloadChild.h"
#include "gen/hostchild/HostchildEntries.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/Event.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/Timer.h"
#include "gen/platform/URLLoader.h"
#include "gen/platform/URLRequest.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/TimerObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <string>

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

void trace(ScriptObject* self, const std::string& line)
{
    const Atom value = self->core()->newStringLatin1(line.c_str())->toAtom();
    PackageFunctions::trace(self->toplevel(), &value, 1);
}

// A URLLoader of url whose completion and errors self's methods hear.
void loadHeard(ScriptObject* self, const std::string& url, const char* onComplete)
{
    Toplevel* toplevel = self->toplevel();
    Atom noArgs[1] = { kUndefinedAtom };
    auto* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, noArgs));
    platformlib::URLRequestSlotsAccess<>(request).setM_url(self->core()->newStringLatin1(url.c_str()));
    auto* loader = atomPointer<ScriptObject>(platformlib::URLLoader_new<ClassClosure>(toplevel, 0, noArgs));
    listen(loader, self, "complete", onComplete);
    listen(loader, self, "ioError", "onError");
    listen(loader, self, "securityError", "onError");
    callByDispatchId(toplevel, loader, platformlib::URLLoaderDispatch::load, request->toAtom());
}

std::string textOfAtom(Atom value)
{
    if (!atomIsString(value))
        return std::string();
    StringUtf8Copy copy(atomPointer<String>(value));
    return std::string(copy.c_str(), size_t(copy.length()));
}

// The text a URLLoader's completion carries, without its line end.
std::string loadedText(ScriptObject* self, EventObject* event)
{
    Toplevel* toplevel = self->toplevel();
    const Atom target = callByDispatchId(toplevel, event, platformlib::EventDispatch::target_get);
    std::string text
        = textOfAtom(toplevel->getPublicProperty(target, self->core()->internStringLatin1("data")));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

// public function HostPolicyChild()
void HostPolicyChild_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    SecurityContext* context = static_cast<PlayerToplevel*>(self->toplevel())->currentSecurityContext();
    trace(
        self, std::string("HostPolicyChild sandboxType ") + (context ? context->sandboxTypeName() : "none"));
    loadHeard(self, "target.txt", "onTarget");
}

// public function onTarget(e:Event):void
void HostPolicyChild_onTarget(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    loadHeard(self, loadedText(self, p_e), "onData");
}

// public function onData(e:Event):void
void HostPolicyChild_onData(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    trace(self, "HostPolicyChild data " + loadedText(self, p_e));
}

// public function onError(e:Event):void
void HostPolicyChild_onError(MovieClipObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* toplevel = self->toplevel();
    const std::string type
        = textOfAtom(callByDispatchId(toplevel, p_e, platformlib::EventDispatch::type_get));
    const Atom id = toplevel->getPublicProperty(p_e->toAtom(), self->core()->internStringLatin1("errorID"));
    trace(self, "HostPolicyChild " + type + " " + std::to_string(self->core()->atomToInt32(id)));
}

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
