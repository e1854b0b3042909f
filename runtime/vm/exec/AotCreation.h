// runtime/vm/exec/AotCreation.h
//
// Entry points by which compiled code finds global definitions and makes
// classes, closures and activation objects.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class Multiname;
class ScriptObject;
class Traits;
struct MethodFrame;

// The global object of the script that defines name, cached in *slot (a
// counted reference, written through the barrier). An empty slot resolves
// the name in the running method's pool and runs the defining script's
// initialiser if it has not run; ReferenceError 1065 when no script
// defines it, 1008 when two do. An initialiser that throws leaves the slot
// empty and the script without a global, so the next access runs it again.
inline ScriptObject* aotDefinition(ScriptObject** slot, MethodFrame* frame, const Multiname* name);
ScriptObject* aotResolveDefinitionSlot(ScriptObject** slot, MethodFrame* frame, const Multiname* name);

// Class index of env's pool: builds its class and instance scope types from
// the running method's declaring scope and scopeTypes (the last withCount of
// them with-scopes), resolves both Traits and makes the class with base
// (null for none) and the scope values. scopeTypes and scopeValues hold
// scopeCount entries.
ScriptObject* aotNewClass(MethodEnv* env, uint32_t index, Traits* const* scopeTypes, ScriptObject* base,
    uint32_t withCount, uint32_t scopeCount, const Atom* scopeValues);

// A closure of method index of env's pool; the first time binds the method
// to the running method's scope types extended by scopeTypes, and gives its
// activation its compiled initialiser.
ScriptObject* aotNewFunction(MethodEnv* env, uint32_t index, Traits* const* scopeTypes, uint32_t withCount,
    uint32_t scopeCount, const Atom* scopeValues);

// The running method's activation object, its compiled initialiser run.
ScriptObject* aotNewActivation(MethodEnv* env);

inline ScriptObject* aotDefinition(ScriptObject** slot, MethodFrame* frame, const Multiname* name)
{
    ScriptObject* global = *slot;
    return global ? global : aotResolveDefinitionSlot(slot, frame, name);
}

} // namespace tvmplus
