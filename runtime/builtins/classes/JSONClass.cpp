// runtime/builtins/classes/JSONClass.cpp: JSON's parsing natives and
// bodies.
#include "runtime/builtins/classes/JSONClass.h"

#include "gen/builtin/SyntaxError.h"
#include "gen/builtin/Walker.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/JSONTextParser.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidJSONInput = 1132;

} // namespace

Atom JSONClass::parseCore(String* text)
{
    JSONTextParser parser(toplevel(), text);
    return parser.parse();
}

// The parsed value; with a reviver, the value the walk over a holder
// {"": value} gives for its empty name, undefined becoming null.
Atom JSON_parse(JSONClass* self, String* p_text, FunctionObject* p_reviver, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    if (!p_text)
        toplevel->raiseBuiltinError(builtinlib::classes::SyntaxError, kInvalidJSONInput);
    const Atom result = self->parseCore(p_text);
    if (!p_reviver)
        return result;
    Atom args[2] = { kNullObjectAtom, objectToAtom(p_reviver) };
    ScriptObject* walker = atomPointer<ScriptObject>(builtinlib::Walker_new(toplevel, 1, args));
    ScriptObject* holder = ObjectCreators::current()->newObject(toplevel);
    String* empty = toplevel->core()->emptyString();
    holder->setAtomProperty(empty->toAtom(), result);
    MethodEnv* walk = walker->vtable()->methodEnv(builtinlib::WalkerDispatch::walk);
    const Atom revived = Walker_walk(walker, holder->toAtom(), empty, walk);
    return revived == kUndefinedAtom ? kNullObjectAtom : revived;
}

} // namespace tvmplus
