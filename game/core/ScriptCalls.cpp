// game/core/ScriptCalls.cpp
#include "game/core/ScriptCalls.h"

#include "gen/errors/ErrorIds.h"
#include "player/core/vm/PackageFunctions.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace tvmplus::game {

namespace {

TvmCore* coreOf(Toplevel* toplevel)
{
    return toplevel->core();
}

bool isAscii(std::string_view value)
{
    for (const char c : value)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The interned name. Member names are ASCII, whose bytes read the same as
// Latin-1: the intern table is probed with them directly, and a name not yet
// interned is copied into the string made for it (value may be a temporary).
String* name(TvmCore* core, std::string_view value)
{
    if (isAscii(value))
        return core->internStringLatin1Len(value.data(), int32_t(value.size()));
    return core->internString(
        core->newStringUTF8(reinterpret_cast<const uint8_t*>(value.data()), int32_t(value.size())));
}

// The receiver and the arguments in one run, as a call takes them; most
// calls fit the buffer, which also keeps them on the stack the collector
// scans.
class Arguments {
public:
    Arguments(Atom receiver, std::initializer_list<Atom> args)
    {
        if (args.size() + 1 > std::size(m_buffer)) {
            m_spilled.resize(args.size() + 1);
            m_atoms = m_spilled.data();
        }
        m_atoms[0] = receiver;
        std::copy(args.begin(), args.end(), m_atoms + 1);
        m_count = int32_t(args.size());
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    Atom* atoms() { return m_atoms; }
    int32_t count() const { return m_count; }

private:
    Atom m_buffer[16];
    std::vector<Atom> m_spilled;
    Atom* m_atoms = m_buffer;
    int32_t m_count = 0;
};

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
    String* memberName = name(toplevel->core(), member);
    Arguments arguments(object, args);
    Atom* argv = arguments.atoms();
    const int32_t argc = arguments.count();
    // A method of the receiver's class runs as a script call runs it, without
    // the bound method that reading it would make. An XML child of that name
    // shadows the method, so XML is read as any other value is.
    if (ScriptObject* receiver = objectOf(object)) {
        VTable* vtable = receiver->vtable();
        const Traits* traits = vtable ? vtable->traits() : nullptr;
        if (traits && traits->builtinType() != kBuiltinXML && traits->builtinType() != kBuiltinXMLList) {
            const Multiname multiname(toplevel->publicNamespace(), memberName);
            const Binding binding = toplevel->getBinding(traits, &multiname);
            if (bindingKind(binding) == kBindMethod)
                return toplevel->invokeMethod(vtable, bindingId(binding), argc, argv);
        }
    }
    const Atom function = toplevel->getPublicProperty(object, memberName);
    ScriptObject* callable = objectOf(function);
    if (!callable || !callable->asCallable())
        toplevel->throwTypeError1(errors::kError1006, memberName);
    return callable->call(argc, argv);
}

Atom definition(Toplevel* toplevel, std::string_view qualifiedName)
{
    return PackageFunctions::getDefinitionByName(toplevel, name(toplevel->core(), qualifiedName));
}

Atom definition(Toplevel* toplevel, String* qualifiedName)
{
    return PackageFunctions::getDefinitionByName(toplevel, qualifiedName);
}

Atom construct(Atom cls, std::initializer_list<Atom> args)
{
    ScriptObject* object = objectOf(cls);
    Arguments arguments(cls, args);
    return object->construct(arguments.count(), arguments.atoms());
}

Atom construct(Toplevel* toplevel, std::string_view qualifiedName, std::initializer_list<Atom> args)
{
    return construct(definition(toplevel, qualifiedName), args);
}

} // namespace tvmplus::game
