// runtime/builtins/classes/JSONClass.cpp: JSON's natives (the text parser
// and the writer) and bodies.
#include "runtime/builtins/classes/JSONClass.h"

#include <cmath>

#include "gen/builtin/SyntaxError.h"
#include "gen/builtin/Walker.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/JSONTextParser.h"
#include "runtime/builtins/classes/JSONTextWriter.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/FunctionObjects.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidJSONInput = 1132;
constexpr int32_t kMaxGap = 10;

} // namespace

Atom JSONClass::parseCore(String* text)
{
    JSONTextParser parser(toplevel(), text);
    return parser.parse();
}

String* JSONClass::stringifySpecializedToString(
    Atom value, ArrayObject* props, FunctionObject* func, String* gap)
{
    JSONTextWriter writer(toplevel(), builtinlib::JSONClassSlotsAccess<>(this).tx3ns(), props, func, gap);
    return writer.write(value);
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

// Checks the replacer, computes the gap and the property list, and hands
// them to the writer.
String* JSON_stringify(JSONClass* self, Atom p_value, Atom p_replacer, Atom p_space, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    TvmCore* core = toplevel->core();
    ArrayObject* propertyList = nullptr;
    FunctionObject* function = nullptr;
    if (!atomIsNullOrUndefined(p_replacer)) {
        ScriptObject* replacer = atomIsObject(p_replacer) ? atomPointer<ScriptObject>(p_replacer) : nullptr;
        if (replacer && isFunctionObject(replacer))
            function = static_cast<FunctionObject*>(replacer);
        else if (replacer && builtinlib::Array_class<ClassClosure>(toplevel)->isInstance(p_replacer))
            propertyList = JSON_computePropertyList(self, static_cast<ArrayObject*>(replacer), env);
        else
            toplevel->throwTypeError(errors::kError1131);
    }
    // The gap: a String space cut to ten characters; a Number space that
    // many spaces, at most ten (substring's clamping: negative, NaN and
    // zero give none, Infinity ten).
    String* gap = core->emptyString();
    if (atomKind(p_space) == kStringKind && !atomIsNull(p_space)) {
        String* space = String::fromAtom(p_space);
        gap = space->length() > kMaxGap ? space->substring(int32_t(0), kMaxGap) : space;
    } else if (atomIsNumber(p_space)) {
        const double count = std::floor(core->atomToNumber(p_space));
        const int32_t spaces = count >= kMaxGap ? kMaxGap : (count > 0 ? int32_t(count) : 0);
        gap = core->newStringLatin1Len("          ", spaces);
    }
    return self->stringifySpecializedToString(p_value, propertyList, function, gap);
}

// The names an Array replacer selects: its Strings, and its numbers as
// Strings, first occurrence first; holes and other values are skipped.
ArrayObject* JSON_computePropertyList(JSONClass*, ArrayObject* p_r, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    TvmCore* core = toplevel->core();
    ArrayObject* result = arrayClassOf(toplevel)->newArray();
    ScriptObject* seen = ObjectCreators::current()->newObject(toplevel);
    const uint32_t length = p_r->getLength();
    for (uint32_t i = 0; i < length; ++i) {
        if (!p_r->hasUintProperty(i))
            continue;
        const Atom item = p_r->getUintProperty(i);
        String* name = nullptr;
        if (atomKind(item) == kStringKind && !atomIsNull(item))
            name = String::fromAtom(item);
        else if (atomIsNumber(item))
            name = core->atomToString(item);
        if (!name)
            continue;
        const Atom key = core->internString(name)->toAtom();
        if (seen->getAtomProperty(key) == kTrueAtom)
            continue;
        seen->setAtomProperty(key, kTrueAtom);
        result->push(key);
    }
    return result;
}

} // namespace tvmplus
