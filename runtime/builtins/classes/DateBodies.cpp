// runtime/builtins/classes/DateBodies.cpp: the prototype functions of Date
// that are not generated forwarders (receiver coerced to Date, then the
// fixed method of the same name): the ones here differ in what they pass
// on. The class initialiser that installs them is generated.
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Date.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

using namespace builtinlib;
using namespace builtinlib::strings;

// receiver coerced to Date (TypeError 1034 otherwise; null stays null and
// raises 1009 at the call), then its TX3 method nameIndex (pool string)
// called with argv[1..argc]. argv[0] is overwritten with the Date.
Atom callFixedMethod(MethodEnv* env, uint32_t nameIndex, Atom receiver, std::vector<Atom>& argv)
{
    argv[0] = receiver;
    return forwardCall(env, ForwardKind::Coerce, builtinlib::classes::Date, kNamespace_TX3, nameIndex,
        int32_t(argv.size() - 1), argv.data());
}

// A prototype setter: the fixed setter of the same name with exactly the
// arguments the caller passed (argv is the receiver-first arguments
// vector), so that no argument and an explicit undefined stay apart; the
// result as a Number.
double forwardSetter(MethodEnv* env, uint32_t nameIndex, Atom self, const Atom* argv, uint32_t argc)
{
    // The atoms are also held by the call's arguments vector, alive for the
    // whole call, so this copy needs no tracing of its own.
    std::vector<Atom> args(argv, argv + uint64_t(argc) + 1);
    const Atom result = callFixedMethod(env, nameIndex, self, args);
    BodyScope s(env);
    return s.to<double>(result);
}

} // namespace

// Date.prototype.toJSON: the key is ignored; the receiver's fixed toString.
Atom Date_cinit_toJSON(Atom self, String*, MethodEnv* env)
{
    std::vector<Atom> args(1);
    return callFixedMethod(env, k_toString, self, args);
}

double Date_cinit_setFullYear(Atom self, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setFullYear, self, argv, argc);
}

double Date_cinit_setMonth(Atom self, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setMonth, self, argv, argc);
}

double Date_cinit_setDate(Atom self, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setDate, self, argv, argc);
}

double Date_cinit_setHours(Atom self, Atom, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setHours, self, argv, argc);
}

double Date_cinit_setMinutes(Atom self, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setMinutes, self, argv, argc);
}

double Date_cinit_setSeconds(Atom self, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setSeconds, self, argv, argc);
}

double Date_cinit_setMilliseconds(Atom self, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setMilliseconds, self, argv, argc);
}

double Date_cinit_setUTCFullYear(Atom self, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setUTCFullYear, self, argv, argc);
}

double Date_cinit_setUTCMonth(Atom self, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setUTCMonth, self, argv, argc);
}

double Date_cinit_setUTCDate(Atom self, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setUTCDate, self, argv, argc);
}

double Date_cinit_setUTCHours(
    Atom self, Atom, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setUTCHours, self, argv, argc);
}

double Date_cinit_setUTCMinutes(Atom self, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setUTCMinutes, self, argv, argc);
}

double Date_cinit_setUTCSeconds(Atom self, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setUTCSeconds, self, argv, argc);
}

double Date_cinit_setUTCMilliseconds(Atom self, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return forwardSetter(env, k_setUTCMilliseconds, self, argv, argc);
}

} // namespace tvmplus
