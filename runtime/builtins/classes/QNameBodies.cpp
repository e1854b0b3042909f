// runtime/builtins/classes/QNameBodies.cpp: the class initialiser of
// QName and the prototype function it installs, written against the
// generated prototypes.
#include "gen/builtin/Object.h"
#include "gen/builtin/QName.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/classes/Tx3MethodCall.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

void QName_cinit(QNameClass* self, MethodEnv* env)
{
    builtinlib::QNameClassSlotsAccess<>(self).setLength(intToAtom(2));
    BodyScope s(env);
    const Atom proto = self->getPrototype();
    s.set(proto, "toString",
        newClosure(env, newActivationOf(env), builtinlib::kClosure_QName_cinit_toString)->toAtom());
    Object_dontEnumPrototype_(
        builtinlib::Object_class(env->toplevel()), proto, env);
}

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
        toplevel->throwTypeError(1004, "QName.prototype.toString");
    Atom args[1] = { self };
    return toplevel->core()->atomToStringOrNull(callTx3Method(env, "toString", 0, args));
}

} // namespace tvmplus
