// runtime/builtins/classes/StringClass.cpp
#include "runtime/builtins/classes/StringClass.h"

#include <vector>

#include "gen/builtin/RegExp.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/RegExpClass.h"
#include "runtime/builtins/classes/RegExpObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextView.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

ArrayObject* arrayOf(Atom value)
{
    return atomIsObject(value) ? static_cast<ArrayObject*>(atomPointer<ScriptObject>(value)) : nullptr;
}

} // namespace

StringClass::StringClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
}

ClassClosure* StringClass::createClassObject(VTable* cvtable)
{
    ClassClosure* cc = createNative<StringClass>(cvtable, impossibleCreateInstance);
    cc->createPrototype();
    return cc;
}

// No argument: the empty String; otherwise ToString of the first ("null",
// "undefined" for those values).
Atom StringClass::construct(int32_t argc, Atom* argv)
{
    TvmCore* core = this->core();
    return (argc == 0 ? core->emptyString() : core->atomToString(argv[1]))->toAtom();
}

String* StringClass::fromCharCode(const Atom* argv, uint32_t argc)
{
    TvmCore* core = this->core();
    String* text = core->emptyString();
    for (uint32_t i = 0; i < argc; ++i) {
        const uint32_t unit = uint32_t(core->atomToInt32(argv[i])) & 0xFFFF;
        if (unit > 0xFF) {
            const char16_t wide = char16_t(unit);
            text = String::concatChars(text, nullptr, &wide, 1, String::kWidth16);
        } else {
            const uint8_t narrow = uint8_t(unit);
            text = String::concatChars(text, nullptr, &narrow, 1, String::kWidth8);
        }
    }
    return text;
}

RegExpObject* StringClass::toRegExp(Atom pattern)
{
    RegExpClass* regexpClass = builtinlib::RegExp_class(toplevel());
    if (RegExpObject* re = regexpClass->asRegExp(pattern))
        return re;
    TvmCore* core = this->core();
    return regexpClass->asRegExp(
        core->newRegExp(regexpClass, core->atomToString(pattern), core->emptyString())->toAtom());
}

ScriptObject* StringClass::asFunction(Atom value)
{
    if (!atomIsObject(value) || !core()->atomIsType(value, core()->functionTraits()))
        return nullptr;
    return atomPointer<ScriptObject>(value);
}

ArrayObject* StringClass::newArray(uint32_t capacity)
{
    if (capacity != 0) {
        if (auto* arrays = static_cast<ArrayClass*>(toplevel()->builtinClass(builtinlib::classes::Array)))
            return arrays->newArray(capacity);
    }
    ScriptObject* array = ObjectCreators::current()->newArray(toplevel(), nullptr, 0);
    if (!array)
        toplevel()->throwError(errors::kError1001, core()->newStringLatin1("ArrayClass::newArray"));
    return static_cast<ArrayObject*>(array);
}

ArrayObject* StringClass::_match(String* s, Atom pattern)
{
    return arrayOf(toRegExp(pattern)->match(s));
}

int32_t StringClass::_search(String* s, Atom pattern)
{
    return toRegExp(pattern)->search(s);
}

// A string pattern replaces its first occurrence only, and the replacement
// text goes in literally (no "$" forms on this path).
String* StringClass::_replace(String* s, Atom pattern, Atom replacement)
{
    TvmCore* core = this->core();
    ScriptObject* function = asFunction(replacement);
    String* text = function ? nullptr : core->atomToString(replacement);
    RegExpClass* regexpClass = builtinlib::RegExp_class(toplevel());
    if (RegExpObject* re = regexpClass->asRegExp(pattern))
        return core->atomToString(
            function ? re->replaceWithFunction(s, function) : re->replaceWithString(s, text));

    String* needle = core->atomToString(pattern);
    const int32_t at = s->indexOf(needle, 0);
    if (at < 0)
        return s;
    if (function) {
        Atom argv[4] = { kUndefinedAtom, needle->toAtom(), TvmCore::intToAtom(at), s->toAtom() };
        text = core->atomToString(function->call(3, argv));
    }
    String* before = s->substring(0, at);
    String* after = s->substring(at + needle->length(), s->length());
    return core->concatStrings(core->concatStrings(before, text), after);
}

// A trailing delimiter gives a final empty element, an absent one the whole
// String; an empty delimiter splits into single code units.
ArrayObject* StringClass::_split(String* s, Atom delimiter, uint32_t limit)
{
    if (limit == 0)
        return newArray();
    if (s->isEmpty()) {
        ArrayObject* out = newArray();
        out->setUintProperty(0, s->toAtom());
        return out;
    }
    RegExpClass* regexpClass = builtinlib::RegExp_class(toplevel());
    if (RegExpObject* re = regexpClass->asRegExp(delimiter))
        return arrayOf(re->split(s, limit));

    String* d = core()->atomToString(delimiter);
    const int32_t length = s->length();
    if (d->isEmpty()) {
        ArrayObject* out = newArray();
        for (int32_t i = 0; i < length && uint32_t(i) < limit; ++i)
            out->setUintProperty(uint32_t(i), s->substr(i, 1)->toAtom());
        return out;
    }
    // The delimiters are found first, once (a search makes nothing), so
    // the array is made at its size instead of growing while the pieces
    // are made. A piece ends at each delimiter found, the last one at the
    // end of the text unless the limit came first.
    std::vector<int32_t> ends;
    textOccurrences(s->view(), d->view(), limit, ends);
    if (ends.size() < limit)
        ends.push_back(length);
    ArrayObject* out = newArray(uint32_t(ends.size()));
    int32_t start = 0;
    for (const int32_t end : ends) {
        out->push(s->substring(start, end)->toAtom());
        start = end + d->length();
    }
    return out;
}

} // namespace tvmplus
