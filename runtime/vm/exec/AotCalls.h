// runtime/vm/exec/AotCalls.h
//
// Calls and construction of compiled code where the callee is known only at
// run time: calls by name on a receiver (argv[0]), the lexical form whose
// function values get a null receiver, calls through the base class, calls
// of function values, construction, type application, and the two
// null-reference errors. argc counts the receiver: the callee sees argc - 1
// arguments after argv[0].
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class Multiname;
class Traits;
struct MethodFrame;

// Method bindings run the method on argv[0]; slots and getters must yield a
// function (TypeError 1006); without a binding the receiver's own call by
// name decides.
Atom aotCallProperty(MethodFrame* frame, const Multiname* name, int32_t argc, Atom* argv);
// As aotCallProperty, but a function value is called with a null receiver;
// a method still runs on the object it was found on.
Atom aotCallPropLex(MethodFrame* frame, const Multiname* name, int32_t argc, Atom* argv);
Atom aotCallSuper(MethodFrame* frame, const Multiname* name, int32_t argc, Atom* argv);
// TypeError 1006 for a callee that is no object.
Atom aotCallFunction(MethodFrame* frame, Atom callee, int32_t argc, Atom* argv);
// TypeError 1007 for a callee that is no object.
Atom aotConstruct(MethodFrame* frame, Atom callee, int32_t argc, Atom* argv);
// new o.name(...) with argv[0] = o.
Atom aotConstructProperty(MethodFrame* frame, const Multiname* name, int32_t argc, Atom* argv);
// argv[0] is the factory, the type arguments follow; TypeError 1127 for a
// factory that is no object.
Atom aotApplyType(MethodFrame* frame, int32_t argc, Atom* argv);

// The instance Traits of Vector.<element> (null: Vector.<*>) that compiled
// code names: the record type application at run time makes and finds
// (InstantiatedVectorTypes.h), made now when none exists yet.
Traits* aotLookupVectorClass(MethodFrame* frame, Traits* element);

// The environment forms of type application (count type arguments).
Atom applyType(MethodEnv* env, Atom factory, int32_t count, Atom* types);

[[noreturn]] void aotThrowNullReference(MethodEnv* env);
[[noreturn]] void aotThrowNullOrUndefined(MethodEnv* env, Atom value);

} // namespace tvmplus
