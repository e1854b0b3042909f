// runtime/vm/core/ScriptObjectConversions.cpp: conversion to a primitive,
// calls, the length property, descriptions, and the operations a plain
// object refuses.
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// A primitive from valueOf ends the conversion, so toString runs only when valueOf returned an
// object. If both return objects, TypeError 1050 names the class.
Atom ScriptObject::defaultValue()
{
    TvmCore* c = core();
    Toplevel* t = toplevel();
    const Atom viaValueOf = t->callPublicMethod(this, c->constant(ConstantString::valueOf));
    if (!atomIsObject(viaValueOf))
        return viaValueOf;
    const Atom viaToString = t->callPublicMethod(this, c->constant(ConstantString::toString));
    if (!atomIsObject(viaToString))
        return viaToString;
    t->throwTypeError1(1050, t->traitsText(traits()));
}

// The reverse order of defaultValue: toString is asked first. A primitive result need not be a
// string, as atomToString converts it: a toString returning 5 yields "5".
String* ScriptObject::defaultStringValue()
{
    TvmCore* c = core();
    Toplevel* t = toplevel();
    const Atom viaToString = t->callPublicMethod(this, c->constant(ConstantString::toString));
    if (!atomIsObject(viaToString))
        return c->atomToString(viaToString);
    const Atom viaValueOf = t->callPublicMethod(this, c->constant(ConstantString::valueOf));
    if (!atomIsObject(viaValueOf))
        return c->atomToString(viaValueOf);
    t->throwTypeError1(1050, t->traitsText(traits()));
}

Atom ScriptObject::callProperty(const Multiname* name, int32_t argc, Atom* argv)
{
    // A virtual read, so a subclass that overrides property lookup also decides which method is
    // called.
    const Atom method = getMultinameProperty(name);
    if (!atomIsObject(method)) {
        Toplevel* t = toplevel();
        t->throwTypeError1(1006, t->multinameText(name));
    }
    // Overwrites the first entry of the caller's array, so argv needs room for argc + 1 atoms even
    // when argc is 0.
    argv[0] = toAtom();
    // Being an object does not make the value callable: one whose class keeps the base call()
    // still ends in TypeError 1006, raised there.
    return atomPointer<ScriptObject>(method)->call(argc, argv);
}

// No property name reaches this point, so the error carries a constant word where callProperty
// gives the name that was looked up.
Atom ScriptObject::call(int32_t, Atom*)
{
    Toplevel* t = toplevel();
    t->throwTypeError1(1006, core()->constant(ConstantString::value));
}

Atom ScriptObject::construct(int32_t, Atom*)
{
    toplevel()->throwTypeError(1007);
}

Atom ScriptObject::applyTypeArgs(int32_t, Atom*)
{
    toplevel()->throwTypeError(1127);
}

Atom ScriptObject::getDescendants(const Multiname*)
{
    Toplevel* t = toplevel();
    t->throwTypeError1(1016, t->traitsText(traits()));
}

String* ScriptObject::formatObjectString()
{
    StringBuffer buffer(gc());
    TextWriter writer(&buffer, core());
    writer.writeCString("[object ");
    // Without Traits or a name the result is "[object ]"; with the name Point it is "[object
    // Point]".
    if (const Traits* t = traits(); t && t->name())
        writer.writeString(t->name());
    writer.writeChar(']');
    return core()->newStringUTF8(buffer.bytes(), buffer.length());
}

void ScriptObject::writeDebugName(TextWriter& writer) const
{
    const Traits* t = traits();
    if (t && t->name())
        writer.writeString(t->name());
    else
        writer.writeCString("{}");
    // Prints the object's atom, which combines the pointer with its kind, not the bare pointer.
    writer.writeChar('@').writeHexAddress(toAtom());
}

uint32_t ScriptObject::getLengthProperty()
{
    Toplevel* t = toplevel();
    const Multiname name(core()->publicNamespace(), core()->constant(ConstantString::length));
    // The cast undoes the sign ToInt32 gives large lengths: 4294967295 becomes -1 and then
    // 4294967295 again. A length of -1 therefore also reads as 4294967295.
    return uint32_t(core()->atomToInt32(t->getProperty(toAtom(), &name, vtable())));
}

void ScriptObject::setLengthProperty(uint32_t length)
{
    Toplevel* t = toplevel();
    const Multiname name(core()->publicNamespace(), core()->constant(ConstantString::length));
    t->setProperty(toAtom(), &name, uintToAtom(length), vtable());
}

} // namespace tvmplus
