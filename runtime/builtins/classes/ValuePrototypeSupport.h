// runtime/builtins/classes/ValuePrototypeSupport.h
//
// What the prototype functions of the value classes (Boolean, Namespace,
// Number, int, uint) share: putting a function object the declarations do
// not make (a named function expression) on a class's prototype,
// recognising the prototype as a receiver, and the receiver error.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ClassClosure;
class MethodEnv;
class ScriptObject;
class Toplevel;

// Whether value is cls's prototype object itself. The prototype functions
// answer a fixed value for it instead of testing its type.
bool isOwnPrototype(ClassClosure* cls, Atom value);

// cls's prototype gets the public property name = function, an ordinary
// (enumerable) property write.
void setPrototypeFunction(ClassClosure* cls, const char* name, ScriptObject* function);

// A named function expression: a closure of closureIndex whose scope is
// env's scope, then activation (when not null), then an object whose
// property name is the function itself.
ScriptObject* newNamedClosure(
    MethodEnv* env, ScriptObject* activation, uint32_t closureIndex, const char* name);

// TypeError 1004 "Method %1 was invoked on an incompatible object." with
// the function's dotted name ("Number.prototype.toString").
[[noreturn]] void throwIncompatibleReceiver(Toplevel* toplevel, const char* dottedName);

} // namespace tvmplus
