// platform/linux/tests/bridgescript/HostBridgeBodies.cpp: the bodies of the
// bridge test's child movie (HostBridge.decl), written as its compiled code
// would run: every call to the platform goes through the VM's dispatch.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/hostbridge/HostBridgeChild.h"
#include "gen/hostbridge/HostbridgeEntries.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/LoaderInfo.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"

#include <initializer_list>
#include <string>

namespace tvmplus {

namespace {

// The string is interned, so the pointer behind the atom is the core's shared copy of that text,
// and the bytes are read as Latin-1.
Atom text(ScriptObject* self, const char* value)
{
    return self->core()->internStringLatin1(value)->toAtom();
}

// target hears type with self's method of that name.
void listen(ScriptObject* target, ScriptObject* self, const char* type, const char* name)
{
    // Reading a method as a property yields a closure bound to self, so the handler runs with self
    // as its receiver even when target is another object. The name has to be one that public
    // lookup finds.
    const Atom listener
        = self->toplevel()->getPublicProperty(self->toAtom(), self->core()->internStringLatin1(name));
    callByDispatchId(target->toplevel(), target, platformlib::EventDispatcherDispatch::addEventListener,
        text(target, type), listener);
}

// Takes a Toplevel rather than an object because the bodies of add and fail have only their method
// environment to start from.
void traceIn(Toplevel* toplevel, const std::string& line)
{
    const Atom value = toplevel->core()->newStringLatin1(line.c_str())->toAtom();
    PackageFunctions::trace(toplevel, &value, 1);
}

void trace(ScriptObject* self, const std::string& line)
{
    traceIn(self->toplevel(), line);
}

// A new Object of toplevel.
ScriptObject* plainObject(Toplevel* toplevel)
{
    // The class constructs its own instance: slot 0 of argv holds the class as receiver, and the
    // count of 0 leaves that slot out.
    ClassClosure* type = toplevel->builtinClass(builtinlib::classes::Object);
    Atom argv[1] = { type->toAtom() };
    return atomPointer<ScriptObject>(type->construct(0, argv));
}

Atom member(Toplevel* toplevel, Atom object, const char* name)
{
    return toplevel->getPublicProperty(object, toplevel->core()->internStringLatin1(name));
}

void setMember(Toplevel* toplevel, Atom object, const char* name, Atom value)
{
    toplevel->setPublicProperty(object, toplevel->core()->internStringLatin1(name), value);
}

// object.name(args...), as a call by name.
Atom callMember(Toplevel* toplevel, Atom object, const char* name, std::initializer_list<Atom> args)
{
    // Slot 0 is the receiver and argc counts only what follows it, so the array has room for three
    // arguments at most. For hello with one message, argv holds the parent's bridge and the
    // message, and argc is 1.
    Atom argv[4] = { object };
    int32_t argc = 0;
    for (Atom a : args)
        argv[++argc] = a;
    const Multiname method(toplevel->core()->publicNamespace(), toplevel->core()->internStringLatin1(name));
    return atomPointer<ScriptObject>(object)->callProperty(&method, argc, argv);
}

// A value as the trace shows it: its text, or what kind it is.
std::string shown(Toplevel* toplevel, Atom value)
{
    // The order of the tests matters: null and undefined have to be settled before the integer
    // conversion, which would make 0 of either.
    if (atomIsString(value)) {
        // The copy owns the UTF-8 bytes only within this block, so they are moved into a
        // std::string by length before it goes.
        StringUtf8Copy copy(atomPointer<String>(value));
        return std::string(copy.c_str(), size_t(copy.length()));
    }
    if (atomIsNullOrUndefined(value))
        return value == kUndefinedAtom ? "undefined" : "null";
    // What is left here is converted to a 32-bit integer, so true shows as 1 and 2.5 as 2.
    if (!atomIsObject(value))
        return std::to_string(toplevel->core()->atomToInt32(value));
    return "object";
}

} // namespace

// public function HostBridgeChild()
void HostBridgeChild_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Nothing is published during construction; the first enterFrame does that through onFrame.
    listen(self, self, "enterFrame", "onFrame");
}

