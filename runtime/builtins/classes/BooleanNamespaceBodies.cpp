// runtime/builtins/classes/BooleanNamespaceBodies.cpp: the class
// initialisers of Boolean and Namespace and the prototype functions they
// install.
#include "gen/builtin/Boolean.h"
#include "gen/builtin/Namespace.h"
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ValuePrototypeSupport.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using namespace builtinlib;

namespace {

ClassClosure* classOf(MethodEnv* env, uint32_t classNumber)
{
    ClassClosure* cls = toplevelOf(env)->builtinClass(classNumber);
    // Boolean and Namespace exist before any of their functions can run.
    if (!cls)
        abort();
    return cls;
}

// Boolean's prototype functions: false for Boolean.prototype itself, true
// for a boolean; TypeError 1004 naming the function otherwise.
bool checkBoolean(MethodEnv* env, Atom self, const char* name)
{
    ClassClosure* boolean = classOf(env, builtinlib::classes::Boolean);
    if (isOwnPrototype(boolean, self))
        return false;
    if (!boolean->isInstance(self))
        throwIncompatibleReceiver(toplevelOf(env), name);
    return true;
}

// Namespace's prototype functions: the empty String for Namespace.prototype
// itself; else the receiver coerced to Namespace (TypeError 1034 for other
// values) and the instance method dispatchId called on it.
String* callOnNamespace(MethodEnv* env, Atom self, uint32_t dispatchId)
{
    Toplevel* toplevel = toplevelOf(env);
    TvmCore* core = toplevel->core();
    ClassClosure* ns = classOf(env, builtinlib::classes::Namespace);
    if (isOwnPrototype(ns, self))
        return core->emptyString();
    Atom receiver = ns->coerceAtom(self);
    // null and undefined coerce to the null namespace, which has no methods.
    if (atomIsNullOrUndefined(receiver))
        toplevel->throwTypeError(1009);
    Atom argv[1] = { receiver };
    const Atom result = callDispatched(ns->ivtable(), dispatchId, 0, argv);
    return atomIsString(result) ? atomPointer<String>(result) : core->atomToStringOrNull(result);
}

} // namespace

void Boolean_cinit(BooleanClass* self, MethodEnv* env)
{
    BooleanClassSlotsAccess<>(self).setLength(1);
    ScriptObject* activation = newActivationOf(env);
    setPrototypeFunction(self, "toString", newClosure(env, activation, kClosure_Boolean_cinit_toString));
    setPrototypeFunction(self, "valueOf", newClosure(env, activation, kClosure_Boolean_cinit_valueOf));
    dontEnumPrototype(self);
}

String* Boolean_cinit_toString(Atom self, MethodEnv* env)
{
    TvmCore* core = toplevelOf(env)->core();
    if (!checkBoolean(env, self, "Boolean.prototype.toString"))
        return core->booleanString(false);
    return core->booleanString(self == kTrueAtom);
}

Atom Boolean_cinit_valueOf(Atom self, MethodEnv* env)
{
    if (!checkBoolean(env, self, "Boolean.prototype.valueOf"))
        return kFalseAtom;
    return self;
}

void Namespace_cinit(NamespaceClass* self, MethodEnv* env)
{
    NamespaceClassSlotsAccess<>(self).setLength(intToAtom(2));
    ScriptObject* activation = newActivationOf(env);
    setPrototypeFunction(self, "valueOf", newClosure(env, activation, kClosure_Namespace_cinit_valueOf));
    setPrototypeFunction(self, "toString", newClosure(env, activation, kClosure_Namespace_cinit_toString));
    dontEnumPrototype(self);
}

String* Namespace_cinit_valueOf(Atom self, MethodEnv* env)
{
    return callOnNamespace(env, self, NamespaceDispatch::uri_get);
}

String* Namespace_cinit_toString(Atom self, MethodEnv* env)
{
    return callOnNamespace(env, self, NamespaceDispatch::toString);
}

} // namespace tvmplus
