// runtime/builtins/classes/BooleanNamespaceBodies.cpp: the prototype
// functions the generated class initialisers of Boolean and Namespace
// install.
#include "gen/builtin/Boolean.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Namespace.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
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
        toplevel->throwTypeError(errors::kError1009);
    const Atom result = callByDispatchId(ns->ivtable(), dispatchId, receiver);
    return atomIsString(result) ? atomPointer<String>(result) : core->atomToStringOrNull(result);
}

} // namespace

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

String* Namespace_cinit_valueOf(Atom self, MethodEnv* env)
{
    return callOnNamespace(env, self, NamespaceDispatch::uri_get);
}

String* Namespace_cinit_toString(Atom self, MethodEnv* env)
{
    return callOnNamespace(env, self, NamespaceDispatch::toString);
}

} // namespace tvmplus
