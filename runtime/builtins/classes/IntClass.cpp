// runtime/builtins/classes/IntClass.cpp: the int class object and the
// bodies of int's constructor and TX3 methods. Number is final, so its TX3
// methods are called directly on the value as a double.
#include "runtime/builtins/classes/IntClass.h"

#include "gen/builtin/Number.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Atom IntClass::construct(int32_t argc, Atom* argv)
{
    if (argc <= 0)
        return intToAtom(0);
    return intToAtom(core()->atomToInt32(argv[1]));
}

void int_construct(int32_t self, Atom, MethodEnv* env)
{
    callSuperConstructor(env, intToAtom(self), 0, nullptr);
}

String* int_toString(int32_t self, Atom p_radix, MethodEnv* env)
{
    return Number_toString(self, p_radix, env);
}

int32_t int_valueOf(int32_t self, MethodEnv*)
{
    return self;
}

String* int_toExponential(int32_t self, Atom p_p, MethodEnv* env)
{
    return Number_toExponential(self, p_p, env);
}

String* int_toPrecision(int32_t self, Atom p_p, MethodEnv* env)
{
    return Number_toPrecision(self, p_p, env);
}

String* int_toFixed(int32_t self, Atom p_p, MethodEnv* env)
{
    return Number_toFixed(self, p_p, env);
}

} // namespace tvmplus
