// runtime/builtins/classes/ObjectBodies.cpp: the script halves of Object
// that need no function objects, written against the generated
// prototypes.
#include <vector>

#include "gen/builtin/BuiltinNatives.h"
#include "runtime/builtins/classes/BuiltinClassNumbers.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {
ObjectClass* objectClassOf(ScriptObject* self)
{
    return static_cast<ObjectClass*>(self->toplevel()->builtinClass(kBuiltinClassObject));
}

// The String coercion of a name argument: null and undefined give null.
String* nameOf(TvmCore* core, Atom v)
{
    return atomIsNullOrUndefined(v) ? nullptr : core->atomToString(v);
}
} // namespace

void Object_cinit(ObjectClass* self, MethodEnv*)
{
    self->m_slots.m_length = 1;
}

bool Object_isPrototypeOf(ScriptObject* self, Atom p_V, MethodEnv*)
{
    return objectClassOf(self)->_isPrototypeOf(self->toAtom(), p_V);
}

bool Object_hasOwnProperty(ScriptObject* self, Atom p_V, MethodEnv*)
{
    return objectClassOf(self)->_hasOwnProperty(self->toAtom(), nameOf(self->core(), p_V));
}

bool Object_propertyIsEnumerable(ScriptObject* self, Atom p_V, MethodEnv*)
{
    return objectClassOf(self)->_propertyIsEnumerable(self->toAtom(), nameOf(self->core(), p_V));
}

void Object__dontEnumPrototype(ObjectClass* self, Atom p_proto, MethodEnv*)
{
    if (!atomIsObject(p_proto))
        return;
    ScriptObject* proto = atomPointer<ScriptObject>(p_proto);
    // The names a for-in loop over proto yields (its own and its
    // delegates'), gathered before any is hidden.
    std::vector<Atom> names;
    for (ScriptObject* o = proto; o; o = o->getDelegate()) {
        for (int32_t index = o->nextNameIndex(0); index > 0; index = o->nextNameIndex(index))
            names.push_back(o->nextName(index));
    }
    TvmCore* core = self->core();
    for (Atom name : names)
        self->_setPropertyIsEnumerable(p_proto, core->atomToString(name), false);
}

Atom Object_init(ObjectClass*, MethodEnv*)
{
    return kUndefinedAtom;
}

} // namespace tvmplus
