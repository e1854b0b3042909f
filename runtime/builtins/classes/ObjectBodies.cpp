// runtime/builtins/classes/ObjectBodies.cpp: the script halves of Object
// and the functions _init puts on Object.prototype, written against the
// generated prototypes.
#include <vector>

#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {
// The Object class of the running method's toplevel (the receiver may be
// a primitive, which has no toplevel).
ObjectClass* objectClassOf(MethodEnv* env)
{
    return builtinlib::Object_class(env->toplevel());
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

// Object's methods serve every value: self may be a primitive.
bool Object_isPrototypeOf(Atom self, Atom p_V, MethodEnv* env)
{
    return objectClassOf(env)->_isPrototypeOf(self, p_V);
}

bool Object_hasOwnProperty(Atom self, Atom p_V, MethodEnv* env)
{
    return objectClassOf(env)->_hasOwnProperty(self, nameOf(env->toplevel()->core(), p_V));
}

bool Object_propertyIsEnumerable(Atom self, Atom p_V, MethodEnv* env)
{
    return objectClassOf(env)->_propertyIsEnumerable(self, nameOf(env->toplevel()->core(), p_V));
}

void Object_dontEnumPrototype_(ObjectClass* self, Atom p_proto, MethodEnv*)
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

// Installs the functions every value shares (a missing Object.prototype
// raises TypeError 1009); toString and toLocaleString are one function
// object. hasOwnProperty, propertyIsEnumerable and isPrototypeOf are
// generated forwarders to the TX3 methods.
Atom Object_init_(ObjectClass* self, MethodEnv* env)
{
    builtinlib::Object_init_installFunctions(self, env);
    return kUndefinedAtom;
}

void Object_init_setPropertyIsEnumerable(Atom self, String* p_name, bool p_flag, MethodEnv* env)
{
    objectClassOf(env)->_setPropertyIsEnumerable(self, p_name, p_flag);
}

String* Object_init_toString(Atom self, MethodEnv* env)
{
    return objectClassOf(env)->_toString(self);
}

Atom Object_init_valueOf(Atom self, MethodEnv*)
{
    return self;
}

} // namespace tvmplus
