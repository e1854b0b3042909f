// runtime/builtins/classes/PrototypeFunctions.cpp
#include "runtime/builtins/classes/PrototypeFunctions.h"

#include "gen/builtin/Object.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {
// Stores a class's declared functions on the class object or its prototype, hides prototype names
// from enumeration, calls methods by dispatch id and builds argument Arrays. installClassFunctions
// stores all its names first and then calls dontEnumPrototype, since hiding covers only names that
// already exist. A missing prototype, Object class or method raises a script error.
ScriptObject* prototypeOf(ClassClosure* cls)
{
    ScriptObject* prototype = cls->prototypePtr();
    if (!prototype)
        cls->toplevel()->throwTypeError(errors::kError1009);
    return prototype;
}
} // namespace

void installClassFunctions(
    ClassClosure* cls, MethodEnv* env, const ClassFunctionEntry* entries, uint32_t count)
{
    Toplevel* toplevel = cls->toplevel();
    // One activation for every closure of this call: the first closure made
    // fixes the scope shape the others must share.
    ScriptObject* activation = newActivationOf(env);
    ScriptObject* function = nullptr;
    bool onPrototype = false;
    for (uint32_t i = 0; i < count; ++i) {
        const ClassFunctionEntry& e = entries[i];
        // A closure is made only when closureIndex differs from the entry before, so names that
        // share a function must be adjacent. Indexes 4, 4, 7 make two closures, the first stored
        // under two names; 4, 7, 4 would make three.
        if (i == 0 || e.closureIndex != entries[i - 1].closureIndex)
            function = newClosure(env, activation, e.closureIndex);
        ScriptObject* target = e.onClass ? cls : prototypeOf(cls);
        toplevel->setPublicProperty(target->toAtom(), poolString(env, e.nameIndex), function->toAtom());
        onPrototype |= !e.onClass;
    }
    // One pass after the loop is enough for all the names. A class with only static functions
    // skips it and so needs no prototype.
    if (onPrototype)
        dontEnumPrototype(cls);
}

void dontEnumPrototype(ClassClosure* cls)
{
    Toplevel* toplevel = cls->toplevel();
    ObjectClass* objectClass = builtinlib::Object_class(toplevel);
    // Object must be registered by now, as it is the receiver of the call below.
    if (!objectClass)
        toplevel->throwTypeError(errors::kError1009);
    callByDispatchId(toplevel, objectClass, builtinlib::ObjectDispatch::class_dontEnumPrototype_,
        prototypeOf(cls)->toAtom());
}

Atom callDispatchedMethod(VTable* vtable, uint32_t dispatchId, int32_t argc, Atom* argv)
{
    MethodEnv* method = vtable->methodEnv(dispatchId);
    if (!method)
        raiseScriptError(vtable->toplevel(), ScriptErrorClass::VerifyError, errors::kError1107);
    return callAtoms(method, argc, argv);
}

ScriptObject* newArgumentArray(MethodEnv* env, const Atom* values, uint32_t count)
{
    // With a count of 0 the values pointer is replaced by null, so it is not read whatever the
    // caller passed.
    ScriptObject* array
        = ObjectCreators::current()->newArray(env->toplevel(), count ? values : nullptr, count);
    if (!array)
        throwUnwrittenMethod(env, "ArrayClass::newArrayFromValues");
    return array;
}

} // namespace tvmplus
