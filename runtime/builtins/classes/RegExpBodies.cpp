// runtime/builtins/classes/RegExpBodies.cpp: the functions of
// RegExp.prototype (the generated class initialiser installs them).
#include "gen/builtin/RegExp.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/RegExpObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

using builtinlib::RegExpDispatch;

// The flag letters of the text form, in order, with the getter of each.
struct FlagLetter {
    uint32_t getter;
    char letter;
};

constexpr FlagLetter kFlagLetters[] = {
    { RegExpDispatch::global_get, 'g' },
    { RegExpDispatch::ignoreCase_get, 'i' },
    { RegExpDispatch::multiline_get, 'm' },
    { RegExpDispatch::dotall_get, 's' },
    { RegExpDispatch::extended_get, 'x' },
};

// The receiver coerced to RegExp: TypeError 1034 for any other value, and
// TypeError 1009 for null and undefined, which coerce to null and have no
// methods to call.
ScriptObject* regExpReceiver(Atom self, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    Traits* instance = builtinlib::RegExp_class(toplevel)->ivtable()->traits();
    const Atom re = coerceAtomToType(toplevel->core(), self, instance);
    if (!atomIsObject(re))
        toplevel->throwTypeError(errors::kError1009);
    return atomPointer<ScriptObject>(re);
}

} // namespace

// "/" source "/" and the letters of the flags that are set.
String* RegExp_cinit_toString(Atom self, MethodEnv* env)
{
    ScriptObject* re = regExpReceiver(self, env);
    TvmCore* core = toplevelOf(env)->core();
    String* slash = core->newStringLatin1("/");
    String* text = core->concatStrings(
        slash, core->atomToString(callByDispatchId(toplevelOf(env), re, RegExpDispatch::source_get)));
    text = core->concatStrings(text, slash);
    char letters[sizeof kFlagLetters / sizeof kFlagLetters[0] + 1] = {};
    int32_t count = 0;
    for (const FlagLetter& flag : kFlagLetters) {
        if (core->atomToBoolean(callByDispatchId(toplevelOf(env), re, flag.getter)))
            letters[count++] = flag.letter;
    }
    return count ? core->concatStrings(text, core->newStringLatin1Len(letters, count)) : text;
}

Atom RegExp_cinit_exec(Atom self, Atom p_s, MethodEnv* env)
{
    ScriptObject* re = regExpReceiver(self, env);
    return callByDispatchId(
        toplevelOf(env), re, RegExpDispatch::exec, toplevelOf(env)->core()->atomToString(p_s)->toAtom());
}

bool RegExp_cinit_test(Atom self, Atom p_s, MethodEnv* env)
{
    ScriptObject* re = regExpReceiver(self, env);
    TvmCore* core = toplevelOf(env)->core();
    return core->atomToBoolean(
        callByDispatchId(toplevelOf(env), re, RegExpDispatch::test, core->atomToString(p_s)->toAtom()));
}

// RegExpClass constructs; the script constructor runs only the base's.
void RegExp_construct(RegExpObject* self, Atom, Atom, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// Whether exec (the receiver's own, so an override runs) gives a result.
bool RegExp_test(RegExpObject* self, String* p_s, MethodEnv* env)
{
    return !atomIsNullOrUndefined(
        callByDispatchId(toplevelOf(env), self, RegExpDispatch::exec, p_s ? p_s->toAtom() : kNullStringAtom));
}

} // namespace tvmplus
