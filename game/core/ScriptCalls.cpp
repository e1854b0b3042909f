// game/core/ScriptCalls.cpp
#include "game/core/ScriptCalls.h"

#include "gen/errors/ErrorIds.h"
#include "player/core/vm/PackageFunctions.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <vector>

namespace tvmplus::game {

namespace {

TvmCore* coreOf(Toplevel* toplevel)
{
    return toplevel->core();
}

String* name(TvmCore* core, std::string_view value)
{
    return core->internString(
        core->newStringUTF8(reinterpret_cast<const uint8_t*>(value.data()), int32_t(value.size())));
}

} // namespace

String* text(Toplevel* toplevel, std::string_view value)
{
    return coreOf(toplevel)->newStringUTF8(
        reinterpret_cast<const uint8_t*>(value.data()), int32_t(value.size()));
}

Atom textAtom(Toplevel* toplevel, std::string_view value)
{
    return text(toplevel, value)->toAtom();
}

Atom number(Toplevel* toplevel, double value)
{
    return coreOf(toplevel)->doubleToAtom(value);
}

String* join(Toplevel* toplevel, std::initializer_list<Atom> values)
{
    TvmCore* core = coreOf(toplevel);
    String* result = core->emptyString();
    for (const Atom value : values)
        result = core->concatStrings(result, core->atomToString(value));
    return result;
}

// Each element is pushed as it is made: the array, on the stack, keeps the
// ones before it alive.
ArrayObject* numbers(Toplevel* toplevel, std::span<const double> values)
{
    ArrayObject* array = arrayClassOf(toplevel)->newArray(uint32_t(values.size()));
    for (const double value : values)
        array->push(number(toplevel, value));
    return array;
}

ArrayObject* texts(Toplevel* toplevel, std::span<const std::string_view> values)
{
    ArrayObject* array = arrayClassOf(toplevel)->newArray(uint32_t(values.size()));
    for (const std::string_view value : values)
        array->push(textAtom(toplevel, value));
    return array;
}

ScriptObject* objectOf(Atom value)
{
    return atomIsObject(value) && !atomIsNull(value) ? atomPointer<ScriptObject>(value) : nullptr;
}

Atom get(Toplevel* toplevel, Atom object, std::string_view member)
{
    return toplevel->getPublicProperty(object, name(toplevel->core(), member));
}

void set(Toplevel* toplevel, Atom object, std::string_view member, Atom value)
{
    toplevel->setPublicProperty(object, name(toplevel->core(), member), value);
}

Atom call(Toplevel* toplevel, Atom object, std::string_view member, std::initializer_list<Atom> args)
{
    const Atom function = toplevel->getPublicProperty(object, name(toplevel->core(), member));
    ScriptObject* callable = objectOf(function);
    if (!callable || !callable->asCallable())
        toplevel->throwTypeError1(errors::kError1006, name(toplevel->core(), member));
    std::vector<Atom> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(object);
    argv.insert(argv.end(), args.begin(), args.end());
    return callable->call(int32_t(args.size()), argv.data());
}

Atom definition(Toplevel* toplevel, std::string_view qualifiedName)
{
    return PackageFunctions::getDefinitionByName(toplevel, text(toplevel, qualifiedName));
}

Atom definition(Toplevel* toplevel, String* qualifiedName)
{
    return PackageFunctions::getDefinitionByName(toplevel, qualifiedName);
}

Atom construct(Atom cls, std::initializer_list<Atom> args)
{
    ScriptObject* object = objectOf(cls);
    std::vector<Atom> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(cls);
    argv.insert(argv.end(), args.begin(), args.end());
    return object->construct(int32_t(args.size()), argv.data());
}

Atom construct(Toplevel* toplevel, std::string_view qualifiedName, std::initializer_list<Atom> args)
{
    return construct(definition(toplevel, qualifiedName), args);
}

} // namespace tvmplus::game
