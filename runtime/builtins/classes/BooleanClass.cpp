// runtime/builtins/classes/BooleanClass.cpp: the Boolean class object and
// the bodies of Boolean's constructor and TX3 methods.
#include "runtime/builtins/classes/BooleanClass.h"

#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Atom BooleanClass::construct(int32_t argc, Atom* argv)
{
    if (argc <= 0)
        return kFalseAtom;
    return core()->booleanAtom(argv[1]);
}

void Boolean_construct(bool self, Atom, MethodEnv* env)
{
    callSuperConstructor(env, booleanToAtom(self), 0, nullptr);
}

String* Boolean_toString(bool self, MethodEnv* env)
{
    return toplevelOf(env)->core()->booleanString(self);
}

bool Boolean_valueOf(bool self, MethodEnv*)
{
    return self;
}

} // namespace tvmplus
