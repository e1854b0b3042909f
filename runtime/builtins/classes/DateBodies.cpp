// runtime/builtins/classes/DateBodies.cpp: the class initialiser of Date
// and the prototype functions it installs, written against the generated
// prototypes. Most prototype functions are generated forwarders (receiver
// coerced to Date, then the fixed method of the same name); the ones here
// differ in what they pass on.
#include <iterator>
#include <vector>

#include "gen/builtin/Date.h"
#include "gen/builtin/Object.h"
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

using namespace builtinlib;
using namespace builtinlib::strings;

struct PrototypeFunction {
    const char* name;
    uint32_t closure;
};

// Date.prototype's functions, in the order the class initialiser stores them.
constexpr PrototypeFunction kPrototypeFunctions[] = {
    {"setTime", kClosure_Date_cinit_setTime},
    {"valueOf", kClosure_Date_cinit_valueOf},
    {"toString", kClosure_Date_cinit_toString},
    {"toDateString", kClosure_Date_cinit_toDateString},
    {"toTimeString", kClosure_Date_cinit_toTimeString},
    {"toLocaleString", kClosure_Date_cinit_toLocaleString},
    {"toLocaleDateString", kClosure_Date_cinit_toLocaleDateString},
    {"toLocaleTimeString", kClosure_Date_cinit_toLocaleTimeString},
    {"toUTCString", kClosure_Date_cinit_toUTCString},
    {"toJSON", kClosure_Date_cinit_toJSON},
    {"getUTCFullYear", kClosure_Date_cinit_getUTCFullYear},
    {"getUTCMonth", kClosure_Date_cinit_getUTCMonth},
    {"getUTCDate", kClosure_Date_cinit_getUTCDate},
    {"getUTCDay", kClosure_Date_cinit_getUTCDay},
    {"getUTCHours", kClosure_Date_cinit_getUTCHours},
    {"getUTCMinutes", kClosure_Date_cinit_getUTCMinutes},
    {"getUTCSeconds", kClosure_Date_cinit_getUTCSeconds},
    {"getUTCMilliseconds", kClosure_Date_cinit_getUTCMilliseconds},
    {"getFullYear", kClosure_Date_cinit_getFullYear},
    {"getMonth", kClosure_Date_cinit_getMonth},
    {"getDate", kClosure_Date_cinit_getDate},
    {"getDay", kClosure_Date_cinit_getDay},
    {"getHours", kClosure_Date_cinit_getHours},
    {"getMinutes", kClosure_Date_cinit_getMinutes},
    {"getSeconds", kClosure_Date_cinit_getSeconds},
    {"getMilliseconds", kClosure_Date_cinit_getMilliseconds},
    {"getTimezoneOffset", kClosure_Date_cinit_getTimezoneOffset},
    {"getTime", kClosure_Date_cinit_getTime},
    {"setFullYear", kClosure_Date_cinit_setFullYear},
    {"setMonth", kClosure_Date_cinit_setMonth},
    {"setDate", kClosure_Date_cinit_setDate},
    {"setHours", kClosure_Date_cinit_setHours},
    {"setMinutes", kClosure_Date_cinit_setMinutes},
    {"setSeconds", kClosure_Date_cinit_setSeconds},
    {"setMilliseconds", kClosure_Date_cinit_setMilliseconds},
    {"setUTCFullYear", kClosure_Date_cinit_setUTCFullYear},
    {"setUTCMonth", kClosure_Date_cinit_setUTCMonth},
    {"setUTCDate", kClosure_Date_cinit_setUTCDate},
    {"setUTCHours", kClosure_Date_cinit_setUTCHours},
    {"setUTCMinutes", kClosure_Date_cinit_setUTCMinutes},
    {"setUTCSeconds", kClosure_Date_cinit_setUTCSeconds},
    {"setUTCMilliseconds", kClosure_Date_cinit_setUTCMilliseconds},
};
static_assert(std::size(kPrototypeFunctions) == 42);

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

// The class initialiser: Date.length, then the prototype's functions, none
// of them enumerable.
void Date_cinit(DateClass* self, MethodEnv* env)
{
    self->m_slots.m_length = 7;
    BodyScope s(env);
    ScriptObject* act = newActivationOf(env);
    ScriptObject* proto = self->prototypePtr();
    // A missing prototype raises TypeError 1009 at the first write.
    const Atom protoAtom = proto ? proto->toAtom() : kNullObjectAtom;
    for (const PrototypeFunction& f : kPrototypeFunctions)
        s.set(protoAtom, f.name, newClosure(env, act, f.closure)->toAtom());
    auto* objectClass = builtinlib::Object_class(self->toplevel());
    Object_dontEnumPrototype_(objectClass, protoAtom, env);
}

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

double Date_cinit_setUTCHours(Atom self, Atom, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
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
