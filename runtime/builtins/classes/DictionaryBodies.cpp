// runtime/builtins/classes/DictionaryBodies.cpp: the class initialiser of
// Dictionary and the function it installs, written against the generated
// prototypes.
#include "gen/builtin/Dictionary.h"
#include "gen/builtin/Object.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

// Dictionary.prototype.toJSON, hidden from enumeration: JSON text shows a
// dictionary as the String "Dictionary", never its entries.
void Dictionary_cinit(DictionaryClass* self, MethodEnv* env)
{
    BodyScope s(env);
    // A missing prototype makes the write raise TypeError 1009.
    const Atom proto = objectToAtom(self->prototypePtr());
    s.set(proto, "toJSON", newClosure(env, newActivationOf(env), builtinlib::kClosure_Dictionary_cinit_toJSON)->toAtom());
    auto* objectClass = builtinlib::Object_class(s.toplevel());
    Object_dontEnumPrototype_(objectClass, proto, env);
}

Atom Dictionary_cinit_toJSON(Atom, String*, MethodEnv* env)
{
    return toplevelOf(env)->core()->newStringLatin1("Dictionary")->toAtom();
}

} // namespace tvmplus
