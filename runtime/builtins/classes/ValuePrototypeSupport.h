// runtime/builtins/classes/ValuePrototypeSupport.h
//
// What the class initialisers of the value classes (Boolean, Namespace,
// Number, int, uint) share: putting function objects on a class's
// prototype, hiding them from enumeration, recognising the prototype as a
// receiver, and the receiver error of their prototype functions.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ClassClosure;
class MethodEnv;
class ScriptObject;
class Toplevel;
class VTable;

// Whether value is cls's prototype object itself. The prototype functions
// answer a fixed value for it instead of testing its type.
bool isOwnPrototype(ClassClosure* cls, Atom value);

// cls's prototype gets the public property name = function, an ordinary
// (enumerable) property write.
void setPrototypeFunction(ClassClosure* cls, const char* name, ScriptObject* function);

// Every name a for-in loop over cls's prototype yields becomes not
// enumerable: Object's _dontEnumPrototype, called as a script call would.
void dontEnumPrototype(ClassClosure* cls);

// A named function expression: a closure of closureIndex whose scope is
// env's scope, then activation (when not null), then an object whose
// property name is the function itself.
ScriptObject* newNamedClosure(MethodEnv* env, ScriptObject* activation, uint32_t closureIndex, const char* name);

// Method dispatchId of vtable called through its atom entry as a script
// call would (argv[0] the receiver, argc arguments after it); its result.
// The library's own dispatch ids always name a method: a missing one stops
// the process.
Atom callDispatched(VTable* vtable, uint32_t dispatchId, int32_t argc, Atom* argv);

// TypeError 1004 "Method %1 was invoked on an incompatible object." with
// the function's dotted name ("Number.prototype.toString").
[[noreturn]] void throwIncompatibleReceiver(Toplevel* toplevel, const char* dottedName);

} // namespace tvmplus
