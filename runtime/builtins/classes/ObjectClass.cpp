// runtime/builtins/classes/ObjectClass.cpp
#include "runtime/builtins/classes/ObjectClass.h"

#include <cstdint>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Class.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/ConstantStrings.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Builds the Object class object and answers property questions about any value, primitives
// included. The constructor registers the class and makes the prototype; initPrototype has to come
// later, because it needs Class to link the delegates. The natives take the value as an Atom and
// branch on its kind: objects answer for themselves through ScriptObject, while _hasOwnProperty
// and _toString use the toplevel's Traits for other values. Name arguments go through internName
// before they are used.
ObjectClass::ObjectClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    toplevel()->setBuiltinClass(builtinlib::classes::Object, this);
    // The prototype is still null: Object.prototype gets no delegate.
    setPrototype(newPlainInstance());
}

ClassClosure* ObjectClass::createClassObject(VTable* cvtable)
{
    return createNative<ObjectClass>(cvtable, createPlainInstance);
}

void ObjectClass::initPrototype(ScriptObject* global)
{
    if (global)
        global->setDelegate(prototypePtr());
    // Without a registered Class the delegate is left as it was.
    if (ClassClosure* classClass = builtinlib::Class_class<ClassClosure>(toplevel()))
        setDelegate(classClass->prototypePtr());
}

Atom ObjectClass::construct(int32_t argc, Atom* argv)
{
    // argv[0] is the receiver, so the first script argument is argv[1]. Further arguments are
    // ignored.
    if (argc != 0 && !atomIsNullOrUndefined(argv[1]))
        return argv[1];
    return newPlainInstance()->toAtom();
}

ScriptObject* ObjectClass::newObject(uint32_t members)
{
    // A capacity of 0 leaves the table to the default, made on the first store.
    return ScriptObject::create(ivtable(), prototypePtr(), ScriptObject::reservedTableCapacity(members));
}

String* ObjectClass::internName(String* name)
{
    // The constant replaces a null pointer, so callers can use the result without a test, as in
    // name->toAtom().
    return name ? core()->internString(name) : core()->constant(ConstantString::null);
}

bool ObjectClass::_hasOwnProperty(Atom o, String* name)
{
    name = internName(name);
    Toplevel* top = toplevel();
    // Declared members are looked up under the public namespace only.
    const Multiname m(top->publicNamespace(), name);
    switch (atomKind(o)) {
    case kObjectKind:
        // Null can carry the object kind, so it is tested before the pointer is followed.
        if (atomIsNull(o))
            return false;
        if (top->getBinding(atomPointer<ScriptObject>(o)->traits(), &m) != kBindingNone)
            return true;
        // Not declared by the class: the object's own properties decide.
        return atomPointer<ScriptObject>(o)->hasAtomProperty(name->toAtom());
    case kStringKind:
    case kNamespaceKind:
        if (atomIsNull(o))
            return false;
        // From here on only declared members count, as these values have no ScriptObject to ask.
        [[fallthrough]];
    case kBooleanKind:
    case kIntegerKind:
    case kNumberKind:
        return top->getBinding(top->toTraits(o), &m) != kBindingNone;
    default:
        return false;
    }
}

bool ObjectClass::_propertyIsEnumerable(Atom o, String* name)
{
    name = internName(name);
    // A Namespace atom is not asked as an object, so its two enumerable names are fixed here.
    if (atomIsNamespace(o))
        return name->equalsLatin1("uri") || name->equalsLatin1("prefix");
    if (atomIsObject(o))
        return atomPointer<ScriptObject>(o)->getPropertyIsEnumerable(name->toAtom());
    // Other primitives give false, whereas _setPropertyIsEnumerable raises an error for them.
    return false;
}

void ObjectClass::_setPropertyIsEnumerable(Atom o, String* name, bool flag)
{
    name = internName(name);
    if (atomIsObject(o)) {
        atomPointer<ScriptObject>(o)->setPropertyIsEnumerable(name->toAtom(), flag);
        // Without this return a successful change would run on into the ReferenceError below.
        return;
    }
    // Primitives (and the null object) have no properties to mark.
    Toplevel* top = toplevel();
    top->throwReferenceError(errors::kError1056, name, traits());
}

bool ObjectClass::_isPrototypeOf(Atom o, Atom v)
{
    if (atomIsNullOrUndefined(v))
        return false;
    // The walk starts at the prototype of v, not at v itself, so an object is not its own
    // prototype. If the chain is A, then B, both A and B give true.
    for (ScriptObject* p = toplevel()->toPrototype(v); p; p = p->getDelegate()) {
        if (p->toAtom() == o)
            return true;
    }
    return false;
}

String* ObjectClass::_toString(Atom o)
{
    if (atomIsObject(o))
        return atomPointer<ScriptObject>(o)->formatObjectString();
    const Traits* t = toplevel()->toTraits(o); // TypeError 1009 / 1010
    StringBuffer buffer(gc());
    TextWriter writer(&buffer, core());
    writer.writeCString("[object ");
    // An integral value in int range is of type int; other numbers Number.
    const bool isInt = atomIsInt(o) && atomIntValue(o) >= INT32_MIN && atomIntValue(o) <= INT32_MAX;
    // 5 gives "[object int]"; an integer atom outside the int range, such as 4294967296, takes the
    // name of its Traits instead.
    if (isInt)
        writer.writeCString("int");
    else if (t && t->name())
        writer.writeString(t->name());
    writer.writeChar(']');
    return core()->newStringUTF8(buffer.bytes(), buffer.length());
}

} // namespace tvmplus
