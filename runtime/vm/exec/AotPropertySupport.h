// runtime/vm/exec/AotPropertySupport.h
//
// The run-time operations behind the property and call entry points of
// compiled code, also used by the interpreter and the player: the VTable of
// any atom, run-time multinames, calls and construction through a binding,
// the accesses through the base class, initialisation, deletion and the
// enumeration step. They raise through the Toplevel and never return after
// raising.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/Multiname.h"

namespace tvmplus {

class MethodEnv;
class ScriptObject;
class Toplevel;
class VTable;
struct MethodFrame;

// The Toplevel of the method that pushed frame.
Toplevel* toplevelOfFrame(MethodFrame* frame);

// The VTable of atom: TypeError 1009 for the nulls, 1010 for undefined; an
// object's own; for a String, Namespace, Boolean or number value the
// instance VTable of its builtin class (null while that class is not made,
// in which case lookups go by the prototype only).
VTable* vtableOfAtom(Toplevel* toplevel, Atom atom);

// Copies the static record of a late access and fills in the name: the name
// and namespace of a QName object (keeping the attribute flag), else the
// interned string of the atom with the run-time-name flag cleared.
void fillRuntimeName(Toplevel* toplevel, const Multiname& record, Atom name, Multiname& out);

// Whether an object's Traits keys it by any atom (dictionaries): then an
// object name skips the multiname entirely.
bool isAtomKeyed(Atom receiver);

// Runs env with argv[0] the receiver and argc arguments after it.
Atom invokeEnv(MethodEnv* env, int32_t argc, Atom* argv);

// A method closure of env bound to receiver (made by the installed
// creators: the MethodClosure class of the builtin library).
Atom methodClosureOf(MethodEnv* env, Atom receiver);

// Calls property name of receiver (argv[0]) through binding b of vtable:
// method, slot holding a function, getter yielding one, setter only
// (ReferenceError 1077), or no binding (the object's call by name, or for a
// primitive the property of its type's prototype). Non-functions raise
// TypeError 1006.
Atom callPropertyWithBinding(Toplevel* toplevel, Atom receiver, const Multiname* name, int32_t argc,
    Atom* argv, VTable* vtable, Binding b);
Atom callProperty(Toplevel* toplevel, const Multiname* name, int32_t argc, Atom* argv);

// Constructs property name of argv[0]: methods refuse (TypeError 1064), a
// slot must hold a class or function (TypeError 1115), a getter's result
// must be an object (TypeError 1007); without a binding the property read
// from the receiver (a primitive's prototype) must be an object.
Atom constructProperty(Toplevel* toplevel, const Multiname* name, int32_t argc, Atom* argv);

// The accesses through the base class of the class env's method belongs to.
Atom callSuper(MethodEnv* env, const Multiname* name, int32_t argc, Atom* argv);
Atom getSuper(MethodEnv* env, Atom receiver, const Multiname* name);
void setSuper(MethodEnv* env, Atom receiver, const Multiname* name, Atom value);

// Initialises a property: constant slots only from the initialiser of the
// Traits declaring them (ReferenceError 1074 otherwise).
void initProperty(MethodEnv* env, Atom receiver, const Multiname* name, Atom value);

// delete: ReferenceError 1120 for a primitive; false for a fixed property
// (except a public method name of an XML or XMLList object, which the
// object decides); else the object's delete by multiname.
bool deleteProperty(MethodEnv* env, Atom receiver, const Multiname* name);

// One enumeration step over *object from *index; false at the end, with
// *object null. Walks the prototype chain of the object (or of a
// primitive's type, the object variable keeping the primitive).
bool hasNext2(MethodEnv* env, Atom* object, int32_t* index);

// The filtering operator's operand check: TypeError 1123 naming the type
// unless atom is an XML or XMLList object.
void checkFilter(MethodEnv* env, Atom atom);

// The Traits-less prototype walk of enumeration: the object that answers
// name/value at index for atom (a primitive's type prototype), or null.
ScriptObject* enumerationSource(Toplevel* toplevel, Atom atom);

} // namespace tvmplus
