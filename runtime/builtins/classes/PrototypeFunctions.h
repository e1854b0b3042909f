// runtime/builtins/classes/PrototypeFunctions.h
//
// What the class initialisers and prototype functions of the builtin
// classes share beyond the generated code: storing a class's declared
// functions (installClassFunctions, declared in GeneratedCodeSupport.h and
// called by the generated <Class>_installFunctions), hiding a prototype's
// names, and the Array of a call's rest arguments.
#pragma once

#include <cstdint>

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"

namespace tvmplus {

// Every name a for-in loop over cls's prototype yields becomes not
// enumerable: Object's _dontEnumPrototype, called as a script call would.
// A class without a prototype raises TypeError 1009.
void dontEnumPrototype(ClassClosure* cls);

// An Array of count values (the rest arguments of a call). Error 1001 when
// the toplevel cannot make Arrays yet.
ScriptObject* newArgumentArray(MethodEnv* env, const Atom* values, uint32_t count);

} // namespace tvmplus
