// runtime/builtins/classes/RegExpBodies.cpp: the class initialiser of
// RegExp and the functions it installs on RegExp.prototype, written
// against the generated prototypes.
#include "gen/builtin/Object.h"
#include "gen/builtin/RegExp.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

using builtinlib::RegExpDispatch;

// The functions of RegExp.prototype in assignment order.
struct PrototypeFunction {
    uint32_t closure;
    const char* name;
};

constexpr PrototypeFunction kPrototypeFunctions[] = {
    {builtinlib::kClosure_RegExp_cinit_toString, "toString"},
    {builtinlib::kClosure_RegExp_cinit_exec, "exec"},
    {builtinlib::kClosure_RegExp_cinit_test, "test"},
};

// The flag letters of the text form, in order, with the getter of each.
struct FlagLetter {
    uint32_t getter;
    char letter;
};

constexpr FlagLetter kFlagLetters[] = {
    {RegExpDispatch::global_get, 'g'},
    {RegExpDispatch::ignoreCase_get, 'i'},
    {RegExpDispatch::multiline_get, 'm'},
    {RegExpDispatch::dotall_get, 's'},
    {RegExpDispatch::extended_get, 'x'},
};

// The receiver coerced to RegExp: TypeError 1034 for any other value, and
// TypeError 1009 for null and undefined, which coerce to null and have no
// methods to call.
ScriptObject* regExpReceiver(Atom self, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    Traits* instance = builtinlib::RegExp_class<ClassClosure>(toplevel)->ivtable()->traits();
    const Atom re = coerceAtomToType(toplevel->core(), self, instance);
    if (!atomIsObject(re))
        toplevel->throwTypeError(1009);
    return atomPointer<ScriptObject>(re);
}

// The receiver's own method of dispatch id (so a subclass's override
// runs), called with the given arguments after the receiver.
Atom callMethod(ScriptObject* re, uint32_t dispatchId, int32_t argc = 0, Atom arg = kUndefinedAtom)
{
    Atom call[2] = {re->toAtom(), arg};
    return ExecutionManager::current()->invoke(re->vtable()->methodEnv(dispatchId), argc, call);
}

} // namespace

// RegExp.length, then the functions of RegExp.prototype, hidden from
// enumeration.
void RegExp_cinit(RegExpClass* self, MethodEnv* env)
{
    self->m_slots.m_length = 1;
    BodyScope s(env);
    ScriptObject* activation = newActivationOf(env);
    // A missing prototype makes the first write raise TypeError 1009.
    const Atom proto = objectToAtom(self->prototypePtr());
    for (const PrototypeFunction& f : kPrototypeFunctions)
        s.set(proto, f.name, newClosure(env, activation, f.closure)->toAtom());
    auto* objectClass = builtinlib::Object_class(s.toplevel());
    Object_dontEnumPrototype_(objectClass, proto, env);
}

// "/" source "/" and the letters of the flags that are set.
String* RegExp_cinit_toString(Atom self, MethodEnv* env)
{
    ScriptObject* re = regExpReceiver(self, env);
    TvmCore* core = toplevelOf(env)->core();
    String* slash = core->newStringLatin1("/");
    String* text = core->concatStrings(slash, core->atomToString(callMethod(re, RegExpDispatch::source_get)));
    text = core->concatStrings(text, slash);
    char letters[sizeof kFlagLetters / sizeof kFlagLetters[0] + 1] = {};
    int32_t count = 0;
    for (const FlagLetter& flag : kFlagLetters) {
        if (core->atomToBoolean(callMethod(re, flag.getter)))
            letters[count++] = flag.letter;
    }
    return count ? core->concatStrings(text, core->newStringLatin1Len(letters, count)) : text;
}

Atom RegExp_cinit_exec(Atom self, Atom p_s, MethodEnv* env)
{
    ScriptObject* re = regExpReceiver(self, env);
    return callMethod(re, RegExpDispatch::exec, 1, toplevelOf(env)->core()->atomToString(p_s)->toAtom());
}

bool RegExp_cinit_test(Atom self, Atom p_s, MethodEnv* env)
{
    ScriptObject* re = regExpReceiver(self, env);
    TvmCore* core = toplevelOf(env)->core();
    return core->atomToBoolean(callMethod(re, RegExpDispatch::test, 1, core->atomToString(p_s)->toAtom()));
}

} // namespace tvmplus
