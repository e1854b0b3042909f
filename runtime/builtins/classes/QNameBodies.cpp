// runtime/builtins/classes/QNameBodies.cpp: the prototype function QName's
// generated class initialiser installs.
#include "gen/builtin/QName.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/Tx3MethodCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// QName.prototype.toString: the prototype itself prints as the empty
// String; a QName by its TX3 toString (a public-name call would come back
// here); anything else is refused.
String* QName_cinit_toString(Atom self, MethodEnv* env)
{
    Toplevel* toplevel = env->toplevel();
    ClassClosure* qname = builtinlib::QName_class<ClassClosure>(toplevel);
    const ScriptObject* proto = qname->prototypePtr();
    if (proto && atomIsObject(self) && atomPointer<ScriptObject>(self) == proto)
        return toplevel->core()->emptyString();
    if (!qname->isInstance(self))
        toplevel->throwTypeError(errors::kError1004, "QName.prototype.toString");
    Atom args[1] = { self };
    return toplevel->core()->atomToStringOrNull(callTx3Method(env, "toString", 0, args));
}

} // namespace tvmplus