// public function publish():void
void HostBridgeChild_publish(MovieClipObject* self, MethodEnv* env)
{
    Toplevel* toplevel = self->toplevel();
    // Both closures are created over this one activation, which is the scope they share once
    // publish has returned.
    ScriptObject* activation = newActivationOf(env);
    ScriptObject* bridge = plainObject(toplevel);
    setMember(toplevel, bridge->toAtom(), "name", text(self, "child"));
    setMember(toplevel, bridge->toAtom(), "add",
        newClosure(env, activation, hostbridgelib::kClosure_HostBridgeChild_publish_add)->toAtom());
    setMember(toplevel, bridge->toAtom(), "fail",
        newClosure(env, activation, hostbridgelib::kClosure_HostBridgeChild_publish_fail)->toAtom());
    auto* info = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, self, platformlib::DisplayObjectDispatch::loaderInfo_get));
    // Set last, so that whoever reads the bridge through the loader info finds name, add and fail
    // already on it.
    callByDispatchId(
        toplevel, info, platformlib::LoaderInfoDispatch::childSandboxBridge_set, bridge->toAtom());
}

// public function onFrame(e:Event):void
void HostBridgeChild_onFrame(MovieClipObject* self, EventObject*, MethodEnv*)
{
    hostbridgelib::HostBridgeChildSlotsAccess<> slots(self);
    Toplevel* toplevel = self->toplevel();
    // The flag is raised before the call, so publish runs once even if it throws; later frames go
    // straight to the second half.
    if (!slots.published()) {
        slots.setPublished(true);
        callByDispatchId(toplevel, self, hostbridgelib::HostBridgeChildDispatch::publish);
    }
    if (slots.called())
        return;
    auto* info = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, self, platformlib::DisplayObjectDispatch::loaderInfo_get));
    // Asked again on each frame until the parent has set its bridge, because the two sides may be
    // ready in either order. Until then the frame ends here with called still false.
    const Atom parent
        = callByDispatchId(toplevel, info, platformlib::LoaderInfoDispatch::parentSandboxBridge_get);
    if (!atomIsObject(parent))
        return;
    // Raised before the parent's code runs, so an error out of hello does not lead to a second
    // call on the next frame.
    slots.setCalled(true);
    trace(self, "HostBridgeChild parent name " + shown(toplevel, member(toplevel, parent, "name")));
    ScriptObject* message = plainObject(toplevel);
    setMember(toplevel, message->toAtom(), "from", text(self, "child"));
    const Atom answer = callMember(toplevel, parent, "hello", { message->toAtom() });
    trace(self, "HostBridgeChild hello answered " + shown(toplevel, member(toplevel, answer, "reply")));
}

// function add(a:*, b:*):*
Atom HostBridgeChild_publish_add(Atom, Atom p_a, Atom p_b, MethodEnv* env)
{
    // The unnamed first atom is the receiver, which is not needed here. Both operands are traced
    // as they arrived and then converted: 2 and "3" trace as "2 3" and return 5.
    Toplevel* toplevel = env->toplevel();
    traceIn(toplevel, "HostBridgeChild add " + shown(toplevel, p_a) + " " + shown(toplevel, p_b));
    return intToAtom(toplevel->core()->atomToInt32(p_a) + toplevel->core()->atomToInt32(p_b));
}

// function fail():*
Atom HostBridgeChild_publish_fail(Atom, MethodEnv* env)
{
    Toplevel* toplevel = env->toplevel();
    ClassClosure* type = toplevel->builtinClass(builtinlib::classes::Error);
    Atom argv[2] = { type->toAtom(), toplevel->core()->internStringLatin1("refused")->toAtom() };
    const Atom error = type->construct(1, argv);
    // A property added to the finished Error beside its message, so a catcher can read the 7 as
    // well as the text "refused".
    setMember(toplevel, error, "code", intToAtom(7));
    // Control leaves through the throw, which is why a function declared to return an Atom ends
    // without a return.
    toplevel->core()->throwException(Exception::create(toplevel->core(), error));
}

} // namespace tvmplus
