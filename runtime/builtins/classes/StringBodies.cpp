// runtime/builtins/classes/StringBodies.cpp: the class initialiser of
// String and the functions it installs (String.fromCharCode and those of
// String.prototype), written against the generated prototypes. The
// prototype functions that only convert their receiver and call the TX3
// method of the same name are generated forwarders.
#include "gen/builtin/Object.h"
#include "gen/builtin/String.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// A function of String.prototype: the closure and the names it is stored
// under, in assignment order (a second name shares the function object).
struct PrototypeFunction {
    uint32_t closure;
    const char* names[2];
};

constexpr PrototypeFunction kPrototypeFunctions[] = {
    {builtinlib::kClosure_String_cinit_indexOf, {"indexOf", nullptr}},
    {builtinlib::kClosure_String_cinit_lastIndexOf, {"lastIndexOf", nullptr}},
    {builtinlib::kClosure_String_cinit_charAt, {"charAt", nullptr}},
    {builtinlib::kClosure_String_cinit_charCodeAt, {"charCodeAt", nullptr}},
    {builtinlib::kClosure_String_cinit_concat, {"concat", nullptr}},
    {builtinlib::kClosure_String_cinit_localeCompare, {"localeCompare", nullptr}},
    {builtinlib::kClosure_String_cinit_match, {"match", nullptr}},
    {builtinlib::kClosure_String_cinit_replace, {"replace", nullptr}},
    {builtinlib::kClosure_String_cinit_search, {"search", nullptr}},
    {builtinlib::kClosure_String_cinit_slice, {"slice", nullptr}},
    {builtinlib::kClosure_String_cinit_split, {"split", nullptr}},
    {builtinlib::kClosure_String_cinit_substring, {"substring", nullptr}},
    {builtinlib::kClosure_String_cinit_substr, {"substr", nullptr}},
    {builtinlib::kClosure_String_cinit_toLowerCase, {"toLocaleLowerCase", "toLowerCase"}},
    {builtinlib::kClosure_String_cinit_toUpperCase, {"toLocaleUpperCase", "toUpperCase"}},
    {builtinlib::kClosure_String_cinit_toString, {"toString", nullptr}},
    {builtinlib::kClosure_String_cinit_valueOf, {"valueOf", nullptr}},
};

// The receiver of toString and valueOf as a String: String.prototype
// itself answers the empty String; anything else that is not a String is
// TypeError 1004 naming the function.
String* stringReceiver(Atom self, MethodEnv* env, const char* functionName)
{
    Toplevel* toplevel = toplevelOf(env);
    ScriptObject* proto = builtinlib::String_class<ClassClosure>(toplevel)->prototypePtr();
    if (proto && self == proto->toAtom())
        return toplevel->core()->emptyString();
    if (!atomIsString(self))
        toplevel->throwTypeError1(1004, toplevel->core()->newStringLatin1(functionName));
    return String::fromAtom(self);
}

} // namespace

// String.length, String.fromCharCode on the class object, then the
// functions of String.prototype, hidden from enumeration.
void String_cinit(StringClass* self, MethodEnv* env)
{
    self->m_slots.m_length = 1;
    BodyScope s(env);
    ScriptObject* activation = newActivationOf(env);
    s.set(self->toAtom(), "fromCharCode",
          newClosure(env, activation, builtinlib::kClosure_String_cinit_fromCharCode)->toAtom());

    // A missing prototype makes the first write raise TypeError 1009.
    const Atom proto = objectToAtom(self->prototypePtr());
    for (const PrototypeFunction& f : kPrototypeFunctions) {
        const Atom function = newClosure(env, activation, f.closure)->toAtom();
        for (const char* name : f.names) {
            if (name)
                s.set(proto, name, function);
        }
    }
    auto* objectClass = builtinlib::Object_class(s.toplevel());
    Object_dontEnumPrototype_(objectClass, proto, env);
}

// String.fromCharCode(...args): one argument goes straight to the TX3
// fromCharCode; otherwise the code units are converted one at a time and
// appended to the empty String.
Atom String_cinit_fromCharCode(Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    TvmCore* core = toplevel->core();
    ClassClosure* cls = builtinlib::String_class<ClassClosure>(toplevel);
    MethodEnv* fromCharCode = cls->vtable()->methodEnv(builtinlib::StringDispatch::class_fromCharCode);
    auto unit = [&](Atom code) {
        Atom call[2] = {cls->toAtom(), code};
        return ExecutionManager::current()->invoke(fromCharCode, 1, call);
    };
    if (argc == 1)
        return unit(argv[0]);
    String* text = core->emptyString();
    for (uint32_t i = 0; i < argc; ++i)
        text = core->concatStrings(text, core->atomToString(unit(argv[i])));
    return text->toAtom();
}

String* String_cinit_toString(Atom self, MethodEnv* env)
{
    return stringReceiver(self, env, "String.prototype.toString");
}

Atom String_cinit_valueOf(Atom self, MethodEnv* env)
{
    return stringReceiver(self, env, "String.prototype.valueOf")->toAtom();
}

} // namespace tvmplus
