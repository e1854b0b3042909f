// runtime/builtins/classes/FunctionBodies.cpp: the script halves of
// Function and the functions its generated class initialiser puts on
// Function.prototype (toString also as toLocaleString; apply is a generated
// forwarder to the TX3 apply).
#include <vector>

#include "gen/builtin/Function.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/CallableClasses.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

// Every function prints alike: its own text form is formatObjectString.
String* Function_cinit_toString(Atom, MethodEnv* env)
{
    return env->toplevel()->core()->internStringLatin1("function Function() {}");
}

// this coerced to Function (TypeError 1034 otherwise), then called with
// thisArg and the remaining arguments. The function's own call protocol
// applies the receiver rule (a method closure keeps its bound receiver),
// which is what its TX3 apply does with an array of these arguments.
Atom Function_cinit_call(Atom self, Atom p_thisArg, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = env->toplevel();
    ClassClosure* functionClass = builtinlib::Function_class<ClassClosure>(top);
    const Atom callee = coerceAtomToType(top->core(), self, functionClass->ivtable()->traits());
    if (!atomIsObject(callee) || atomIsNull(callee))
        top->throwTypeError(errors::kError1009);
    if (argc > FunctionObject::kMaxApplyArguments)
        top->throwError(errors::kError1023);
    std::vector<Atom> args(size_t(argc) + 1);
    args[0] = p_thisArg;
    for (uint32_t i = 0; i < argc; ++i)
        args[size_t(i) + 1] = argv[i];
    return atomPointer<ScriptObject>(callee)->call(int32_t(argc), args.data());
}

// Function.prototype and new Function(): a new function, in a fresh
// activation, that returns undefined.
FunctionObject* Function_createEmptyFunction(FunctionClass*, MethodEnv* env)
{
    ScriptObject* act = newActivationOf(env);
    return static_cast<FunctionObject*>(
        newClosure(env, act, builtinlib::kClosure_Function_createEmptyFunction_empty));
}

Atom Function_createEmptyFunction_empty(Atom, MethodEnv*)
{
    return kUndefinedAtom;
}

} // namespace tvmplus
