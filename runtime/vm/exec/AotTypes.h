// runtime/vm/exec/AotTypes.h
//
// Type coercions and type questions of compiled code: the coercion of an
// atom to a class type (compiled casts), the general coercion of an atom to
// any type, "is" and "as" against a class value, instanceof, typeof, and
// the verify error compiled code raises for a corrupt block. Errors go
// through the running method's toplevel.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class String;
class Traits;
class TvmCore;
struct MethodFrame;

// The cast to a class or interface type:
//  1. null kinds and undefined pass unchanged (their pointer is null);
//  2. an object passes when its Traits is the target or a subtype of it
//     (the primary-supertype table at the target's depth, else the
//     secondary search);
//  3. anything else raises TypeError 1034 naming the value and the type.
Atom coerceToClassType(TvmCore* core, Atom atom, const Traits* target);

// The coercion of an atom to any type (null: the any type), giving an
// atom. By the target's builtin type:
//   Boolean, int, uint, Number   the conversion's atom (ToBoolean, ToInt32,
//                                ToUint32, ToNumber)
//   Object                       undefined becomes null, others unchanged
//   String                       null kinds and undefined: the null string;
//                                others the string atom of ToString
//   any other                    null kinds and undefined: undefined for
//                                void, else the null object; otherwise the
//                                value's type (an object's own Traits; the
//                                String, Namespace, Boolean, int or Number
//                                type of a primitive) must be the target or
//                                a subtype, else TypeError 1034; the atom is
//                                returned unchanged.
Atom coerceAtomToType(TvmCore* core, Atom atom, const Traits* target);

// value is classValue, value as classValue: the class value must be a
// class object (TypeError 1009 for null, 1010 for undefined, 1041 for an
// object that has no instance type); "is" answers whether the value has
// that instance type, "as" the value when it has, else null.
bool aotIsTypeLate(MethodFrame* frame, Atom value, Atom classValue);
Atom aotAsTypeLate(MethodFrame* frame, Atom value, Atom classValue);
// value instanceof type: TypeError 1040 unless type is a class or a
// function; then whether type's prototype is on value's prototype chain.
bool aotInstanceOf(MethodFrame* frame, Atom value, Atom type);

// "object" for the nulls and namespaces, "undefined", "boolean", "number",
// "string", "xml" for XML and XMLList objects, "function" for instances of
// the core's Function type, else "object": the core's constant strings.
String* aotTypeof(MethodFrame* frame, Atom atom);

// VerifyError 1107: compiled code met block data it cannot have been
// compiled from.
[[noreturn]] void aotThrowVerifyError(MethodEnv* env);

} // namespace tvmplus
