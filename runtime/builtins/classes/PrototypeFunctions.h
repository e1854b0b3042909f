// runtime/builtins/classes/PrototypeFunctions.h
//
// What the class initialisers of the builtin classes share: putting their
// function expressions on the class's prototype (hidden from enumeration),
// and calling a class's own methods by dispatch id from a hand-written body
// with atom arguments, as compiled code would (arguments are coerced to the
// declared types on the way in).
#pragma once

#include <cstdint>
#include <span>

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/MethodEnv.h"

namespace tvmplus {

// One function of a prototype: its public name and the generated closure
// index of its body.
struct PrototypeFunction {
    const char* name;
    uint32_t closureIndex;
};

// Makes each function (one activation of env's call for them all) and
// stores it as a public property of cls's prototype, which is fetched
// afresh for each; then Object._dontEnumPrototype hides every name of the
// prototype. A class without a prototype raises TypeError 1009.
void installPrototypeFunctions(ClassClosure* cls, MethodEnv* env, std::span<const PrototypeFunction> functions);

// An Array of count values (the rest arguments of a call). Error 1001 when
// the toplevel cannot make Arrays yet.
ScriptObject* newArgumentArray(MethodEnv* env, const Atom* values, uint32_t count);

// Method dispatchId of receiver's VTable (for a class object: its statics)
// called with args; TypeError 1009 when receiver is null, as a call on a
// null reference.
template <class... Args>
Atom callByDispatchId(Toplevel* toplevel, ScriptObject* receiver, uint32_t dispatchId, Args... args)
{
    if (!receiver)
        toplevel->throwTypeError(1009);
    Atom argv[] = {receiver->toAtom(), Atom(args)...};
    return toplevel->invokeMethod(receiver->vtable(), dispatchId, int32_t(sizeof...(Args)), argv);
}

} // namespace tvmplus
