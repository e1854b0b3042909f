// runtime/builtins/classes/ValuePrototypeSupport.cpp
#include "runtime/builtins/classes/ValuePrototypeSupport.h"

#include "gen/builtin/Object.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotCreation.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

bool isOwnPrototype(ClassClosure* cls, Atom value)
{
    ScriptObject* prototype = cls->prototypePtr();
    // Compares identity, not contents. The null test comes first so that a class without a
    // prototype answers false for every value, the null atom included.
    return prototype && value == objectToAtom(prototype);
}

void setPrototypeFunction(ClassClosure* cls, const char* name, ScriptObject* function)
{
    ScriptObject* prototype = cls->prototypePtr();
    // Every class object of a value class is made with a prototype; one
    // without is a fault of its creator, not of script input.
    if (!prototype)
        abort();
    Toplevel* toplevel = cls->toplevel();
    toplevel->setPublicProperty(
        objectToAtom(prototype), toplevel->core()->internStringLatin1(name), objectToAtom(function));
}

ScriptObject* newNamedClosure(
    MethodEnv* env, ScriptObject* activation, uint32_t closureIndex, const char* name)
{
    Toplevel* toplevel = toplevelOf(env);
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(toplevel);
    if (!objectClass)
        abort();
    // This object is the innermost scope, where the function's body finds its own name.
    ScriptObject* named = objectClass->newPlainInstance();
    Traits* types[2] = {};
    Atom values[2] = {};
    uint32_t count = 0;
    // With an activation the scopes are activation at 0 and named at 1, count 2; without one,
    // named is at 0 and count is 1. types and values must stay in step.
    if (activation) {
        types[count] = activation->mutableTraits();
        values[count++] = objectToAtom(activation);
    }
    types[count] = named->mutableTraits();
    values[count++] = objectToAtom(named);
    ScriptObject* function = aotNewFunction(env, closureIndex, types, 0, count, values);
    // Has to come last: the closure needs the scope object to exist, and the property needs the
    // closure. The two then refer to each other.
    toplevel->setPublicProperty(
        objectToAtom(named), toplevel->core()->internStringLatin1(name), objectToAtom(function));
    return function;
}

void throwIncompatibleReceiver(Toplevel* toplevel, const char* dottedName)
{
    // The dotted name fills the message's %1.
    toplevel->throwTypeError1(errors::kError1004, toplevel->core()->newStringLatin1(dottedName));
}

} // namespace tvmplus
