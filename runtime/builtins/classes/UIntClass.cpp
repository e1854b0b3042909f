// runtime/builtins/classes/UIntClass.cpp: the uint class object and the
// bodies of uint's constructor and TX3 methods. Number is final, so its
// TX3 methods are called directly on the value as a double.
#include "runtime/builtins/classes/UIntClass.h"

#include "gen/builtin/Number.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Atom UIntClass::construct(int32_t argc, Atom* argv)
{
    if (argc <= 0)
        return intToAtom(0);
    return uintToAtom(uint32_t(core()->atomToInt32(argv[1])));
}

void uint_construct(uint32_t self, Atom, MethodEnv* env)
{
    callSuperConstructor(env, uintToAtom(self), 0, nullptr);
}

String* uint_toString(uint32_t self, Atom p_radix, MethodEnv* env)
{
    return Number_toString(self, p_radix, env);
}

uint32_t uint_valueOf(uint32_t self, MethodEnv*)
{
    return self;
}

String* uint_toExponential(uint32_t self, Atom p_p, MethodEnv* env)
{
    return Number_toExponential(self, p_p, env);
}

String* uint_toPrecision(uint32_t self, Atom p_p, MethodEnv* env)
{
    return Number_toPrecision(self, p_p, env);
}

String* uint_toFixed(uint32_t self, Atom p_p, MethodEnv* env)
{
    return Number_toFixed(self, p_p, env);
}

} // namespace tvmplus
