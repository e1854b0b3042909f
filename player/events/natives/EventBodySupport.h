// player/events/natives/EventBodySupport.h
//
// What the script halves of event classes share: the base constructor with
// a list of arguments, a clone through the class's own constructor and the
// formatToString of a class name and property names. Values a subclass may
// override are read through their properties, as script code reads them.
#pragma once

#include "gen/platform/Event.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <initializer_list>

namespace tvmplus::eventbodies {

// Enough for the longest constructor (TouchEvent's 20 arguments) and the
// longest text (TouchEvent's 22 names), with the receiver. On the stack,
// which the collector scans, so the values stay alive between the reads.
constexpr size_t kMaxArguments = 24;

inline void constructEventBase(MethodEnv* env, ScriptObject* self, std::initializer_list<Atom> args)
{
    Atom argv[kMaxArguments] = { self->toAtom() };
    int32_t argc = 0;
    for (Atom a : args)
        argv[++argc] = a;
    callSuperConstructor(env, self->toAtom(), argc, argv);
}

// A new instance of type (the class's own, resolved by name, so a subclass
// without its own clone gets this class) with self's type, bubbles and
// cancelable and the named properties of self, each read through its
// getter.
inline EventObject* cloneAs(
    BodyScope& s, ClassClosure* type, EventObject* self, std::initializer_list<const char*> names)
{
    Toplevel* toplevel = s.toplevel();
    Atom argv[kMaxArguments]
        = { type->toAtom(), callByDispatchId(toplevel, self, platformlib::EventDispatch::type_get),
              callByDispatchId(toplevel, self, platformlib::EventDispatch::bubbles_get),
              callByDispatchId(toplevel, self, platformlib::EventDispatch::cancelable_get) };
    int32_t argc = 3;
    for (const char* name : names)
        argv[++argc] = s.get(self->toAtom(), name);
    return static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(argc, argv)));
}

// formatToString(className, names...).
inline String* formatEvent(
    BodyScope& s, EventObject* self, const char* className, std::initializer_list<const char*> names)
{
    Atom argv[kMaxArguments] = { self->toAtom(), s.atom(className) };
    int32_t argc = 1;
    for (const char* name : names)
        argv[++argc] = s.atom(name);
    const Atom result
        = callDispatchedMethod(self->vtable(), platformlib::EventDispatch::formatToString, argc, argv);
    return atomIsString(result) ? atomPointer<String>(result) : nullptr;
}

} // namespace tvmplus::eventbodies
