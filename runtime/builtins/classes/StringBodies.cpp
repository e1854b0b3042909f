// runtime/builtins/classes/StringBodies.cpp: the functions String's class
// initialiser installs (String.fromCharCode and those of String.prototype)
// that are not generated forwarders; the initialiser and the forwarders
// are generated from the declarations.
#include "gen/builtin/String.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/StringClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The receiver of toString and valueOf as a String: String.prototype
// itself answers the empty String; anything else that is not a String is
// TypeError 1004 naming the function.
String* stringReceiver(Atom self, MethodEnv* env, const char* functionName)
{
    Toplevel* toplevel = toplevelOf(env);
    ScriptObject* proto = builtinlib::String_class(toplevel)->prototypePtr();
    if (proto && self == proto->toAtom())
        return toplevel->core()->emptyString();
    if (!atomIsString(self))
        toplevel->throwTypeError1(errors::kError1004, toplevel->core()->newStringLatin1(functionName));
    return String::fromAtom(self);
}

} // namespace

// String.fromCharCode(...args): one argument goes straight to the TX3
// fromCharCode; otherwise the code units are converted one at a time and
// appended to the empty String.
Atom String_cinit_fromCharCode(Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    TvmCore* core = toplevel->core();
    StringClass* cls = builtinlib::String_class(toplevel);
    auto unit = [&](Atom code) {
        return callByDispatchId(toplevel, cls, builtinlib::StringDispatch::class_fromCharCode, code);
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

// --- The TX3 methods of String written in script ----------------------------

namespace {

StringClass* stringClassOf(MethodEnv* env)
{
    return builtinlib::String_class(toplevelOf(env));
}

} // namespace

void String_construct(String* self, Atom p_value, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

String* String_concat(String* self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    TvmCore* core = toplevelOf(env)->core();
    String* text = self;
    for (uint32_t i = 0; i < argc; ++i)
        text = core->concatStrings(text, core->atomToString(argv[i]));
    return text;
}

ArrayObject* String_match(String* self, Atom p_p, MethodEnv* env)
{
    return stringClassOf(env)->_match(self, p_p);
}

String* String_replace(String* self, Atom p_p, Atom p_repl, MethodEnv* env)
{
    return stringClassOf(env)->_replace(self, p_p, p_repl);
}

int32_t String_search(String* self, Atom p_p, MethodEnv* env)
{
    return stringClassOf(env)->_search(self, p_p);
}

// A limit equal to undefined (null too) means none.
ArrayObject* String_split(String* self, Atom p_delim, Atom p_limit, MethodEnv* env)
{
    const uint32_t limit = atomIsNullOrUndefined(p_limit)
        ? 0xFFFFFFFF
        : uint32_t(toplevelOf(env)->core()->atomToInt32(p_limit));
    return stringClassOf(env)->_split(self, p_delim, limit);
}

String* String_toLocaleLowerCase(String* self, MethodEnv*)
{
    return self->toLowerCase();
}

String* String_toLocaleUpperCase(String* self, MethodEnv*)
{
    return self->toUpperCase();
}

String* String_toString(String* self, MethodEnv*)
{
    return self;
}

String* String_valueOf(String* self, MethodEnv*)
{
    return self;
}

} // namespace tvmplus
